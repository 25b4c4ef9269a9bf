#pragma once

#include "foundation/json.h"
#include "website-editor/trips/trip-payment-commands.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ChoiceBox;
class HoldableDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ReviewedCommandButtons;

// The dialog "Payment details" of one payment of a booking: its history of
// refunds and disputes as the service reports it, "Submit evidence" for a
// dispute awaiting a response, and at its foot the refund section, where a
// refund is reviewed as the exact command with its request reference before
// it is sent. Once a send has been attempted, only that same command can be
// sent again until a receipt confirms it; while it is in flight the dialog
// cannot be closed or refreshed. Only the newest load of the history is shown.
class TripPaymentReview : public QWidget {
    Q_OBJECT
  public:
    static constexpr int contentWidth = 680;
    // The content's least height; it grows with the history up to what the screen leaves.
    static constexpr int contentHeight = 500;

    // The payment's review (bound by the opener to the payment and its amount).
    using Load = std::function<QCoro::Task<Json>()>;
    // Sends a refund command for the payment: the checked receipt.
    using Refund = std::function<QCoro::Task<Json>(Json command)>;
    // Sends an evidence command for a dispute of the payment: the checked receipt.
    using SubmitEvidence = std::function<QCoro::Task<Json>(QString disputeId, Json command)>;
    // A new request id.
    using RequestId = std::function<QString()>;

    // The content of `dialog`; it adds itself and the dialog's buttons to it
    // and starts the first load. `requestId` makes the commands' request ids
    // (the secure generator unless a test gives its own).
    TripPaymentReview(QString paymentId, Load load, Refund refund, SubmitEvidence submitEvidence,
                      HoldableDialog* dialog, RequestId requestId = {});

    // The dialog above `parent`'s window, owned by the window; it deletes itself when closed.
    static HoldableDialog* dialog(QWidget* parent, QString paymentId, Load load, Refund refund,
                                  SubmitEvidence submitEvidence);

    // Loads the history again (the progress indicator first); a load that a
    // newer one replaced changes nothing. The refund section is kept.
    QCoro::Task<> refresh();
    // A new request id, at every call.
    QString requestId() const;

    // The refund section's actions: "Review refund", the confirmation and "Back to amount".
    void reviewRefund();
    void sendRefund();
    void backToAmount();
    // "Submit evidence" of the dispute `disputeId`: the evidence dialog over
    // this one; when it closes the history is loaded again.
    void submitEvidence(const QString& disputeId);

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_refund.isSending(); }
    const ReviewedCommand& refundState() const { return m_refund; }
    const QString& refundError() const { return m_refund.error(); }

  private:
    static QCoro::Task<> refreshOf(QPointer<TripPaymentReview> self);
    static QCoro::Task<> evidenceOf(QPointer<TripPaymentReview> self, QString disputeId);
    void buildRefundSection(QVBoxLayout* column);
    QWidget* history(const Json& review);
    void showHistory();
    void afterLoad();
    void redraw();
    void redrawRefund();

    QString m_paymentId;
    Load m_load;
    Refund m_refundOperation;
    SubmitEvidence m_submitEvidence;
    RequestId m_requestId;
    QPointer<HoldableDialog> m_dialog;

    bool m_loading = false;
    quint64 m_generation = 0;
    std::optional<Json> m_review;
    QString m_loadError;
    ReviewedCommand m_refund;

    QWidget* m_progressBox = nullptr;
    QLabel* m_failure = nullptr;
    QScrollArea* m_scroll = nullptr;
    int m_keptScroll = 0;
    // What the end of the next load brings into view, and gives the focus.
    QPointer<QWidget> m_shownNext;
    QPointer<QWidget> m_focusNext;
    QWidget* m_historyBox = nullptr;
    QWidget* m_history = nullptr;
    QList<QPointer<QPushButton>> m_evidenceButtons;
    QWidget* m_refundSection = nullptr;
    QWidget* m_receiptBox = nullptr;
    QLabel* m_receiptLine = nullptr;
    QLabel* m_receiptReference = nullptr;
    QWidget* m_reviewBox = nullptr;
    QLabel* m_reviewQuestion = nullptr;
    QLabel* m_reviewReason = nullptr;
    QLabel* m_reviewReference = nullptr;
    ReviewedCommandButtons* m_actions = nullptr;
    QWidget* m_formBox = nullptr;
    QLabel* m_available = nullptr;
    QLineEdit* m_amount = nullptr;
    ChoiceBox* m_reason = nullptr;
    QLabel* m_none = nullptr;
    QLabel* m_refundErrorLine = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_close = nullptr;
};
