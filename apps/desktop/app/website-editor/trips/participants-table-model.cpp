/*
 * Serves the Participants table from the JSON plans, which stay the source of all its texts.
 * setPlans() replaces plans, rows and cached texts in one model reset; texts() then fills a row's
 * cache entry on first use, and drawnText(), cellText() and the row widgets read from it. data()
 * sends the display role to drawnText() and the accessible role to cellText(). Plans, rows and
 * cache share one row number as their index, so the three must have the same length.
 */
#include "website-editor/trips/participants-table-model.h"

#include "foundation/money.h"
#include "foundation/off-thread.h"
#include "website-editor/trips/trip-finance-display.h"

namespace {

// In the order of the Column enum, since headerData() indexes it by section. A column added there
// without a heading here would leave a null pointer at the end.
const char* const headings[ParticipantsTableModel::ColumnCount] = {
    "Customer", "Booking", "Spots", "Total", "Paid", "Remaining", "Final payment due", "Saved payment terms",
    "Saved card", "Payments / dates", "Intake / preparation tasks"};

QString oneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral(", "));
}

} // namespace

const Json& participantBooking(const Json& plan) {
    return member(plan, "booking");
}

// A plan whose payments are missing or not a list counts as having none, so callers can loop and
// index without a check. The empty list is static because it is returned by reference.
const Json& participantPayments(const Json& plan) {
    static const Json none = Json::array();
    const Json& payments = member(plan, "payments");
    return payments.is_array() ? payments : none;
}

// The tasks of a plan as the load attached them; an empty list when they are not a list.
const Json& participantTasks(const Json& plan) {
    static const Json none = Json::array();
    const Json& tasks = member(plan, "tasks");
    return tasks.is_array() ? tasks : none;
}

bool ParticipantsTableModel::isNumeric(int column) {
    return column == SpotsColumn || column == TotalColumn || column == PaidColumn || column == RemainingColumn;
}

// `rows` must hold one entry per plan, in the same order: rowCount() counts the plans, while the
// cache is sized by the rows. References obtained earlier from plan(), row() or texts() must not
// be used after this call.
void ParticipantsTableModel::setPlans(Json plans, std::vector<Row> rows) {
    beginResetModel();
    // The plans shown until now go on a worker thread: freeing a thousand
    // bookings takes tens of milliseconds.
    releaseOffThread(std::exchange(m_plans, std::move(plans)));
    m_rows = std::move(rows);
    // Emptied before it is resized, because resize() alone would keep the old texts of the first
    // rows and show them for the new plans.
    m_texts.clear();
    m_texts.resize(m_rows.size());
    endResetModel();
}

// Fills the cache from a const method, which is why m_texts is mutable. The row is not checked, so
// it must be in range. Each entry lives in its own allocation, and the reference returned stays
// valid until the next setPlans().
const ParticipantsTableModel::RowTexts& ParticipantsTableModel::texts(int row) const {
    std::unique_ptr<RowTexts>& kept = m_texts[std::size_t(row)];
    if (kept)
        return *kept;
    kept = std::make_unique<RowTexts>();
    const Json& plan = this->plan(row);
    const Json& booking = participantBooking(plan);
    kept->name = textOf(member(booking, "contact_name"));
    kept->email = textOf(member(booking, "contact_email"));
    kept->amounts[0] = moneyText(centsOf(member(booking, "total_amount")));
    kept->amounts[1] = moneyText(centsOf(member(booking, "paid_amount")));
    kept->amounts[2] = moneyText(centsOf(member(booking, "remaining_amount")));
    // Payments and tasks keep the order of the plan's lists, which the row widgets rely on to
    // match a text with its JSON entry.
    for (const Json& payment : participantPayments(plan))
        kept->payments << paymentText(payment);
    for (const Json& task : participantTasks(plan))
        kept->tasks << taskLine(task);
    return *kept;
}

// Walks the plans directly and so builds no cached texts. If two rows had the same id, the first
// would be returned.
int ParticipantsTableModel::rowOfBooking(const QString& bookingId) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (textOf(member(participantBooking(plan(row)), "booking_id")) == bookingId)
            return row;
    }
    return -1;
}

// Rows have no children, so a valid parent gives 0, as Qt expects of a flat table.
int ParticipantsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_plans.size());
}

int ParticipantsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ParticipantsTableModel::data(const QModelIndex& index, int role) const {
    // An index kept from a longer list may point past the end after a reload; it gives an empty
    // value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return drawnText(index.row(), index.column());
    case Qt::AccessibleTextRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment((isNumeric(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop));
    default:
        return {};
    }
}

QVariant ParticipantsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections out of range are left to Qt's default, which also keeps the
    // array lookup below within bounds.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(headings[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((isNumeric(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

// The text drawn in a cell, its lines separated by "\n".
QString ParticipantsTableModel::drawnText(int row, int column) const {
    const Json& plan = this->plan(row);
    switch (column) {
    case CustomerColumn:
        return texts(row).name + QLatin1Char('\n') + texts(row).email;
    case BookingColumn:
        return bookingStatusText(participantBooking(plan));
    case SpotsColumn:
        return QString::number(centsOf(member(participantBooking(plan), "seats")));
    case TotalColumn:
    case PaidColumn:
    case RemainingColumn:
        // This works as long as Total, Paid and Remaining stay next to each other in the enum:
        // Paid is 4 - 3 = 1, the second amount.
        return texts(row).amounts[column - TotalColumn];
    case FinalDueColumn:
        return finalPaymentDueText(member(plan, "final_payment"));
    case TermsColumn:
        return savedTermsText(member(plan, "final_payment"));
    case CardColumn:
        return savedCardText(member(participantBooking(plan), "card_preview"));
    case PaymentsColumn:
        // A payment's text already holds a line break, so two payments are drawn as four lines.
        return texts(row).payments.join(QLatin1Char('\n'));
    case TasksColumn:
        return texts(row).tasks.isEmpty() ? QStringLiteral("No assigned tasks") : texts(row).tasks.join(QLatin1Char('\n'));
    default:
        return {};
    }
}

// The text read by assistive technology: the drawn text on one line.
QString ParticipantsTableModel::cellText(int row, int column) const {
    switch (column) {
    case CustomerColumn:
        return texts(row).name + QStringLiteral(", ") + texts(row).email;
    // Two separators keep the list clear when read aloud: the lines of one payment are joined by
    // ", " and the payments by "; ".
    case PaymentsColumn: {
        QStringList payments;
        for (const QString& payment : texts(row).payments)
            payments << oneLine(payment);
        return payments.join(QStringLiteral("; "));
    }
    case TasksColumn:
        return texts(row).tasks.isEmpty() ? QStringLiteral("No assigned tasks") : texts(row).tasks.join(QStringLiteral("; "));
    default:
        return oneLine(drawnText(row, column));
    }
}
