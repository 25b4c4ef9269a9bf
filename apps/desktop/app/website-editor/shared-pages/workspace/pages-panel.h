#pragma once

#include "website-editor/shared-pages/workspace/workspace-screens.h"

#include <QList>
#include <QWidget>
#include <optional>

class TabButton;

// The Pages area: the row of page tabs ("Home", "About Us", "Opportunities",
// "Contact Us", "Menu & Footer", "Favicon & Links") above the body of the page
// chosen. A tab click is reported as tabChosen (a website section, or none for
// Favicon & Links); the workspace answers with showPage.
class PagesPanel : public QWidget {
    Q_OBJECT
  public:
    // `makeScreen` makes the body for a page key (ScreenKind::Page or ScreenKind::Favicon).
    explicit PagesPanel(ScreenMaker makeScreen, QWidget* parent = nullptr);

    // Marks the tab of `key` and shows its body, made anew only when the key changed.
    void showPage(const ScreenKey& key);
    // The body shown, or null before the first showPage.
    QWidget* pageScreen() const { return m_page.screen(); }

    // Whether `section` has a tab of its own.
    static bool hasTab(int section);

  signals:
    void tabChosen(std::optional<int> section);

  private:
    ScreenMaker m_makeScreen;
    QList<TabButton*> m_tabs;
    ScreenSlot m_page;
};
