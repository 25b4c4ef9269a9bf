#pragma once

#include "website-editor/form-answers/form-answers-model.h"
#include "website-editor/form-answers/form-templates.h"

#include <QList>
#include <QWidget>

class EditorState;
class FormAnswers;
class TabButton;
class QStackedWidget;

// The Forms tool: the heading "Forms" over two tabs, "Submissions" (the answers
// visitors sent, FormAnswers embedded in forms mode) and "Templates" (the forms
// of the supporting pages and their editor, FormTemplates on the editor state).
// Both tab views are made with the page and kept while it lives, so switching
// tabs keeps each one's state (the rows, filters and search of the answers,
// never reloaded; the search and open form of the templates); the submissions
// start loading when the page is made.
class FormsPage : public QWidget {
    Q_OBJECT
  public:
    enum Tab { Submissions, Templates };

    // `load` reads a page of the form answers without waitlists; `download`
    // saves an attachment; the templates edit the forms of `state`'s pages and
    // open a live form through `viewLiveForm`.
    FormsPage(EditorState& state, FormAnswersState::Load load, FormAnswersState::Download download,
              FormTemplates::ViewLiveForm viewLiveForm, QWidget* parent = nullptr);

    int tab() const { return m_tab; }
    void chooseTab(int tab);
    FormAnswers* submissions() const { return m_submissions; }
    FormTemplates* templates() const { return m_templates; }

  private:
    int m_tab = Submissions;
    QList<TabButton*> m_tabs;
    QStackedWidget* m_views = nullptr;
    FormAnswers* m_submissions = nullptr;
    FormTemplates* m_templates = nullptr;
};
