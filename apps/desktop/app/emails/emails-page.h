#pragma once

#include "emails/email-template-editor.h"
#include "emails/email-templates-store.h"
#include "foundation/request-id.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class EmailTemplateFilter;
class EmailTemplatesModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class TabButton;

// The Email tool: the e-mail template catalogue and the sending account.
// The list view lists the catalogue's templates in its order, found by a word
// of their name or subject, and opens one, or a new one, in the template
// editor, which then fills the page until it closes. The page keeps the
// catalogue's versions: a save sends the open template's version (0 for a new
// one) and the catalogue's selection version, and takes the catalogue the
// service answers with. The second tab, "Sending account", shows the panel
// that `senderPanel` makes, anew each time the list view is built.
class EmailsPage : public QWidget {
    Q_OBJECT
  public:
    using Load = std::function<QCoro::Task<EmailCatalog>()>;
    using Save = std::function<QCoro::Task<EmailCatalog>(qint64 expectedVersion, qint64 selectionVersion,
                                                         EmailTemplate draft)>;
    using Preview = EmailTemplateEditor::Preview;
    // Makes the sending-account panel under `parent`; none shows a placeholder.
    using SenderPanelFactory = std::function<QWidget*(QWidget* parent)>;

    // Starts loading the catalogue at once.
    EmailsPage(Load load, Save save, Preview preview, SenderPanelFactory senderPanel = {},
               RandomBytes random = secureRandomBytes, QWidget* parent = nullptr);

    const std::optional<EmailCatalog>& catalog() const { return m_catalog; }
    // The open template (a copy owned by the page); none while the list shows.
    const std::optional<EmailTemplate>& selected() const { return m_selected; }
    const std::optional<QString>& error() const { return m_error; }
    const QString& search() const { return m_search; }
    int tabIndex() const { return m_tabIndex; }
    bool isLoading() const { return m_loading; }
    // The editor of the open template, while one is open.
    EmailTemplateEditor* editor() const { return m_editor; }
    // The templates listed, in catalogue order.
    QList<EmailTemplate> listedTemplates() const;

    // The page's actions, as its controls run them.
    void refresh();
    void createTemplate();
    // Opens the template at `index` of the catalogue.
    void openTemplate(int index);
    void chooseTab(int index);
    void setSearch(const QString& text);
    // The editor's save: sends the draft with the versions and yields the template as saved.
    QCoro::Task<EmailTemplate> saveTemplate(EmailTemplate draft);

  private:
    static QCoro::Task<> runLoad(QPointer<EmailsPage> self);
    static QCoro::Task<EmailTemplate> runSave(QPointer<EmailsPage> self, EmailTemplate draft);

    // Shows the editor of the open template, or the list when none is open.
    void showSelected();
    void closeEditor();
    // Whether the keyboard focus is on the page or one of its controls.
    bool holdsFocus() const;
    // Gives the focus to the list, on the row of the template of `key` when it is
    // listed, or to the search field when the list shows no rows.
    void focusList(const QString& key);
    QWidget* buildListView();
    QWidget* buildTemplatesTab(QWidget* parent);
    QWidget* buildSenderTab(QWidget* parent);
    void setCatalog(EmailCatalog catalog);
    void redraw();

    Load m_load;
    Save m_save;
    Preview m_preview;
    SenderPanelFactory m_senderPanel;
    RandomBytes m_random;

    std::optional<EmailCatalog> m_catalog;
    std::optional<EmailTemplate> m_selected;
    std::optional<QString> m_error;
    QString m_search;
    int m_tabIndex = 0;
    bool m_loading = true;

    EmailTemplatesModel* m_model = nullptr;
    EmailTemplateFilter* m_filter = nullptr;
    QStackedWidget* m_views = nullptr;
    QPointer<EmailTemplateEditor> m_editor;
    QString m_editorKey;

    // The list view, built anew each time it shows.
    QPointer<QWidget> m_listView;
    QList<TabButton*> m_tabs;
    QStackedWidget* m_tabBodies = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_createButton = nullptr;
    QLabel* m_errorLine = nullptr;
    QProgressBar* m_progress = nullptr;
    QStackedWidget* m_listBody = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_empty = nullptr;
};
