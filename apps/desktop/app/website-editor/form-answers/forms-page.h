#pragma once

#include "website-editor/form-answers/form-answers-model.h"

#include <QList>
#include <QWidget>

class FormAnswers;
class QPushButton;
class QStackedWidget;

// The Forms tool: the heading "Forms" over two tabs, "Submissions" (the answers
// visitors sent, FormAnswers embedded in forms mode) and "Templates" (the forms
// of the supporting pages). Both tab views are made with the page and kept
// while it lives, so switching tabs keeps each one's rows, filters and search
// and never reloads; the submissions start loading when the page is made.
class FormsPage : public QWidget {
    Q_OBJECT
  public:
    enum Tab { Submissions, Templates };

    // `load` reads a page of the form answers without waitlists; `download` saves an attachment.
    FormsPage(FormAnswersState::Load load, FormAnswersState::Download download, QWidget* parent = nullptr);

    int tab() const { return m_tab; }
    void chooseTab(int tab);
    FormAnswers* submissions() const { return m_submissions; }
    QWidget* templates() const { return m_templates; }

  private:
    QWidget* makeTemplatesView();

    int m_tab = Submissions;
    QList<QPushButton*> m_tabs;
    QStackedWidget* m_views = nullptr;
    FormAnswers* m_submissions = nullptr;
    QWidget* m_templates = nullptr;
};
