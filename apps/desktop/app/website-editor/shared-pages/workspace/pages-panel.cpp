/*
 * Builds the tab row and the page body of the Pages area from one static table. The constructor
 * makes a button for each table entry, and a click only emits tabChosen with that entry's section;
 * nothing is marked or shown until the owner answers with showPage. That call sets the mark of
 * each tab from the key and hands the same key to the ScreenSlot with the screen maker, so marks
 * and body agree.
 */
#include "website-editor/shared-pages/workspace/pages-panel.h"

#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/website/page-draft.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

namespace {

// The page tabs, in order: a website section, or none for Favicon & Links.
struct PageTab {
    const char* label;
    std::optional<int> section;
};
const PageTab pageTabs[] = {
    {"Home", WebsiteSection::home},
    {"About Us", WebsiteSection::aboutUs},
    {"Opportunities", WebsiteSection::opportunities},
    {"Contact Us", WebsiteSection::contact},
    {"Menu & Footer", WebsiteSection::menuFooter},
    {"Favicon & Links", std::nullopt},
};

} // namespace

PagesPanel::PagesPanel(ScreenMaker makeScreen, QWidget* parent)
    : QWidget(parent), m_makeScreen(std::move(makeScreen)), m_page(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("PagesPanel"));
    auto* layout = marginFree(new QVBoxLayout(this), 0);

    auto* tabScroll = new QScrollArea(this);
    tabScroll->setObjectName(QStringLiteral("PagesTabScroll"));
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setWidgetResizable(true);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* tabRow = new QFrame(tabScroll);
    tabRow->setObjectName(QStringLiteral("PagesTabRow"));
    auto* tabs = new QHBoxLayout(tabRow);
    tabs->setContentsMargins(28, 0, 28, 0);
    tabs->setSpacing(22);
    for (const PageTab& tab : pageTabs) {
        const QString label = QString::fromUtf8(tab.label);
        auto* button = new TabButton(label, tabRow);
        button->setProperty("pageTab", true);
        const std::optional<int> section = tab.section;
        connect(button, &QPushButton::clicked, this, [this, section] { emit tabChosen(section); });
        tabs->addWidget(button);
        m_tabs.append(button);
    }
    tabs->addStretch(1);
    tabScroll->setWidget(tabRow);
    // Measured after the tabs are in the row, since an earlier size hint would not count their
    // height.
    tabScroll->setFixedHeight(tabRow->sizeHint().height());
    layout->addWidget(tabScroll);

    layout->addWidget(m_page.stack(), 1);
}

bool PagesPanel::hasTab(int section) {
    for (const PageTab& tab : pageTabs) {
        // The entry without a section never equals a number, so Favicon & Links cannot match here.
        if (tab.section == section)
            return true;
    }
    return false;
}

void PagesPanel::showPage(const ScreenKey& key) {
    const bool favicon = key.kind == ScreenKind::Favicon;
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        const std::optional<int> section = pageTabs[i].section;
        // Tab i belongs to table entry i, as the constructor appends them in that order. For a
        // Favicon key the key's section is ignored: the section tabs get false and Favicon & Links
        // gets true.
        m_tabs[i]->setChosen(section ? !favicon && key.section == *section : favicon);
    }
    m_page.show(key, m_makeScreen);
}
