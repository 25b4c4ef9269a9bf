/*
 * Obtains an Ops session and keeps it for the life of the screen. A connection tries three sources
 * in order: the session already held, a restore, and, unless the call is automatic, a sign-in
 * dialog. The coroutines are static and carry a QPointer to the object, so they can finish after
 * it has been destroyed. Errors of a restore or a dialog are caught here, and callers then see
 * them as a missing token.
 */
#include "website-editor/shared-pages/workspace/workspace-session.h"

#include "ops-auth/google-sign-in.h"
#include "ops-auth/ops-sign-in.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/notice.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <optional>
#include <qcoro/qcorofuture.h>

namespace {

const QString restoreFailed = QStringLiteral("Ops session could not be restored. Sign in to connect.");

} // namespace

// The screen is also the QObject parent, so the connection is destroyed along with it.
OpsConnection::OpsConnection(QWidget* screen, Restore restore, SignInDialog signInDialog)
    : QObject(screen), m_screen(screen), m_restore(std::move(restore)),
      m_signInDialog(std::move(signInDialog)) {}

QCoro::Task<std::optional<QString>> OpsConnection::connectOps(bool automatic) {
    return connect(this, automatic);
}

std::optional<QString> OpsConnection::token() const {
    if (m_session)
        return m_session->token();
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> OpsConnection::connect(QPointer<OpsConnection> self, bool automatic) {
    if (!self)
        co_return std::nullopt;
    if (self->m_session)
        co_return self->m_session->token();

    // While a sign-in dialog is open, a restore has just found nothing: wait for the dialog instead.
    if (!self->m_signingIn.joinable()) {
        QCoro::Task<std::optional<OpsSession>> restoring =
            self->m_restoring.run([self, restore = self->m_restore] { return OpsConnection::restore(self, restore); });
        co_await std::move(restoring);
        if (!self)
            co_return std::nullopt;
        if (self->m_session)
            co_return self->m_session->token();
    }

    // An automatic connection stops after the restore, so it never opens a dialog the user did not
    // ask for.
    if (automatic || !self->m_screen)
        co_return std::nullopt;
    QCoro::Task<std::optional<OpsSession>> signingIn =
        self->m_signingIn.run([self, dialog = self->m_signInDialog] { return signIn(self, dialog); });
    co_await std::move(signingIn);
    if (!self)
        co_return std::nullopt;
    // The token is read from the stored session, which signIn has set by now, or is empty if the
    // dialog was closed.
    co_return self->token();
}

QCoro::Task<std::optional<OpsSession>> OpsConnection::restore(QPointer<OpsConnection> self, Restore restore) {
    std::optional<OpsSession> session;
    bool failed = false;
    try {
        // A missing restore function counts as finding no session, and shows no failure notice.
        if (restore) {
            QCoro::Task<std::optional<OpsSession>> restoring = restore();
            session = co_await std::move(restoring);
        }
    } catch (...) {
        failed = true;
    }
    if (self) {
        // A session set while the restore was waiting is kept; the restored one fills only an
        // empty place. signIn differs and replaces what is there.
        if (session && !self->m_session)
            self->m_session = session;
        if (failed && self->m_screen)
            showNotice(self->m_screen, restoreFailed);
    }
    co_return session;
}

QCoro::Task<std::optional<OpsSession>> OpsConnection::signIn(QPointer<OpsConnection> self, SignInDialog dialog) {
    std::optional<OpsSession> session;
    // The control the user pressed for what asks: it has the focus again once the dialog has gone.
    QPointer<QWidget> opener = focusedControl();
    try {
        // The dialog needs a live screen as its parent; if the object or the screen has gone, the
        // result is simply no session.
        if (dialog && self && self->m_screen) {
            QCoro::Task<std::optional<OpsSession>> asking = dialog(self->m_screen);
            session = co_await std::move(asking);
        }
    } catch (...) {
        // A dialog that fails counts as closed without signing in.
    }
    // The focus goes back only within the screen's own window, and only if the control still
    // exists.
    if (opener && self && self->m_screen && opener->window() == self->m_screen->window())
        returnFocusTo(opener);
    if (self && session)
        self->m_session = session;
    co_return session;
}

QCoro::Task<std::optional<OpsSession>> opsSignInDialog(QWidget* parent, Settings settings) {
    auto* dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("OpsSignInDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Sign in to Ops"));
    dialog->setModal(true);
    dialog->resize(1040, 720);
    // Shared by the callback and this coroutine, because the dialog deletes itself on closing and
    // could not carry the result. It stays empty when the user closes the dialog without signing
    // in.
    auto session = std::make_shared<std::optional<OpsSession>>();
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QDialog> guard(dialog);
    layout->addWidget(new OpsSignIn(
        {},
        [guard, session](const OpsSession& signedIn) {
            *session = signedIn;
            // The result is stored before this, since accepting the dialog ends the wait below
            // that leads to reading it.
            if (guard)
                guard->accept();
        },
        OpsAuth(settings, googleSignInCredential()), dialog));
    co_await dialogResult(dialog);
    co_return *session;
}
