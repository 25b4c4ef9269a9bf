/*
 * Builds the body of a dialog in which staff type evidence for one dispute, read back the exact
 * command and send it. Three boxes share one column, and redraw shows the one that suits the stage
 * held by m_command: the input for Form, the review for Reviewed, Sending and Unconfirmed, the
 * receipt for Confirmed. review turns the typed text into a command, back returns to the input,
 * and send passes the stored command to the submit callback. Each changes m_command first and
 * redraws after, so the widgets follow the stage and never decide it.
 */
#include "website-editor/trips/trip-dispute-evidence.h"

#include "website-editor/shared-pages/controls/announcements.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/keep-in-view.h"
#include "website-editor/shared-pages/controls/labels.h"
#include "website-editor/trips/reviewed-command-buttons.h"

#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>
#include <optional>

namespace {

// Bounds for the height of the evidence field, counted in text lines after wrapping.
constexpr int fewestLines = 5;
constexpr int mostLines = 12;

} // namespace

TripDisputeEvidence::TripDisputeEvidence(QString paymentId, QString disputeId, RequestId requestId, Submit submit,
                                         HoldableDialog* dialog)
    : m_paymentId(std::move(paymentId)), m_disputeId(std::move(disputeId)), m_requestId(std::move(requestId)),
      m_submit(std::move(submit)), m_dialog(dialog) {
    setObjectName(QStringLiteral("TripDisputeEvidenceContent"));
    auto* column = new QVBoxLayout(this);
    marginFree(column, 8);
    column->addWidget(
        selectableTextLabel(QStringLiteral("Payment: ") + m_paymentId, QStringLiteral("ReviewText"), this));
    column->addWidget(
        selectableTextLabel(QStringLiteral("Dispute: ") + m_disputeId, QStringLiteral("ReviewText"), this));
    column->addSpacing(4);

    // The receipt, once one is held.
    m_receiptBox = new QWidget(this);
    auto* receipt = new QVBoxLayout(m_receiptBox);
    marginFree(receipt, 6);
    QLabel* confirmed = wrappedLabel(QStringLiteral("Evidence request confirmed."), QStringLiteral("ReviewEntryTitle"),
                                     m_receiptBox);
    confirmed->setObjectName(QStringLiteral("dispute-evidence-result"));
    receipt->addWidget(confirmed);
    m_status = wrappedLabel(QString(), QStringLiteral("ReviewText"), m_receiptBox);
    receipt->addWidget(m_status);
    receipt->addWidget(wrappedLabel(QStringLiteral("Submitting evidence does not mean the dispute is won."),
                                    QStringLiteral("ReviewText"), m_receiptBox));
    column->addWidget(m_receiptBox);

    // The reviewed command.
    m_reviewBox = new QWidget(this);
    auto* reviewed = new QVBoxLayout(m_reviewBox);
    marginFree(reviewed, 8);
    reviewed->addWidget(wrappedLabel(QStringLiteral("Review the exact evidence to submit:"), QStringLiteral("ReviewText"),
                                     m_reviewBox));
    m_evidence = selectableTextLabel(QString(), QStringLiteral("ReviewQuoted"), m_reviewBox);
    reviewed->addWidget(m_evidence);
    reviewed->addWidget(wrappedLabel(QStringLiteral("Submit this evidence to Stripe for this sandbox dispute?"),
                                     QStringLiteral("ReviewText"), m_reviewBox));
    m_reference = selectableTextLabel(QString(), QStringLiteral("ReviewReference"), m_reviewBox);
    reviewed->addWidget(m_reference);
    m_actions = new ReviewedCommandButtons(QStringLiteral("confirm-dispute-evidence"),
                                           QStringLiteral("Back to evidence"), m_reviewBox);
    connect(m_actions, &ReviewedCommandButtons::sendRequested, this, &TripDisputeEvidence::send);
    connect(m_actions, &ReviewedCommandButtons::backRequested, this, &TripDisputeEvidence::back);
    reviewed->addWidget(m_actions);
    column->addWidget(m_reviewBox);

    // The input.
    m_inputBox = new QWidget(this);
    auto* input = new QVBoxLayout(m_inputBox);
    marginFree(input, 6);
    input->addWidget(wrappedLabel(QStringLiteral("Enter the evidence for this dispute. Review it before submitting."),
                                  QStringLiteral("ReviewText"), m_inputBox));
    QLabel* label = plainLabel(QStringLiteral("Evidence"), QStringLiteral("DialogFieldLabel"), m_inputBox);
    input->addWidget(label);
    m_input = new QPlainTextEdit(m_inputBox);
    m_input->setObjectName(QStringLiteral("dispute-evidence-text"));
    m_input->setAccessibleName(QStringLiteral("Evidence"));
    // Tab moves on to the next control instead of being typed into the evidence.
    m_input->setTabChangesFocus(true);
    label->setBuddy(m_input);
    input->addWidget(m_input);
    m_counter = plainLabel(QString(), QStringLiteral("ReviewCounter"), m_inputBox);
    m_counter->setAlignment(Qt::AlignRight);
    input->addWidget(m_counter);
    // The cut comes first, so that the height is measured on the text that stays.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        limitInput();
        fitInput();
    });
    auto* reviewRow = new QHBoxLayout();
    marginFree(reviewRow);
    QPushButton* reviewButton = actionButton(QStringLiteral("Review evidence"), QStringLiteral("outlined"), m_inputBox);
    reviewButton->setObjectName(QStringLiteral("review-dispute-evidence"));
    connect(reviewButton, &QPushButton::clicked, this, &TripDisputeEvidence::review);
    reviewRow->addWidget(reviewButton);
    reviewRow->addStretch(1);
    input->addLayout(reviewRow);
    column->addWidget(m_inputBox);

    m_errorLine = selectableTextLabel(QString(), QStringLiteral("ReviewError"), this);
    column->addWidget(m_errorLine);
    column->addStretch(1);

    addScrollingContent(dialog, this, contentWidth);
    // Close has to exist before the first redraw, which sets whether it is enabled.
    m_close = addDialogButtons(dialog, {{QStringLiteral("Close"), false, 0}}).first();
    connect(m_close, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
    dialog->setEscapeCloses(false);
    // This first pass fills the counter, gives the empty field its five-line height and hides the
    // boxes that do not belong to the starting stage. It comes last because these methods use
    // m_counter, m_errorLine and m_close.
    limitInput();
    fitInput();
    redraw();
}

