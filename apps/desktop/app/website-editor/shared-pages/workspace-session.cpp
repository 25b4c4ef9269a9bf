/*
 * Gets an Ops session once and hands its token to every operation that asks, however many ask
 * together. A request takes the cached session first, then waits for a restore, then for the
 * sign-in dialog. Each of the two steps is announced by an optional future: the first caller
 * starts the step, later callers await the same future. The step stores its session and clears the
 * future before finishing the promise, so a resumed caller reads the settled state.
 */
#include "website-editor/shared-pages/workspace-session.h"

#include "ops-auth/google-sign-in.h"
#include "ops-auth/ops-sign-in.h"
#include "website-editor/shared-pages/editor-controls.h"
#include "website-editor/shared-pages/notice.h"

#include <QDialog>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

namespace {

const QString restoreFailed = QStringLiteral("Ops session could not be restored. Sign in to connect.");

// The promise is shared because the step that finishes it may outlive the caller that started it.
std::shared_ptr<QPromise<void>> startedPromise() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

} // namespace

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

// Static, with a guarded pointer instead of `this`: the connection can be destroyed during either
// wait, so `self` is tested again after each one.
QCoro::Task<std::optional<QString>> OpsConnection::connect(QPointer<OpsConnection> self, bool automatic) {
    if (!self)
        co_return std::nullopt;
    if (self->m_session)
        co_return self->m_session->token();

    // While a sign-in dialog is open, a restore has just found nothing: wait for the dialog instead.
    if (!self->m_signingIn) {
        if (!self->m_restoring) {
            auto done = startedPromise();
            // Set before restore() runs, because a task runs at once up to its first real wait. A
            // restore that ends without waiting has already cleared the field, which is why it is
            // tested again below.
            self->m_restoring = done->future();
            restore(self, self->m_restore, done);
        }
        if (self->m_restoring) {
            // A copy, since restore() resets the member before it finishes the promise.
            const QFuture<void> restoring = *self->m_restoring;
            co_await restoring;
            if (!self)
                co_return std::nullopt;
        }
        if (self->m_session)
            co_return self->m_session->token();
    }

    // An automatic request stops here: it never opens a dialog, and while one is open it returns
    // none at once instead of waiting.
    if (automatic || !self->m_screen)
        co_return std::nullopt;
    if (!self->m_signingIn) {
        auto done = startedPromise();
        self->m_signingIn = done->future();
        signIn(self, self->m_signInDialog, done);
    }
    if (self->m_signingIn) {
        const QFuture<void> signingIn = *self->m_signingIn;
        co_await signingIn;
    }
    if (!self)
        co_return std::nullopt;
    // Still none when the dialog was closed without signing in.
    co_return self->token();
}

QCoro::Task<> OpsConnection::restore(QPointer<OpsConnection> self, Restore restore,
                                     std::shared_ptr<QPromise<void>> done) {
    std::optional<OpsSession> session;
    bool failed = false;
    try {
        if (restore)
            session = co_await restore();
    } catch (...) {
        failed = true;
    }
    if (self) {
        // A session that arrived during the restore is kept over the restored one.
        if (session && !self->m_session)
            self->m_session = std::move(session);
        self->m_restoring.reset();
        if (failed && self->m_screen)
            showNotice(self->m_screen, restoreFailed);
    }
    // Finished even when the connection has gone or the restore threw; otherwise the callers
    // awaiting the future would never resume.
    done->finish();
}

QCoro::Task<> OpsConnection::signIn(QPointer<OpsConnection> self, SignInDialog dialog,
                                    std::shared_ptr<QPromise<void>> done) {
    std::optional<OpsSession> session;
    try {
        if (dialog && self && self->m_screen)
            session = co_await dialog(self->m_screen);
    } catch (...) {
        // A dialog that fails counts as closed without signing in.
    }
    if (self) {
        // Unlike a restore, a new sign-in replaces whatever session is cached.
        if (session)
            self->m_session = std::move(session);
        self->m_signingIn.reset();
    }
    done->finish();
}

QCoro::Task<std::optional<OpsSession>> opsSignInDialog(QWidget* parent, Settings settings) {
    auto* dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("OpsSignInDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Sign in to Ops"));
    dialog->setModal(true);
    dialog->resize(1040, 720);
    // Shared with the callback below, so the result can still be read after the dialog has deleted
    // itself on closing.
    auto session = std::make_shared<std::optional<OpsSession>>();
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QDialog> guard(dialog);
    layout->addWidget(new OpsSignIn(
        {},
        [guard, session](const OpsSession& signedIn) {
            *session = signedIn;
            if (guard)
                guard->accept();
        },
        OpsAuth(settings, googleSignInCredential()), dialog));
    co_await dialogResult(dialog);
    co_return *session;
}
