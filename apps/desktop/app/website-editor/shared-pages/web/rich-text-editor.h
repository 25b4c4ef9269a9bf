#pragma once

#include "foundation/json.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class NativeRichEditor;

// Formatted texts of the website are rich-text documents:
//   {"format": "tiptap-v1", "document": {"type": "doc", "content": [...]}}
// where the document is Tiptap's JSON tree. They are edited in the editor page
// "assets/rich-text-editor.html", shown in a web view; the page answers on
// the script message channel "NativeContent" with {"action": "cancel"} or
// {"action": "apply", "content": <rich-text document>}.

// The text of the editor page with the mode and the document filled in (a
// null `document` starts an empty text). Fails when the page cannot be read.
QString richEditorHtml(const Json& document, bool inlineEditing);

// `document` (null: a new, empty text) as a JSON text that can stand inside
// the page's scripts, as richEditorHtml fills it in: what a kept editor page
// is handed for the next editor.
QString richEditorPageJson(const Json& document);

// One answer of the editor page: the applied document, or nothing for a
// cancellation. Anything else fails with a FormatError.
std::optional<Json> richEditorResult(const QString& message);

// Edits `document` (or a new text, when null) in the modal dialog "Edit
// website content" above `context`. Completes with the applied document, or
// with nothing when the user cancels or closes the dialog in any way.
QCoro::Task<std::optional<Json>> editRichContent(QWidget* context, Json document);

// Edits a rich-text document for a page editor: through the editor installed
// with setRichContentEditor, or editRichContent when none is installed.
QCoro::Task<std::optional<Json>> openRichContentEditor(QWidget* context, Json document);

// Replaces the rich-text editor that openRichContentEditor opens (tests answer
// for it without a web view); an empty one restores editRichContent.
using RichContentEditor = std::function<QCoro::Task<std::optional<Json>>(QWidget* context, Json document)>;
void setRichContentEditor(RichContentEditor editor);

// The editor inline in a screen: every document the page applies goes to
// `onChanged`; cancellations are ignored. It shows its document once, when
// first shown, and never again: to show another document, make a new input.
class RichContentInput : public QWidget {
    Q_OBJECT
  public:
    RichContentInput(Json document, std::function<void(const Json&)> onChanged, QWidget* parent = nullptr);

  private:
    NativeRichEditor* m_editor;
};
