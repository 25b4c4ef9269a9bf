#pragma once

#include "foundation/json.h"

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QWebEngineView;
class EditorWebPage;

// The web view behind both ways into the rich-text editor (the dialog and the
// inline input), with its bridge to the page. When first shown it loads the
// editor page once; each answer the page posts on "NativeContent" is checked
// with richEditorResult and handed to `onAnswer` (the applied document, or
// nothing for a cancellation). A refused answer or a failed load shows
// "Editor error: …" above the view and changes nothing.
//
// The view is held to its one page: every navigation after the first load is
// refused and no window is ever opened; the channel is attached to that page
// only, and answers are taken only while it is the page on show.
class NativeRichEditor : public QWidget {
    Q_OBJECT
  public:
    NativeRichEditor(Json document, bool inlineEditing, std::function<void(std::optional<Json>)> onAnswer,
                     QWidget* parent = nullptr);
    ~NativeRichEditor() override;

    QWebEngineView* view() const { return m_view; }
    // The last error, or an empty text.
    QString error() const { return m_error; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void load();
    void receive(const QString& message);
    void setError(const QString& text);

    Json m_document;
    bool m_inline;
    std::function<void(std::optional<Json>)> m_onAnswer;
    QLabel* m_errorLine;
    QWebEngineView* m_view;
    EditorWebPage* m_page;
    QUrl m_servedUrl;
    QString m_error;
    bool m_loadStarted = false;
};

// Registers the URL scheme that serves editor pages too large for an HTML
// string. Runs by itself when the application object is made, before any web
// engine class exists; calling it again does nothing.
void registerRichEditorScheme();
