#pragma once

#include "emails/google-sender-contract.h"
#include "foundation/busy-operation.h"
#include "foundation/request-id.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;

// "Grant expires" time of a connection: `timestamp` (an ISO 8601 instant; one
// without a zone is local) in local time as "YYYY-MM-DD HH:MM:SS.mmm", with
// three more digits of microseconds when they are not zero.
QString senderGrantExpiry(const QString& timestamp);

// The Email screen's "Sending account": whether the server is set up for
// Google sending, the connected Google accounts with their consent, and the
// one that sends. Staff connect a further account in the browser (the status
// is read again the first time the console becomes active afterwards), choose
// the sending account, and send a verification e-mail to it and read its
// result. One operation runs at a time; every failure shows in red below the
// status it leaves in place, and nothing is retried. The status loads when the
// panel is made.
class GoogleSenderPanel : public QWidget {
    Q_OBJECT
  public:
    using Load = std::function<QCoro::Task<GoogleSenderStatus>()>;
    using Connect = std::function<QCoro::Task<>()>;
    using Select = std::function<QCoro::Task<GoogleSenderStatus>(QString senderId,
                                                                 std::optional<QString> expectedSenderId)>;
    using Verify = std::function<QCoro::Task<QString>(QString requestId, QString expectedSenderId)>;

    GoogleSenderPanel(Load load, Connect connect, Select select, Verify verify,
                      RandomBytes random = secureRandomBytes, QWidget* parent = nullptr);

    // The last status that passed the contract, or none.
    const std::optional<GoogleSenderStatus>& status() const { return m_status; }
    const std::optional<QString>& error() const { return m_operation.error; }
    const std::optional<QString>& verificationRequestId() const { return m_requestId; }
    const std::optional<QString>& verificationMessage() const { return m_message; }
    bool isBusy() const { return m_operation.busy; }
    bool isAwaitingBrowser() const { return m_awaitingBrowser; }

    // The panel's actions, as its buttons run them.
    void reload();
    void connectAccount();
    void selectSender(const QString& senderId);
    void verify();

  private:
    using Step = std::function<QCoro::Task<>(QPointer<GoogleSenderPanel> self)>;
    // Runs one operation under the busy flag (BusyOperation::run), redrawn as it starts and ends.
    static QCoro::Task<> run(QPointer<GoogleSenderPanel> self, Step step);
    void applicationStateChanged(Qt::ApplicationState state);
    // Takes a status that passed the contract and shows its warnings and rows.
    void setStatus(GoogleSenderStatus status);
    void showStatus();
    void redraw();

    Load m_load;
    Connect m_connect;
    Select m_select;
    Verify m_verify;
    RandomBytes m_random;

    std::optional<GoogleSenderStatus> m_status;
    BusyOperation m_operation;
    std::optional<QString> m_requestId;
    std::optional<QString> m_requestSenderId;
    std::optional<QString> m_message;
    bool m_awaitingBrowser = false;

    std::unique_ptr<KeyedBlock> m_warnings;
    std::unique_ptr<KeyedBlock> m_rows;
    QList<QPushButton*> m_useButtons;
    QLabel* m_messageLine = nullptr;
    QLabel* m_errorLine = nullptr;
    QPushButton* m_connectButton = nullptr;
    QPushButton* m_verifyButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QProgressBar* m_progress = nullptr;
};