// A widget can be shown again after being hidden, so m_opened limits the focus change to the first
// show; later shows leave the focus where the user had it.
void TripDisputeEvidence::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Typing goes to the evidence from the start.
    if (!m_opened && m_command.stage() == ReviewedCommand::Stage::Form)
        m_input->setFocus(Qt::OtherFocusReason);
    m_opened = true;
}

HoldableDialog* TripDisputeEvidence::dialog(QWidget* parent, QString paymentId, QString disputeId,
                                            RequestId requestId, Submit submit) {
    HoldableDialog* dialog =
        holdableDialogFrame(parent, QStringLiteral("TripDisputeEvidence"), QStringLiteral("Dispute evidence · sandbox"),
                            dialogWidthFor(contentWidth));
    // The new widget needs no variable here: its constructor adds it to the dialog, which is what
    // the caller gets.
    new TripDisputeEvidence(std::move(paymentId), std::move(disputeId), std::move(requestId), std::move(submit),
                            dialog);
    return dialog;
}

// At most 10,000 characters: a longer text (typed or pasted) is cut there,
// the caret kept where it was.
void TripDisputeEvidence::limitInput() {
    const QString text = m_input->toPlainText();
    // QString counts UTF-16 units, so the limit and the counter do too: an emoji stored as a
    // surrogate pair takes up two of them.
    if (text.size() > evidenceMaximumLength) {
        qsizetype end = evidenceMaximumLength;
        // If unit 10,000 is the first half of a surrogate pair, the cut moves back to 9,999 and
        // the whole pair is dropped.
        if (text[end - 1].isHighSurrogate())
            --end; // never half a character
        QTextCursor cursor = m_input->textCursor();
        // setPlainText resets the caret, so its position is taken beforehand and held within the
        // shorter text: a caret at 10,250 after a paste ends up at 10,000.
        const int position = qMin(cursor.position(), int(end));
        // Without the blocker, setPlainText would emit textChanged and run this method again from
        // inside itself.
        const QSignalBlocker quiet(m_input);
        m_input->setPlainText(text.left(end));
        cursor = m_input->textCursor();
        cursor.setPosition(position);
        m_input->setTextCursor(cursor);
    }
    // The text is read again because it may just have been cut.
    m_counter->setText(QLocale(QLocale::English).toString(int(m_input->toPlainText().size())) +
                       QStringLiteral(" / 10,000"));
}

