#pragma once

#include "ops-auth/ops-auth.h"
#include "ops-auth/ops-session.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The sign-in gate around the console. At first show it restores the stored
// session; without one it shows the sign-in form (e-mail and password, or
// Google), with one a thin account bar with the signed-in e-mail and "Sign out"
// above its content. The content is made fresh by `makeChild` each time a
// session starts and destroyed at sign-out, which discards whatever it held.
class OpsSignIn : public QWidget {
    Q_OBJECT
  public:
    // Makes the content shown below the account bar; a null factory leaves it empty.
    using ChildFactory = std::function<QWidget*(QWidget* parent)>;
    using SignedInCallback = std::function<void(const OpsSession& session)>;

    explicit OpsSignIn(ChildFactory makeChild, SignedInCallback onSignedIn = {}, OpsAuth auth = defaultAuth(),
                       QWidget* parent = nullptr);
    ~OpsSignIn() override;

    // Starts making the gate's images (the logo and the Google icon) on a
    // worker thread, for the first gate to show them without waiting; any gate
    // makes them itself when this was not called.
    static void prepareImages();

    // The authentication service of the build, with the process's Google sign-in.
    static OpsAuth defaultAuth();

    const std::optional<OpsSession>& session() const { return m_session; }
    bool isBusy() const { return m_busy; }
    // The content below the account bar while signed in, else null.
    QWidget* child() const { return m_child; }

  signals:
    // Once, when the restore started at first show has ended (a session, none
    // or a failure) and the gate has been updated to show its outcome.
    void restoreEnded();
    // Once, when the gate's window has first been exposed and painted, just
    // before the restore starts.
    void firstPainted();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    using Action = std::function<QCoro::Task<std::optional<OpsSession>>()>;
    static QCoro::Task<> run(QPointer<OpsSignIn> self, Action action, bool clearsPassword);

    QWidget* buildForm();
    QWidget* buildSignedIn();
    void startRestore();
    void startSignIn();
    void startGoogle();
    void confirmSignOut();
    void startSignOut();
    void setSession(std::optional<OpsSession> session);
    void refresh();

    ChildFactory m_makeChild;
    SignedInCallback m_onSignedIn;
    OpsAuth m_auth;
    std::optional<OpsSession> m_session;
    bool m_busy = true;
    std::optional<QString> m_error;
    bool m_restoreStarted = false;
    // While the restore at first show runs.
    bool m_restoring = false;

    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_formError = nullptr;
    QPushButton* m_signInButton = nullptr;
    QPushButton* m_googleButton = nullptr;
    QWidget* m_signedInPage = nullptr;
    QVBoxLayout* m_signedInLayout = nullptr;
    QLabel* m_accountLabel = nullptr;
    QLabel* m_barError = nullptr;
    QPushButton* m_signOutButton = nullptr;
    QPointer<QWidget> m_child;
};
