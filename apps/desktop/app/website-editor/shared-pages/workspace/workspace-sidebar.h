#pragma once

#include "website-editor/shared-pages/workspace/workspace-header.h"

#include <QFrame>

class QPushButton;
class QToolButton;
class TabButton;

// The workspace's sidebar: the brand, the places ("Pages", "Trips", "Media",
// "Forms", "Email"), "Preview website", "Publish website", and the "More" and
// "Settings" menus. It only reports what the user asked for; the workspace
// decides, and hands back the place shown and the busy state through the
// setters, which redraw only what changed.
class WorkspaceSidebar : public QFrame {
    Q_OBJECT
  public:
    static constexpr int fixedWidth = 208;

    explicit WorkspaceSidebar(QWidget* parent = nullptr);

    // The place shown: a tool, or none for the website section `section`.
    void setSelection(WorkspaceTool tool, int section);
    // A load or save runs (`busy`), or a publication (`publishing`).
    void setBusy(bool busy, bool publishing);

  signals:
    void pagesRequested();
    void tripsRequested();
    // "Media", "Forms" or "Email" in the list, "Ops Users" in the Settings menu.
    void toolRequested(WorkspaceTool tool);
    void previewRequested();
    void publishRequested();
    void exportRequested();
    void reloadRequested();

  private:
    void drawSelection();
    void drawBusy();

    // What the marks show: the tool, and whether the section is Trips.
    WorkspaceTool m_tool = WorkspaceTool::None;
    bool m_trips = true;
    bool m_busy = false;
    bool m_publishing = false;

    TabButton* m_pagesItem = nullptr;
    TabButton* m_tripsItem = nullptr;
    TabButton* m_mediaItem = nullptr;
    TabButton* m_formsItem = nullptr;
    TabButton* m_emailItem = nullptr;
    QPushButton* m_publishButton = nullptr;
};
