#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/web/rich-editor-engine.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// The web view behind both ways into the rich-text editor (the dialog and the
// inline input), with its bridge to the page. When first shown it takes the
// editor page kept from an editor that closed, handing it the document, or
// else shows "Loading editor…" and, once that is on the screen, loads the
// web engine plugin (once per run) and the editor page; closing, it hands the
// page back to be kept. Each answer the page posts on "NativeContent" about
// this editor's document is checked with richEditorResult and handed to
// `onAnswer` (the applied document, or nothing for a cancellation). A refused
// answer, a failed load or a missing or broken plugin shows "Editor error: …"
// above the view and changes nothing.
class NativeRichEditor : public QWidget {
    Q_OBJECT
  public:
    NativeRichEditor(Json document, bool inlineEditing, std::function<void(std::optional<Json>)> onAnswer,
                     QWidget* parent = nullptr);
    ~NativeRichEditor() override;

    // The last error, or an empty text.
    QString error() const { return m_error; }

    // Done with the document: nothing more is answered and the page drops
    // it, while the view stays. True when the editor can show another
    // document (showAnother).
    bool release();

    // After release: `document` in place of the last one, in the page already
    // loaded. False when the page cannot show it: make a new editor.
    bool showAnother(Json document);

  signals:
    // The page shows this editor's document: from now on the user can edit it.
    void documentShown();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void open();
    RichEditorEngine::Handlers handlers();
    void receive(const QString& message);
    void setError(const QString& text);

    Json m_document;
    bool m_inline;
    std::function<void(std::optional<Json>)> m_onAnswer;
    QLabel* m_errorLine;
    QLabel* m_loading;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_view;
    QString m_error;
    bool m_opened = false;
};
