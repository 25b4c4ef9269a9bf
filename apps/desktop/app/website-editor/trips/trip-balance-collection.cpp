/*
 * Shows a booking's remaining balance, runs one confirmed collection and then turns the same
 * dialog into a report of the result. The constructor builds both panels, before and after, and
 * redraw() picks what is seen from m_result, m_operation and m_notice. A click goes through
 * collect() and collectOf() to BusyOperation::run, and from there to collectWith(), which stores
 * the result, fills the labels and then reloads the table. The coroutines hold the widget by
 * QPointer, because it can be deleted while they wait.
 */
#include "website-editor/trips/trip-balance-collection.h"

#include "foundation/errors.h"
#include "foundation/money.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/keep-in-view.h"
#include "website-editor/shared-pages/controls/labels.h"
#include "website-editor/trips/trip-finance-display.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TripBalanceCollection::TripBalanceCollection(Json plan, Collect collect, Refresh refresh, HoldableDialog* dialog)
    : m_plan(std::move(plan)), m_collect(std::move(collect)), m_refresh(std::move(refresh)), m_dialog(dialog) {
    setObjectName(QStringLiteral("TripBalanceCollectionContent"));
    // Taken from m_plan, because the parameter `plan` was already moved from in the initializer
    // list.
    const Json& booking = member(m_plan, "booking");
    auto* column = new QVBoxLayout(this);
    marginFree(column, 6);
    column->addWidget(plainLabel(QStringLiteral("SANDBOX · Test payments only"), QStringLiteral("CollectionSandbox"), this));
    column->addSpacing(4);
    column->addWidget(wrappedLabel(textOf(member(booking, "contact_name")), QStringLiteral("CollectionName"), this));
    column->addWidget(wrappedLabel(textOf(member(booking, "contact_email")), QStringLiteral("CollectionEmail"), this));
    column->addSpacing(8);

    // Before a result: the balance, the terms and the question.
    m_before = new QWidget(this);
    auto* before = new QVBoxLayout(m_before);
    marginFree(before, 6);
    before->addWidget(plainLabel(moneyText(centsOf(member(booking, "remaining_amount"))),
                                 QStringLiteral("CollectionAmount"), m_before));
    before->addWidget(wrappedLabel(QStringLiteral("Remaining balance shown in this booking"),
                                   QStringLiteral("CollectionText"), m_before));
    before->addWidget(wrappedLabel(QStringLiteral("Original due date: ") +
                                       textOf(member(member(m_plan, "final_payment"), "due_date")),
                                   QStringLiteral("CollectionText"), m_before));
    // Without a card object the line is left out; brand "visa" and last4 "4242" give "Saved card:
    // visa •••• 4242".
    if (const Json& card = member(booking, "card_preview"); card.is_object())
        before->addWidget(wrappedLabel(QStringLiteral("Saved card: ") + textOf(member(card, "brand")) +
                                           QStringLiteral(" •••• ") + textOf(member(card, "last4")),
                                       QStringLiteral("CollectionText"), m_before));
    before->addSpacing(4);
    before->addWidget(wrappedLabel(
        QStringLiteral("Collect the current remaining balance under the customer’s original automatic-payment "
                       "authorization? The service checks the due date and balance again before charging."),
        QStringLiteral("CollectionQuestion"), m_before));
    column->addWidget(m_before);

    // After a result: its status line, the balance and the payment.
    m_after = new QWidget(this);
    auto* after = new QVBoxLayout(m_after);
    marginFree(after, 6);
    m_status = wrappedLabel(QString(), QStringLiteral("CollectionStatus"), m_after);
    after->addWidget(m_status);
    // Looping over the members' addresses creates the labels in their order on screen; the payment
    // reference alone is selectable, so that it can be copied.
    for (QLabel** line : {&m_paid, &m_remaining, &m_paymentAmount, &m_paymentReference, &m_verified}) {
        *line = line == &m_paymentReference ? selectableTextLabel(QString(), QStringLiteral("CollectionText"), m_after)
                                            : wrappedLabel(QString(), QStringLiteral("CollectionText"), m_after);
        after->addWidget(*line);
    }
    column->addWidget(m_after);

    // The error and notice lines lie outside the two panels, so hiding a panel does not hide them:
    // a failed collection shows under the question, a failed reload under the result.
    m_errorLine = selectableTextLabel(QString(), QStringLiteral("CollectionError"), this);
    column->addWidget(m_errorLine);
    m_noticeLine = wrappedLabel(QString(), QStringLiteral("CollectionNotice"), this);
    column->addWidget(m_noticeLine);
    column->addStretch(1);

    addScrollingContent(dialog, this, contentWidth);
    const QList<QPushButton*> buttons = addDialogButtons(
        dialog, {{QStringLiteral("Close"), false, 0}, {QStringLiteral("Collect due balance in sandbox"), true, 0}});
    m_close = buttons[0];
    m_confirm = buttons[1];
    m_confirm->setObjectName(QStringLiteral("confirm-due-balance"));
    connect(m_close, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &TripBalanceCollection::collect);
    // Comes last because redraw() uses the panels, lines and buttons without checking them for
    // null.
    redraw();
}

HoldableDialog* TripBalanceCollection::dialog(QWidget* parent, Json plan, Collect collect, Refresh refresh) {
    HoldableDialog* dialog = holdableDialogFrame(parent, QStringLiteral("TripBalanceCollection"),
                                                 QStringLiteral("Collect final balance"), dialogWidthFor(contentWidth));
    new TripBalanceCollection(std::move(plan), std::move(collect), std::move(refresh), dialog);
    return dialog;
}

