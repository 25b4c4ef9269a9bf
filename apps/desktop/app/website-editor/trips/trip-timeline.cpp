/*
 * Shows a trip's timeline as a list of tiles and swaps that list for an editor when one event is
 * open. TripTimelineDrafts holds the data: its changed signal runs TripTimeline::refresh, which
 * picks between loading bar, editor and list, while presses on tiles and buttons go to the drafts.
 * For the list, refreshTiles turns the ordered events into texts, TimelineTileModel works out
 * which rows differ, and TimelineTileDelegate paints them with the colours and saving flag of
 * TimelineTileList. The list does not scroll by itself, so its height has to follow the number of
 * tiles and the font. Two functions at the end pair each kind with its load and save callback.
 */
#include "website-editor/trips/trip-timeline.h"

#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/announcements.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/website/trip-dates.h"
#include "website-editor/trips/trip-timeline-rules.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

namespace {

// A kind that matches none of the three strings, "note" included, gets the calendar note.
OpsIcon kindIcon(const QString& kind) {
    if (kind == QLatin1String("payment"))
        return OpsIcon::Banknotes;
    if (kind == QLatin1String("form"))
        return OpsIcon::Clipboard;
    if (kind == QLatin1String("email"))
        return OpsIcon::Envelope;
    return OpsIcon::CalendarNote;
}

// The tile's box: 16 by 12 inside the frame, the icon 22 wide, the chevron
// 18, 14 between them and the texts, 2 between title and subtitle, 10 below
// each tile but the last.
constexpr int tileSideMargin = 16;
constexpr int tileTopMargin = 12;
constexpr int tileIconSide = 22;
constexpr int tileChevronSide = 18;
constexpr int tileSpacing = 14;
constexpr int tileLineGap = 2;
constexpr int tileGap = 10;

// The kinds' icons are drawn in the console's accent.
const QColor tileAccent(0x1f, 0x5f, 0x8b);

// Numbered from above Qt::UserRole so that they cannot collide with the roles Qt itself asks
// data() for.
enum TileRole { SubtitleRole = Qt::UserRole + 1, KindRole, IdRole };

// The pixel size and weight are fixed and the rest, such as the family, comes from `base`.
// Measuring and painting both go through this function and subtitleFont, which keeps the row
// height, the drawn text and the tooltip test in agreement.
QFont titleFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont subtitleFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

// One icon per kind and colour, made once.
const QIcon& tileIcon(OpsIcon icon, const QColor& color) {
    // Shared by all lists and kept for the life of the program. The returned reference points into
    // the hash, and a later insertion may move its entries, so callers paint with it or copy it at
    // once.
    static QHash<QPair<int, QRgb>, QIcon> made;
    const QPair<int, QRgb> key{int(icon), color.rgba()};
    auto found = made.find(key);
    if (found == made.end())
        found = made.insert(key, opsIcon(icon, color));
    return *found;
}

} // namespace

// The texts of a tile: what the list shows of one event.
struct TimelineTileText {
    QString kind;
    QString id;
    QString title;
    QString subtitle;
    // Compares all four texts; setTiles relies on it to find the rows to redraw, so a field added
    // here is covered too.
    bool operator==(const TimelineTileText&) const = default;
};

