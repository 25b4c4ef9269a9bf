/*
 * Shows a trip's bookings and payments as a table and opens the dialogs for collecting, reviewing
 * and tasks. The constructor builds a stack of four pages (progress, error, empty, table) and
 * starts the first load. refreshOf runs each load and numbers it, so that only the newest may
 * change the screen; showPlans then fills the model, sets row heights and restores the reader's
 * place, and redraw picks the page from the loading flag, the error and the row count. Presses in
 * the table arrive at pressed(). Work that may outlast the screen holds it through a QPointer and
 * copies the operations it needs.
 */
#include "website-editor/trips/trip-participants.h"

#include "foundation/errors.h"
#include "foundation/money.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"
#include "website-editor/trips/participants-cell-delegate.h"
#include "website-editor/trips/participants-cell-look.h"
#include "website-editor/trips/participants-row-widgets.h"
#include "website-editor/trips/trip-balance-collection.h"
#include "website-editor/trips/trip-finance-display.h"
#include "website-editor/trips/trip-payment-review.h"
#include "website-editor/trips/trip-task-detail.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>

namespace {

using Model = ParticipantsTableModel;

// The widths of the columns, in order; the tasks column is as wide as the screen asks.
constexpr int columnWidths[Model::ColumnCount] = {220, 150, 80, 120, 120, 170, 150, 190, 210, 240,
                                                  TripParticipants::tasksColumnWidth};
// The table's height when its rows need more: it scrolls within that.
constexpr int tableMaximumHeight = 520;

// Opens the payment review; closing it changes nothing of the table.
QCoro::Task<> showPaymentReview(QDialog* dialog) {
    // openPaymentDetails does not wait for this task, so an exception that left it would reach
    // nobody.
    try {
        co_await dialogResult(dialog);
    } catch (...) {
        // Showing a dialog has nothing to report; the review shows its own failures.
    }
}

} // namespace

// ---------------------------------------------------------------- the screen