QCoro::Task<> TripBalanceCollection::show(QWidget* parent, Json plan, Collect collect, Refresh refresh) {
    try {
        co_await dialogResult(dialog(parent, std::move(plan), std::move(collect), std::move(refresh)));
    } catch (...) {
        // Showing a dialog has nothing to report; the collection shows its own failures.
    }
}

void TripBalanceCollection::collect() {
    // QCoro starts a task at once and lets it run on when its Task object is dropped, so the
    // button's slot returns without waiting for the collection.
    collectOf(this);
}

QCoro::Task<> TripBalanceCollection::collectOf(QPointer<TripBalanceCollection> self) {
    if (!self || self->m_result)
        co_return;
    // The operations are copied: the dialog may go while they run.
    QCoro::Task<> running = BusyOperation::run(
        self.data(), &self->m_operation,
        [self, collect = self->m_collect, refresh = self->m_refresh] {
            // This lambda is no coroutine itself: it passes its captures by value to
            // collectWith(), whose frame then owns them, so they do not depend on the lambda's
            // lifetime.
            return collectWith(self, collect, refresh);
        },
        [self] { self->redraw(); });
    co_await std::move(running);
}

QCoro::Task<> TripBalanceCollection::collectWith(QPointer<TripBalanceCollection> self, Collect collect,
                                                 Refresh refresh) {
    // Calling an empty std::function would throw std::bad_function_call; this gives a readable
    // message instead, raised inside the coroutine like a failure of collect() itself.
    if (!collect)
        throw StateError(QStringLiteral("An Ops connection is required."));
    QCoro::Task<Json> collecting = collect();
    Json result = co_await std::move(collecting);
    // The widget may have gone during the wait; then the result is dropped and the table's reload
    // is skipped too.
    if (!self)
        co_return;
    // The result is stored and its labels are filled before redraw() shows the panel and fits the
    // dialog to it. All this precedes the reload, so the outcome is on screen while the table
    // still loads.
    self->m_result = std::move(result);
    self->showResult();
    self->redraw();
    try {
        if (refresh) {
            QCoro::Task<> refreshing = refresh();
            co_await std::move(refreshing);
        }
    } catch (...) {
        // The failure ends here, because letting it out would make a finished collection look like
        // a failed one. The notice is just stored; the next redraw() puts it on screen.
        if (self)
            self->m_notice =
                QStringLiteral("The collection result is available, but the participant table could "
                               "not refresh. Refresh the trip after closing.");
    }
}

void TripBalanceCollection::showResult() {
    const Json& result = *m_result;
    const Json& booking = member(result, "booking");
    const Json& payment = member(result, "payment");
    m_status->setText(collectionStatusLine(payment));
    m_paid->setText(QStringLiteral("Paid so far: ") + moneyText(centsOf(member(booking, "paid_amount"))));
    m_remaining->setText(QStringLiteral("Remaining: ") + moneyText(centsOf(member(booking, "remaining_amount"))));
    // A result may carry no payment object: then the status, the paid sum and the remaining sum
    // stand alone.
    const bool paid = payment.is_object();
    // The panel is still hidden at this point, so these calls settle which lines will appear once
    // redraw() shows it.
    m_paymentAmount->setVisible(paid);
    m_paymentReference->setVisible(paid);
    m_verified->setVisible(paid && !member(payment, "verified_at").is_null());
    if (!paid)
        return;
    m_paymentAmount->setText(QStringLiteral("Payment amount: ") + moneyText(centsOf(member(payment, "amount"))));
    m_paymentReference->setText(QStringLiteral("Payment reference: ") + textOf(member(payment, "payment_id")));
    m_verified->setText(QStringLiteral("Verified: ") + textOf(member(payment, "verified_at")));
}

void TripBalanceCollection::redraw() {
    m_before->setVisible(!m_result);
    m_after->setVisible(m_result.has_value());
    showBoundedText(m_errorLine, error());
    m_errorLine->setVisible(m_operation.error.has_value());
    m_noticeLine->setText(m_notice);
    m_noticeLine->setVisible(!m_notice.isEmpty());
    m_close->setEnabled(!m_operation.busy);
    m_confirm->setVisible(!m_result);
    m_confirm->setEnabled(!m_operation.busy);
    // Busy is tested before the error, so a second attempt reads "Checking and collecting…" even
    // if the earlier error is still held.
    const QString confirm = m_operation.busy     ? QStringLiteral("Checking and collecting…")
                            : !m_operation.error ? QStringLiteral("Collect due balance in sandbox")
                                                 : QStringLiteral("Check this same balance again");
    m_confirm->setText(buttonText(confirm));
    m_confirm->setAccessibleName(confirm);
    if (m_dialog) {
        m_dialog->setHeldOpen(m_operation.busy);
        // The dialog fits its new content once the layouts have taken it in.
        updateGeometry();
        // Inside a QScrollArea the content's parent is the viewport and the viewport's parent is
        // the area, hence the two steps up.
        if (QWidget* scroll = parentWidget() ? parentWidget()->parentWidget() : nullptr)
            scroll->updateGeometry();
        // The constructor also comes through here, before the dialog is on screen, when there is
        // no shown size to correct.
        if (m_dialog->isVisible())
            refitDialog(m_dialog);
        // Once the command has ended, the line it brought is in view.
        if (!m_operation.busy) {
            if (m_operation.error)
                bringIntoView(m_errorLine);
            else if (!m_notice.isEmpty())
                bringIntoView(m_noticeLine);
        }
    }
}
