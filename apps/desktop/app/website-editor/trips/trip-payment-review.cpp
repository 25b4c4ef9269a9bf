/*
 * Shows one payment's history of refunds and disputes in a dialog and lets the user refund it or
 * open the evidence dialog for a dispute. Data comes in through refreshOf, which stores the review
 * in m_review, has showHistory build the widgets from it, then redraws and puts the scroll
 * position or the focus back. A refund goes from the form through reviewRefund into m_refund,
 * which holds the command while sendRefund sends it; a receipt starts another load. redraw and
 * redrawRefund derive what is visible and enabled from m_loading, m_loadError, m_review and
 * m_refund, so a change to these must be followed by one of them.
 */
#include "website-editor/trips/trip-payment-review.h"

#include "foundation/errors.h"
#include "foundation/money.h"
#include "foundation/request-id.h"
#include "website-editor/shared-pages/controls/announcements.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/keep-in-view.h"
#include "website-editor/shared-pages/controls/labels.h"
#include "website-editor/trips/reviewed-command-buttons.h"
#include "website-editor/trips/trip-dispute-evidence.h"
#include "website-editor/trips/trip-finance-display.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace {

// Gives the list under `key`, or an empty array when the value there is not an array, so callers
// can loop without a check. The result is a reference, either into `review` or to the static
// `none`, so `review` must outlive its use.
const Json& listOf(const Json& review, const char* key) {
    static const Json none = Json::array();
    const Json& list = member(review, key);
    return list.is_array() ? list : none;
}

// Decides whether a dispute gets a "Submit evidence" button: both the status and the count must
// fit. With "needs_response" and 0 submissions it is true; with the same status and 1 submission
// it is false, so evidence is offered from here once.
bool awaitsEvidence(const Json& dispute) {
    const Json& status = member(dispute, "status");
    return (textEquals(status, "needs_response") || textEquals(status, "warning_needs_response")) &&
           member(dispute, "evidence_submissions") == 0;
}

} // namespace

