#pragma once

#include "foundation/errors.h"
#include "foundation/settings.h"
#include "foundation/single-flight.h"
#include "ops-auth/ops-session.h"

#include <QObject>
#include <QPointer>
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

    // Runs `call` with the session's token: fails with "An Ops connection is
    // required." when there is none. When `forgetsSession`, an OpsAuthException
    // of the call also forgets the cached session. The trip callbacks and store
    // getters of the screens are made from this.
    template <typename T>
    QCoro::Task<T> withToken(std::function<QCoro::Task<T>(QString token)> call, bool forgetsSession) {
        return withTokenOf<T>(this, std::move(call), forgetsSession);
    }

  private:
    template <typename T>
    static QCoro::Task<T> withTokenOf(QPointer<OpsConnection> self, std::function<QCoro::Task<T>(QString)> call,
                                      bool forgetsSession);
    static QCoro::Task<std::optional<QString>> connect(QPointer<OpsConnection> self, bool automatic);
    static QCoro::Task<std::optional<OpsSession>> restore(QPointer<OpsConnection> self, Restore restore);
    static QCoro::Task<std::optional<OpsSession>> signIn(QPointer<OpsConnection> self, SignInDialog dialog);
    std::optional<QString> token() const;

    QPointer<QWidget> m_screen;
    Restore m_restore;
    SignInDialog m_signInDialog;
    std::optional<OpsSession> m_session;
    // The restore under way and the sign-in dialog open now, each shared by
    // every operation that asks meanwhile, and until each of them has its answer.
    SingleFlight<std::optional<OpsSession>> m_restoring;
    SingleFlight<std::optional<OpsSession>> m_signingIn;
};

template <typename T>
QCoro::Task<T> OpsConnection::withTokenOf(QPointer<OpsConnection> self,
                                          std::function<QCoro::Task<T>(QString)> call, bool forgetsSession) {
    std::optional<QString> token;
    if (self)
        token = co_await self->connectOps();
    if (!token)
        throw StateError(QStringLiteral("An Ops connection is required."));
    try {
        co_return co_await call(*token);
    } catch (const OpsAuthException&) {
        if (forgetsSession && self)
            self->forgetSession();
        throw;
    }
}

// The sign-in gate in a dialog of 1040 by 720 above `parent`: it restores on
// its own first and otherwise offers the sign-in form. Completes with the new
// session, or none when the dialog was closed without signing in.
QCoro::Task<std::optional<OpsSession>> opsSignInDialog(QWidget* parent,
                                                       Settings settings = Settings::build());
