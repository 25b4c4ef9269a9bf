/*
 * Shows the editor state's visible trips as a searchable, filterable list and lets the user open
 * or add one. The controls write only to the state; its changed signal leads to refresh, which
 * fills the menus again and hands the trips to TripListModel. The model turns them into row
 * snapshots and reports the smallest change it can, and TripRowDelegate paints from the model's
 * roles. Thumbnails are asked for during painting and may arrive later, which redraws their rows.
 * Adding a trip is a coroutine that waits for a dialog and must allow for the page being gone
 * afterwards.
 */
#include "website-editor/trips/trips-page.h"

#include "foundation/contract.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/preview-images.h"
#include "website-editor/shared-pages/controls/search-field.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <optional>

namespace {

const QColor inkStrong(0x1f, 0x29, 0x33);
const QColor inkMuted(0x6b, 0x77, 0x80);
const QColor inkBody(0x3d, 0x4a, 0x55);
const QColor accent(0x1f, 0x5f, 0x8b);
const QColor rowLine(0xee, 0xf1, 0xf3);
const QColor rowHover(0xf6, 0xf8, 0xfa);
const QColor thumbnailTint(0xee, 0xf2, 0xf5);

// The menu texts are also the filter values: the chosen text goes to the state as it is, and
// refresh looks up the state's value among these entries. Rewording an entry therefore changes the
// value the state receives.
const QStringList statusEntries = {TripFilter::allTrips, TripFilter::upcoming, TripFilter::drafts,
                                   TripFilter::past};
const QStringList activityEntries = {TripFilter::allActivities,
                                     QStringLiteral("Hiking & Mountaineering"),
                                     QStringLiteral("Ski & Winter"),
                                     QStringLiteral("Hunting & Fishing"),
                                     QStringLiteral("Tropical & Dive"),
                                     QStringLiteral("Wellness & Leadership"),
                                     QStringLiteral("Biking & Offroading")};
// Stands for no year filter in both directions: refresh selects it when the state has no selected
// year, and choosing it gives no number, which clears the filter.
const QString allYears = QStringLiteral("All years");

// The list's columns: the trip and its dates share the width 5 to 3 after the action.
constexpr int rowPadding = 16;
// Used by rowColumns and again as the spacing at the end of the list's heading, so the headings
// stay above their columns.
constexpr int actionWidth = 88;
// With a 48 pixel thumbnail this leaves 12 pixels above and below it.
constexpr int rowHeight = 72;

struct RowColumns {
    QRect trip;
    QRect dates;
    QRect action;
};

// Splits a row into three touching columns. A row 832 wide starting at 0 has 800 inside the
// padding; less 88 for the action, 712 are shared: 445 for the trip, from 16, and 267 for the
// dates, from 461, so the action starts at 728. The dates take the remainder of the division, so
// rounding leaves no gap.
RowColumns rowColumns(const QRect& row) {
    const QRect inner = row.adjusted(rowPadding, 0, -rowPadding, 0);
    const int shared = qMax(0, inner.width() - actionWidth);
    const int tripWidth = shared * 5 / 8;
    // QRect::right() is left + width - 1, hence the + 1 that makes the action column end exactly
    // at the inner edge.
    return {QRect(inner.left(), inner.top(), tripWidth, inner.height()),
            QRect(inner.left() + tripWidth, inner.top(), shared - tripWidth, inner.height()),
            QRect(inner.right() - actionWidth + 1, inner.top(), actionWidth, inner.height())};
}

QFont sizedFont(const QFont& base, int pixels, int weight) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Draws one trip row: thumbnail, title over activity, dates and "Edit" with an arrow.
class TripRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A row is as wide as the list shows it (the list lays its rows out again
    // whenever it is resized); only its height is the row's own.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, rowHeight}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        // The row with keyboard focus gets the same tint as the hovered one, so moving through the
        // list by keys stays visible.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
            painter->fillRect(row, rowHover);
        painter->setPen(rowLine);
        painter->drawLine(row.bottomLeft(), row.bottomRight());

        const RowColumns columns = rowColumns(row);
        // The centre of an even height is rounded up the page, and the + 1 makes up for it: in a
        // row from 0 to 71 the centre is 35, so the thumbnail starts at 35 - 24 + 1 = 12 and ends
        // at 59.
        const QRect thumbnail(columns.trip.left(), row.center().y() - TripListModel::thumbnailHeight / 2 + 1,
                              TripListModel::thumbnailWidth, TripListModel::thumbnailHeight);
        QPainterPath rounded;
        rounded.addRoundedRect(thumbnail, 6, 6);
        // This read is what starts the loading of a thumbnail. A null pixmap means either that the
        // trip has no image or that it is still being decoded; both get the tinted placeholder.
        const QPixmap image = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!image.isNull()) {
            painter->setClipPath(rounded);
            painter->drawPixmap(thumbnail, image);
            // The clip has to be lifted here, or the texts and the arrow drawn next would be cut
            // to the thumbnail's shape.
            painter->setClipping(false);
        } else {
            painter->fillPath(rounded, thumbnailTint);
            // The insets leave a 24 by 24 square in the middle of the 54 by 48 thumbnail.
            opsIcon(OpsIcon::Landscape, inkMuted).paint(painter, thumbnail.adjusted(15, 12, -15, -12));
        }

