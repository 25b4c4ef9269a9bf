#pragma once

#include "settings/ops-users-store.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class OpsUsersTableModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

// "Ops Users": who may use the console. Lists the accounts of the
// authentication service with their access and the day they were added, adds
// an account by e-mail, removes an account's access after a confirmation and
// restores it. The list loads when the page is first shown and on Refresh;
// every change answers with the whole list, which replaces the one shown. One
// call runs at a time, and every failed call shows the same sentence and keeps
// the list and the typed e-mail.
class OpsUsersPage : public QWidget {
    Q_OBJECT
  public:
    using Load = std::function<QCoro::Task<OpsUsers>()>;
    // Given a normalised e-mail.
    using Change = std::function<QCoro::Task<OpsUsers>(QString email)>;

    OpsUsersPage(Load load, Change add, Change remove, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    // The last reply, or none before the first one.
    const std::optional<OpsUsers>& users() const { return m_users; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& success() const { return m_success; }

    // The page's actions, as its buttons and the e-mail field's Return run them.
    void refreshUsers();
    void addUser();
    void removeAccess(const QString& email);
    void restoreAccess(const QString& email);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    using Call = std::function<QCoro::Task<OpsUsers>()>;
    // Runs one store call: ignored while another runs; true when it succeeded
    // and the page is still there.
    static QCoro::Task<bool> run(QPointer<OpsUsersPage> self, Call call, std::optional<QString> success);
    static QCoro::Task<> runAdd(QPointer<OpsUsersPage> self, QString email);
    static QCoro::Task<> confirmRemove(QPointer<OpsUsersPage> self, QString email);

    void showUsers();
    void redraw();

    Load m_load;
    Change m_add;
    Change m_remove;
    std::optional<OpsUsers> m_users;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_success;
    std::optional<QString> m_emailCheck;
    bool m_loadStarted = false;

    QPushButton* m_refreshButton = nullptr;
    QLineEdit* m_email = nullptr;
    QPushButton* m_addButton = nullptr;
    QLabel* m_emailCheckLabel = nullptr;
    QLabel* m_errorLine = nullptr;
    QLabel* m_successLine = nullptr;
    QProgressBar* m_progress = nullptr;
    QStackedWidget* m_list = nullptr;
    QLabel* m_placeholder = nullptr;
    QTableView* m_table = nullptr;
    OpsUsersTableModel* m_model = nullptr;
    QList<QPushButton*> m_actionButtons;
};
