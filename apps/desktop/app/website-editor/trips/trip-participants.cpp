#include "website-editor/trips/trip-participants.h"

#include "foundation/errors.h"
#include "foundation/money.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/editor-controls.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"
#include "website-editor/trips/trip-balance-collection.h"
#include "website-editor/trips/trip-finance-display.h"
#include "website-editor/trips/trip-payment-review.h"
#include "website-editor/trips/trip-task-detail.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>
#include <limits>

namespace {

// The widths of the columns, in order; the tasks column is as wide as the screen asks.
constexpr int columnWidths[TripParticipants::ColumnCount] = {
    220, 150, 80, 120, 120, 170, 150, 190, 210, 240, TripParticipants::tasksColumnWidth};
// The room round a cell's content, and between the entries of a list cell.
constexpr int cellPaddingX = 12;
constexpr int cellPaddingY = 10;
constexpr int entrySpacing = 8;
// The table's height when its rows need more: it scrolls within that.
constexpr int tableMaximumHeight = 520;

const char* const headings[TripParticipants::ColumnCount] = {
    "Customer", "Booking", "Spots", "Total", "Paid", "Remaining", "Final payment due", "Saved payment terms",
    "Saved card", "Payments / dates", "Intake / preparation tasks"};

bool isNumeric(int column) {
    return column == TripParticipants::SpotsColumn || column == TripParticipants::TotalColumn ||
           column == TripParticipants::PaidColumn || column == TripParticipants::RemainingColumn;
}

const Json& bookingOf(const Json& plan) {
    return member(plan, "booking");
}

qint64 cents(const Json& value) {
    return value.is_number_integer() ? value.get<qint64>() : 0;
}

// The tasks of a plan as the load attached them; an empty list when they are not a list.
const Json& tasksOf(const Json& plan) {
    static const Json none = Json::array();
    const Json& tasks = member(plan, "tasks");
    return tasks.is_array() ? tasks : none;
}

const Json& paymentsOf(const Json& plan) {
    static const Json none = Json::array();
    const Json& payments = member(plan, "payments");
    return payments.is_array() ? payments : none;
}

QString oneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral(", "));
}

QVBoxLayout* cellColumn(QWidget* cell, int spacing) {
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(cellPaddingX, cellPaddingY, cellPaddingX, cellPaddingY);
    column->setSpacing(spacing);
    return column;
}