        const QRect texts = columns.trip.adjusted(TripListModel::thumbnailWidth + 14, 0, -12, 0);
        const QFont title = sizedFont(option.font, 14, QFont::DemiBold);
        const QFont small = sizedFont(option.font, 12, QFont::Normal);
        const int titleHeight = QFontMetrics(title).height();
        const int smallHeight = QFontMetrics(small).height();
        // Title, a 2 pixel gap and activity are centred as one block, so the pair stays in the
        // middle whatever heights the font gives.
        const int top = row.center().y() - (titleHeight + 2 + smallHeight) / 2;
        painter->setFont(title);
        painter->setPen(inkStrong);
        painter->drawText(QRect(texts.left(), top, texts.width(), titleHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(title).elidedText(index.data(TripListModel::TitleRole).toString(),
                                                         Qt::ElideRight, texts.width()));
        painter->setFont(small);
        painter->setPen(inkMuted);
        painter->drawText(QRect(texts.left(), top + titleHeight + 2, texts.width(), smallHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(small).elidedText(index.data(TripListModel::ActivityRole).toString(),
                                                         Qt::ElideRight, texts.width()));

        const QFont body = sizedFont(option.font, 13, QFont::Normal);
        painter->setFont(body);
        painter->setPen(inkBody);
        const QRect dates = columns.dates.adjusted(0, 0, -12, 0);
        painter->drawText(dates, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(body).elidedText(index.data(TripListModel::DatesRole).toString(),
                                                        Qt::ElideRight, dates.width()));

        const QFont action = sizedFont(option.font, 13, QFont::DemiBold);
        painter->setFont(action);
        painter->setPen(accent);
        const QString edit = QStringLiteral("Edit");
        const int editWidth = QFontMetrics(action).horizontalAdvance(edit);
        // Laid out from the right: the arrow keeps a fixed place at the column's end, and the word
        // is measured so that it ends 6 pixels before the arrow.
        const QRect arrow(columns.action.right() - 16, row.center().y() - 8, 16, 16);
        painter->drawText(QRect(arrow.left() - 6 - editWidth, row.top(), editWidth, row.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, edit);
        opsIcon(OpsIcon::ArrowForward, accent).paint(painter, arrow);
        painter->restore();
    }
};

// The text of a menu entry, or the entry itself when it is selected.
void showEntries(QComboBox* menu, const QStringList& entries, const QString& current) {
    QStringList shown;
    for (int i = 0; i < menu->count(); ++i)
        shown << menu->itemText(i);
    // The entries are replaced only when they differ, so a refresh that changes nothing leaves the
    // menu's items alone.
    if (shown != entries) {
        menu->clear();
        menu->addItems(entries);
    }
    // A value that is not among the entries gives -1 and falls back to the first one, the "all"
    // entry in these menus. Selecting from code does not emit activated, which the page listens
    // to, so showing the state never writes back to it.
    menu->setCurrentIndex(qMax(0, entries.indexOf(current)));
}

QWidget* labelledMenu(const QString& label, QComboBox* menu, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    marginFree(layout, 6);
    auto* caption = plainLabel(label, QStringLiteral("DraftFieldLabel"), box);
    // The buddy ties the caption to the menu for keyboard and assistive use; the accessible name
    // gives the menu the same text.
    caption->setBuddy(menu);
    menu->setAccessibleName(label);
    layout->addWidget(caption);
    layout->addWidget(menu);
    return box;
}

} // namespace

// ---- TripListModel

TripListModel::TripListModel(WebsiteMediaFolders folders, QObject* parent)
    : QAbstractListModel(parent), m_folders(std::move(folders)) {}

namespace {

// The "src" of a trip's overview photo as stored (anything but a text: no photo).
const Json& overviewSource(const TripDraft& trip) {
    return member(member(trip.websiteRecord, "overview_image"), "src");
}

} // namespace

TripListModel::Row TripListModel::rowOf(const std::shared_ptr<TripDraft>& trip, const Row* before) const {
    // The row keeps copies because the trip is shared and can change in place: comparing the trip
    // with itself would show no difference, while comparing it with these copies does.
    Row row{trip,           trip->title,   trip->activity,  QString(), QString(),
            trip->startDate, trip->endDate, trip->dateLabel, overviewSource(*trip)};
    // The dates text is taken over when the three fields it is made from are unchanged. If
    // TripDraft::dates() comes to depend on another field, that field must be kept in Row and
    // compared both here and in showsAsItIs, or rows would show old dates.
    if (before && before->startDate == row.startDate && before->endDate == row.endDate &&
        before->dateLabel == row.dateLabel)
        row.dates = before->dates;
    else
        row.dates = trip->dates();
    // An unchanged source keeps its file without another lookup. A source that is not a text
    // leaves the file empty, which data() answers with a null pixmap.
    if (before && before->imageSource == row.imageSource)
        row.imageFile = before->imageFile;
    else if (row.imageSource.is_string())
        row.imageFile = websiteMediaFile(textOf(row.imageSource), m_folders);
    return row;
}

bool TripListModel::showsAsItIs(const Row& row, const TripDraft& trip) {
    // Compares what the dates and the image are made from rather than the results, so checking an
    // unchanged row neither formats dates nor looks up a file.
    return row.title == trip.title && row.activity == trip.activity && row.startDate == trip.startDate &&
           row.endDate == trip.endDate && row.dateLabel == trip.dateLabel &&
           row.imageSource == overviewSource(trip);
}

void TripListModel::setTrips(const QList<std::shared_ptr<TripDraft>>& trips) {
    // Maps each trip to its place in the new list, so the checks below need one lookup per row
    // instead of a search. Trips are told apart by address, not by content.
    QHash<const TripDraft*, qsizetype> wanted;
    wanted.reserve(trips.size());
    for (qsizetype at = 0; at < trips.size(); ++at)
        wanted.insert(trips[at].get(), at);

    // The trips that stay must keep their order; otherwise the rows start again.
    qsizetype last = -1;
    bool sameOrder = true;
    for (const Row& row : std::as_const(m_rows)) {
        const auto found = wanted.constFind(row.trip.get());
        if (found == wanted.constEnd())
            continue;
        // The places of the staying trips must rise from row to row. With rows A, B and new trips
        // B, A, A has place 1 and B place 0, so the order is broken; rows A, B, C and trips A, C
        // give 0 and 2 - or rather 0 and 1 - and pass.
        if (*found <= last) {
            sameOrder = false;
            break;
        }
        last = *found;
    }
    if (!sameOrder) {
        QList<Row> rows;
        rows.reserve(trips.size());
        for (const std::shared_ptr<TripDraft>& trip : trips)
            rows.push_back(rowOf(trip));
        // The new rows are built before the reset begins, so between begin and end only the list
        // itself is exchanged.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }

    // Rows of trips that left, from the end, a run of neighbours at a time.
    for (qsizetype end = m_rows.size(); end > 0;) {
        if (wanted.contains(m_rows[end - 1].trip.get())) {
            --end;
            continue;
        }
        qsizetype first = end - 1;
        while (first > 0 && !wanted.contains(m_rows[first - 1].trip.get()))
            --first;
        beginRemoveRows({}, int(first), int(end - 1));
        m_rows.remove(first, end - first);
        endRemoveRows();
        end = first;
    }

    // Rows of trips that entered, a run at a time; the rows that stay are drawn
    // again only when their trip shows something else.
    qsizetype row = 0;
    // What is left in m_rows is now a subset of trips in the same order, so walking both side by
    // side is enough. For rows A, C and trips A, C, E, the first two match and E is inserted as
    // row 2.
    for (qsizetype at = 0; at < trips.size();) {
        if (row < m_rows.size() && m_rows[row].trip == trips[at]) {
            if (!showsAsItIs(m_rows[row], *trips[at])) {
                // The old row is passed as the one to reuse from; the new row is complete before
                // it is assigned over the old one.
                m_rows[row] = rowOf(trips[at], &m_rows[row]);
                emit dataChanged(index(int(row)), index(int(row)));
            }
            ++row;
            ++at;
            continue;
        }
        qsizetype end = at + 1;
        // The run of entering trips ends at the trip of the current row, which is known to come
        // later, or at the end of the list when no row is left.
        while (end < trips.size() && !(row < m_rows.size() && m_rows[row].trip == trips[end]))
            ++end;
        QList<Row> entering;
        entering.reserve(end - at);
        for (qsizetype i = at; i < end; ++i)
            entering.push_back(rowOf(trips[i]));
        beginInsertRows({}, int(row), int(row + (end - at) - 1));
        // Opens the gap with blank rows in one step and then moves the prepared ones in, so the
        // rows behind are shifted once per run, not once per trip.
        m_rows.insert(row, end - at, Row());
        std::move(entering.begin(), entering.end(), m_rows.begin() + row);
        endInsertRows();
        row += end - at;
        at = end;
    }
}

std::shared_ptr<TripDraft> TripListModel::trip(const QModelIndex& index) const {
    // Gives null for an index without a row, which openRow relies on to do nothing.
    if (!index.isValid() || index.row() >= m_rows.size())
        return nullptr;
    return m_rows[index.row()].trip;
}

int TripListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TripListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case ActivityRole:
        return row.activity;
    case DatesRole:
        return row.dates;
    case Qt::AccessibleTextRole:
        // The row is painted by hand, so this joined text is what gives a screen reader the
        // activity and dates besides the title.
        return row.title + QStringLiteral(", ") + row.activity + QStringLiteral(", ") + row.dates;
    case Qt::DecorationRole:
        return row.imageFile.isEmpty() ? QPixmap() : thumbnail(row.imageFile);
    default:
        return {};
    }
}