// The tiles of the event list in list order. A new list that holds the same
// events in the same order changes only the rows whose texts differ, so the
// view redraws those tiles alone.
class TimelineTileModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    // A valid parent has no rows, because the list is flat.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_tiles.size()); }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_tiles.size())
            return {};
        const TimelineTileText& tile = m_tiles[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return tile.title;
        case Qt::AccessibleTextRole:
            return tile.title + QStringLiteral(", ") + tile.subtitle;
        case Qt::DecorationRole:
            return tileIcon(kindIcon(tile.kind), tileAccent);
        case SubtitleRole:
            return tile.subtitle;
        case KindRole:
            return tile.kind;
        case IdRole:
            return tile.id;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Enabled is enough for clicks and for the arrow keys to reach a tile. Without the
        // selectable flag a tile can become current but not selected.
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    // Does not check `row`, so the caller must. The reference is good until the next setTiles.
    const TimelineTileText& tile(int row) const { return m_tiles[row]; }

    void setTiles(QList<TimelineTileText> tiles) {
        // Only kind and id decide whether the events are the same, compared position by position
        // up to the first mismatch. Retitling one of three notes keeps all pairs equal and signals
        // one row; a new date that swaps two tiles breaks the match and resets the model.
        bool sameEvents = tiles.size() == m_tiles.size();
        for (qsizetype i = 0; sameEvents && i < tiles.size(); ++i)
            sameEvents = tiles[i].kind == m_tiles[i].kind && tiles[i].id == m_tiles[i].id;
        if (!sameEvents) {
            // A reset makes the view forget its current tile, which is why listFocus has to choose
            // one again.
            beginResetModel();
            m_tiles = std::move(tiles);
            endResetModel();
            return;
        }
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            if (tiles[i] == m_tiles[i])
                continue;
            m_tiles[i] = std::move(tiles[i]);
            // With no roles named, the signal stands for all of them, so title, subtitle and
            // accessible text are all read afresh.
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }

    // The row of the event `kind` and `id`; -1 when it is not listed.
    int rowOf(const QString& kind, const QString& id) const {
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            if (m_tiles[i].kind == kind && m_tiles[i].id == id)
                return int(i);
        }
        return -1;
    }

  private:
    QList<TimelineTileText> m_tiles;
};

// Draws a tile: its frame, the kind's icon, the title above the subtitle (each
// ending in an ellipsis when it is too long, the whole title then its
// tooltip) and the chevron.
class TimelineTileDelegate : public QStyledItemDelegate {
  public:
    // The list is also the QObject parent, so it owns the delegate and m_list stays valid as long
    // as the delegate lives.
    explicit TimelineTileDelegate(TimelineTileList* list) : QStyledItemDelegate(list), m_list(list) {}

