#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/website/home-draft.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// The local preview of a home draft: the application's home page template
// ("assets/homepage/index.html" with its script "bindings.js") filled with the
// draft's JSON form and handed to the host, which opens it in the browser.

// How long the failure of a local preview stays on screen.
inline constexpr int homePreviewNoticeMs = 4000;

// The preview page: `templatePage` with its first "</body>" replaced by a script
// that defines the constant homeDraft (the compact JSON of `draftForm`, with
// "<", ">", U+2028 and U+2029 written as \u escapes, so no text of the draft can
// end the script or the line early), then the text of `bindingsScript`, then
// "</script></body>". A page without "</body>" is returned unchanged.
QString homePreviewPage(const QString& templatePage, const QString& bindingsScript, const Json& draftForm);

// Builds the preview page of `draft` from the installed template and hands it
// to the host. A failure (a template file missing, a host error) is shown
// above `context`, while it is there, as "Could not open page preview: " and
// the error for 4 seconds. Never fails to its caller; changes no draft.
QCoro::Task<> previewHomePage(QWidget* context, HomeDraft draft);

// Completes at once and does nothing: the preview folders the host makes stay.
void closeWebsitePreview();
