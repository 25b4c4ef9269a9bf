#pragma once

#include "website-editor/form-answers/form-templates-model.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class FormTemplateEditor;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;

// The "Templates" tab of the Forms page: the list of the forms the supporting
// pages carry ("Saved form templates", searchable by title and page path) and
// the editor of one of them (its questions, its rich texts, its consent flags
// and the link to the live form). It owns no data: the forms are parts of page
// drafts of the editor state, every edit goes through
// EditorState::editSupportingPage on the form's page, and the tab redraws
// whenever the state notifies, finding the open form again by its page's
// content id (back to the list when that page is gone or carries no form).
// Save & publish saves the edits like any other page edit.
class FormTemplates : public QWidget {
    Q_OBJECT
  public:
    // Opens a path of the public website in the browser; fails with a user-facing error.
    using ViewLiveForm = std::function<QCoro::Task<>(QString pagePath)>;
    // Today's date in UTC.
    using Today = std::function<QDate()>;

    FormTemplates(EditorState& state, ViewLiveForm viewLiveForm, Today today = &utcToday,
                  QWidget* parent = nullptr);
    ~FormTemplates() override;

    // The form being edited, or nothing while the list shows.
    const std::optional<FormUse>& selected() const { return m_selected; }
    const QString& search() const { return m_search; }

    // Opens the editor of `use`, or the list for nothing.
    void select(std::optional<FormUse> use);
    // Opens the live form of `use` in the browser; a failure shows as a notice.
    QCoro::Task<> view(FormUse use);
    // Edits the rich text under `key` of the open form in the rich-text editor.
    QCoro::Task<> rich(QString key);

  private:
    void buildList();
    void buildEditor();
    // Shows the forms as the editor state holds them now.
    void redraw();
    void showSelected();
    void openRow(int row);

    QPointer<EditorState> m_state;
    ViewLiveForm m_viewLiveForm;
    Today m_today;
    std::optional<FormUse> m_selected;
    QString m_search;
    bool m_viewing = false;

    QStackedWidget* m_views = nullptr;
    // The list.
    QWidget* m_list = nullptr;
    QLineEdit* m_searchField = nullptr;
    QTableView* m_table = nullptr;
    FormUsesModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    // The editor.
    QWidget* m_editor = nullptr;
    QPushButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_viewButton = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<FormTemplateEditor> m_body;
};