    static int tileHeight(const QFont& base) {
        const int texts = QFontMetrics(titleFont(base)).height() + tileLineGap + QFontMetrics(subtitleFont(base)).height();
        return 2 * tileTopMargin + qMax(tileIconSide, texts);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Each row includes the gap under its tile, the last one too; contentHeight takes that
        // last gap off again. The width, 32 + 22 + 18 = 72, leaves the texts out because they are
        // shortened to fit.
        return QSize(tileSideMargin * 2 + tileIconSide + tileChevronSide, tileHeight(m_list->font()) + tileGap);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TimelineTileList& list = *m_list;
        // Leaves the row's gap unpainted, then moves in by half a pixel so that a one-pixel
        // antialiased line covers whole pixels instead of blurring over two.
        const QRectF frame = QRectF(option.rect.adjusted(0, 0, 0, -tileGap)).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool hovered = (option.state & QStyle::State_MouseOver) && !list.m_saving;
        // The current tile shows the focus border only while the list itself has the keyboard
        // focus.
        const bool focused = (option.state & QStyle::State_HasFocus) && list.hasFocus();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Saving wins over hover for the background. For the border, focus wins over hover, and it
        // stays visible during a save.
        QColor background = list.m_saving ? list.m_disabledBackground : hovered ? list.m_hoverBackground : list.m_background;
        QPen border(focused ? list.m_focusBorder : hovered ? list.m_hoverBorder : list.m_border, focused ? 2 : 1);
        painter->setPen(border);
        painter->setBrush(background);
        // The focused pen is 2 wide, so the frame moves in another half pixel to keep the thicker
        // line inside the tile.
        painter->drawRoundedRect(focused ? frame.adjusted(0.5, 0.5, -0.5, -0.5) : frame, 8, 8);

        const QRect box = option.rect.adjusted(tileSideMargin, 0, -tileSideMargin, -tileGap);
        const QIcon::Mode mode = list.m_saving ? QIcon::Disabled : QIcon::Normal;
        // QRect's centre rounds down when the height is even, and the + 1 makes up for it. In a
        // tile 58 high starting at 0 the centre is 28, so the icon starts at 28 - 11 + 1 = 18 and
        // leaves 18 above and 18 below.
        const QRect icon(box.left(), box.center().y() - tileIconSide / 2 + 1, tileIconSide, tileIconSide);
        index.data(Qt::DecorationRole).value<QIcon>().paint(painter, icon, Qt::AlignCenter, mode);
        // QRect::right() is the last column inside the box, not the one after it, so the + 1 makes
        // the chevron end exactly at the box's right edge.
        const QRect chevron(box.right() - tileChevronSide + 1, box.center().y() - tileChevronSide / 2 + 1,
                            tileChevronSide, tileChevronSide);
        tileIcon(OpsIcon::ChevronRight, list.m_chevron).paint(painter, chevron, Qt::AlignCenter, mode);

        const QRect texts = textRect(box);
        const QFont title = titleFont(list.font());
        const QFont subtitle = subtitleFont(list.font());
        const QFontMetrics titleMetrics(title);
        const QFontMetrics subtitleMetrics(subtitle);
        const int height = titleMetrics.height() + tileLineGap + subtitleMetrics.height();
        // Centres title, gap and subtitle as one block: in a tile 58 high with 34 of text it
        // starts 12 below the top.
        const int top = box.top() + (box.height() - height) / 2;
        painter->setFont(title);
        painter->setPen(list.m_title);
        painter->drawText(QRect(texts.left(), top, texts.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, texts.width()));
        painter->setFont(subtitle);
        painter->setPen(list.m_subtitle);
        painter->drawText(QRect(texts.left(), top + titleMetrics.height() + tileLineGap, texts.width(),
                                subtitleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(index.data(SubtitleRole).toString(), Qt::ElideRight, texts.width()));
        painter->restore();
    }

    // A title that ends in an ellipsis shows whole, as plain text, when the pointer rests on its tile.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString title = index.data(Qt::DisplayRole).toString();
        const QRect box = option.rect.adjusted(tileSideMargin, 0, -tileSideMargin, -tileGap);
        // Measures with the same font and the same textRect as paint, so the tooltip appears for
        // titles that were cut there. The subtitle is not considered. Passing the tile's rectangle
        // lets Qt take the tooltip away once the pointer leaves it.
        if (QFontMetrics(titleFont(m_list->font())).horizontalAdvance(title) > textRect(box).width())
            QToolTip::showText(event->globalPos(), plainToolTip(title), view, option.rect);
        else
            QToolTip::hideText();
        // Reports the event as handled even when nothing is shown, so the view does not look
        // further for a tooltip.
        return true;
    }

  private:
    // Takes 22 + 14 = 36 off the left and 18 + 14 = 32 off the right, so a box 300 wide leaves 232
    // for the texts. It must stay in step with where paint puts the icon and the chevron.
    static QRect textRect(const QRect& box) {
        return box.adjusted(tileIconSide + tileSpacing, 0, -(tileChevronSide + tileSpacing), 0);
    }

    TimelineTileList* m_list;
};

TimelineTileList::TimelineTileList(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("TimelineTiles"));
    setAccessibleName(QStringLiteral("Timeline events"));
    setItemDelegate(new TimelineTileDelegate(this));
    // Lets the view measure one row and use the result for the rest, which holds because
    // tileHeight depends on the font and not on the texts.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // fitHeight makes the list as tall as its tiles, so there is nothing to scroll here; the
    // scroll area around the timeline does that.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setResizeMode(QListView::Adjust);
    // The delegate picks its hover colours from State_MouseOver, so the view has to hear of
    // pointer moves made with no button pressed.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The saving check is needed here because the tiles stay enabled in the model during a save;
    // keyPressEvent makes the same check for the keyboard.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !m_saving)
            emit tileOpened(index.row());
    });
}

// The flag is read while painting and is no part of the model, so no dataChanged announces it. The
// tiles are drawn on the viewport, hence its update and not the list's own.
void TimelineTileList::setSaving(bool saving) {
    if (m_saving == saving)
        return;
    m_saving = saving;
    viewport()->update();
}