TripParticipants::TripParticipants(TripParticipantsOperations operations, const QString& identity, Clock clock,
                                   QWidget* parent)
    : QWidget(parent), m_operations(std::move(operations)), m_clock(std::move(clock)) {
    setObjectName(identity);
    setAccessibleName(QStringLiteral("Participants & payments"));
    auto* layout = new QVBoxLayout(this);
    marginFree(layout, 0);

    auto* heading = new QHBoxLayout();
    marginFree(heading, 12);
    heading->addWidget(plainLabel(QStringLiteral("Participants & payments"), QStringLiteral("TabHeading"), this), 1);
    auto* refresh = actionButton(QStringLiteral("Refresh"), QStringLiteral("outlined"), this);
    refresh->setObjectName(QStringLiteral("ParticipantsRefresh"));
    refresh->setIcon(opsIcon(OpsIcon::Refresh, QColor(0x3d, 0x4a, 0x55)));
    refresh->setIconSize(QSize(16, 16));
    // The returned task is dropped. That is fine for this coroutine, which runs on by itself and
    // swallows its errors.
    connect(refresh, &QPushButton::clicked, this, [this] { refreshIgnoringOutcome(this); });
    heading->addWidget(refresh, 0, Qt::AlignVCenter);
    layout->addLayout(heading);
    layout->addSpacing(4);
    auto* line = plainLabel(QStringLiteral("Bookings, balances, saved final-payment terms and verified payment dates."),
                            QStringLiteral("TabText"), this);
    line->setWordWrap(true);
    layout->addWidget(line);
    layout->addSpacing(16);

    m_body = new QStackedWidget(this);
    m_progress = busyBar(QStringLiteral("ParticipantsProgress"), QStringLiteral("Loading participants"), m_body);
    m_progress->setFixedHeight(4);
    auto* progressPage = new QWidget(m_body);
    auto* progressColumn = new QVBoxLayout(progressPage);
    marginFree(progressColumn);
    progressColumn->addWidget(m_progress);
    progressColumn->addStretch(1);
    // Must be the first page added: redraw finds the progress page by its index 0. The other pages
    // are found by pointer, so their order does not matter.
    m_body->addWidget(progressPage);

    m_errorLine = plainLabel(QString(), QStringLiteral("ParticipantsError"), m_body);
    m_errorLine->setWordWrap(true);
    m_errorLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_body->addWidget(m_errorLine);

    m_empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    marginFree(emptyColumn);
    emptyColumn->addWidget(new Note(QStringLiteral("No bookings for this trip yet."), m_empty));
    emptyColumn->addStretch(1);
    m_body->addWidget(m_empty);

    m_loaded = new QWidget(m_body);
    auto* loadedColumn = new QVBoxLayout(m_loaded);
    marginFree(loadedColumn, 12);
    m_summary = plainLabel(QString(), QStringLiteral("ParticipantsSummary"), m_loaded);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    loadedColumn->addWidget(m_summary);

    m_model = new ParticipantsTableModel(this);
    auto* frame = new QFrame(m_loaded);
    frame->setObjectName(QStringLiteral("ParticipantsList"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_table = new RowWidgetTable(frame);
    m_table->setObjectName(QStringLiteral("ParticipantsTable"));
    m_table->setAccessibleName(QStringLiteral("Participants"));
    m_table->setModel(m_model);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    // Rows do not fit themselves to their content; showPlans sets each height from rowHeightOf.
    // The default is the largest height, so rows that need it are not resized at all.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setMinimumSectionSize(minimumRowHeight);
    m_table->verticalHeader()->setDefaultSectionSize(maximumRowHeight);
    QHeaderView* columns = m_table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Relies on `columnWidths` having its entries in the order of the model's columns.
    for (int column = 0; column < Model::ColumnCount; ++column)
        columns->resizeSection(column, columnWidths[column]);
    // Made before the row widgets and the delegate, which both take a plain pointer to it. The
    // screen owns the look and the row widgets; the table and its delegate only borrow them.
    m_look = std::make_unique<ParticipantsCellLook>(m_table);
    m_rowWidgets = std::make_unique<ParticipantsRowWidgets>(m_model, m_look.get(), m_table);
    auto* cells = new ParticipantsCellDelegate(m_model, m_look.get(), m_table);
    // These columns get both the delegate and real widgets in their cells. The remaining columns
    // keep the table's default delegate.
    const QList<int> withWidgets{Model::CustomerColumn, Model::TotalColumn,    Model::PaidColumn,
                                 Model::RemainingColumn, Model::PaymentsColumn, Model::TasksColumn};
    for (int column : withWidgets)
        m_table->setItemDelegateForColumn(column, cells);
    // Captures the plain pointer and not the screen, so the object behind m_rowWidgets must not be
    // replaced while the table can still ask for cells.
    m_table->setCellWidgets(withWidgets, [rows = m_rowWidgets.get()](int row, int column, QWidget* reuse) {
        return rows->make(row, column, reuse);
    });
    connect(m_table, &RowWidgetTable::controlPressed, this, &TripParticipants::pressed);
    frameLayout->addWidget(m_table);
    loadedColumn->addWidget(frame);
    loadedColumn->addStretch(1);
    m_body->addWidget(m_loaded);
    layout->addWidget(m_body);

    // Has to come last. The coroutine runs at once up to its first wait, and on that stretch it
    // calls redraw, which needs the pages and the model.
    refreshIgnoringOutcome(this);
}

// Defined here, where ParticipantsCellLook and ParticipantsRowWidgets are complete types, as
// deleting them through their owning pointers requires.
TripParticipants::~TripParticipants() = default;

// ---------------------------------------------------------------- loading

QCoro::Task<> TripParticipants::refresh() {
    // Hands over to a function that works on a QPointer, so the load does not depend on this
    // object staying alive. The caller that awaits the result gets the failure as well.
    return refreshOf(this);
}

// After each wait `self` may be null, so it is tested again before use. A load that has been
// overtaken leaves the screen alone: when load 5 starts while 4 is running, the result of 4 is
// dropped whenever it arrives and the progress page stays until 5 ends.
QCoro::Task<> TripParticipants::refreshOf(QPointer<TripParticipants> self) {
    if (!self)
        co_return;
    // Raised before the operation starts, which makes all earlier loads stale from this moment.
    const quint64 generation = ++self->m_generation;
    self->m_loading = true;
    self->redraw();
    // The operation is copied: the screen may go while it runs.
    const std::function<QCoro::Task<Json>()> load = self->m_operations.load;
    try {
        // Thrown inside the try block, so a screen without a load operation shows this sentence on
        // its error page like any other failure.
        if (!load)
            throw StateError(QStringLiteral("An Ops connection is required."));
        QCoro::Task<Json> loading = load();
        Json plans = co_await std::move(loading);
        // The pointer is tested first, since the screen may have been closed during the wait.
        if (self && self->m_generation == generation)
            self->showPlans(std::move(plans));
    } catch (...) {
        // Kept so that it can be both shown and passed on. The model is not touched, so the plans
        // of the last good load remain in it behind the error page.
        const std::exception_ptr failure = std::current_exception();
        if (self && self->m_generation == generation) {
            self->m_loading = false;
            self->m_error = errorText(failure);
            self->redraw();
        }
        // Thrown on even when the load is stale or the screen is gone: whoever awaits the refresh
        // still learns that it failed.
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> TripParticipants::refreshIgnoringOutcome(QPointer<TripParticipants> self) {
    try {
        co_await refreshOf(self);
    } catch (...) {
        // The screen shows the failure; nobody else waits for this load.
    }
}

// The height of a plan's row: what its tallest cell needs, from 72 to 132,
// measured without laying out more than it takes to reach 132.
int TripParticipants::rowHeightOf(const Json& plan, bool collectable) const {
    // Cells whose height does not depend on long text come first. Tasks are measured last, and
    // only if the row has not reached the maximum already.
    const int most = maximumRowHeight;
    int height = qMax(m_look->customerHeight(), m_look->cardHeight());
    if (collectable)
        height = qMax(height, m_look->collectableHeight());
    height = qMax(height, m_look->paymentsHeight(int(participantPayments(plan).size())));
    if (height < most) {
        QList<QString> tasks;
        for (const Json& task : participantTasks(plan)) {
            tasks << taskLine(task);
            // Counts at least 12 pixels for a line. With a maximum of 132, eleven lines make
            // exactly 132 and go on, while the twelfth makes 144 and ends the loop, so a plan with
            // hundreds of tasks costs no more than one with twelve.
            if (tasks.size() * 12 > most) // more lines than the tallest row holds
                break;
        }
        height = qMax(height, m_look->tasksHeight(tasks, tasksColumnWidth, most));
    }
    return qBound(minimumRowHeight, height, most);
}

// Order matters here: the heights and the old position are taken first, then the model gets the
// new plans, then the sizes are set, and the position is restored at the end.
void TripParticipants::showPlans(Json plans) {
    // Anything but a list is treated as no bookings and leads to the empty page.
    if (!plans.is_array())
        plans = Json::array();
    // Read once, so that all rows are judged at the same moment. Without a clock from the caller
    // the system's UTC time is used.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    std::vector<Model::Row> rows;
    rows.reserve(plans.size());
    int total = 0;
    for (const Json& plan : plans) {
        Model::Row row;
        // Decided at load time and kept with the row; collectBalance reads this flag, so the
        // answer does not change with the clock until the next load.
        row.collectable = canCollect(plan, now);
        row.height = rowHeightOf(plan, row.collectable);
        total += row.height;
        rows.push_back(row);
    }

    // A reload keeps the place: the booking the keyboard was on and the scroll position.
    const QModelIndex current = m_table->currentIndex();
    // Has to be read before setPlans, while the row still refers to the old plans. The booking id
    // is remembered rather than the row number because a reload may bring the bookings in another
    // order.
    const QString currentBooking = current.isValid()
                                       ? textOf(member(participantBooking(m_model->plan(current.row())), "booking_id"))
                                       : QString();
    const int currentColumn = current.isValid() ? current.column() : 0;
    // Asks the model while it still holds the previous plans. After a first load or an empty one
    // there is no place to return to.
    const bool reloaded = m_model->rowCount() > 0;
    const int scrolledDown = m_table->verticalScrollBar()->value();
    const int scrolledAcross = m_table->horizontalScrollBar()->value();

    // Both are cleared before redraw, which would otherwise go on showing the progress or the
    // error page.
    m_loading = false;
    m_error.clear();
    // The summary is made from the plans before the next statement moves them into the model.
    m_summary->setText(participantsSummary(plans));
    // Plans and rows go in together and match by position: entry n of `rows` describes plan n.
    m_model->setPlans(std::move(plans), rows);
    QHeaderView* heights = m_table->verticalHeader();
    for (int row = 0; row < int(rows.size()); ++row) {
        // Only heights that differ are set, which spares the header needless work on a reload.
        if (heights->sectionSize(row) != rows[std::size_t(row)].height)
            heights->resizeSection(row, rows[std::size_t(row)].height);
    }
    // As tall as its rows (and the sideways scroll bar), up to a height that
    // leaves the page room; beyond that it scrolls.
    const int chrome = m_table->horizontalHeader()->sizeHint().height() +
                       m_table->horizontalScrollBar()->sizeHint().height() + 2 * m_table->frameWidth();
    // Five rows of 132 make 660 and are cut to 520, so the table scrolls; two rows of 100 give 200
    // plus the header, scroll bar and frame.
    m_table->setFixedHeight(qMin(total + chrome, tableMaximumHeight));
    redraw();
    // The layout must be up to date before the scroll bars are set, because a scroll bar limits
    // its value to its current range and would lose the old position.
    m_table->doItemsLayout();
    if (reloaded) {
        m_table->verticalScrollBar()->setValue(scrolledDown);
        m_table->horizontalScrollBar()->setValue(scrolledAcross);
        // The booking may now be in another row, or gone. In that case no cell is made current,
        // though the scroll position is still restored.
        const int row = currentBooking.isEmpty() ? -1 : m_model->rowOfBooking(currentBooking);
        if (row >= 0) {
            // The current cell comes back where it was, without scrolling to it.
            m_table->selectionModel()->setCurrentIndex(m_model->index(row, currentColumn), QItemSelectionModel::NoUpdate);
        }
    }
}

// The plans of the last successful load. They stay available while a reload runs and after one has
// failed.
const Json& TripParticipants::plans() const {
    return m_model->plans();
}

// Derives the page from the state alone, so it can be called after any change. Loading comes
// before an error and an error before the rows, which is why refreshOf need not clear the old
// error when it starts.
void TripParticipants::redraw() {
    // While a reload runs, the progress page keeps the height of what it
    // replaces, so that the page around the tab does not jump to its top.
    QWidget* progressPage = m_body->widget(0);
    // Taken only when another page is showing. A second refresh during a running one finds index 0
    // and keeps the height already reserved; on the very first load there is nothing to keep.
    if (m_loading && m_body->currentIndex() != 0)
        progressPage->setMinimumHeight(m_body->currentWidget()->height());
    else if (!m_loading)
        progressPage->setMinimumHeight(0);
    if (m_loading)
        m_body->setCurrentIndex(0);
    else if (!m_error.isEmpty()) {
        showBoundedText(m_errorLine, QStringLiteral("Could not load participants: ") + m_error);
        m_body->setCurrentWidget(m_errorLine);
    } else if (m_model->rowCount() == 0)
        m_body->setCurrentWidget(m_empty);
    else
        m_body->setCurrentWidget(m_loaded);
    // The stack is as tall as the page it shows.
    for (int page = 0; page < m_body->count(); ++page) {
        QWidget* widget = m_body->widget(page);
        // A stacked layout asks for the largest size among its pages but counts a page with the
        // Ignored policy as zero. Without this a short error line would take up as much room as
        // the full table.
        widget->setSizePolicy(QSizePolicy::Preferred,
                              widget == m_body->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    // Makes the surrounding layout ask for the new size, since changing the page may have changed
    // the height wanted.
    m_body->updateGeometry();
}

// ---------------------------------------------------------------- what the controls open

void TripParticipants::pressed(const QModelIndex& index, int control) {
    // `control` matters only in the payments column, where it is the position of the payment in
    // the plan's list. The other two columns need just the row.
    switch (index.column()) {
    case Model::RemainingColumn:
        collectBalance(index.row());
        break;
    case Model::PaymentsColumn:
        openPaymentDetails(index.row(), control);
        break;
    case Model::TasksColumn:
        openTasks(index.row());
        break;
    default:
        break;
    }
}


// The flag is tested again here, so a press on a row that is not collectable, or on one that no
// longer exists, does nothing.
void TripParticipants::collectBalance(int row) {
    if (row < 0 || row >= m_model->rowCount() || !m_model->row(row).collectable)
        return;
    // A copy, because a refresh replaces the model's plans and the collection itself can ask for
    // one.
    const Json plan = m_model->plan(row);
    const QString bookingId = textOf(member(participantBooking(plan), "booking_id"));
    // Owns the operation and the booking id, so it can still be called when the screen has gone.
    TripBalanceCollection::Collect collect = [operation = m_operations.collect, bookingId] {
        return operation(bookingId);
    };
    const QPointer<TripParticipants> self(this);
    // Goes through refreshOf so that the failure of a reload reaches the collection as well as
    // this screen. If the screen is gone, the task ends without doing anything.
    TripBalanceCollection::Refresh refresh = [self] { return refreshOf(self); };
    TripBalanceCollection::show(this, plan, std::move(collect), std::move(refresh));
}

// A plan without tasks opens nothing.
void TripParticipants::openTasks(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const Json& tasks = participantTasks(m_model->plan(row));
    if (!tasks.empty())
        TripTaskDetail::show(this, tasks);
}

// Both positions are tested against the model as it is now, because a reload may have left fewer
// rows or payments than when the cell was built.
void TripParticipants::openPaymentDetails(int row, int payment) {
    if (row < 0 || row >= m_model->rowCount() || payment < 0 || std::size_t(payment) >= participantPayments(m_model->plan(row)).size())
        return;
    const Json& entry = participantPayments(m_model->plan(row))[std::size_t(payment)];
    // The id and amount are copied out, since `entry` refers into the model and the next load
    // would replace it under the callbacks.
    const QString paymentId = textOf(member(entry, "payment_id"));
    const qint64 amount = centsOf(member(entry, "amount"));
    // Each load of the review passes on the amount the table showed when the review was opened, so
    // the operation can hold the payment against it.
    TripPaymentReview::Load load = [operation = m_operations.review, paymentId, amount] {
        return operation(paymentId, amount);
    };
    // This callback and the one for evidence fix the payment id, so the dialog supplies only the
    // command, and for evidence the dispute id.
    TripPaymentReview::Refund refund = [operation = m_operations.refund, paymentId](Json command) {
        return operation(paymentId, std::move(command));
    };
    TripPaymentReview::SubmitEvidence submitEvidence = [operation = m_operations.submitEvidence,
                                                        paymentId](QString disputeId, Json command) {
        return operation(paymentId, std::move(disputeId), std::move(command));
    };
    // The task is not awaited: the press handler returns while the coroutine waits for the dialog
    // to close.
    showPaymentReview(TripPaymentReview::dialog(this, paymentId, std::move(load), std::move(refund),
                                                std::move(submitEvidence)));
}