QPixmap TripListModel::thumbnail(const QString& file) const {
    // While a file is being decoded, further paints get a null pixmap instead of sending another
    // request for it.
    if (m_decoding.contains(file))
        return {};
    // A thumbnail at hand comes while requestPreview runs; a later one is announced to the rows.
    struct Answer {
        bool waiting = true;
        QPixmap pixmap;
    };
    // Shared with the callback, which may run after this function has returned. The flag tells the
    // two cases apart: still waiting means the pixmap can be returned directly, otherwise the rows
    // must be told.
    auto answer = std::make_shared<Answer>();
    auto* self = const_cast<TripListModel*>(this);
    const PreviewShape shape{QSize(thumbnailWidth, thumbnailHeight), PreviewFit::Cover,
                             qApp ? qApp->devicePixelRatio() : 1.0};
    // Must come before the request: a callback that runs at once removes the file again, and
    // inserting it afterwards would leave it marked as decoding, so its thumbnail would never
    // show.
    m_decoding.insert(file);
    requestPreview(file, shape, self, [self, file, answer](const QPixmap& pixmap) {
        // Removed before the rows are announced, because their repaint asks for this same file
        // again and must get past the check at the top.
        self->m_decoding.remove(file);
        if (answer->waiting)
            answer->pixmap = pixmap;
        else
            self->thumbnailArrived(file);
    });
    answer->waiting = false;
    return answer->pixmap;
}