// Three tiles of 58 give 3 * (58 + 10) - 10 = 194, as the last one needs no gap below it. No rows,
// or no model yet, gives 0 instead of -10.
int TimelineTileList::contentHeight() const {
    const int rows = model() ? model()->rowCount() : 0;
    return rows == 0 ? 0 : rows * (TimelineTileDelegate::tileHeight(font()) + tileGap) - tileGap;
}

void TimelineTileList::fitHeight() {
    setFixedHeight(contentHeight());
}

// The text sizes are fixed in pixels, but another family can have other line heights and so change
// what contentHeight returns.
void TimelineTileList::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    // The style sheet's font may come after the first tiles.
    if (event->type() == QEvent::FontChange)
        fitHeight();
}

QSize TimelineTileList::sizeHint() const {
    return QSize(QListView::sizeHint().width(), contentHeight());
}

// A width of 0 lets the page become narrow, where titles end in an ellipsis; the height is never
// offered smaller than all the tiles.
QSize TimelineTileList::minimumSizeHint() const {
    return QSize(0, contentHeight());
}

void TimelineTileList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void TimelineTileList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (currentIndex().isValid() && !m_saving)
            emit tileOpened(currentIndex().row());
        // Accepted even when nothing opens, during a save for example, so that the key does not
        // travel on to a parent widget.
        event->accept();
        return;
    default:
        QListView::keyPressEvent(event);
    }
}

TripTimeline::TripTimeline(EditorState& state, QString tripId, QString startDate, TimelineLoaders loaders,
                           TimelineSavers savers, TimelineTemplateCallbacks templates, TimelineClocks clocks,
                           QWidget* parent)
    : QWidget(parent), m_templates(std::move(templates)), m_clocks(std::move(clocks)) {
    // Has to come before m_drafts is made, since `tripId` is moved away there. For the same reason
    // the clock is read from m_clocks: the parameter `clocks` was already moved in the initialiser
    // list.
    setObjectName(QStringLiteral("trip-timeline-") + tripId);
    setAccessibleName(QStringLiteral("Timeline & Automation"));
    m_drafts = new TripTimelineDrafts(state, std::move(tripId), std::move(startDate), std::move(loaders),
                                      std::move(savers), m_clocks.now, this);
    auto* outer = marginFree(new QVBoxLayout(this), 0);
    // The progress bar in a box of its own, so that its space goes with it.
    m_loadingBox = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(m_loadingBox);
    loadingLayout->setContentsMargins(0, 40, 0, 40);
    m_progress = busyBar(QStringLiteral("TimelineProgress"), QStringLiteral("Loading the timeline"), m_loadingBox);
    m_progress->setFixedWidth(220);
    loadingLayout->addWidget(m_progress, 0, Qt::AlignHCenter);
    outer->addWidget(m_loadingBox);

    m_content = new QWidget(this);
    auto* column = marginFree(new QVBoxLayout(m_content), 12);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(plainLabel(QStringLiteral("Timeline & Automation"), QStringLiteral("TimelineTitle"), m_content), 1);
    m_add = actionButton(QStringLiteral("Add event"), QStringLiteral("outlined"), m_content);
    m_add->setIcon(opsIcon(OpsIcon::Plus));
    m_add->setIconSize(QSize(16, 16));
    m_back = actionButton(QStringLiteral("All events"), QStringLiteral("text"), m_content);
    m_back->setIcon(opsIcon(OpsIcon::ArrowBack));
    m_back->setIconSize(QSize(16, 16));
    m_saving = plainLabel(QStringLiteral("Saving…"), QStringLiteral("TimelineSaving"), m_content);
    m_saving->hide();
    header->addWidget(m_saving);
    header->addWidget(m_add);
    header->addWidget(m_back);
    column->addLayout(header);
    auto* note = plainLabel(QStringLiteral("Payment dates, forms and notes appear on your clients’ timelines. "
                                           "Scheduled emails are sent privately."),
                            QStringLiteral("TimelineHint"), m_content);
    note->setWordWrap(true);
    column->addWidget(note);
    m_errors = new QWidget(m_content);
    marginFree(new QVBoxLayout(m_errors), 4);
    column->addWidget(m_errors);
    m_status = plainLabel(QString(), QStringLiteral("TimelineStatus"), m_content);
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    m_list = new QWidget(m_content);
    auto* listColumn = marginFree(new QVBoxLayout(m_list), 10);
    m_empty = plainLabel(QStringLiteral("No timeline events yet."), QStringLiteral("TimelineEmpty"), m_list);
    listColumn->addWidget(m_empty);
    m_tileModel = new TimelineTileModel(this);
    m_tileList = new TimelineTileList(m_list);
    m_tileList->setModel(m_tileModel);
    listColumn->addWidget(m_tileList);
    connect(m_tileList, &TimelineTileList::tileOpened, this, [this](int row) {
        // The row is checked against the model as it is now, because tile() does no check of its
        // own.
        if (m_drafts->saving() || row < 0 || row >= m_tileModel->rowCount())
            return;
        const TimelineTileText& tile = m_tileModel->tile(row);
        m_drafts->select(tile.kind, tile.id);
    });
    column->addSpacing(6);
    column->addWidget(m_list);
    outer->addWidget(m_content);
    outer->addStretch(1);

    connect(m_add, &QPushButton::clicked, this, &TripTimeline::add);
    connect(m_back, &QPushButton::clicked, this, [this] { m_drafts->closeEvent(); });
    // Connected before load() below, so that no change the load reports is missed. Changes in the
    // drafts reach the widgets by this one route.
    connect(m_drafts, &TripTimelineDrafts::changed, this, &TripTimeline::refresh);
    // A control that goes as the list comes back ("All events", the editor
    // closing after a save or a removal) leaves the focus on the list.
    setFocusSuccessor(this, [this]() -> QWidget* { return m_list->isVisible() ? listFocus() : nullptr; });
    // Brings the widgets into a state that fits the drafts before loading starts; until then
    // loading box and content would both count as shown.
    refresh();
    m_drafts->load();
}

