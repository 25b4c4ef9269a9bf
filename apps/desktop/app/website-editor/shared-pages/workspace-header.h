#pragma once

#include <QString>

// The tools of the workspace that replace the website sections while open.
enum class WorkspaceTool { None, Media, Forms, Email, OpsUsers };

// "Media", "Forms", "Email", "Ops Users"; empty for None.
QString workspaceToolName(WorkspaceTool tool);

// The workspace header's breadcrumb: the area and the place.
struct WorkspaceBreadcrumb {
    QString area;
    QString place;
    friend bool operator==(const WorkspaceBreadcrumb&, const WorkspaceBreadcrumb&) = default;
};

// "Settings" for Ops Users, "Public Content" with no tool or Media, else
// "Operations"; the place is the tool's name, or "Trips" / "Pages" by section.
WorkspaceBreadcrumb workspaceBreadcrumb(WorkspaceTool tool, int section);

// The save status beside "Save & publish": `saveStatus` while nothing is
// pending, else "<n> unsaved change" or "<n> unsaved changes".
QString saveStatusText(int pendingCount, const QString& saveStatus);

// The save area shows except for Email and Ops Users, and for the Favicon &
// Links tab of the pages (no tool open, a section other than Trips).
bool saveAreaShown(WorkspaceTool tool, int section, bool faviconSelected);

// "Save & publish" at rest; while busy "Saving & publishing…" once the website
// is loaded, else "Loading saved website…".
QString saveButtonText(bool busy, bool websiteLoaded);
