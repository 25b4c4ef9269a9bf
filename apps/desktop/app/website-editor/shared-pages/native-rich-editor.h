#pragma once

#include "foundation/json.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// The web view behind both ways into the rich-text editor (the dialog and the
// inline input), with its bridge to the page. When first shown it loads the
// web engine plugin (once per run) and the editor page; each answer the page
// posts on "NativeContent" is checked with richEditorResult and handed to
// `onAnswer` (the applied document, or nothing for a cancellation). A refused
// answer, a failed load or a missing or broken plugin shows "Editor error: …"
// above the view and changes nothing.
class NativeRichEditor : public QWidget {
    Q_OBJECT
  public:
    NativeRichEditor(Json document, bool inlineEditing, std::function<void(std::optional<Json>)> onAnswer,
                     QWidget* parent = nullptr);

    // The last error, or an empty text.
    QString error() const { return m_error; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void open();
    void receive(const QString& message);
    void setError(const QString& text);

    Json m_document;
    bool m_inline;
    std::function<void(std::optional<Json>)> m_onAnswer;
    QLabel* m_errorLine;
    QVBoxLayout* m_layout;
    QString m_error;
    bool m_opened = false;
};