// Keeps the order of timelineKinds(), kinds that cannot be added included, because adding() turns
// a button's position back into a kind.
QList<QPair<QString, bool>> TripTimeline::addOptions(const TripTimelineDrafts& drafts) {
    QList<QPair<QString, bool>> options;
    for (const TimelineKind& kind : timelineKinds())
        options.append({kind.label, drafts.canAdd(kind.kind)});
    return options;
}

void TripTimeline::add() {
    adding(this);
}

// Static and holding a QPointer, because the widget can be destroyed while the dialog is open. The
// pointer is taken by value so that it lives in the coroutine itself.
QCoro::Task<> TripTimeline::adding(QPointer<TripTimeline> self) {
    // m_choosing stays true while the dialog is open, so a second request does not stack another
    // one on top.
    if (self->m_choosing || self->m_drafts->saving())
        co_return;
    QDialog* dialog = dialogFrame(self, QStringLiteral("add-timeline-event-dialog"), QStringLiteral("Add timeline event"), 360);
    const QList<QPair<QString, bool>> options = addOptions(*self->m_drafts);
    for (int i = 0; i < options.size(); ++i) {
        QPushButton* option = actionButton(options[i].first, QStringLiteral("text"), dialog);
        option->setObjectName(QStringLiteral("TimelineKindOption"));
        option->setEnabled(options[i].second);
        // Counts from 1 because 0 is what QDialog reports when it is dismissed. The third button
        // ends with 3, which is read back below as timelineKinds()[2].
        const int result = i + 1;
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
        dialog->layout()->addWidget(option);
    }
    self->m_choosing = true;
    const int chosen = co_await dialogResult(dialog);
    // Must come before `self` is used again: the wait may have outlasted the widget.
    if (!self)
        co_return;
    self->m_choosing = false;
    // Dismissing the dialog gives 0 and ends here without adding anything.
    if (chosen < 1 || chosen > timelineKinds().size())
        co_return;
    self->m_drafts->add(timelineKinds()[chosen - 1].kind);
}

