#pragma once

#include "foundation/json.h"

#include <QString>
#include <optional>

// Formatted texts of the website are rich-text documents:
//   {"format": "tiptap-v1", "document": {"type": "doc", "content": [...]}}
// where the document is Tiptap's JSON tree. They are edited in the editor page
// "assets/rich-text-editor.html", shown in a web view; the page answers on
// the script message channel "NativeContent" with {"action": "cancel"} or
// {"action": "apply", "content": <rich-text document>}.

// The text of the editor page with the mode and the document filled in (a
// null `document` starts an empty text). Fails when the page cannot be read.
QString richEditorHtml(const Json& document, bool inlineEditing);

// One answer of the editor page: the applied document, or nothing for a
// cancellation. Anything else fails with a FormatError.
std::optional<Json> richEditorResult(const QString& message);