// Five lines at least, twelve at most: beyond that the field scrolls.
void TripDisputeEvidence::fitInput() {
    int lines = 0;
    // A block is one paragraph and may wrap, so the lines of its layout are added up; a block
    // without a layout or without lines yet counts as one. The loop ends once the sum passes
    // twelve, since more lines cannot change the result.
    for (QTextBlock block = m_input->document()->begin(); block.isValid() && lines <= mostLines; block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    // Three paragraphs of two lines each give 6 and stay 6, a single line is raised to 5, and 30
    // lines are lowered to 12.
    lines = qBound(fewestLines, lines, mostLines);
    const QMargins margins = m_input->contentsMargins();
    const int height = lines * m_input->fontMetrics().lineSpacing() + int(2 * m_input->document()->documentMargin()) +
                       margins.top() + margins.bottom() + 2 * m_input->frameWidth();
    // Most keystrokes leave the line count as it is, so the dialog is refitted only on a real
    // change of height, and only while it is on screen.
    if (m_input->height() != height) {
        m_input->setFixedHeight(height);
        if (m_dialog && m_dialog->isVisible()) {
            refitDialog(m_dialog);
            bringIntoView(m_input);
        }
    }
}

void TripDisputeEvidence::review() {
    // A command under review or already sent is never replaced here, which keeps its request id
    // and its text the same for a retry.
    if (m_command.command() || m_command.wasSent())
        return;
    // The request id is drawn before the text is checked, so a refused text uses one up as well.
    // Without an id callback the id is empty.
    auto made = evidenceCommand(m_input->toPlainText(), m_requestId ? m_requestId() : QString());
    if (QString* problem = std::get_if<QString>(&made)) {
        // The stage stays with the input, and the reason is kept in m_command, from where redraw
        // puts it on the error line.
        m_command.refuse(std::move(*problem));
        redraw();
        bringIntoView(m_errorLine);
        return;
    }
    m_command.review(std::get<Json>(std::move(made)));
    redraw();
    // The command to confirm is in view with the focus on its confirmation,
    // so the next Space sends it and never closes the dialog.
    m_actions->confirmButton()->setFocus(Qt::OtherFocusReason);
    // The whole review is scrolled to first and the buttons second, so that the buttons win when
    // both do not fit.
    bringIntoView(m_reviewBox);
    bringIntoView(m_actions);
}

void TripDisputeEvidence::back() {
    // m_command decides whether going back is still allowed; when it refuses, nothing on screen
    // changes.
    if (!m_command.back())
        return;
    redraw();
    m_input->setFocus(Qt::OtherFocusReason);
    bringIntoView(m_inputBox);
}

void TripDisputeEvidence::send() {
    const QPointer<TripDisputeEvidence> self(this);
    // While the command is still being sent, the callback only redraws, which locks the dialog;
    // the scrolling below waits for the outcome.
    ReviewedCommand::sendHeld(this, &m_command, m_submit, [self] {
        self->redraw();
        if (self->m_command.isSending())
            return;
        if (self->m_command.receipt()) {
            // Confirmed: only closing is left to do, and the confirmation
            // gone, "Close" after it has the focus.
            bringIntoView(self->m_receiptBox);
            announceMessage(self->m_receiptBox->findChild<QLabel*>(QStringLiteral("dispute-evidence-result")));
        } else if (!self->m_command.error().isEmpty()) {
            bringIntoView(self->m_errorLine);
        }
    });
}

void TripDisputeEvidence::redraw() {
    using Stage = ReviewedCommand::Stage;
    const Stage stage = m_command.stage();
    const bool busy = stage == Stage::Sending;
    m_receiptBox->setVisible(stage == Stage::Confirmed);
    // A send without a confirmed outcome keeps the review box open, because the retry starts from
    // the same command and the same buttons.
    m_reviewBox->setVisible(stage == Stage::Reviewed || stage == Stage::Sending || stage == Stage::Unconfirmed);
    m_inputBox->setVisible(stage == Stage::Form);
    if (const std::optional<Json>& receipt = m_command.receipt())
        m_status->setText(QStringLiteral("Current dispute status: ") +
                          textOf(member(member(*receipt, "dispute"), "status")));
    // The texts come from the stored command and not from the input field, so staff confirm
    // exactly what will be sent, after any trimming.
    if (const std::optional<Json>& command = m_command.command()) {
        m_evidence->setText(textOf(member(*command, "evidence")));
        m_reference->setText(QStringLiteral("Request reference: ") + textOf(member(*command, "request_id")));
    }
    m_actions->showStage(m_command, {QStringLiteral("Submit evidence in sandbox"),
                                     QStringLiteral("Submitting evidence…"),
                                     QStringLiteral("Retry same evidence request")});
    showBoundedText(m_errorLine, m_command.error());
    m_errorLine->setVisible(!m_command.error().isEmpty());
    m_close->setEnabled(!busy);
    if (m_dialog) {
        // During a send the dialog is held open as well as its Close button disabled, so that the
        // outcome still finds the dialog there.
        m_dialog->setHeldOpen(busy);
        // The boxes shown have changed, so the size hint is renewed before the dialog is fitted to
        // it.
        updateGeometry();
        if (m_dialog->isVisible())
            refitDialog(m_dialog);
    }
}
