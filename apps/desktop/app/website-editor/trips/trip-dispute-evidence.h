#pragma once

#include "foundation/json.h"
#include "website-editor/trips/trip-payment-commands.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class HoldableDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class ReviewedCommandButtons;

// The dialog "Dispute evidence · sandbox" that the payment review opens for a
// dispute awaiting a response: staff type the evidence, review the exact
// command with its request reference, and submit it. Once a send has been
// attempted only that same command (same request id, same bytes) can be sent
// again, until a receipt confirms it. Escape never closes it; while a send
// runs nothing does.
class TripDisputeEvidence : public QWidget {
    Q_OBJECT
  public:
    static constexpr int contentWidth = 620;
    // A new request id for each review.
    using RequestId = std::function<QString()>;
    // Sends the command for this dispute: the checked receipt.
    using Submit = std::function<QCoro::Task<Json>(Json command)>;

    // The content of `dialog`; it adds itself and the dialog's button to it.
    TripDisputeEvidence(QString paymentId, QString disputeId, RequestId requestId, Submit submit,
                        HoldableDialog* dialog);

    // The dialog above `parent`'s window (the payment review); it deletes itself when closed.
    static HoldableDialog* dialog(QWidget* parent, QString paymentId, QString disputeId, RequestId requestId,
                                  Submit submit);

    // "Review evidence": the typed text, trimmed, becomes the command to
    // confirm (a new request id), or the reason it cannot shows in red.
    void review();
    // "Back to evidence": only before the first send; the typed text stays.
    void back();
    // The confirmation: sends the reviewed command, or the same one again.
    void send();

    const ReviewedCommand& command() const { return m_command; }
    const QString& error() const { return m_command.error(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void limitInput();
    void fitInput();
    void redraw();

    QString m_paymentId;
    QString m_disputeId;
    RequestId m_requestId;
    Submit m_submit;
    QPointer<HoldableDialog> m_dialog;
    ReviewedCommand m_command;
    bool m_opened = false;

    QWidget* m_inputBox = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QLabel* m_counter = nullptr;
    QWidget* m_reviewBox = nullptr;
    QLabel* m_evidence = nullptr;
    QLabel* m_reference = nullptr;
    ReviewedCommandButtons* m_actions = nullptr;
    QWidget* m_receiptBox = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_errorLine = nullptr;
    QPushButton* m_close = nullptr;
};
