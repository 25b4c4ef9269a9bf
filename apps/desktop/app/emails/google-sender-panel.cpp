/*
 * Shows the connected Google accounts and lets the user connect one, choose the sender and send a
 * verification email. The actions pass a coroutine step to run, which shares one BusyOperation
 * state among them; redraw turns that state, the message and the last status into enabled buttons,
 * texts and the progress bar. A fresh status goes through validateGoogleSenderStatus before
 * setStatus stores it, because the drawing code reads its fields without further checks. Steps
 * hold the panel by QPointer and test it again after each wait, as the panel may be gone by then.
 */
#include "emails/google-sender-panel.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/labels.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/plain-tool-tip.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

// The need to reconnect outranks the expiry, so an account with both shows only the first. Without
// an expiry the grant policy is named instead, as in "Connected · production consent".
QString connectionSubtitle(const Json& connection) {
    if (connection["needs_reconnect"] == true)
        return QStringLiteral("Reconnect this account");
    const Json& expires = connection["refresh_expires_at"];
    if (expires.is_null())
        return QStringLiteral("Connected · ") + textOf(connection["grant_policy"]) +
               QStringLiteral(" consent");
    return QStringLiteral("Grant expires ") + senderGrantExpiry(textOf(expires));
}

// The last sentence covers "unknown" and also any text not compared above, so an unexpected status
// is never presented as sent.
QString verificationText(const QString& status) {
    if (status == QLatin1String("sent"))
        return QStringLiteral("Verification email sent to the selected account.");
    if (status == QLatin1String("rejected"))
        return QStringLiteral(
            "Google rejected this email. Reconnect the account before trying a new verification.");
    if (status == QLatin1String("sending"))
        return QStringLiteral("Verification is being processed. Refresh the result to check it.");
    return QStringLiteral("Google did not confirm delivery. This request will not be sent again.");
}

} // namespace

// A text that cannot be parsed is shown as it came rather than dropped.
QString senderGrantExpiry(const QString& timestamp) {
    const std::optional<IsoInstant> instant = parseIsoInstant(timestamp);
    return instant ? localDateTimeText(*instant) : timestamp;
}