QLabel* selectableLabel(const QString& text, const QString& objectName, QWidget* parent) {
    QLabel* label = plainLabel(text, objectName, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* compactButton(const QString& text, QWidget* parent) {
    QPushButton* button = actionButton(text, QStringLiteral("text"), parent);
    button->setProperty("compact", true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QScrollArea* scrollingCell(const QString& objectName, QWidget* content);

// The cells' contents, built alike for the table and for measuring its rows.

// The customer's name over the e-mail, both selectable.
QWidget* customerCell(const QString& name, const QString& email) {
    auto* cell = new QWidget();
    QVBoxLayout* lines = cellColumn(cell, 2);
    QLabel* nameLabel = selectableLabel(name, QStringLiteral("ParticipantName"), cell);
    nameLabel->setWordWrap(true);
    lines->addWidget(nameLabel);
    lines->addWidget(selectableLabel(email, QStringLiteral("ParticipantEmail"), cell));
    lines->addStretch(1);
    return cell;
}

// An amount, right-aligned and selectable, with `button` under it when there is one.
QWidget* amountCell(const QString& amount, QPushButton* button) {
    auto* cell = new QWidget();
    QVBoxLayout* lines = cellColumn(cell, 4);
    QLabel* label = selectableLabel(amount, QStringLiteral("ParticipantText"), cell);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lines->addWidget(label);
    if (button) {
        button->setParent(cell);
        lines->addWidget(button, 0, Qt::AlignRight);
    }
    lines->addStretch(1);
    return cell;
}

// Plain text that is laid out once and kept: its lines (at each "\n", and,
// when it wraps, at the width it gets) are made again only when the width or
// the font changes. A table of a thousand bookings makes many of these as it
// scrolls, and a QLabel shapes its text anew for every measure and paint.
// Assistive technology reads it as the label it is.
class ListText : public QLabel {
  public:
    ListText(const QString& text, const QString& objectName, bool wraps, QWidget* parent)
        : QLabel(text, parent), m_wraps(wraps) {
        setObjectName(objectName);
        setTextFormat(Qt::PlainText);
        setWordWrap(wraps);
        QString lines = text;
        m_layout.setText(lines.replace(QLatin1Char('\n'), QChar::LineSeparator));
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
    }

    QSize sizeHint() const override {
        const int natural = naturalWidth();
        return QSize(natural, heightAt(natural));
    }
    QSize minimumSizeHint() const override {
        return m_wraps ? QSize(0, heightAt(std::numeric_limits<int>::max() / 4)) : sizeHint();
    }
    bool hasHeightForWidth() const override { return m_wraps; }
    int heightForWidth(int width) const override { return heightAt(width); }

  protected:
    void paintEvent(QPaintEvent*) override {
        heightAt(width());
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        m_layout.draw(&painter, QPointF(0, 0));
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_laidOutAt = -1;
        QLabel::changeEvent(event);
    }

  private:
    static constexpr qreal unboundedWidth = 1e6;

    // Lays the lines out at `width` (once for each new width) and gives their height.
    int heightAt(int width) const {
        if (m_laidOutAt != width || m_font != font()) {
            m_font = font();
            m_layout.setFont(m_font);
            m_layout.beginLayout();
            qreal y = 0;
            m_natural = 0;
            for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
                // A line is laid out only once it has a width: the cell's,
                // or, for text that does not wrap, more than any line needs.
                line.setLineWidth(m_wraps ? width : unboundedWidth);
                line.setPosition(QPointF(0, y));
                y += line.height();
                m_natural = qMax(m_natural, line.naturalTextWidth());
            }
            m_layout.endLayout();
            m_laidOutAt = width;
            m_height = qCeil(y);
        }
        return m_height;
    }
    int naturalWidth() const {
        heightAt(std::numeric_limits<int>::max() / 4);
        return qCeil(m_natural);
    }

    bool m_wraps;
    mutable QTextLayout m_layout;
    mutable QFont m_font;
    mutable int m_laidOutAt = -1;
    mutable int m_height = 0;
    mutable qreal m_natural = 0;
};

// One payment: its two lines, and its "Payment details" under them, added to
// a list cell's column (whose spacing is 0).
void addPaymentEntry(QVBoxLayout* column, const QString& text, QPushButton* details, QWidget* parent) {
    if (column->count() > 0)
        column->addSpacing(entrySpacing);
    column->addWidget(new ListText(text, QStringLiteral("ParticipantText"), false, parent));
    column->addSpacing(2);
    details->setParent(parent);
    column->addWidget(details, 0, Qt::AlignLeft);
}

QLabel* taskLabel(const QString& text, QWidget* parent) {
    return new ListText(text, QStringLiteral("ParticipantText"), true, parent);
}

int heightAt(QWidget* widget, int width) {
    widget->ensurePolished();
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// The heights of the cells' contents in the console's style, measured on
// hidden cells built as the table builds them (and polished by the style
// sheet), so that every row's height is known before any of its cells is made.
class CellMetrics {
  public:
    explicit CellMetrics(QWidget* table) : m_host(new QWidget(table)) {
        m_host->hide();
        const auto inHost = [this](QWidget* cell) {
            cell->setParent(m_host);
            return cell;
        };
        customer = heightAt(inHost(customerCell(QStringLiteral("Name"), QStringLiteral("name@example.test"))),
                            columnWidths[TripParticipants::CustomerColumn]);
        collectable = heightAt(inHost(amountCell(QStringLiteral("$1.00"), compactButton(QStringLiteral("Collect due balance"), nullptr))),
                               columnWidths[TripParticipants::RemainingColumn]);
        auto* entry = new QWidget(m_host);
        auto* lines = new QVBoxLayout(entry);
        marginFree(lines, 0);
        addPaymentEntry(lines, QStringLiteral("$1.00 · succeeded\n2026-01-01"),
                        compactButton(QStringLiteral("Payment details"), nullptr), entry);
        payment = heightAt(entry, columnWidths[TripParticipants::PaymentsColumn]);
        card = 2 * QFontMetrics(table->font()).lineSpacing() + 2 * cellPaddingY;
        QScrollArea* list = scrollingCell(QStringLiteral("ParticipantPayments"), new QWidget());
        list->setParent(m_host);
        list->ensurePolished();
        listFrame = 2 * list->frameWidth();
        m_task = taskLabel(QString(), m_host);
        m_task->ensurePolished();
    }
    ~CellMetrics() { delete m_host; }
    CellMetrics(const CellMetrics&) = delete;
    CellMetrics& operator=(const CellMetrics&) = delete;

    // The height of a task's line, wrapped in the tasks column.
    int task(const QString& line) const {
        m_task->setText(line);
        return m_task->heightForWidth(TripParticipants::tasksColumnWidth - 2 * cellPaddingX);
    }

    int customer = 0;    // the customer cell
    int collectable = 0; // the remaining amount with "Collect due balance"
    int payment = 0;     // one payment's entry
    int card = 0;        // the saved card's two lines
    int listFrame = 0;   // the frame round a list cell (payments, tasks)

  private:
    QWidget* m_host;
    QLabel* m_task = nullptr;
};

// The height of a payments cell's content: each payment's entry, with the cell's padding.
int paymentsHeight(const Json& plan, const CellMetrics& metrics) {
    const int count = int(paymentsOf(plan).size());
    if (count == 0)
        return 0;
    return count * metrics.payment + (count - 1) * entrySpacing + 2 * cellPaddingY + metrics.listFrame;
}

// The height of a plan's row: what its tallest cell needs, from 72 to 132.
int rowHeightOf(const Json& plan, bool collectable, const CellMetrics& metrics) {
    const int most = TripParticipants::maximumRowHeight;
    int height = qMax(metrics.customer, metrics.card);
    if (collectable)
        height = qMax(height, metrics.collectable);
    height = qMax(height, paymentsHeight(plan, metrics));
    if (height < most) {
        int tasks = 2 * cellPaddingY + metrics.listFrame - 4;
        for (const Json& task : tasksOf(plan)) {
            tasks += 4 + metrics.task(taskLine(task));
            if (tasks >= most)
                break;
        }
        height = qMax(height, tasks);
    }
    return qBound(TripParticipants::minimumRowHeight, height, most);
}

// A list cell that scrolls when its entries are taller than its row.
QScrollArea* scrollingCell(const QString& objectName, QWidget* content) {
    auto* area = new QScrollArea();
    area->setObjectName(objectName);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    content->setObjectName(QStringLiteral("ParticipantCellContent"));
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// The tasks cell: a click, or Return or Space while it has the keyboard,
// opens the task detail when the booking has tasks; the arrow keys scroll it.
class TasksCell : public QScrollArea {
  public:
    TasksCell(std::function<void()> open) : m_open(std::move(open)) {
        setObjectName(QStringLiteral("ParticipantTasks"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(m_open ? Qt::StrongFocus : Qt::NoFocus);
        if (m_open)
            viewport()->setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = m_open && event->button() == Qt::LeftButton;
        event->setAccepted(m_pressed);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click = m_pressed && event->button() == Qt::LeftButton &&
                           viewport()->rect().contains(viewport()->mapFrom(this, event->position().toPoint()));
        m_pressed = false;
        event->setAccepted(click);
        if (click)
            m_open();
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (m_open && event->modifiers() == Qt::NoModifier &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            m_open();
            return;
        }
        QScrollArea::keyPressEvent(event);
    }

  private:
    std::function<void()> m_open;
    bool m_pressed = false;
};

// Opens the payment review; closing it changes nothing of the table.
QCoro::Task<> showPaymentReview(QDialog* dialog) {
    try {
        co_await dialogResult(dialog);
    } catch (...) {
        // Showing a dialog has nothing to report; the review shows its own failures.
    }
}

} // namespace

// ---------------------------------------------------------------- the rows

// One row per plan, in reply order. The view draws the plain cells (booking,
// spots, terms, due date, card) from the display texts; every cell gives its
// text to assistive technology.
class TripParticipantsModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // What the screen decided for a row when the plans came.
    struct Row {
        bool collectable = false; // canCollect, on the day of the load
        int height = 0;
        bool paymentsScroll = false; // its payments are taller than the row
    };

    void setPlans(Json plans, QList<Row> rows) {
        beginResetModel();
        m_plans = std::move(plans);
        m_rows = std::move(rows);
        endResetModel();
    }
    const Json& plans() const { return m_plans; }
    const Json& plan(int row) const { return m_plans[std::size_t(row)]; }
    const Row& row(int row) const { return m_rows[row]; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_plans.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : TripParticipants::ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return drawnText(index.row(), index.column());
        case Qt::AccessibleTextRole:
            return cellText(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(
                (isNumeric(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= TripParticipants::ColumnCount)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(headings[section]);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(
                Qt::Alignment((isNumeric(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        return {};
    }

  private:
    // The text the view draws: only the cells without widgets have one.
    QVariant drawnText(int row, int column) const {
        const Json& plan = this->plan(row);
        switch (column) {
        case TripParticipants::BookingColumn:
            return bookingStatusText(bookingOf(plan));
        case TripParticipants::SpotsColumn:
            return QString::number(cents(member(bookingOf(plan), "seats")));
        case TripParticipants::FinalDueColumn:
            return finalPaymentDueText(member(plan, "final_payment"));
        case TripParticipants::TermsColumn:
            return savedTermsText(member(plan, "final_payment"));
        case TripParticipants::CardColumn:
            return savedCardText(member(bookingOf(plan), "card_preview"));
        default:
            return {};
        }
    }

    QString cellText(int row, int column) const {
        const Json& plan = this->plan(row);
        const Json& booking = bookingOf(plan);
        switch (column) {
        case TripParticipants::CustomerColumn:
            return textOf(member(booking, "contact_name")) + QStringLiteral(", ") +
                   textOf(member(booking, "contact_email"));
        case TripParticipants::TotalColumn:
            return moneyText(cents(member(booking, "total_amount")));
        case TripParticipants::PaidColumn:
            return moneyText(cents(member(booking, "paid_amount")));
        case TripParticipants::RemainingColumn:
            return moneyText(cents(member(booking, "remaining_amount")));
        case TripParticipants::PaymentsColumn: {
            QStringList payments;
            for (const Json& payment : paymentsOf(plan))
                payments << oneLine(paymentText(payment));
            return payments.join(QStringLiteral("; "));
        }
        case TripParticipants::TasksColumn: {
            QStringList tasks;
            for (const Json& task : tasksOf(plan))
                tasks << taskLine(task);
            return tasks.isEmpty() ? QStringLiteral("No assigned tasks") : tasks.join(QStringLiteral("; "));
        }
        default:
            return oneLine(drawnText(row, column).toString());
        }
    }

    Json m_plans = Json::array();
    QList<Row> m_rows;
};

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

    m_model = new TripParticipantsModel(this);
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
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setMinimumSectionSize(minimumRowHeight);
    m_table->verticalHeader()->setDefaultSectionSize(maximumRowHeight);
    QHeaderView* columns = m_table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < ColumnCount; ++column)
        columns->resizeSection(column, columnWidths[column]);
    m_table->setCellWidgets({CustomerColumn, TotalColumn, PaidColumn, RemainingColumn, PaymentsColumn, TasksColumn},
                            [this](int row, int column) { return makeCell(row, column); });
    frameLayout->addWidget(m_table);
    loadedColumn->addWidget(frame);
    m_body->addWidget(m_loaded);
    layout->addWidget(m_body);

    refreshIgnoringOutcome(this);
}

TripParticipants::~TripParticipants() = default;

// ---------------------------------------------------------------- loading

QCoro::Task<> TripParticipants::refresh() {
    return refreshOf(this);
}

QCoro::Task<> TripParticipants::refreshOf(QPointer<TripParticipants> self) {
    if (!self)
        co_return;
    const quint64 generation = ++self->m_generation;
    self->m_loading = true;
    self->redraw();
    // The operation is copied: the screen may go while it runs.
    const std::function<QCoro::Task<Json>()> load = self->m_operations.load;
    try {
        if (!load)
            throw StateError(QStringLiteral("An Ops connection is required."));
        QCoro::Task<Json> loading = load();
        Json plans = co_await std::move(loading);
        if (self && self->m_generation == generation)
            self->showPlans(std::move(plans));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self && self->m_generation == generation) {
            self->m_loading = false;
            self->m_error = errorText(failure);
            self->redraw();
        }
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

void TripParticipants::showPlans(Json plans) {
    if (!plans.is_array())
        plans = Json::array();
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    const CellMetrics metrics(m_table);
    QList<TripParticipantsModel::Row> rows;
    rows.reserve(qsizetype(plans.size()));
    int total = 0;
    for (const Json& plan : plans) {
        TripParticipantsModel::Row row;
        row.collectable = canCollect(plan, now);
        row.height = rowHeightOf(plan, row.collectable, metrics);
        row.paymentsScroll = paymentsHeight(plan, metrics) > row.height;
        total += row.height;
        rows << row;
    }

    m_loading = false;
    m_error.clear();
    m_summary->setText(participantsSummary(plans));
    m_model->setPlans(std::move(plans), rows);
    QHeaderView* heights = m_table->verticalHeader();
    for (int row = 0; row < rows.size(); ++row) {
        if (heights->sectionSize(row) != rows[row].height)
            heights->resizeSection(row, rows[row].height);
    }
    // As tall as its rows (and the sideways scroll bar), up to a height that
    // leaves the page room; beyond that it scrolls.
    const int chrome = m_table->horizontalHeader()->sizeHint().height() +
                       m_table->horizontalScrollBar()->sizeHint().height() + 2 * m_table->frameWidth();
    m_table->setFixedHeight(qMin(total + chrome, tableMaximumHeight));
    redraw();
    m_table->doItemsLayout();
}

const Json& TripParticipants::plans() const {
    return m_model->plans();
}

void TripParticipants::redraw() {
    if (m_loading)
        m_body->setCurrentIndex(0);
    else if (!m_error.isEmpty()) {
        m_errorLine->setText(QStringLiteral("Could not load participants: ") + m_error);
        m_body->setCurrentWidget(m_errorLine);
    } else if (m_model->rowCount() == 0)
        m_body->setCurrentWidget(m_empty);
    else
        m_body->setCurrentWidget(m_loaded);
    // The stack is as tall as the page it shows.
    for (int page = 0; page < m_body->count(); ++page) {
        QWidget* widget = m_body->widget(page);
        widget->setSizePolicy(QSizePolicy::Preferred,
                              widget == m_body->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    m_body->updateGeometry();
}

// ---------------------------------------------------------------- the cells

QWidget* TripParticipants::makeCell(int row, int column) {
    const Json& plan = m_model->plan(row);
    const Json& booking = bookingOf(plan);
    const QString bookingId = textOf(member(booking, "booking_id"));
    const QString customer = textOf(member(booking, "contact_name"));
    switch (column) {
    case CustomerColumn: {
        QWidget* cell = customerCell(customer, textOf(member(booking, "contact_email")));
        cell->setObjectName(QStringLiteral("participant-") + bookingId);
        return cell;
    }
    case TotalColumn:
    case PaidColumn:
    case RemainingColumn: {
        const char* key = column == TotalColumn ? "total_amount" : column == PaidColumn ? "paid_amount" : "remaining_amount";
        const QString amount = moneyText(cents(member(booking, key)));
        QPushButton* collect = nullptr;
        if (column == RemainingColumn && m_model->row(row).collectable) {
            collect = compactButton(QStringLiteral("Collect due balance"), nullptr);
            collect->setObjectName(QStringLiteral("collect-balance-") + bookingId);
            collect->setAccessibleDescription(QStringLiteral("Collects the remaining ") + amount + QStringLiteral(" of ") +
                                              customer + QStringLiteral("’s booking"));
            connect(collect, &QPushButton::clicked, this, [this, row] { collectBalance(row); });
        }
        return amountCell(amount, collect);
    }
    case PaymentsColumn: {
        const Json& payments = paymentsOf(plan);
        if (payments.empty())
            return nullptr;
        auto* content = new QWidget();
        QVBoxLayout* entries = cellColumn(content, 0);
        for (std::size_t i = 0; i < payments.size(); ++i) {
            const Json& payment = payments[i];
            const QString text = paymentText(payment);
            QPushButton* details = compactButton(QStringLiteral("Payment details"), nullptr);
            details->setObjectName(QStringLiteral("review-payment-") + textOf(member(payment, "payment_id")));
            details->setAccessibleDescription(QStringLiteral("Payment of ") + oneLine(text) + QStringLiteral(" by ") +
                                              customer);
            connect(details, &QPushButton::clicked, this, [this, row, i] { openPaymentDetails(row, int(i)); });
            addPaymentEntry(entries, text, details, content);
        }
        entries->addStretch(1);
        QScrollArea* area = scrollingCell(QStringLiteral("ParticipantPayments"), content);
        area->setAccessibleName(QStringLiteral("Payments of ") + customer);
        // It takes the keyboard when it scrolls, so that its entries can be read.
        if (m_model->row(row).paymentsScroll)
            area->setFocusPolicy(Qt::StrongFocus);
        return area;
    }
    case TasksColumn: {
        const Json& tasks = tasksOf(plan);
        auto* content = new QWidget();
        QVBoxLayout* entries = cellColumn(content, 4);
        if (tasks.empty()) {
            entries->addWidget(new ListText(QStringLiteral("No assigned tasks"), QStringLiteral("ParticipantNoTasks"), false, content));
        } else {
            for (const Json& task : tasks)
                entries->addWidget(taskLabel(taskLine(task), content));
        }
        entries->addStretch(1);
        std::function<void()> open;
        if (!tasks.empty())
            open = [this, row] { openTasks(row); };
        auto* cell = new TasksCell(std::move(open));
        content->setObjectName(QStringLiteral("ParticipantCellContent"));
        cell->setWidget(content);
        cell->viewport()->setAutoFillBackground(false);
        cell->setAccessibleName(QStringLiteral("Intake and preparation tasks of ") + customer);
        if (!tasks.empty())
            cell->setAccessibleDescription(QStringLiteral("Return opens the intake answers and preparation notes"));
        return cell;
    }
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------- what the controls open

void TripParticipants::collectBalance(int row) {
    if (row < 0 || row >= m_model->rowCount() || !m_model->row(row).collectable)
        return;
    const Json plan = m_model->plan(row);
    const QString bookingId = textOf(member(bookingOf(plan), "booking_id"));
    TripBalanceCollection::Collect collect = [operation = m_operations.collect, bookingId] {
        return operation(bookingId);
    };
    const QPointer<TripParticipants> self(this);
    TripBalanceCollection::Refresh refresh = [self] { return refreshOf(self); };
    TripBalanceCollection::show(this, plan, std::move(collect), std::move(refresh));
}

void TripParticipants::openTasks(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const Json& tasks = tasksOf(m_model->plan(row));
    if (!tasks.empty())
        TripTaskDetail::show(this, tasks);
}

void TripParticipants::openPaymentDetails(int row, int payment) {
    if (row < 0 || row >= m_model->rowCount() || payment < 0 || std::size_t(payment) >= paymentsOf(m_model->plan(row)).size())
        return;
    const Json& entry = paymentsOf(m_model->plan(row))[std::size_t(payment)];
    const QString paymentId = textOf(member(entry, "payment_id"));
    const qint64 amount = cents(member(entry, "amount"));
    TripPaymentReview::Load load = [operation = m_operations.review, paymentId, amount] {
        return operation(paymentId, amount);
    };
    TripPaymentReview::Refund refund = [operation = m_operations.refund, paymentId](Json command) {
        return operation(paymentId, std::move(command));
    };
    TripPaymentReview::SubmitEvidence submitEvidence = [operation = m_operations.submitEvidence,
                                                        paymentId](QString disputeId, Json command) {
        return operation(paymentId, std::move(disputeId), std::move(command));
    };
    showPaymentReview(TripPaymentReview::dialog(this, paymentId, std::move(load), std::move(refund),
                                                std::move(submitEvidence)));
}