void TripListModel::thumbnailArrived(const QString& file) {
    // Goes through all rows, as several trips can use the same image file and rows may have moved
    // or left since the request.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].imageFile == file)
            emit dataChanged(index(row), index(row), {Qt::DecorationRole});
    }
}

// ---- TripsPage

TripsPage::TripsPage(EditorState& state, WebsiteMediaFolders folders, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(new TripListModel(std::move(folders), this)) {
    setObjectName(QStringLiteral("TripsPage"));
    setAccessibleName(QStringLiteral("Trips"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addSpacing(20);
    layout->addWidget(buildFilters());
    layout->addSpacing(20);
    layout->addWidget(buildList(), 1);
    layout->addSpacing(20); // with the bottom margin, room for a notice in place of the footnote
    layout->addWidget(buildFootnote());

    // Connected after the widgets are built, since refresh uses the menus, list and labels without
    // checking them; the call below shows the state as it already is.
    connect(&m_state, &EditorState::changed, this, &TripsPage::refresh);
    refresh();
}

QWidget* TripsPage::buildFootnote() {
    m_footnote = new QWidget(this);
    QSizePolicy keepPlace = m_footnote->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the list keeps its height while a notice is shown
    m_footnote->setSizePolicy(keepPlace);
    auto* row = new QHBoxLayout(m_footnote);
    marginFree(row, 8);
    auto* icon = new QLabel(m_footnote);
    icon->setPixmap(opsIcon(OpsIcon::Info, inkMuted).pixmap(QSize(16, 16), devicePixelRatioF()));
    row->addWidget(icon);
    row->addWidget(plainLabel(QStringLiteral("Changes reach your website when you save and publish."),
                              QStringLiteral("TripsFootnote"), m_footnote));
    row->addStretch(1);
    return m_footnote;
}

void TripsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The notice area belongs to the window, so it is looked up when the page is shown rather than
    // in the constructor. The page can be shown many times, and the unique connection keeps that
    // from adding up.
    NoticeArea* notices = NoticeArea::of(window());
    connect(notices, &NoticeArea::currentChanged, this, &TripsPage::noticeChanged, Qt::UniqueConnection);
    // A notice may already be up when the page appears, and the signal reports only later changes.
    noticeChanged(notices->current());
}

void TripsPage::noticeChanged(const QString& notice) {
    m_footnote->setVisible(notice.isEmpty());
}

QWidget* TripsPage::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    marginFree(row, 12);
    row->addWidget(plainLabel(QStringLiteral("Trips"), QStringLiteral("TripsTitle"), header));
    row->addStretch(1);
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("TripsSearch"));
    m_search->setFixedWidth(230);
    makeSearchField(m_search, QStringLiteral("Search trips"), inkMuted);
    // Set before the connection below, so that filling in the state's search text is not sent back
    // as a new search.
    m_search->setText(m_state.search());
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_state.setSearch(text); });
    row->addWidget(m_search);
    auto* add = actionButton(QStringLiteral("Add trip"), QStringLiteral("filled"), header);
    add->setIcon(opsIcon(OpsIcon::Plus, Qt::white));
    add->setIconSize(QSize(16, 16));
    connect(add, &QPushButton::clicked, this, [this] { addTrip(this); });
    row->addWidget(add);
    return header;
}