GoogleSenderPanel::GoogleSenderPanel(Load load, Connect connect, Select select, Verify verify,
                                     RandomBytes random, QWidget* parent)
    : QWidget(parent), m_load(std::move(load)), m_connect(std::move(connect)), m_select(std::move(select)),
      m_verify(std::move(verify)), m_random(std::move(random)) {
    setObjectName(QStringLiteral("GoogleSenderPanel"));
    setAccessibleName(QStringLiteral("Sending account"));
    // While an operation runs every control here is disabled: the focus waits
    // on the panel, not in the account bar, and goes back to the control that
    // started it.
    markFocusScope(this);
    auto* layout = marginFree(new QVBoxLayout(this), 16);

    auto* texts = marginFree(new QVBoxLayout(), 6);
    texts->addWidget(
        plainLabel(QStringLiteral("Sending account"), QStringLiteral("GoogleSenderTitle"), this));
    auto* intro =
        plainLabel(QStringLiteral("Connect a Google account, then choose which account sends Tarnwick "
                                  "emails. Sending credentials are retained on the server."),
                   QStringLiteral("GoogleSenderIntro"), this);
    intro->setWordWrap(true);
    texts->addWidget(intro);
    layout->addLayout(texts);

    auto* warnings = marginFree(new QVBoxLayout(), 0);
    layout->addLayout(warnings);
    // Warnings and rows each get a layout of their own, so replacing their contents leaves their
    // place in the panel unchanged.
    m_warnings = std::make_unique<KeyedBlock>(warnings);
    auto* rows = marginFree(new QVBoxLayout(), 0);
    layout->addLayout(rows);
    m_rows = std::make_unique<KeyedBlock>(rows);

    m_messageLine = plainLabel({}, QStringLiteral("GoogleSenderMessage"), this);
    m_messageLine->setWordWrap(true);
    layout->addWidget(m_messageLine);
    m_errorLine = plainLabel({}, QStringLiteral("GoogleSenderError"), this);
    m_errorLine->setWordWrap(true);
    layout->addWidget(m_errorLine);

    auto* buttons = marginFree(new QHBoxLayout(), 12);
    m_connectButton = actionButton(QStringLiteral("Connect Google"), QStringLiteral("filled"), this);
    QObject::connect(m_connectButton, &QPushButton::clicked, this, &GoogleSenderPanel::connectAccount);
    buttons->addWidget(m_connectButton);
    m_verifyButton =
        actionButton(QStringLiteral("Send verification email"), QStringLiteral("outlined"), this);
    QObject::connect(m_verifyButton, &QPushButton::clicked, this, &GoogleSenderPanel::verify);
    buttons->addWidget(m_verifyButton);
    m_refreshButton = actionButton(QStringLiteral("Refresh sending accounts"), QStringLiteral("text"), this);
    QObject::connect(m_refreshButton, &QPushButton::clicked, this, &GoogleSenderPanel::reload);
    buttons->addWidget(m_refreshButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_progress = busyBar(QStringLiteral("GoogleSenderProgress"), QStringLiteral("Working"), this);
    m_progress->setFixedHeight(4);
    layout->addWidget(m_progress);

    // The browser's authorization ends out of the console's sight; coming back
    // to the console is the sign to read the status again.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     &GoogleSenderPanel::applicationStateChanged);
    // With no status yet, this first drawing disables Connect and hides the verification button.
    // reload comes last because a QCoro task starts running at once, and the redraw it is given
    // touches the controls made above.
    redraw();
    reload();
}

// ---------------------------------------------------------------- actions

void GoogleSenderPanel::reload() {
    // The task that run returns is not awaited, so the action returns to its caller while the load
    // may still be pending. The same holds for the other actions.
    run(this, [](QPointer<GoogleSenderPanel> self) -> QCoro::Task<> {
        QCoro::Task<GoogleSenderStatus> pending = self->m_load();
        GoogleSenderStatus status = co_await std::move(pending);
        // Throws before setStatus is reached, so a reply that breaks the contract leaves the
        // previous status and its rows in place.
        validateGoogleSenderStatus(status);
        if (self)
            self->setStatus(std::move(status));
    });
}

void GoogleSenderPanel::connectAccount() {
    run(this, [](QPointer<GoogleSenderPanel> self) -> QCoro::Task<> {
        QCoro::Task<> pending = self->m_connect();
        co_await std::move(pending);
        // Reached only when the connect task ended without an exception, so a failed attempt does
        // not cause a reload on the next activation.
        if (self)
            self->m_awaitingBrowser = true;
    });
}

void GoogleSenderPanel::selectSender(const QString& senderId) {
    if (!m_status)
        return;
    const Json& selected = (*m_status)["selected_sender_id"];
    // The selection this panel last saw goes along with the new choice: with A selected, choosing
    // B passes B and A; with nothing selected the second value is empty. It is taken before the
    // step starts, so the pair belongs to the state at the press.
    const std::optional<QString> expected =
        selected.is_null() ? std::nullopt : std::optional<QString>(textOf(selected));
    run(this, [senderId, expected](QPointer<GoogleSenderPanel> self) -> QCoro::Task<> {
        QCoro::Task<GoogleSenderStatus> pending = self->m_select(senderId, expected);
        GoogleSenderStatus status = co_await std::move(pending);
        validateGoogleSenderStatus(status);
        if (self)
            self->setStatus(std::move(status));
    });
}

// Tests the busy state itself rather than relying on the disabled button, because the request id
// is changed below before run is entered. A null selection leaves nobody to verify.
void GoogleSenderPanel::verify() {
    if (!m_status || m_operation.busy || (*m_status)["selected_sender_id"].is_null())
        return;
    const QString selected = textOf((*m_status)["selected_sender_id"]);
    // One request id per selected sender: pressed again, the same request is
    // asked about; another sender, seen at this press, gets a new one.
    if (m_requestSenderId != selected) {
        // Only the latest pair of sender and id is kept. Pressing for A twice uses one id;
        // pressing for A, then B, then A again uses three.
        m_requestId.reset();
        m_requestSenderId = selected;
    }
    if (!m_requestId) {
        // Making the id happens outside run, so a failure is caught here and put into the same
        // error field that redraw shows. m_requestId stays empty, and the next press tries again.
        try {
            m_requestId = newRequestId(m_random);
        } catch (...) {
            m_operation.error = errorText(std::current_exception());
            redraw();
            return;
        }
    }
    // The id and the sender are captured by value and read before the first co_await. After it the
    // step uses only its parameter and locals, which live in the coroutine's own frame. The id is
    // not reset when the step fails, so a retry for this sender repeats the same request.
    run(this, [requestId = *m_requestId, selected](QPointer<GoogleSenderPanel> self) -> QCoro::Task<> {
        QCoro::Task<QString> pending = self->m_verify(requestId, selected);
        const QString status = co_await std::move(pending);
        // Only stores the text; the label changes with the next redraw.
        if (self)
            self->m_message = verificationText(status);
    });
}

// Takes its parameters by value: a coroutine keeps them in its frame across suspension, whereas a
// reference to the caller's QPointer or step could dangle once the action has returned.
QCoro::Task<> GoogleSenderPanel::run(QPointer<GoogleSenderPanel> self, Step step) {
    if (!self)
        co_return;
    QCoro::Task<> running = BusyOperation::run(
        self.data(), &self->m_operation, [self, step = std::move(step)] { return step(self); },
        [self] { self->redraw(); });
    co_await std::move(running);
}

void GoogleSenderPanel::applicationStateChanged(Qt::ApplicationState state) {
    // One reload after a successful connect, at the first activation that finds the panel idle.
    if (state != Qt::ApplicationActive || !m_awaitingBrowser || m_operation.busy)
        return;
    m_awaitingBrowser = false;
    reload();
}

// ---------------------------------------------------------------- drawing

void GoogleSenderPanel::setStatus(GoogleSenderStatus status) {
    m_status = std::move(status);
    showStatus();
}

// Needs m_status to be set and validated. It rebuilds warnings and rows but leaves the enabled
// state of the buttons to redraw.
void GoogleSenderPanel::showStatus() {
    const Json& status = *m_status;
    QStringList warnings;
    if (status["configured"] == false)
        warnings << QStringLiteral("Google sending is not configured on the server yet.");
    if (textEquals(status["grant_policy"], "testing"))
        warnings << QStringLiteral(
            "Google Testing grants expire after 7 days. Long-term sending requires the "
            "approved Google consent setup.");
    if (textEquals(status["grant_policy"], "unverified"))
        warnings << QStringLiteral("Long-term Google access has not been verified.");
    if (status["connections"].empty())
        warnings << QStringLiteral("No Google sending accounts connected.");
    // Several warnings can stand together: a server that is not configured, with the policy
    // "unverified" and no accounts, gives three notes in that order. "testing" and "unverified"
    // exclude each other.
    if (warnings.isEmpty()) {
        m_warnings->clear();
    } else {
        // The joined sentences form the key of the block, so the same set of warnings gives the
        // same key. The list is captured by value for the builder.
        m_warnings->show(warnings.join(QChar(0x1f)), [warnings](QWidget* block) -> std::function<void()> {
            auto* column = marginFree(new QVBoxLayout(block), 8);
            for (const QString& warning : warnings)
                column->addWidget(new Note(warning, block));
            return {};
        });
    }

    if (status["connections"].empty()) {
        m_rows->clear();
        // redraw walks these plain pointers, so the list has to be emptied together with the rows
        // that own the buttons.
        m_useButtons.clear();
        return;
    }
    // The rows are made anew when an account or the selected sender changes.
    const QString rowsKey = QString::fromStdString(status["connections"].dump()) + QChar(0x1f) +
                            QString::fromStdString(status["selected_sender_id"].dump());
    m_rows->show(rowsKey, [this, &status](QWidget* block) -> std::function<void()> {
        auto* column = marginFree(new QVBoxLayout(block), 0);
        // Emptied inside the builder, not before show: when the key is unchanged and the rows
        // stay, their buttons must remain in the list for redraw.
        m_useButtons.clear();
        for (const Json& connection : status["connections"]) {
            auto* row = new QFrame(block);
            row->setObjectName(QStringLiteral("GoogleSenderRow"));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 12, 0, 12);
            rowLayout->setSpacing(16);
            auto* texts = marginFree(new QVBoxLayout(), 2);
            const QString email = textOf(connection["email"]);
            auto* title = new ElidedLabel(email, QStringLiteral("GoogleSenderEmail"), row);
            setPlainToolTip(title, email);
            texts->addWidget(title);
            texts->addWidget(
                plainLabel(connectionSubtitle(connection), QStringLiteral("GoogleSenderSubtitle"), row));
            rowLayout->addLayout(texts, 1);
            // The current sender gets a label and no button. Three accounts with one selected
            // therefore give two entries in m_useButtons, and with a null selection each of the
            // three gets a button.
            if (connection["id"] == status["selected_sender_id"]) {
                rowLayout->addWidget(plainLabel(QStringLiteral("Selected sender"),
                                                QStringLiteral("GoogleSenderSelected"), row));
            } else {
                QPushButton* use =
                    actionButton(QStringLiteral("Use this account"), QStringLiteral("outlined"), row);
                // The buttons all have the same text, so the address tells a screen reader's user
                // which account each one stands for.
                use->setAccessibleDescription(email);
                // Kept on the button so that redraw can leave it disabled after an operation ends,
                // without finding its connection in the status again.
                use->setProperty("needsReconnect", connection["needs_reconnect"] == true);
                // The id is copied into the handler, which runs long after this loop and must not
                // depend on a status that may have been replaced.
                QObject::connect(use, &QPushButton::clicked, this,
                                 [this, id = textOf(connection["id"])] { selectSender(id); });
                m_useButtons.append(use);
                rowLayout->addWidget(use);
            }
            column->addWidget(row);
        }
        return {};
    });
}

