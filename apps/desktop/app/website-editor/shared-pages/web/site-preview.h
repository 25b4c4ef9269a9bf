#pragma once

#include "foundation/settings.h"

#include <QString>
#include <QUrl>
#include <optional>

class EditorState;
class QWidget;
class TripDraft;

// Which page of the public website to preview: `pagePath` when given, else the
// page of `trip`, else the trips list in the Trips section and the home page elsewhere.
struct SitePreviewPage {
    std::optional<QString> pagePath;
    const TripDraft* trip = nullptr;
};

// Opens a page of the hosted public website in Google Chrome (it shows what is
// published, not the drafts) and tells the user so in a notice above `context`:
// "Hosted preview opened. Save & publish to show your latest changes.", or
// "Could not open preview: " and the failure. Never fails towards the caller.
void showSitePreview(QWidget* context, const EditorState& state, const SitePreviewPage& page = {},
                     const Settings& settings = Settings::build());

// The address of a page path on the public website. Raises ArgumentError
// "Preview must use a website page path." for a path that does not start with
// a single "/" or holds a backslash, a control character or a space, and
// "Invalid preview destination." when the address would leave the public origin.
QUrl hostedPreviewUri(const QString& path, const Settings& settings = Settings::build());
