/*
 * Builds the page as a heading, a row of tab buttons and a stack holding one view per tab. Button,
 * view and tab number are tied together by position alone: a click on button i calls chooseTab(i),
 * which marks that button and raises view i. The load and download callbacks move into the
 * submissions view, while the templates view works on the editor state passed in.
 */
#include "website-editor/form-answers/forms-page.h"

#include "website-editor/form-answers/form-answers.h"
#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

FormsPage::FormsPage(EditorState& state, FormAnswersState::Load load, FormAnswersState::Download download,
                     FormTemplates::ViewLiveForm viewLiveForm, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ops-forms-page"));
    setAccessibleName(QStringLiteral("Forms"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 24);
    layout->setSpacing(16);
    layout->addWidget(plainLabel(QStringLiteral("Forms"), QStringLiteral("FormsPageTitle"), this));

    auto* tabRow = new QFrame(this);
    tabRow->setObjectName(QStringLiteral("FormsTabRow"));
    auto* tabs = marginFree(new QHBoxLayout(tabRow), 24);
    const QStringList labels{QStringLiteral("Submissions"), QStringLiteral("Templates")};
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new TabButton(labels[i], tabRow);
        button->setProperty("formsTab", true);
        // m_tab still has its initial value here, so the first button starts chosen, matching the
        // first view the stack shows.
        button->setChosen(i == m_tab);
        connect(button, &QPushButton::clicked, this, [this, i] { chooseTab(i); });
        tabs->addWidget(button);
        m_tabs.append(button);
    }
    tabs->addStretch(1);
    layout->addWidget(tabRow);

    m_views = new QStackedWidget(this);
    m_submissions = new FormAnswers({.embedded = true}, std::move(load), std::move(download), m_views);
    m_templates = new FormTemplates(state, std::move(viewLiveForm), &utcToday, m_views);
    // The order of these two calls must match the labels above and the Tab enum, since chooseTab
    // uses the tab number as the stack index.
    m_views->addWidget(m_submissions);
    m_views->addWidget(m_templates);
    layout->addWidget(m_views, 1);
}

void FormsPage::chooseTab(int tab) {
    // With two tabs only 0 and 1 pass; any other number leaves the current tab as it is.
    if (tab < 0 || tab >= m_tabs.size())
        return;
    m_tab = tab;
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setChosen(i == tab);
    m_views->setCurrentIndex(tab);
}