void TripTimeline::refresh() {
    // A press that opens an editor gives the focus to its first input.
    QWidget* focused = QApplication::focusWidget();
    // Worked out before anything is hidden, since hiding the focused widget moves the focus
    // elsewhere.
    const bool focusHere = focused && isAncestorOf(focused);
    if (m_drafts->loading()) {
        m_loadingBox->show();
        m_content->hide();
        return;
    }
    m_loadingBox->hide();
    m_content->show();
    const bool saving = m_drafts->saving();
    const Json* active = m_drafts->active();
    QWidget* landed = refreshErrors();
    const QString status = m_drafts->status().value_or(QString());
    // refresh runs on every change of the drafts, so comparing with the shown text keeps one
    // message from being announced again and again. Clearing the status changes the text without
    // an announcement.
    if (status != m_status->text()) {
        m_status->setText(status);
        if (!status.isEmpty()) {
            // A new error line takes precedence over the status as the place to scroll to.
            landed = landed ? landed : m_status;
            announceMessage(m_status); // "Saved", or what the save came to
        }
    }
    m_status->setVisible(m_drafts->status().has_value());
    if (landed)
        revealLater(landed);

    if (active) {
        m_back->show();
        // Requires that a kind is selected whenever active() is not null. The payment date has no
        // id, so an empty one is passed.
        showEditor(*m_drafts->selectedKind(), m_drafts->selectedId().value_or(QString()));
        // Done while m_add and m_list are still visible; hiding them first would let Qt hand the
        // focus to some other widget. A focus elsewhere, in the editor for instance, is left
        // alone.
        if (focusHere && (focused == m_add || m_list->isAncestorOf(focused)))
            m_editor->focusFirstInput();
        m_back->setEnabled(!saving);
        m_saving->hide(); // the event's own "Saving…" says it
        m_add->hide();
        m_list->hide();
        return;
    }
    m_add->show();
    m_list->show();
    refreshTiles();
    m_add->setEnabled(!saving);
    m_saving->setVisible(saving);
    // Hidden after m_list is shown and its tiles are current, because the focus successor set in
    // the constructor gives the focus to the list only when that is visible.
    m_back->hide();
    if (m_editor) {
        m_editor->hide();
        // Deletion waits for the event loop, so a handler of the editor that led here can still
        // return. Clearing m_editor right away makes the next showEditor build a new one.
        m_editor->deleteLater();
        m_editor = nullptr;
    }
}

QWidget* TripTimeline::listFocus() {
    if (m_tileModel->rowCount() == 0 || !m_tileList->isVisible())
        return m_add;
    // Gives -1 when the event opened last is gone, after a removal for example. The current tile
    // is then kept, or the first one taken if a model reset left none.
    const int row = m_lastOpened ? m_tileModel->rowOf(m_lastOpened->first, m_lastOpened->second) : -1;
    if (row >= 0)
        m_tileList->setCurrentIndex(m_tileModel->index(row));
    else if (!m_tileList->currentIndex().isValid())
        m_tileList->setCurrentIndex(m_tileModel->index(0));
    return m_tileList;
}

// The timer is bound to `line`, so if refreshErrors deletes that label before the timer fires, the
// scrolling does not run.
void TripTimeline::revealLater(QWidget* line) {
    // Once laid out: the scroll area round the timeline (the trip editor's page) scrolls to the line.
    QTimer::singleShot(0, line, [line] {
        for (QWidget* up = line->parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(up);
            // Passes over scroll areas whose content does not hold the line and goes on outwards
            // to the nearest one that does.
            if (!area || !area->widget() || !area->widget()->isAncestorOf(line))
                continue;
            // Applies pending layout changes first; otherwise the position scrolled to could date
            // from before the line was shown.
            if (QLayout* layout = area->widget()->layout())
                layout->activate();
            area->ensureWidgetVisible(line, 0, 24);
            return;
        }
    });
}

