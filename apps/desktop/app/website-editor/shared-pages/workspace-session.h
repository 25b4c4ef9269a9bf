#pragma once

#include "foundation/settings.h"
#include "ops-auth/ops-session.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// The Ops session that the workspace holds for the screens it shows. Screens
// never see it: they ask for the bearer token (connectOps) when a remote
// operation first needs it. Without a cached session the stored one is
// restored and checked; when that finds nothing valid, the sign-in form opens
// in a dialog. Operations that ask at the same time share one restore and at
// most one sign-in dialog.
class OpsConnection : public QObject {
    Q_OBJECT
  public:
    // The stored session checked with the service; none when nothing is stored.
    using Restore = std::function<QCoro::Task<std::optional<OpsSession>>()>;
    // Asks for sign-in above `parent`; none when the user closed the dialog.
    using SignInDialog = std::function<QCoro::Task<std::optional<OpsSession>>(QWidget* parent)>;

    // `screen` shows the notices and parents the dialog; once it has gone,
    // every wait ends with none and nothing is shown.
    OpsConnection(QWidget* screen, Restore restore, SignInDialog signInDialog);

    // The token of the cached session, at once; otherwise of the restored one
    // (a failed restore shows "Ops session could not be restored. Sign in to
    // connect."); otherwise, unless `automatic`, of the one signed in through
    // the dialog. None when there is no session after all that.
    QCoro::Task<std::optional<QString>> connectOps(bool automatic = false);

    const std::optional<OpsSession>& session() const { return m_session; }
    // Forgets the cached session, so that the next operation restores or asks again.
    void forgetSession() { m_session.reset(); }

  private:
    static QCoro::Task<std::optional<QString>> connect(QPointer<OpsConnection> self, bool automatic);
    static QCoro::Task<> restore(QPointer<OpsConnection> self, Restore restore,
                                 std::shared_ptr<QPromise<void>> done);
    static QCoro::Task<> signIn(QPointer<OpsConnection> self, SignInDialog dialog,
                                std::shared_ptr<QPromise<void>> done);
    std::optional<QString> token() const;

    QPointer<QWidget> m_screen;
    Restore m_restore;
    SignInDialog m_signInDialog;
    std::optional<OpsSession> m_session;
    std::optional<QFuture<void>> m_restoring; // the restore under way
    std::optional<QFuture<void>> m_signingIn; // the sign-in dialog open now
};

// The sign-in gate in a dialog of 1040 by 720 above `parent`: it restores on
// its own first and otherwise offers the sign-in form. Completes with the new
// session, or none when the dialog was closed without signing in.
QCoro::Task<std::optional<OpsSession>> opsSignInDialog(QWidget* parent,
                                                       Settings settings = Settings::build());