QWidget* TripsPage::buildFilters() {
    auto* filters = new QWidget(this);
    auto* row = new QHBoxLayout(filters);
    marginFree(row, 16);
    m_status = new ChoiceBox(filters);
    m_activity = new ChoiceBox(filters);
    m_year = new ChoiceBox(filters);
    row->addWidget(labelledMenu(QStringLiteral("Status"), m_status, filters), 1);
    row->addWidget(labelledMenu(QStringLiteral("Activity"), m_activity, filters), 1);
    row->addWidget(labelledMenu(QStringLiteral("Year"), m_year, filters), 1);
    // activated reports only the user's choices, unlike currentIndexChanged, which would also fire
    // when refresh sets the menus.
    connect(m_status, &QComboBox::activated, this,
            [this](int) { m_state.setFilter(m_status->currentText()); });
    connect(m_activity, &QComboBox::activated, this,
            [this](int) { m_state.setActivityFilter(m_activity->currentText()); });
    connect(m_year, &QComboBox::activated, this, [this](int) {
        const std::optional<qint64> year = parseWholeNumber(m_year->currentText());
        m_state.setYearFilter(year ? std::optional<int>(int(*year)) : std::nullopt);
    });
    return filters;
}

QWidget* TripsPage::buildList() {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    marginFree(column, 0);

    auto* heading = new QWidget(body);
    heading->setObjectName(QStringLiteral("TripListHeading"));
    auto* headings = new QHBoxLayout(heading);
    // The same padding, 5 to 3 split and action width as in rowColumns; change them together or
    // the headings drift from the rows.
    headings->setContentsMargins(rowPadding, 12, rowPadding, 10);
    headings->setSpacing(0);
    headings->addWidget(new Eyebrow(QStringLiteral("Trip"), heading), 5);
    headings->addWidget(new Eyebrow(QStringLiteral("Dates"), heading), 3);
    headings->addSpacing(actionWidth);
    column->addWidget(heading);

    m_list = new QListView(body);
    m_list->setObjectName(QStringLiteral("TripList"));
    m_list->setAccessibleName(QStringLiteral("Trips"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new TripRowDelegate(m_list));
    // Lets the view measure one row for all, which holds because sizeHint is the same for each
    // index.
    m_list->setUniformItemSizes(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this, &TripsPage::openRow);
    connect(m_list, &QListView::activated, this, &TripsPage::openRow);
    column->addWidget(m_list, 1);

    m_empty = plainLabel(QStringLiteral("No trips match your filters or search."),
                         QStringLiteral("TripListEmpty"), body);
    m_empty->setContentsMargins(rowPadding, 20, rowPadding, 20);
    column->addWidget(m_empty);
    column->addStretch(0);

    m_count = plainLabel(QString(), QStringLiteral("TripListCount"), body);
    m_count->setContentsMargins(rowPadding, 12, rowPadding, 12);
    column->addWidget(m_count);
    return new Panel(body, 0, this);
}

void TripsPage::refresh() {
    // The menus can be filled here before the list is asked for, as their entries are fixed; the
    // years depend on the trips and come with the list.
    showEntries(m_status, statusEntries, m_state.statusFilter());
    showEntries(m_activity, activityEntries, m_state.activityFilter());
    const EditorState::TripList list = m_state.tripList();
    QStringList years{allYears};
    for (int year : list.years)
        years << QString::number(year);
    showEntries(m_year, years, list.selectedYear ? QString::number(*list.selectedYear) : allYears);

    const QList<TripDraftPtr>& trips = list.visible;
    m_model->setTrips(trips);
    // List and message share one place in the column, and exactly one of them is visible.
    m_list->setVisible(!trips.isEmpty());
    m_empty->setVisible(trips.isEmpty());
    m_count->setText(QString::number(trips.size()) + QStringLiteral(" trips"));
}

void TripsPage::openRow(const QModelIndex& index) {
    if (TripDraftPtr trip = m_model->trip(index))
        m_state.openTrip(std::move(trip));
}

// Static with a guarded pointer, because the page can be destroyed while the dialog is open: the
// pointer is kept in the coroutine, turns null then, and is checked again after the wait.
QCoro::Task<> TripsPage::addTrip(QPointer<TripsPage> self) {
    if (!self || self->m_addingTrip)
        co_return;
    // Keeps a second click from opening another dialog while one is waiting; each path that ends
    // with the page alive clears it.
    self->m_addingTrip = true;
    try {
        const std::optional<QString> name = co_await askTripName(self);
        if (self) {
            self->m_addingTrip = false;
            if (name)
                self->m_state.addTrip(*name);
        }
    } catch (const std::exception& error) {
        // Reached by failures of the dialog and of the state's addTrip alike; the flag is cleared
        // here too, or the button would stay without effect.
        if (self) {
            self->m_addingTrip = false;
            showNotice(self, QString::fromUtf8(error.what()));
        }
    }
}

QCoro::Task<std::optional<QString>> askTripName(QWidget* parent) {
    QDialog* dialog =
        dialogFrame(parent, QStringLiteral("AddTripDialog"), QStringLiteral("Add a trip"), 460 + 48);
    // Relies on dialogFrame having given the dialog a QVBoxLayout; the cast does not check it.
    auto* layout = static_cast<QVBoxLayout*>(dialog->layout());
    auto* intro = plainLabel(QStringLiteral("Enter the trip name to get started."),
                             QStringLiteral("DialogText"), dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* label = plainLabel(QStringLiteral("Trip name"), QStringLiteral("DraftFieldLabel"), dialog);
    auto* field = new QLineEdit(dialog);
    field->setAccessibleName(QStringLiteral("Trip name"));
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(
        new Note(QStringLiteral("Start with a draft. Add content and photos before publishing."), dialog));
    const QList<QPushButton*> buttons =
        addDialogButtons(dialog, {{QStringLiteral("Cancel")}, {QStringLiteral("Create draft"), true}});
    // The buttons are taken by position, in the order listed in the call above.
    QPushButton* cancel = buttons[0];
    QPushButton* create = buttons[1];

    // Held by both the coroutine and the submit handler, so the name can be read after the dialog
    // ends without going back to its field.
    auto name = std::make_shared<QString>();
    const auto submit = [dialog, field, name] {
        const QString trimmed = trimText(field->text());
        // A blank name leaves the dialog open, so pressing Enter in an empty field does nothing.
        if (trimmed.isEmpty())
            return;
        *name = trimmed;
        dialog->done(QDialog::Accepted);
    };
    QObject::connect(create, &QPushButton::clicked, dialog, submit);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
    field->setFocus();

    const int result = co_await dialogResult(dialog);
    // The second check covers a dialog accepted by another way than submit, which would leave the
    // name empty.
    if (result != QDialog::Accepted || name->isEmpty())
        co_return std::nullopt;
    co_return *name;
}
