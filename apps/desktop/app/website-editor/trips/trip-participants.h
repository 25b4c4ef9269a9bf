#pragma once

#include "foundation/json.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class RowWidgetTable;
class TripParticipantsModel;

// The trip's finance operations the Participants tab calls, each already bound
// to the open trip (the workspace's finance callbacks, see trip-store-callbacks).
struct TripParticipantsOperations {
    std::function<QCoro::Task<Json>()> load;
    std::function<QCoro::Task<Json>(QString paymentId, qint64 expectedAmount)> review;
    std::function<QCoro::Task<Json>(QString paymentId, Json command)> refund;
    std::function<QCoro::Task<Json>(QString paymentId, QString disputeId, Json command)> submitEvidence;
    std::function<QCoro::Task<Json>(QString bookingId)> collect;
};

// The trip editor's "Participants" tab: every booking of the trip with its
// balance, saved final-payment terms, saved card, payments and tasks, in the
// order of the reply, under a summary of the confirmed bookings. It owns no
// data: it loads the plans when it is made and on Refresh, and shows only the
// newest load. From its table open the task detail (the tasks cell of a
// booking with tasks), the balance collection ("Collect due balance") and a
// payment's details ("Payment details").
//
// The table is a model over the plans; the cells with selectable texts,
// buttons or a scrolling list are widgets made only for the rows in view
// (RowWidgetTable), so a thousand bookings draw as quickly as ten.
class TripParticipants : public QWidget {
    Q_OBJECT
  public:
    using Clock = std::function<QDateTime()>;

    // Its columns, in order.
    enum Column {
        CustomerColumn,
        BookingColumn,
        SpotsColumn,
        TotalColumn,
        PaidColumn,
        RemainingColumn,
        FinalDueColumn,
        TermsColumn,
        CardColumn,
        PaymentsColumn,
        TasksColumn,
        ColumnCount
    };
    static constexpr int minimumRowHeight = 72;
    static constexpr int maximumRowHeight = 132;
    static constexpr int tasksColumnWidth = 250;

    // `identity` is the tab's object name ("trip-participants-" and the trip
    // id); `clock` gives the current time (its UTC day decides which balances
    // are due). The first load starts at once.
    TripParticipants(TripParticipantsOperations operations, const QString& identity,
                     Clock clock = &QDateTime::currentDateTimeUtc, QWidget* parent = nullptr);
    ~TripParticipants() override;

    // Loads the plans again and shows the progress indicator until they come;
    // a load that a newer one has replaced changes nothing when it ends.
    // Completes with this load's outcome: its failure reaches whoever awaits
    // (the screen shows it either way). Nothing happens once the screen has gone.
    QCoro::Task<> refresh();

    bool isLoading() const { return m_loading; }
    // The text of the last load's failure; empty after a load that succeeded.
    const QString& loadError() const { return m_error; }
    // The plans shown (an array, empty before the first load).
    const Json& plans() const;
    RowWidgetTable* table() const { return m_table; }

    // What the table's controls do, by row (and payment).
    void collectBalance(int row);
    void openTasks(int row);
    void openPaymentDetails(int row, int payment);

  private:
    static QCoro::Task<> refreshOf(QPointer<TripParticipants> self);
    static QCoro::Task<> refreshIgnoringOutcome(QPointer<TripParticipants> self);
    void showPlans(Json plans);
    void redraw();
    QWidget* makeCell(int row, int column);

    TripParticipantsOperations m_operations;
    Clock m_clock;
    bool m_loading = false;
    QString m_error;
    // Counts the loads: only the newest one's outcome is shown.
    quint64 m_generation = 0;

    QStackedWidget* m_body = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLine = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_loaded = nullptr;
    QLabel* m_summary = nullptr;
    RowWidgetTable* m_table = nullptr;
    TripParticipantsModel* m_model = nullptr;
};