// Derives the state of the controls from the members alone, so it can be called at any time after
// the constructor has made them, with or without a status. It does not rebuild the rows; that is
// left to showStatus.
void GoogleSenderPanel::redraw() {
    for (QPushButton* use : std::as_const(m_useButtons))
        use->setEnabled(!m_operation.busy && !use->property("needsReconnect").toBool());
    // A missing message or error is written as an empty text and its line hidden, so an old
    // sentence does not linger in the label.
    showBoundedText(m_messageLine, m_message.value_or(QString()));
    m_messageLine->setVisible(m_message.has_value());
    showBoundedText(m_errorLine, m_operation.error.value_or(QString()));
    m_errorLine->setVisible(m_operation.error.has_value());
    // Connecting needs a status that says the server is configured, so the button stays disabled
    // until the first load succeeds. Refresh below depends on the busy state alone and thus
    // remains usable after a failed load.
    m_connectButton->setEnabled(!m_operation.busy && m_status && (*m_status)["configured"] == true);
    const bool selected = m_status && !(*m_status)["selected_sender_id"].is_null();
    // Hidden rather than disabled while no sender is selected, matching the test at the start of
    // verify.
    m_verifyButton->setVisible(selected);
    const QString verifyText =
        m_requestId ? QStringLiteral("Check verification result") : QStringLiteral("Send verification email");
    m_verifyButton->setText(buttonText(verifyText));
    // Set together with the visible text, so that assistive tools announce the same action when
    // the wording changes.
    m_verifyButton->setAccessibleName(verifyText);
    m_verifyButton->setEnabled(!m_operation.busy);
    m_refreshButton->setEnabled(!m_operation.busy);
    m_progress->setVisible(m_operation.busy);
}