// Builds every fixed widget once, in one column from progress area to refund section; later
// changes only show, hide or fill them, apart from the history. `dialog` must not be null, as its
// screen is read and its buttons are added here.
TripPaymentReview::TripPaymentReview(QString paymentId, Load load, Refund refund, SubmitEvidence submitEvidence,
                                     HoldableDialog* dialog, RequestId requestId)
    : m_paymentId(std::move(paymentId)), m_load(std::move(load)), m_refundOperation(std::move(refund)),
      m_submitEvidence(std::move(submitEvidence)), m_requestId(std::move(requestId)), m_dialog(dialog) {
    setObjectName(QStringLiteral("TripPaymentReviewContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(8);

    m_progressBox = new QWidget(this);
    auto* progressColumn = new QVBoxLayout(m_progressBox);
    marginFree(progressColumn);
    auto* progress = busyBar(QStringLiteral("ReviewProgress"),
                             QStringLiteral("Loading payment details"), m_progressBox);
    progress->setFixedSize(240, 4);
    progressColumn->addStretch(1);
    progressColumn->addWidget(progress, 0, Qt::AlignHCenter);
    progressColumn->addStretch(1);
    // 500 - 20 = 480 pixels, so the two stretches have room to centre the thin bar while nothing
    // else is shown.
    m_progressBox->setMinimumHeight(contentHeight - 20);
    column->addWidget(m_progressBox);

    m_failure = selectableTextLabel(QString(), QStringLiteral("ReviewError"), this);
    column->addWidget(m_failure);
    // The history is made anew by every load, inside a box made here: the
    // accessibility tree, like the screen, has it before the refund section.
    m_historyBox = new QWidget(this);
    m_historyBox->setObjectName(QStringLiteral("ReviewHistory"));
    marginFree(new QVBoxLayout(m_historyBox));
    column->addWidget(m_historyBox);
    buildRefundSection(column);
    column->addStretch(1);

    // The content is at least as tall as the progress indicator's area and
    // grows with the history up to what the screen leaves.
    m_scroll = addScrollingContent(dialog, this, contentWidth);
    // The 220 pixels are kept back from the screen for what surrounds the scrolled content. With
    // 1080 available, min(500, 860) gives 500; with 650 available, min(500, 430) gives 430.
    // Without a screen no minimum is set here.
    if (const QScreen* screen = dialog->screen())
        m_scroll->setMinimumHeight(qMin(contentHeight, screen->availableGeometry().height() - 220));

    const QList<QPushButton*> buttons = addDialogButtons(
        dialog, {{QStringLiteral("Refresh history"), false, 0}, {QStringLiteral("Close"), false, 0}});
    // The buttons are taken by position, so these indexes must follow the order of the list above.
    m_refreshButton = buttons[0];
    m_close = buttons[1];
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and refreshOf catches the failures of the load itself.
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(m_close, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
    // The history goes while it loads: a control of it that has the focus
    // hands it to "Refresh history", the rest of the dialog staying as it is.
    setFocusSuccessor(m_historyBox, [this] { return m_refreshButton; });
    // This must stay the last step: refreshOf reads m_scroll and its redraw uses m_refreshButton
    // and m_close without a null check, so all of them have to exist by now.
    refresh();
}

// Makes the frame first, because the content's constructor adds itself and its buttons to it. The
// pointer to the content is not kept here, and no request id source is passed, so requestId()
// falls back to newRequestId().
HoldableDialog* TripPaymentReview::dialog(QWidget* parent, QString paymentId, Load load, Refund refund,
                                          SubmitEvidence submitEvidence) {
    HoldableDialog* dialog = holdableDialogFrame(parent, QStringLiteral("TripPaymentReview"),
                                                 QStringLiteral("Payment details"), dialogWidthFor(contentWidth));
    new TripPaymentReview(std::move(paymentId), std::move(load), std::move(refund), std::move(submitEvidence), dialog);
    return dialog;
}

QString TripPaymentReview::requestId() const {
    return m_requestId ? m_requestId() : newRequestId();
}

// ---------------------------------------------------------------- the history

QCoro::Task<> TripPaymentReview::refresh() {
    return refreshOf(this);
}

// Runs one load from start to end. It is static and holds the widget by QPointer because the
// dialog can be closed while the load is awaited; after the await, `self` has to be tested before
// it is used.
QCoro::Task<> TripPaymentReview::refreshOf(QPointer<TripPaymentReview> self) {
    // A refund being sent blocks a reload, but a load already running does not: the new one simply
    // replaces it.
    if (!self || self->isBusy())
        co_return;
    // Numbers the loads so that only the newest may write its result. If load 1 is still out when
    // load 2 starts, load 1 returns to find 2 instead of 1 and stops, whichever of them finishes
    // first.
    const quint64 generation = ++self->m_generation;
    // The position is read only when no load is running. During a load the history is hidden and
    // the scroll range may have shrunk, so a second refresh would otherwise overwrite the reader's
    // place with a meaningless value.
    if (!self->m_loading)
        self->m_keptScroll = self->m_scroll->verticalScrollBar()->value();
    self->m_loading = true;
    self->redraw();
    // The copy lives in the coroutine's frame, so the callable and what it captured stay alive
    // during the await even if the widget, and m_load with it, is destroyed.
    const Load load = self->m_load;
    try {
        // Thrown inside the try, so a missing connection ends up in m_loadError and is shown like
        // any failed load.
        if (!load)
            throw StateError(QStringLiteral("An Ops connection is required."));
        QCoro::Task<Json> loading = load();
        Json review = co_await std::move(loading);
        // A replaced load leaves without touching m_loading: that flag now belongs to the newer
        // load, which clears it when it ends.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_review = std::move(review);
        self->m_loadError.clear();
        self->showHistory();
    } catch (...) {
        // The same test as after a success: the late failure of a replaced load must not wipe out
        // the review or the progress state of the newer one.
        if (!self || self->m_generation != generation)
            co_return;
        // Without a review no refund amount can be checked against old figures. The widgets of the
        // former history remain, hidden by redraw, until the next successful load replaces them.
        self->m_review.reset();
        self->m_loadError = errorText(std::current_exception());
    }
    // The order matters: redraw reads m_loading to choose what is visible, and afterLoad needs
    // that visibility settled before it can focus or scroll to a widget.
    self->m_loading = false;
    self->redraw();
    self->afterLoad();
}

// The dialog shows a load's end where the reader was: at the line a press
// asked to show (a refund receipt) with the focus on it, or else at the
// place the reload started from.
void TripPaymentReview::afterLoad() {
    // isVisibleTo looks only at hiding between the widget and this content. If the target is
    // hidden, it is kept for the end of a later load and the scroll position is restored instead.
    if (m_shownNext && m_shownNext->isVisibleTo(this)) {
        if (m_focusNext)
            m_focusNext->setFocus(Qt::OtherFocusReason);
        bringIntoView(m_shownNext);
        if (m_shownNext == m_receiptBox)
            announceMessage(m_receiptLine);
        m_shownNext.clear();
        m_focusNext.clear();
        return;
    }
    // Restoring waits for the next turn of the event loop, and the pending layout requests are
    // delivered first. A scroll bar clamps its value to its range, so setting 400 while the range
    // is still collapsed to 0 would leave it at 0. With `this` as context, the timer does nothing
    // once the widget is gone.
    const int kept = m_keptScroll;
    QTimer::singleShot(0, this, [this, kept] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_scroll->verticalScrollBar()->setValue(kept);
    });
}

// Builds a new widget tree for `review` and returns it for the caller to place. It also appends
// each evidence button to m_evidenceButtons, so showHistory empties that list before the call.
QWidget* TripPaymentReview::history(const Json& review) {
    auto* view = new QWidget(m_historyBox);
    auto* column = new QVBoxLayout(view);
    marginFree(column, 6);
    const Json& payment = member(review, "payment");
    column->addWidget(plainLabel(QStringLiteral("SANDBOX"), QStringLiteral("ReviewSandbox"), view));
    column->addWidget(wrappedLabel(moneyText(centsOf(member(payment, "amount"))) + QStringLiteral(" · ") +
                                       textOf(member(payment, "status")),
                                   QStringLiteral("ReviewAmount"), view));
    column->addWidget(selectableTextLabel(QStringLiteral("Payment reference: ") + m_paymentId,
                                          QStringLiteral("ReviewText"), view));
    if (const Json& verified = member(payment, "verified_at"); !verified.is_null())
        column->addWidget(
            wrappedLabel(QStringLiteral("Verified: ") + reviewDateTimeText(verified), QStringLiteral("ReviewText"), view));
    column->addSpacing(4);
    column->addWidget(dividerLine(view));
    column->addSpacing(4);
    column->addWidget(wrappedLabel(QStringLiteral("Successful refunds: ") +
                                       moneyText(centsOf(member(review, "refunded_amount"))),
                                   QStringLiteral("ReviewEntryTitle"), view));

    // Starts the block that refunds and disputes share: amount with status, then the reference. It
    // returns the block with its layout so that the loops below can add their own lines before
    // placing it in the column. The object name is the key plus the entry's id, which tells the
    // blocks apart.
    const auto entryBlock = [view](const QString& key, const Json& entry) {
        auto* block = new QWidget(view);
        block->setObjectName(key + textOf(member(entry, "id")));
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 6, 0, 6);
        lines->setSpacing(3);
        lines->addWidget(wrappedLabel(moneyText(centsOf(member(entry, "amount"))) + QStringLiteral(" · ") +
                                          textOf(member(entry, "status")),
                                      QStringLiteral("ReviewEntryTitle"), block));
        lines->addWidget(selectableTextLabel(QStringLiteral("Reference: ") + textOf(member(entry, "id")),
                                             QStringLiteral("ReviewText"), block));
        return std::pair{block, lines};
    };

    column->addWidget(plainLabel(QStringLiteral("Refunds"), QStringLiteral("ReviewHeading"), view));
    const Json& refunds = listOf(review, "refunds");
    if (refunds.empty())
        column->addWidget(plainLabel(QStringLiteral("No refunds recorded."), QStringLiteral("ReviewText"), view));
    for (const Json& refund : refunds) {
        auto [block, lines] = entryBlock(QStringLiteral("refund-"), refund);
        if (const Json& reason = member(refund, "reason"); !reason.is_null())
            lines->addWidget(
                wrappedLabel(QStringLiteral("Reason: ") + reasonText(reason), QStringLiteral("ReviewText"), block));
        lines->addWidget(wrappedLabel(QStringLiteral("Verified: ") + reviewDateTimeText(member(refund, "verified_at")),
                                      QStringLiteral("ReviewText"), block));
        column->addWidget(block);
    }

    column->addSpacing(4);
    column->addWidget(dividerLine(view));
    column->addWidget(plainLabel(QStringLiteral("Disputes"), QStringLiteral("ReviewHeading"), view));
    const Json& disputes = listOf(review, "disputes");
    if (disputes.empty())
        column->addWidget(plainLabel(QStringLiteral("No disputes recorded."), QStringLiteral("ReviewText"), view));
    for (const Json& dispute : disputes) {
        auto [block, lines] = entryBlock(QStringLiteral("dispute-"), dispute);
        lines->addWidget(wrappedLabel(QStringLiteral("Reason: ") + reasonText(member(dispute, "reason")),
                                      QStringLiteral("ReviewText"), block));
        // The due date is read only when it is an integer; for null or a missing value the line is
        // left out.
        if (const Json& due = member(dispute, "evidence_due_at"); due.is_number_integer())
            lines->addWidget(wrappedLabel(QStringLiteral("Evidence due: ") + reviewDateTimeText(due.get<qint64>()),
                                          QStringLiteral("ReviewText"), block));
        // centsOf serves here only to read an integer: the value is a count and is printed without
        // moneyText.
        lines->addWidget(wrappedLabel(QStringLiteral("Evidence submissions: ") +
                                          QString::number(centsOf(member(dispute, "evidence_submissions"))),
                                      QStringLiteral("ReviewText"), block));
        lines->addWidget(wrappedLabel(QStringLiteral("Verified: ") + reviewDateTimeText(member(dispute, "verified_at")),
                                      QStringLiteral("ReviewText"), block));
        if (awaitsEvidence(dispute)) {
            // The id is copied into the click handler because `dispute` refers into the review,
            // which the next load replaces.
            const QString disputeId = textOf(member(dispute, "id"));
            QPushButton* submit = actionButton(QStringLiteral("Submit evidence"), QStringLiteral("outlined"), block);
            submit->setObjectName(QStringLiteral("submit-evidence-") + disputeId);
            submit->setAccessibleDescription(QStringLiteral("Dispute ") + disputeId);
            connect(submit, &QPushButton::clicked, this, [this, disputeId] { submitEvidence(disputeId); });
            // Kept as QPointers, so redrawRefund can enable or disable the buttons without
            // touching one that has been deleted.
            m_evidenceButtons << submit;
            lines->addWidget(submit, 0, Qt::AlignLeft);
        }
        column->addWidget(block);
    }
    return view;
}

// Swaps the old history for one built from m_review, which must hold a value.
void TripPaymentReview::showHistory() {
    if (m_history) {
        // deleteLater takes effect only when control is back in the event loop, so the old view is
        // hidden first; otherwise both histories could show one above the other.
        m_history->hide();
        m_history->deleteLater();
    }
    m_evidenceButtons.clear();
    m_history = history(*m_review);
    m_historyBox->layout()->addWidget(m_history);
    // Tab goes down the dialog as it reads: the history made now, then the
    // refund section made with the dialog, then the dialog's buttons.
    followLayoutOrderSoon(m_historyBox);
}

// ---------------------------------------------------------------- the refund section

void TripPaymentReview::buildRefundSection(QVBoxLayout* column) {
    // Makes the parts for all stages of a refund at once: receipt, reviewed command, form, and the
    // lines for no available amount and for an error. redrawRefund later picks among them by
    // stage, so the form keeps its input while it is hidden.
    m_refundSection = new QWidget(this);
    auto* section = new QVBoxLayout(m_refundSection);
    marginFree(section, 8);
    section->addSpacing(4);
    section->addWidget(dividerLine(m_refundSection));
    section->addWidget(plainLabel(QStringLiteral("Refund this payment"), QStringLiteral("ReviewHeading"), m_refundSection));
    section->addWidget(wrappedLabel(QStringLiteral("Test funds only. A refund does not cancel the booking or release its seats."),
                                    QStringLiteral("ReviewText"), m_refundSection));

    // A receipt.
    m_receiptBox = new QWidget(m_refundSection);
    auto* receipt = new QVBoxLayout(m_receiptBox);
    marginFree(receipt, 4);
    m_receiptLine = wrappedLabel(QString(), QStringLiteral("ReviewEntryTitle"), m_receiptBox);
    m_receiptLine->setObjectName(QStringLiteral("refund-command-result"));
    receipt->addWidget(m_receiptLine);
    m_receiptReference = selectableTextLabel(QString(), QStringLiteral("ReviewText"), m_receiptBox);
    receipt->addWidget(m_receiptReference);
    section->addWidget(m_receiptBox);

    // A reviewed command.
    m_reviewBox = new QWidget(m_refundSection);
    auto* reviewed = new QVBoxLayout(m_reviewBox);
    marginFree(reviewed, 6);
    m_reviewQuestion = wrappedLabel(QString(), QStringLiteral("ReviewEntryTitle"), m_reviewBox);
    reviewed->addWidget(m_reviewQuestion);
    m_reviewReason = wrappedLabel(QString(), QStringLiteral("ReviewText"), m_reviewBox);
    reviewed->addWidget(m_reviewReason);
    m_reviewReference = selectableTextLabel(QString(), QStringLiteral("ReviewReference"), m_reviewBox);
    reviewed->addWidget(m_reviewReference);
    m_actions = new ReviewedCommandButtons(QStringLiteral("confirm-sandbox-refund"),
                                           QStringLiteral("Back to amount"), m_reviewBox);
    // The first send and a retry both arrive here. sendRefund takes the command held in m_refund
    // and does not read the form, so a retry keeps its request id.
    connect(m_actions, &ReviewedCommandButtons::sendRequested, this, &TripPaymentReview::sendRefund);
    connect(m_actions, &ReviewedCommandButtons::backRequested, this, &TripPaymentReview::backToAmount);
    reviewed->addWidget(m_actions);
    section->addWidget(m_reviewBox);

    // The form.
    m_formBox = new QWidget(m_refundSection);
    auto* form = new QVBoxLayout(m_formBox);
    marginFree(form, 6);
    m_available = wrappedLabel(QString(), QStringLiteral("ReviewText"), m_formBox);
    form->addWidget(m_available);
    auto* fields = new QHBoxLayout();
    marginFree(fields, 12);
    auto* amountColumn = new QVBoxLayout();
    marginFree(amountColumn, 4);
    QLabel* amountLabel = plainLabel(QStringLiteral("Refund amount (USD)"), QStringLiteral("DialogFieldLabel"), m_formBox);
    amountColumn->addWidget(amountLabel);
    m_amount = new QLineEdit(m_formBox);
    m_amount->setObjectName(QStringLiteral("refund-amount"));
    m_amount->setAccessibleName(QStringLiteral("Refund amount (USD)"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountLabel->setBuddy(m_amount);
    amountColumn->addWidget(m_amount);
    fields->addLayout(amountColumn, 1);
    auto* reasonColumn = new QVBoxLayout();
    marginFree(reasonColumn, 4);
    QLabel* reasonLabel = plainLabel(QStringLiteral("Reason"), QStringLiteral("DialogFieldLabel"), m_formBox);
    reasonColumn->addWidget(reasonLabel);
    m_reason = new ChoiceBox(m_formBox);
    m_reason->setAccessibleName(QStringLiteral("Reason"));
    // Each item shows the label and carries the value as its data; reviewRefund puts that value
    // into the command.
    for (const RefundReason& reason : refundReasons)
        m_reason->addItem(QString::fromUtf8(reason.label), QString::fromUtf8(reason.value));
    reasonLabel->setBuddy(m_reason);
    reasonColumn->addWidget(m_reason);
    fields->addLayout(reasonColumn, 1);
    form->addLayout(fields);
    auto* reviewRow = new QHBoxLayout();
    marginFree(reviewRow);
    QPushButton* review = actionButton(QStringLiteral("Review refund"), QStringLiteral("outlined"), m_formBox);
    review->setObjectName(QStringLiteral("review-sandbox-refund"));
    connect(review, &QPushButton::clicked, this, &TripPaymentReview::reviewRefund);
    // Return in the amount field takes the same path as the button and so passes the same checks.
    connect(m_amount, &QLineEdit::returnPressed, this, &TripPaymentReview::reviewRefund);
    reviewRow->addWidget(review);
    reviewRow->addStretch(1);
    form->addLayout(reviewRow);
    section->addWidget(m_formBox);

    m_none = wrappedLabel(QStringLiteral("No amount available for a new refund."), QStringLiteral("ReviewText"),
                          m_refundSection);
    section->addWidget(m_none);
    m_refundErrorLine = selectableTextLabel(QString(), QStringLiteral("ReviewError"), m_refundSection);
    section->addWidget(m_refundErrorLine);
    column->addWidget(m_refundSection);
}

void TripPaymentReview::reviewRefund() {
    // Nothing is reviewed without a current history, nor while m_refund holds a command or a
    // receipt. A second command would carry a new request id and could no longer count as a repeat
    // of the first.
    const bool shown = m_review && !m_loading && m_loadError.isEmpty();
    if (!shown || m_refund.command() || m_refund.receipt())
        return;
    // The result is either a message or an amount in cents, checked against what the loaded review
    // leaves to refund.
    auto read = refundAmountCents(m_amount->text(), availableRefund(*m_review));
    if (QString* problem = std::get_if<QString>(&read)) {
        // The message goes into m_refund, where redrawRefund finds it. The error line is hidden
        // while empty, so it can be scrolled to only after that redraw.
        m_refund.refuse(std::move(*problem));
        redrawRefund();
        bringIntoView(m_refundErrorLine);
        return;
    }
    // Each accepted review gets a fresh request id, so going back and reviewing again makes a
    // different command even for the same amount.
    m_refund.review(refundCommand(requestId(), std::get<qint64>(read), m_reason->currentData().toString()));
    redrawRefund();
    // The command to confirm is in view with the focus on its confirmation,
    // so the next Space sends it and never closes the dialog.
    m_actions->confirmButton()->setFocus(Qt::OtherFocusReason);
    // The buttons are brought into view last, so they win if the box and the buttons do not fit
    // together.
    bringIntoView(m_reviewBox);
    bringIntoView(m_actions);
}

void TripPaymentReview::backToAmount() {
    // When m_refund refuses to go back, the display and the focus stay as they are.
    if (!m_refund.back())
        return;
    redrawRefund();
    m_amount->setFocus(Qt::OtherFocusReason);
    bringIntoView(m_formBox);
}

// Hands the held command to sendHeld; the callback follows the state of m_refund. It copes with
// being called while the send is still running: `ended` is then false and the redraw just locks
// the dialog. With an error the line is scrolled to after the redraw has made it visible; with a
// receipt the history is loaded again.
void TripPaymentReview::sendRefund() {
    const QPointer<TripPaymentReview> self(this);
    ReviewedCommand::sendHeld(this, &m_refund, m_refundOperation, [self] {
        const bool ended = !self->m_refund.isSending();
        if (ended && self->m_refund.receipt()) {
            // The receipt shows once the history, loaded again to hold the
            // refund, is in; the focus waits on the dialog until then.
            self->m_shownNext = self->m_receiptBox;
            // Both targets are set before refreshOf is called, because afterLoad reads them when
            // that load ends.
            self->m_focusNext = self->m_receiptReference;
        }
        self->redraw();
        if (ended && !self->m_refund.error().isEmpty())
            bringIntoView(self->m_refundErrorLine);
        if (self->m_refund.receipt())
            refreshOf(self);
    });
}

// ---------------------------------------------------------------- dispute evidence

void TripPaymentReview::submitEvidence(const QString& disputeId) {
    if (!isBusy())
        evidenceOf(this, disputeId);
}

// Opens the evidence dialog, waits until it closes and then reloads the history. This widget may
// be destroyed during the wait, so what the evidence dialog needs later is copied or held by
// QPointer.
QCoro::Task<> TripPaymentReview::evidenceOf(QPointer<TripPaymentReview> self, QString disputeId) {
    try {
        const SubmitEvidence submit = self->m_submitEvidence;
        // Without an operation this stays empty. Wrapping an empty function in the lambda would
        // give one that looks callable and fails only when called.
        TripDisputeEvidence::Submit forDispute;
        if (submit)
            forDispute = [submit, disputeId](Json command) { return submit(disputeId, std::move(command)); };
        // If this widget is gone when an id is asked for, newRequestId() supplies it directly.
        const QPointer<TripPaymentReview> review = self;
        TripDisputeEvidence::RequestId requestId = [review] { return review ? review->requestId() : newRequestId(); };
        co_await dialogResult(TripDisputeEvidence::dialog(self, self->m_paymentId, disputeId, std::move(requestId),
                                                          std::move(forDispute)));
    } catch (...) {
        // Showing a dialog has nothing to report; the evidence dialog shows its own failures.
    }
    // Whatever happened in it, the history is loaded again; the button that
    // opened it goes with the old history, so the focus waits on "Refresh history".
    if (self) {
        // The button is disabled while a refund is being sent, and a disabled widget cannot take
        // the focus.
        if (self->m_refreshButton->isEnabled())
            self->m_refreshButton->setFocus(Qt::OtherFocusReason);
        co_await refreshOf(self);
    }
}

// ---------------------------------------------------------------- drawing

void TripPaymentReview::redraw() {
    // Loading, failed and loaded exclude each other. m_loading is tested first because m_loadError
    // keeps the former failure until a load succeeds, and it must not show beside the progress
    // bar.
    const bool failed = !m_loading && !m_loadError.isEmpty();
    const bool loaded = !m_loading && m_review && !failed;
    m_progressBox->setVisible(m_loading);
    m_failure->setVisible(failed);
    if (failed)
        showBoundedText(m_failure, QStringLiteral("Could not load payment details: ") + m_loadError);
    if (m_history)
        m_history->setVisible(loaded);
    // Without a history, the section stays in view only for a reviewed command or a receipt.
    m_refundSection->setVisible(loaded || (failed && (m_refund.command() || m_refund.receipt())));
    redrawRefund();
}

// Maps the stage of m_refund to the section's parts: Form shows the form or the line saying
// nothing is available; Reviewed, Sending and Unconfirmed show the command; Confirmed shows the
// receipt.
void TripPaymentReview::redrawRefund() {
    using Stage = ReviewedCommand::Stage;
    const Stage stage = m_refund.stage();
    const bool busy = stage == Stage::Sending;
    const bool loaded = !m_loading && m_loadError.isEmpty() && m_review;
    // Zero stands in while no review is loaded, so the empty optional is not read and the form
    // stays hidden.
    const qint64 available = loaded ? availableRefund(*m_review) : 0;
    const bool succeeded = loaded && textEquals(member(member(*m_review, "payment"), "status"), "succeeded");

    m_receiptBox->setVisible(stage == Stage::Confirmed);
    if (const std::optional<Json>& receipt = m_refund.receipt()) {
        const Json& refund = member(*receipt, "refund");
        m_receiptLine->setText(QStringLiteral("Refund ") + moneyText(centsOf(member(refund, "amount"))) +
                               QStringLiteral(" · ") + textOf(member(refund, "status")));
        m_receiptReference->setText(QStringLiteral("Refund reference: ") + textOf(member(refund, "id")));
    }
    // Unconfirmed is included so that the same command stays on screen and can be retried.
    const bool reviewed = stage == Stage::Reviewed || stage == Stage::Sending || stage == Stage::Unconfirmed;
    m_reviewBox->setVisible(reviewed);
    if (const std::optional<Json>& command = m_refund.command(); command && reviewed) {
        const QString amount = moneyText(centsOf(member(*command, "amount")));
        m_reviewQuestion->setText(QStringLiteral("Refund ") + amount + QStringLiteral(" to the original payment method?"));
        showBoundedText(m_reviewReason, QStringLiteral("Reason: ") + reasonText(member(*command, "reason")));
        m_reviewReference->setText(QStringLiteral("Request reference: ") + textOf(member(*command, "request_id")));
        m_actions->showStage(m_refund, {QStringLiteral("Refund ") + amount + QStringLiteral(" in sandbox"),
                                        QStringLiteral("Submitting refund…"),
                                        QStringLiteral("Retry same refund request")});
    }
    // A succeeded payment with 2500 cents available shows the form; with 0 available, or with
    // another status, m_none appears instead. During a load m_none is switched on as well, but
    // redraw keeps the whole section hidden.
    const bool form = stage == Stage::Form && succeeded && available > 0;
    m_formBox->setVisible(form);
    if (form)
        m_available->setText(QStringLiteral("Available to refund: ") + moneyText(available));
    m_none->setVisible(stage == Stage::Form && !form);
    showBoundedText(m_refundErrorLine, m_refund.error());
    m_refundErrorLine->setVisible(!m_refund.error().isEmpty());

    // Both buttons are locked while the refund is in flight, and setHeldOpen below is given the
    // same flag for the dialog itself. They come back at the first redraw after the send ends.
    m_refreshButton->setEnabled(!busy);
    m_close->setEnabled(!busy);
    // No evidence dialog opens while a refund is sent: its buttons say so.
    for (const QPointer<QPushButton>& submit : std::as_const(m_evidenceButtons)) {
        if (submit)
            submit->setEnabled(!busy);
    }
    if (m_dialog) {
        m_dialog->setHeldOpen(busy);
        // While a load runs the dialog keeps its size: the history comes back where it was.
        if (m_dialog->isVisible() && !m_loading)
            refitDialog(m_dialog);
    }
}
