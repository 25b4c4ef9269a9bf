#pragma once

#include <QFrame>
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

// ---- the header widget

class QLabel;
class QPushButton;

// The workspace's header: the breadcrumb, and the save area with the status
// dot, the save status and "Save & publish". The setters redraw only what
// their inputs changed; a click on the button is reported as saveRequested.
class WorkspaceHeader : public QFrame {
    Q_OBJECT
  public:
    static constexpr int fixedHeight = 72;

    explicit WorkspaceHeader(QWidget* parent = nullptr);

    // The place shown: the breadcrumb and whether the save area is there.
    void setPlace(WorkspaceTool tool, int section, bool faviconSelected);
    // The save status (saveStatusText) and the button (saveButtonText, disabled
    // while busy or while a publication or an export runs).
    void setSaveState(int pendingCount, const QString& saveStatus, bool busy, bool websiteLoaded,
                      bool publishing = false);

  signals:
    void saveRequested();

  private:
    QLabel* m_areaLabel = nullptr;
    QLabel* m_placeLabel = nullptr;
    QWidget* m_saveArea = nullptr;
    QLabel* m_statusDot = nullptr;
    QLabel* m_statusText = nullptr;
    QPushButton* m_saveButton = nullptr;
};
