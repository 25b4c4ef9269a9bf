/*
 * Turns the workspace's state, passed in as plain values, into the texts and visibility of its
 * header. The functions hold no state and may be called in any order; only the breadcrumb builds
 * on another one, taking its place from the tool's name.
 */
#include "website-editor/shared-pages/workspace-header.h"

#include "website-editor/shared-pages/page-draft.h"

QString workspaceToolName(WorkspaceTool tool) {
    switch (tool) {
    case WorkspaceTool::None:
        return {};
    case WorkspaceTool::Media:
        return QStringLiteral("Media");
    case WorkspaceTool::Forms:
        return QStringLiteral("Forms");
    case WorkspaceTool::Email:
        return QStringLiteral("Email");
    case WorkspaceTool::OpsUsers:
        return QStringLiteral("Ops Users");
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a new tool is left out.
    return {};
}

WorkspaceBreadcrumb workspaceBreadcrumb(WorkspaceTool tool, int section) {
    QString area;
    if (tool == WorkspaceTool::OpsUsers)
        area = QStringLiteral("Settings");
    else if (tool == WorkspaceTool::None || tool == WorkspaceTool::Media)
        area = QStringLiteral("Public Content");
    else
        area = QStringLiteral("Operations");
    QString place = workspaceToolName(tool);
    // Without a tool the name is empty, so the section decides: trips gives "Public Content" /
    // "Trips", every other section "Pages".
    if (tool == WorkspaceTool::None)
        place = section == WebsiteSection::trips ? QStringLiteral("Trips") : QStringLiteral("Pages");
    return {area, place};
}

QString saveStatusText(int pendingCount, const QString& saveStatus) {
    // Zero and negative counts both fall back to the given status; 1 gives "1 unsaved change", 2
    // gives "2 unsaved changes".
    if (pendingCount <= 0)
        return saveStatus;
    return QString::number(pendingCount) + QStringLiteral(" unsaved ") +
           (pendingCount == 1 ? QStringLiteral("change") : QStringLiteral("changes"));
}

bool saveAreaShown(WorkspaceTool tool, int section, bool faviconSelected) {
    if (tool == WorkspaceTool::OpsUsers || tool == WorkspaceTool::Email)
        return false;
    return !(tool == WorkspaceTool::None && section != WebsiteSection::trips && faviconSelected);
}

QString saveButtonText(bool busy, bool websiteLoaded) {
    if (!busy)
        return QStringLiteral("Save & publish");
    return websiteLoaded ? QStringLiteral("Saving & publishing…") : QStringLiteral("Loading saved website…");
}