QWidget* TripTimeline::refreshErrors() {
    QStringList texts;
    for (const auto& [kind, text] : m_drafts->errors()) {
        const TimelineKind* named = timelineKind(kind);
        // A kind without an entry in the table is shown by its raw name, so its error is still
        // displayed.
        texts << (named ? named->label : kind) + QStringLiteral(": ") + text;
    }
    // Unchanged lines are left in place, which keeps text the user has selected in them and avoids
    // scrolling to an old error again.
    if (texts == m_errorTexts)
        return nullptr;
    const QStringList before = std::exchange(m_errorTexts, texts);
    // Deleted at once, not later, so the old labels are out of the layout before the new ones go
    // in. findChildren returns a list of its own, so deleting while looping over it does no harm.
    for (QLabel* line : m_errors->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        delete line;
    QWidget* added = nullptr;
    for (const QString& text : texts) {
        QLabel* line = plainLabel(text, QStringLiteral("TimelineError"), m_errors);
        line->setWordWrap(true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_errors->layout()->addWidget(line);
        // Remembers the first text that was not shown before: going from A to A and B returns the
        // line of B, and going back to A alone returns null.
        if (!added && !before.contains(text))
            added = line;
    }
    m_errors->setVisible(!texts.isEmpty());
    return added;
}

void TripTimeline::refreshTiles() {
    QList<TimelineTileText> tiles;
    for (const TimelineEvent& event : timelineEvents(*m_drafts)) {
        // Used without a null check, so each kind that timelineEvents can return needs an entry in
        // timelineKinds().
        const TimelineKind* kind = timelineKind(event.kind);
        QString subtitle = kind->label + QStringLiteral(" · ") + tripDateValue(event.date);
        // Unsaved edits are tracked by kind, not by event: editing one note marks the tiles of all
        // notes.
        if (m_drafts->isChanged(event.kind))
            subtitle += QStringLiteral(" · Unsaved");
        // The texts are taken now because event.event points into the drafts and is valid only
        // until they next change.
        tiles.append({event.kind, event.id, timelineEventTitle(event.kind, *event.event), std::move(subtitle)});
    }
    m_empty->setVisible(tiles.isEmpty());
    m_tileList->setVisible(!tiles.isEmpty());
    // Compared before the move below, which leaves `tiles` without its contents.
    const bool sameCount = tiles.size() == m_tileModel->rowCount();
    m_tileModel->setTiles(std::move(tiles));
    // At a given font the height depends on the count alone. It must follow setTiles, as fitHeight
    // asks the model for its rows.
    if (!sameCount)
        m_tileList->fitHeight();
    m_tileList->setSaving(m_drafts->saving());
}

void TripTimeline::showEditor(const QString& kind, const QString& id) {
    // Kept after the editor closes, so that listFocus can return to this event's tile.
    m_lastOpened = {kind, id};
    bool hadFocus = false;
    // An editor is reused for the same event, which preserves its focus and cursor. There is one
    // payment date per trip, so its id is ignored; the other kinds need the same id as well.
    if (m_editor && (m_editor->kind() != kind || (kind != QLatin1String("payment") && m_editor->id() != id))) {
        // Asked before hide(), which would take the focus away; the replacement editor then
        // receives it.
        hadFocus = m_editor->isAncestorOf(QApplication::focusWidget());
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (!m_editor) {
        m_editor = new TripTimelineEventEditor(*m_drafts, kind, id, m_templates, m_clocks, m_content);
        m_content->layout()->addWidget(m_editor);
        m_editor->show();
        if (hadFocus)
            m_editor->focusFirstInput();
        return;
    }
    // Reached only by an editor that already existed; one just made returns above.
    m_editor->refresh();
}

// The keys are the kind strings compared elsewhere, in kindIcon and showEditor for instance, so
// they have to be spelled the same.
TimelineLoaders timelineLoaders(const TripEditorBindings& bindings) {
    return {{QStringLiteral("payment"), bindings.loadTripPaymentSchedule},
            {QStringLiteral("form"), bindings.loadTripIntake},
            {QStringLiteral("note"), bindings.loadTripPreparation},
            {QStringLiteral("email"), bindings.loadTripEmails}};
}

// Uses the same four keys as timelineLoaders; a new kind needs an entry in both to be loaded and
// saved.
TimelineSavers timelineSavers(const TripEditorBindings& bindings) {
    return {{QStringLiteral("payment"), bindings.saveTripPaymentSchedule},
            {QStringLiteral("form"), bindings.saveTripIntake},
            {QStringLiteral("note"), bindings.saveTripPreparation},
            {QStringLiteral("email"), bindings.saveTripEmails}};
}
