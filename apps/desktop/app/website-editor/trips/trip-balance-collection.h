#pragma once

#include "foundation/busy-operation.h"
#include "foundation/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HoldableDialog;
class QLabel;
class QPushButton;

// The dialog "Collect final balance" that the Participants tab opens from a
// booking's "Collect due balance": the balance and the saved terms, one
// confirmation, then the service's answer to one collection command in the
// sandbox, after which it reloads the table behind it.
//
// The command carries no request id: after a failure, "Check this same
// balance again" sends a new collection of the same booking, which the service
// checks again before it charges. A result, once held, is final: there is no
// second collection from the same dialog. While the command or the table's
// reload after it runs, the dialog cannot be dismissed in any way.
class TripBalanceCollection : public QWidget {
    Q_OBJECT
  public:
    static constexpr int contentWidth = 520;
    // Runs the collection of this booking: the collection result.
    using Collect = std::function<QCoro::Task<Json>()>;
    // Reloads the table behind the dialog.
    using Refresh = std::function<QCoro::Task<>()>;

    // The content of `dialog` for `plan` (the booking's plan as the table
    // holds it); it adds itself and the dialog's buttons to the dialog.
    TripBalanceCollection(Json plan, Collect collect, Refresh refresh, HoldableDialog* dialog);

    // The dialog above `parent`'s window, owned by the window; it deletes itself when closed.
    static HoldableDialog* dialog(QWidget* parent, Json plan, Collect collect, Refresh refresh);
    // Opens the dialog and completes once it has closed.
    static QCoro::Task<> show(QWidget* parent, Json plan, Collect collect, Refresh refresh);

    // The confirmation button's action: one collection, then the table's
    // reload; nothing while one runs or once a result is held.
    void collect();

    bool isBusy() const { return m_operation.busy; }
    const std::optional<Json>& result() const { return m_result; }
    QString error() const { return m_operation.error.value_or(QString()); }
    const QString& notice() const { return m_notice; }

  private:
    static QCoro::Task<> collectOf(QPointer<TripBalanceCollection> self);
    static QCoro::Task<> collectWith(QPointer<TripBalanceCollection> self, Collect collect, Refresh refresh);
    void showResult();
    void redraw();

    Json m_plan;
    Collect m_collect;
    Refresh m_refresh;
    QPointer<HoldableDialog> m_dialog;
    std::optional<Json> m_result;
    BusyOperation m_operation;
    QString m_notice;

    QWidget* m_before = nullptr;
    QWidget* m_after = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_paid = nullptr;
    QLabel* m_remaining = nullptr;
    QLabel* m_paymentAmount = nullptr;
    QLabel* m_paymentReference = nullptr;
    QLabel* m_verified = nullptr;
    QLabel* m_errorLine = nullptr;
    QLabel* m_noticeLine = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_confirm = nullptr;
};
