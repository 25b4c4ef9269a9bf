#include "website-editor/form-answers/form-answers.h"

#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/record-table.h"
#include "website-editor/shared-pages/controls/row-controls.h"
#include "website-editor/shared-pages/controls/search-field.h"
#include "website-editor/shared-pages/controls/whole-text-view.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// The widest a text column gets: its text wraps at 280, inside the cell's padding.
constexpr int textWidth = 280;
constexpr int cellPaddingX = 12;
constexpr int cellPaddingY = 8;
constexpr int cellBorder = 1; // the line under each row
constexpr int buttonHeight = 30;
constexpr int buttonGap = 6;
// An attachment button's room besides its text: borders, padding, the icon and its gap, and a margin.
constexpr int buttonChrome = 2 + 20 + 16 + 8 + 8;
// The longest preview whose measured size is kept for a like text.
constexpr qsizetype keptMeasureChars = 200;

// The height of a cell of `count` attachment buttons, one under the other.
int attachmentsCellHeight(qsizetype count) {
    return 2 * cellPaddingY + int(count) * (buttonHeight + buttonGap) - buttonGap + cellBorder;
}

// The lines a cell's preview takes at the wrapping width, reckoned from its
// characters (`lineChars` a line) without laying it out: a row's height until
// it is measured.
int estimatedLines(const QString& text, int lineChars) {
    const qsizetype end = std::min<qsizetype>(text.size(), answerCellPreviewCharacters);
    int lines = 0;
    qsizetype run = 0;
    for (qsizetype at = 0; at <= end && lines < answerCellPreviewLines;) {
        // Every line end counts, as where the preview is cut (boundedText).
        const qsizetype ending = at < end ? lineEndAt(text, at) : 0;
        if (at == end || ending > 0) {
            lines += 1 + int(run / lineChars);
            run = 0;
        } else {
            ++run;
        }
        at = at < end ? std::min(at + std::max<qsizetype>(ending, 1), end) : end + 1;
    }
    return std::min(lines, answerCellPreviewLines);
}

// Lays out `text` as a cell shows it, each line wrapped at the text width (at
// a word boundary, else anywhere); draws it at `origin` when given a painter.
// The text's size: its widest line and the height of all its lines.
QSizeF wrappedText(const QString& text, const QFont& font, QPainter* painter = nullptr, QPointF origin = {}) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal width = 0;
    qreal top = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(textWidth);
            line.setPosition(QPointF(0, top));
            width = std::max(width, line.naturalTextWidth());
            top += line.height();
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, origin);
    }
    return {std::min<qreal>(width, textWidth), top};
}

// A text cell: its preview drawn wrapped exactly as it was measured; opened
// (F2 or a double click) its whole text, selectable and never changed.
class AnswerTextDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text.clear();
        cell.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        painter->save();
        painter->setClipRect(option.rect);
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        wrappedText(index.data(Qt::DisplayRole).toString(), option.font, painter,
                    QPointF(option.rect.left() + cellPaddingX, option.rect.top() + cellPaddingY));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return FormAnswers::textCellSize(option.font, index.data(Qt::DisplayRole).toString());
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new WholeTextView(parent);
        editor->setObjectName(QStringLiteral("AnswerCellText"));
        editor->setFrameShape(QFrame::NoFrame);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* text = static_cast<WholeTextView*>(editor);
        const QString whole = index.data(Qt::EditRole).toString();
        if (!text->wholeText().isNull() && text->wholeText() == whole)
            return;
        text->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        // A text the cell shows whole has the cell's room opened, so it needs no scroll bar (one
        // shown early, while the editor had not its size yet, would narrow the text until it wraps).
        text->setVerticalScrollBarPolicy(index.data(FormAnswersTableModel::CutRole).toBool() ? Qt::ScrollBarAsNeeded
                                                                                            : Qt::ScrollBarAlwaysOff);
        // Opened, the cell's whole text is selected, ready to be copied.
        QObject::connect(text, &WholeTextView::shown, text, &WholeTextView::selectWholeText, Qt::SingleShotConnection);
        text->showText(whole);
    }
    // The opened cell covers the whole cell, not only its text's room: with
    // its own padding, its text then has the cell text's room, and a line
    // that fits the cell fits it.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

// The attachment buttons of a row, one under the other, drawn (not widgets,
// so that many rows cost nothing) in the look the style sheet gives a
// QPushButton named "AnswerAttachmentButton": a download icon and the file
// name. A click on one saves its attachment while they are enabled. From the
// keyboard (useRowControlsFromKeyboard), Space or Return on the cell presses
// them: the one attachment is saved, or a menu of the names offers several.
// What a button saves is taken when it is pressed (or the menu opens), so a
// refresh meanwhile cannot make it save another submission's file.
class AttachmentButtonsDelegate : public RowControlDelegate {
  public:
    using Attachments = std::function<QList<AnswerAttachment>(const QModelIndex& index)>;
    using Save = std::function<void(const AnswerAttachment& attachment)>;

    AttachmentButtonsDelegate(Enabled enabled, Attachments attachments, Save save, QTableView* view)
        : RowControlDelegate(enabled, [this, view](const QModelIndex& index, const QRect& control) {
              offer(index, control, view);
          }, view),
          m_attachments(std::move(attachments)), m_save(std::move(save)), m_prototype(new QPushButton(view)) {
        m_prototype->setObjectName(QStringLiteral("AnswerAttachmentButton"));
        m_prototype->setIcon(opsIcon(OpsIcon::Download, QColor(0x1f, 0x5f, 0x8b)));
        m_prototype->setIconSize(QSize(16, 16));
        m_prototype->hide();
    }

    static QStringList names(const QModelIndex& index) {
        return index.data(FormAnswersTableModel::AttachmentsRole).toStringList();
    }

    QFont font() const {
        m_prototype->ensurePolished();
        return m_prototype->font();
    }

    QList<QRect> buttonRects(const QRect& cell, const QStringList& names) const {
        QList<QRect> rects;
        const QFont shown = font();
        int top = cell.top() + cellPaddingY;
        for (const QString& name : names) {
            const int width =
                std::min(attachmentButtonWidth(shown, name), std::max(cell.width() - 2 * cellPaddingX, 40));
            rects << QRect(cell.left() + cellPaddingX, top, width, buttonHeight);
            top += buttonHeight + buttonGap;
        }
        return rects;
    }

    // The button under `point` of a cell, or -1.
    int buttonAt(const QRect& cell, const QModelIndex& index, const QPoint& point) const {
        const QList<QRect> rects = buttonRects(cell, names(index));
        for (int i = 0; i < rects.size(); ++i)
            if (rects[i].contains(point))
                return i;
        return -1;
    }

    // The width of the cell and its height, for `names`.
    static QSize cellSize(const QFont& font, const QStringList& names) {
        if (names.isEmpty())
            return {};
        int width = 0;
        for (const QString& name : names)
            width = std::max(width, attachmentButtonWidth(font, name));
        return QSize(std::min(width, textWidth) + 2 * cellPaddingX, attachmentsCellHeight(names.size()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QStringList shown = names(index);
        if (shown.isEmpty()) {
            // "—", drawn as the text cells draw theirs.
            m_text.paint(painter, option, index);
            return;
        }
        paintCellBackground(painter, option, index);
        const QList<QRect> rects = buttonRects(option.rect, shown);
        const bool enabled = isEnabled(index);
        const QFont buttonFont = font();
        for (int i = 0; i < rects.size(); ++i) {
            QStyleOptionButton button;
            button.initFrom(m_prototype);
            button.rect = rects[i];
            button.icon = m_prototype->icon();
            button.iconSize = m_prototype->iconSize();
            button.text = buttonText(attachmentButtonLabel(buttonFont, shown[i], rects[i].width()));
            button.state = QStyle::State_Raised;
            // The cell's keyboard focus shows on its first button.
            if (i == 0 && (option.state & QStyle::State_HasFocus))
                button.state |= QStyle::State_HasFocus;
            if (enabled)
                button.state |= QStyle::State_Enabled;
            else
                button.palette.setCurrentColorGroup(QPalette::Disabled);
            m_prototype->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_prototype);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QStringList shown = names(index);
        if (shown.isEmpty())
            return m_text.sizeHint(option, index);
        return cellSize(font(), shown);
    }

    // A click on one button saves its attachment; clicks elsewhere on the buttons go no further.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const int button = buttonAt(option.rect, index, mouse->position().toPoint());
        if (button < 0)
            return false;
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && isEnabled(index)) {
            const QList<AnswerAttachment> attachments = m_attachments(index);
            if (button < attachments.size())
                m_save(attachments[button]);
        }
        return true;
    }

  protected:
    // The buttons' whole column inside the cell.
    QRect controlRect(const QRect& cell) const override {
        return QRect(cell.left() + cellPaddingX, cell.top() + cellPaddingY, cell.width() - 2 * cellPaddingX,
                     cell.height() - 2 * cellPaddingY);
    }

  private:
    // The keyboard's press: the one attachment saved, or a menu of them below the buttons.
    void offer(const QModelIndex& index, const QRect& control, QTableView* view) const {
        const QList<AnswerAttachment> attachments = m_attachments(index);
        if (attachments.isEmpty())
            return;
        if (attachments.size() == 1) {
            m_save(attachments.constFirst());
            return;
        }
        auto* menu = new QMenu(view);
        menu->setObjectName(QStringLiteral("AttachmentMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const AnswerAttachment& attachment : attachments) {
            QAction* entry = menu->addAction(opsIcon(OpsIcon::Download), buttonText(attachment.name));
            QObject::connect(entry, &QAction::triggered, menu, [save = m_save, attachment] { save(attachment); });
        }
        menu->popup(view->viewport()->mapToGlobal(control.topLeft()));
    }

    Attachments m_attachments;
    Save m_save;
    QPushButton* m_prototype;
    AnswerTextDelegate m_text;
};

} // namespace

int attachmentButtonWidth(const QFont& font, const QString& name) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(name))) + buttonChrome;
}

QString attachmentButtonLabel(const QFont& font, const QString& name, int width) {
    const QFontMetricsF metrics(font);
    const qreal room = width - buttonChrome;
    if (std::ceil(metrics.horizontalAdvance(name)) <= room)
        return name;
    return metrics.elidedText(name, Qt::ElideMiddle, room);
}

QSize FormAnswers::textCellSize(const QFont& font, const QString& preview) {
    const QSizeF text = wrappedText(preview, font);
    return QSize(int(std::ceil(text.width())) + 2 * cellPaddingX,
                 int(std::ceil(text.height())) + 2 * cellPaddingY + cellBorder);
}

FormAnswers::FormAnswers(Options options, FormAnswersState::Load load, FormAnswersState::Download download,
                         QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("FormAnswers"));
    setAccessibleName(m_options.waitlist ? m_options.title : QStringLiteral("Submissions"));
    m_state = new FormAnswersState(m_options.waitlist, std::move(load), std::move(download), this);
    m_model = new FormAnswersTableModel(this);
    m_rows = new FormAnswersRows(m_model, this);

    auto* layout = marginFree(new QVBoxLayout(this), 10);

    // Unless embedded: the heading with the actions at its right, the subtitle under it.
    buildActions(this);
    if (!m_options.embedded) {
        auto* heading = marginFree(new QHBoxLayout(), 8);
        heading->addWidget(plainLabel(m_options.title, QStringLiteral("FormAnswersTitle"), this), 1);
        heading->addWidget(m_refresh);
        if (m_moreOptions)
            heading->addWidget(m_moreOptions);
        layout->addLayout(heading);
        auto* subtitle = plainLabel(m_options.subtitle, QStringLiteral("FormAnswersSubtitle"), this);
        subtitle->setWordWrap(true);
        layout->addWidget(subtitle);
    }

    // Unless in waitlist mode: the form filter and the search, then (embedded) the actions.
    if (!m_options.waitlist || m_options.embedded) {
        auto* filters = marginFree(new QHBoxLayout(), 8);
        if (!m_options.waitlist) {
            auto* formLabel = plainLabel(QStringLiteral("Form"), QStringLiteral("FormAnswersFormLabel"), this);
            m_form = new ChoiceBox(this);
            m_form->setObjectName(QStringLiteral("FormAnswersForm"));
            m_form->setAccessibleName(formLabel->text());
            m_form->setFixedWidth(240);
            formLabel->setBuddy(m_form);
            connect(m_form, &QComboBox::activated, this, [this](int index) {
                const QVariant title = m_form->itemData(index);
                m_state->setFormTitle(title.isNull() ? std::nullopt : std::optional(title.toString()));
            });
            filters->addWidget(formLabel);
            filters->addWidget(m_form);
            m_search = new QLineEdit(this);
            m_search->setObjectName(QStringLiteral("FormAnswersSearch"));
            makeSearchField(m_search, QStringLiteral("Search answers"));
            connect(m_search, &QLineEdit::textChanged, m_state, &FormAnswersState::setSearch);
            filters->addWidget(m_search, 1);
        } else {
            filters->addStretch(1);
        }
        if (m_options.embedded) {
            filters->addWidget(m_refresh);
            if (m_moreOptions)
                filters->addWidget(m_moreOptions);
        }
        layout->addLayout(filters);
    }

    m_error = plainLabel({}, QStringLiteral("FormAnswersError"), this);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_error);

    m_progress = busyBar(QStringLiteral("FormAnswersProgress"), QStringLiteral("Loading"), this);
    m_progress->setFixedHeight(4);
    // The bar keeps its room while hidden, so that the table does not move when a read starts or ends.
    QSizePolicy keptRoom = m_progress->sizePolicy();
    keptRoom.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keptRoom);
    layout->addWidget(m_progress);

    // The bordered panel: the table, the message of an empty table, "Load more responses".
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("FormAnswersList"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    m_table = recordTable(m_rows, QStringLiteral("FormAnswersTable"),
                          m_options.waitlist ? m_options.title : QStringLiteral("Form answers"), panel);
    m_table->setWordWrap(true);
    m_table->setTextElideMode(Qt::ElideNone);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->viewport()->installEventFilter(this);
    m_table->horizontalHeader()->installEventFilter(this);
    m_table->horizontalHeader()->viewport()->installEventFilter(this);
    m_table->setItemDelegate(new AnswerTextDelegate(m_table));
    m_attachments = new AttachmentButtonsDelegate(
        [this](const QModelIndex& index) {
            return !m_state->savingFileId().has_value() && !AttachmentButtonsDelegate::names(index).isEmpty();
        },
        [this](const QModelIndex& index) { return attachmentsOf(index); },
        [this](const AnswerAttachment& attachment) { saveAttachment(attachment); }, m_table);
    useRowControlsFromKeyboard(m_table);
    // After the row controls' keys: Return on a text cell chooses the row's form.
    m_table->installEventFilter(this);
    panelLayout->addWidget(m_table, 1);
    // Each row's height was measured when it arrived: rows the filters show again take theirs.
    connect(m_rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { applyRowHeights(first, last); });
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] { applyRowHeights(0, m_rows->rowCount() - 1); });
    connect(m_rows, &QAbstractItemModel::layoutChanged, this,
            [this] { applyRowHeights(0, m_rows->rowCount() - 1); });

    m_measuring = new QTimer(this);
    m_measuring->setSingleShot(true);
    m_measuring->setInterval(0);
    connect(m_measuring, &QTimer::timeout, this, [this] { measureRows(measureTurnMs); });

    // The rows of a page too long for one turn are made in the turns after it.
    m_building = new QTimer(this);
    m_building->setSingleShot(true);
    m_building->setInterval(0);
    connect(m_building, &QTimer::timeout, this, [this] {
        showRows();
        redraw();
    });

    m_rowChoice = new QTimer(this);
    m_rowChoice->setSingleShot(true);
    connect(m_rowChoice, &QTimer::timeout, this, [this] { m_state->setFormTitle(m_pendingFormTitle); });

    m_message = plainLabel({}, QStringLiteral("FormAnswersMessage"), panel);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    panelLayout->addWidget(m_message, 1);

    m_loadMore = actionButton(QStringLiteral("Load more responses"), QStringLiteral("text"), panel);
    m_loadMore->setObjectName(QStringLiteral("FormAnswersLoadMore"));
    connect(m_loadMore, &QPushButton::clicked, this, [this] { m_state->read(true); });
    auto* more = new QHBoxLayout();
    more->setContentsMargins(8, 6, 8, 6);
    more->addWidget(m_loadMore);
    more->addStretch(1);
    panelLayout->addLayout(more);
    layout->addWidget(panel, 1);
    orderTabs();

    connect(m_state, &FormAnswersState::rowsChanged, this, &FormAnswers::showRows);
    connect(m_state, &FormAnswersState::changed, this, &FormAnswers::redraw);
    connect(m_state, &FormAnswersState::saveFailed, this, [this](const QString& text) { showNotice(this, text); });
    showRows();
    redraw();
    m_state->read();
}

QAbstractItemModel& FormAnswers::model() const {
    return *m_rows;
}

void FormAnswers::buildActions(QWidget* parent) {
    m_refresh = actionButton(QStringLiteral("Refresh"), QStringLiteral("outlined"), parent);
    m_refresh->setObjectName(QStringLiteral("FormAnswersRefresh"));
    m_refresh->setIcon(opsIcon(OpsIcon::Refresh));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_state->read(); });
    if (m_options.waitlist)
        return;
    m_moreOptions = new QToolButton(parent);
    m_moreOptions->setObjectName(QStringLiteral("FormAnswersMoreOptions"));
    m_moreOptions->setToolTip(QStringLiteral("More options"));
    m_moreOptions->setAccessibleName(QStringLiteral("More options"));
    m_moreOptions->setIcon(opsIcon(OpsIcon::MoreHorizontal));
    m_moreOptions->setPopupMode(QToolButton::InstantPopup);
    m_moreOptions->setFocusPolicy(Qt::StrongFocus);
    auto* menu = new QMenu(m_moreOptions);
    m_showTests = menu->addAction(QStringLiteral("Show test submissions"));
    m_showTests->setCheckable(true);
    connect(m_showTests, &QAction::triggered, this, [this] { m_state->toggleTestSubmissions(); });
    m_moreOptions->setMenu(menu);
}

// Tab in reading order: the heading's actions (unless embedded), the filters,
// the actions at the end of the filter row (embedded), the table, "Load more responses".
void FormAnswers::orderTabs() {
    QList<QWidget*> order;
    const QList<QWidget*> actions{m_refresh, m_moreOptions};
    if (!m_options.embedded)
        order += actions;
    order << m_form << m_search;
    if (m_options.embedded)
        order += actions;
    order << m_table << m_loadMore;
    order.removeAll(nullptr);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

bool FormAnswers::rowsBuilt() const {
    return m_model->rowCount() >= m_state->submissions().size();
}

bool FormAnswers::measureRow(int row, const QElapsedTimer& turn, int budgetMs) {
    const FormAnswersSheet::Row& cells = m_model->sheet().rows.at(row);
    if (m_partialRow != row) {
        m_partialRow = row;
        m_partial = Measured();
        m_partial.widths.reserve(cells.cells.size() + 1);
    }
    while (m_partial.widths.size() < cells.cells.size()) {
        if (turn.elapsed() >= budgetMs)
            return false;
        const QSize size = measureText(m_model->preview(row, int(m_partial.widths.size())));
        m_partial.widths.append(size.width());
        m_partial.height = std::max(m_partial.height, size.height());
    }
    QStringList names;
    for (const AnswerAttachment& attachment : cells.attachments)
        names.append(attachment.name);
    const QSize buttons = names.isEmpty() ? measureText(QStringLiteral("—"))
                                          : AttachmentButtonsDelegate::cellSize(
                                                static_cast<AttachmentButtonsDelegate*>(m_attachments)->font(), names);
    m_partial.widths.append(buttons.width());
    m_model->setRowHeight(row, std::max(m_partial.height, buttons.height()));
    m_cellWidths[row] = std::move(m_partial.widths);
    m_partialRow = -1;
    return true;
}

QSize FormAnswers::measureText(const QString& preview) {
    const auto found = m_measured.constFind(preview);
    if (found != m_measured.constEnd())
        return *found;
    m_table->ensurePolished();
    const QSize size = textCellSize(m_table->font(), preview);
    // Short texts come back (dates, consents, names, "—"); a long one seldom does, and would only take room.
    if (preview.size() <= keptMeasureChars)
        m_measured.insert(preview, size);
    return size;
}

void FormAnswers::measureRows(int budgetMs) {
    QElapsedTimer turn;
    turn.start();
    QList<int> measured;
    auto measure = [&](int row) {
        if (!m_cellWidths.at(row).isEmpty())
            return true;
        if (!measureRow(row, turn, budgetMs))
            return false;
        measured.append(row);
        return true;
    };
    bool more = true;
    // The rows in view first, at the heights they are shown at now.
    const int shown = m_rows->rowCount();
    if (shown > 0) {
        const int top = std::max(0, m_table->rowAt(0));
        int bottom = m_table->rowAt(m_table->viewport()->height() - 1);
        if (bottom < 0)
            bottom = shown - 1;
        for (int row = top; row <= bottom && more; ++row)
            more = measure(m_rows->mapToSource(m_rows->index(row, 0)).row());
    }
    // Then every row in order, shown or not, so that a filter shows measured rows.
    while (more && m_measuredUpTo < m_cellWidths.size()) {
        more = measure(m_measuredUpTo);
        if (more)
            ++m_measuredUpTo;
    }
    if (!measured.isEmpty()) {
        QHeaderView* header = m_table->verticalHeader();
        const bool updates = header->updatesEnabled();
        header->setUpdatesEnabled(false);
        for (const int row : std::as_const(measured)) {
            if (m_model->accepted(row))
                header->resizeSection(m_rows->mapFromSource(m_model->index(row, 0)).row(), m_model->rowHeight(row));
        }
        header->setUpdatesEnabled(updates);
        fitColumns(m_visible);
    }
    if (!rowsMeasured())
        m_measuring->start();
}

void FormAnswers::showRows() {
    const QList<Json>& submissions = m_state->submissions();
    const FormAnswersFilter& filter = m_state->filter();
    const bool replaced = m_replacements != m_state->replacements();
    if (replaced)
        m_replacements = m_state->replacements();
    QElapsedTimer turn;
    turn.start();

    const bool narrowed = !replaced && m_visibleOf == submissions.size() && narrowsFilter(filter, m_visibleFilter);
    m_visible = visibleSubmissions(m_state->keys(), filter, narrowed ? &m_visible : nullptr);
    m_visibleFilter = filter;
    m_visibleOf = submissions.size();
    const QList<qsizetype>& visible = m_visible;
    QList<bool> accepted(submissions.size(), false);
    for (const qsizetype position : visible)
        accepted[position] = true;
    const QStringList columns = answerColumns(submissions, visible, filter);
    const QStringList headings = sheetHeadings(columns, filter);

    // Rows are made (and measured) only for submissions the table does not have under these headings,
    // for up to half a turn: a page of thousands of long answers gets its rows over a few turns, the
    // first ones shown at once.
    const qsizetype built = m_model->rowCount();
    const bool anew = replaced || headings != m_model->headings() || built > submissions.size();
    const qsizetype first = anew ? 0 : built;
    QList<FormAnswersSheet::Row> rows;
    QList<int> heights;
    rows.reserve(submissions.size() - first);
    heights.reserve(submissions.size() - first);
    if (anew) {
        m_cellWidths.clear();
        m_measuredUpTo = 0;
        m_partialRow = -1;
    }
    // Each row at a height estimated from its texts' lengths until it is measured.
    m_table->ensurePolished();
    const QFontMetrics metrics(m_table->font());
    const int lineChars = std::max(1, textWidth / std::max(1, metrics.averageCharWidth()));
    for (qsizetype position = first; position < submissions.size(); ++position) {
        if (position - first >= leastRowsATurn && turn.elapsed() >= measureTurnMs / 2)
            break;
        FormAnswersSheet::Row row = formAnswersRow(submissions[position], position, columns, filter);
        int lines = 1;
        for (const QString& cell : std::as_const(row.cells))
            lines = std::max(lines, estimatedLines(cell, lineChars));
        int height = lines * metrics.lineSpacing() + 2 * cellPaddingY + cellBorder;
        if (!row.attachments.isEmpty())
            height = std::max(height, attachmentsCellHeight(row.attachments.size()));
        heights.append(height);
        m_cellWidths.append(QList<int>());
        rows.append(std::move(row));
    }
    const qsizetype made = rows.size();
    if (anew) {
        m_model->setSheet({headings, std::move(rows)}, std::move(heights), accepted.first(made));
        // The attachments are the last column, wherever the answer columns end.
        if (m_attachmentsColumn >= 0)
            m_table->setItemDelegateForColumn(m_attachmentsColumn, nullptr);
        m_attachmentsColumn = m_model->attachmentsColumn();
        m_table->setItemDelegateForColumn(m_attachmentsColumn, m_attachments);
        m_columnWidths.clear();
    } else {
        QList<bool> kept = accepted.first(built);
        if (kept != m_model->acceptedRows()) {
            m_model->setAccepted(std::move(kept));
            m_rows->refilter();
        }
        if (!rows.isEmpty())
            m_model->appendRows(std::move(rows), std::move(heights), accepted.mid(built, made));
    }
    if (!rowsBuilt())
        m_building->start();
    // What is left of this turn measures the rows in view; the others follow in turns of their own.
    measureRows(std::max(0, measureTurnMs - int(turn.elapsed())));
    fitColumns(visible);
    showFormChoices();
}

void FormAnswers::applyRowHeights(int first, int last) {
    // The heading's own updates are held while the sections are set, so each costs the same however many rows there are.
    QHeaderView* header = m_table->verticalHeader();
    const bool updates = header->updatesEnabled();
    header->setUpdatesEnabled(false);
    for (int row = first; row <= last; ++row)
        header->resizeSection(row, m_model->rowHeight(m_rows->mapToSource(m_rows->index(row, 0)).row()));
    header->setUpdatesEnabled(updates);
}

void FormAnswers::fitColumns(const QList<qsizetype>& visible) {
    // Each column as wide as its widest cell among the rows shown, up to the wrapping width.
    const int columns = m_model->columnCount();
    QList<int> widths(columns, 0);
    for (const qsizetype row : visible) {
        if (row >= m_cellWidths.size())
            break;
        const QList<int>& cells = m_cellWidths.at(row);
        for (int column = 0; column < columns && column < cells.size(); ++column)
            widths[column] = std::max(widths[column], cells[column]);
    }
    // Each heading fits as the header draws it, up to a text column's widest, which cuts it with "…".
    const QStringList& headings = m_model->headings();
    QList<int> needed(columns, 0);
    for (int column = 0; column < columns; ++column) {
        needed[column] = headingWidth(headings.at(column));
        widths[column] = std::max(widths[column], std::min(needed[column], textWidth + 2 * cellPaddingX));
    }
    if (widths == m_columnWidths)
        return;
    m_columnWidths = widths;
    QStringList shown;
    for (int column = 0; column < columns; ++column)
        shown.append(needed[column] > widths[column] && column != m_attachmentsColumn
                         ? shownHeading(headings.at(column), widths[column])
                         : headings.at(column));
    m_model->setShownHeadings(shown == headings ? QStringList() : shown);
    for (int column = 0; column < m_attachmentsColumn; ++column)
        m_table->setColumnWidth(column, widths[column]);
    m_attachmentsWidth = widths.value(m_attachmentsColumn);
    fillWidth();
}

int FormAnswers::headingWidth(const QString& heading) const {
    // As the header measures a section: the style sheet's section rule, or the header's font in bold.
    QHeaderView* header = m_table->horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    option.orientation = Qt::Horizontal;
    option.text = heading;
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

QString FormAnswers::shownHeading(const QString& heading, int width) const {
    if (headingWidth(heading) <= width)
        return heading;
    const QString ellipsis = QStringLiteral("…");
    qsizetype low = 0;
    qsizetype high = heading.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (headingWidth(heading.left(middle) + ellipsis) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    if (low > 0 && heading.at(low - 1).isHighSurrogate())
        --low;
    return heading.left(low) + ellipsis;
}

void FormAnswers::fillWidth() {
    // The attachments, last, take the room the other columns leave, so that the
    // table is at least as wide as its panel; never less than their buttons need.
    if (m_attachmentsColumn < 0)
        return;
    int others = 0;
    for (int column = 0; column < m_attachmentsColumn; ++column)
        others += m_table->columnWidth(column);
    m_table->setColumnWidth(m_attachmentsColumn,
                            std::max(m_attachmentsWidth, m_table->viewport()->width() - others));
}

bool FormAnswers::eventFilter(QObject* watched, QEvent* event) {
    QHeaderView* header = m_table->horizontalHeader();
    if (watched == header->viewport() && event->type() == QEvent::ToolTip) {
        // A heading its column cuts shows whole in its tooltip.
        const auto* help = static_cast<QHelpEvent*>(event);
        const int column = header->logicalIndexAt(help->pos());
        if (column >= 0 && column < m_model->columnCount() &&
            m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() != m_model->headings().at(column))
            QToolTip::showText(help->globalPos(), plainToolTip(m_model->headings().at(column)), header);
        else
            QToolTip::hideText();
        return true;
    }
    if (watched == header && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)) {
        // The headings' room follows the header's look, once it has taken it (a style sheet reaches
        // the header of a table hidden while empty when the table shows).
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_columnWidths.clear();
                fitColumns(m_visible);
            },
            Qt::QueuedConnection);
    }
    if (watched == m_table->viewport()) {
        switch (event->type()) {
        case QEvent::Resize:
            fillWidth();
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint point = mouse->position().toPoint();
            const QModelIndex index = m_table->indexAt(point);
            m_pressed = index;
            // A press on an attachment button is the button's, never a tap on the row.
            m_pressOnButton = index.isValid() && index.column() == m_attachmentsColumn &&
                              static_cast<AttachmentButtonsDelegate*>(m_attachments)
                                      ->buttonAt(m_table->visualRect(index), index, point) >= 0;
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_table->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && index.isValid() && index == m_pressed && !m_pressOnButton &&
                !m_doubleClicked)
                choosePressedRowLater(index);
            m_pressed = QPersistentModelIndex();
            m_doubleClicked = false;
            break;
        }
        case QEvent::MouseButtonDblClick:
            // A double click opens the cell: the rows stay as they are under the pointer.
            m_rowChoice->stop();
            m_doubleClicked = true;
            break;
        default:
            break;
        }
    } else if (watched == m_table && event->type() == QEvent::ShortcutOverride &&
               static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // Copy is the table's own while it has the keyboard.
        event->accept();
        return true;
    } else if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            copyCurrentCell();
            return true;
        }
        const QModelIndex current = m_table->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid() &&
            current.column() != m_attachmentsColumn)
            chooseRow(current);
    }
    return QWidget::eventFilter(watched, event);
}

void FormAnswers::showFormChoices() {
    if (!m_form)
        return;
    const std::optional<QString>& chosen = m_state->filter().formTitle;
    // The choices change only with the submissions and the test filter, never with the search.
    const std::tuple<quint64, qsizetype, bool> from{m_state->replacements(), m_state->submissions().size(),
                                                     m_state->filter().showTestSubmissions};
    if (from != m_formChoicesOf || (chosen && !m_formChoices.contains(*chosen))) {
        m_formChoicesOf = from;
        QStringList choices = formChoices(m_state->keys(), m_state->filter());
        // A chosen form whose answers are all hidden keeps its entry, so that the filter shows.
        if (chosen && !choices.contains(*chosen))
            choices.append(*chosen);
        if (choices != m_formChoices || m_form->count() == 0) {
            m_formChoices = choices;
            m_form->clear();
            m_form->addItem(QStringLiteral("All forms"));
            for (const QString& title : choices)
                m_form->addItem(title, title);
        }
    }
    m_form->setCurrentIndex(chosen ? m_form->findData(*chosen) : 0);
}

void FormAnswers::redraw() {
    const bool loading = m_state->loading();
    m_refresh->setEnabled(!loading);
    if (m_showTests)
        m_showTests->setChecked(m_state->filter().showTestSubmissions);
    m_progress->setVisible(loading);
    showBoundedText(m_error, m_state->error().value_or(QString()));
    m_error->setVisible(m_state->error().has_value());

    const bool empty = m_rows->rowCount() == 0;
    m_table->setVisible(!empty);
    m_message->setVisible(empty && !loading && rowsBuilt());
    m_message->setText(emptyAnswersMessage(!m_state->submissions().isEmpty(), m_state->error().has_value(),
                                           m_options.waitlist));
    m_loadMore->setVisible(m_state->nextBefore().has_value());
    m_loadMore->setEnabled(!loading);
    // The attachment buttons are drawn enabled or not as a save runs.
    const bool saving = m_state->savingFileId().has_value();
    if (saving != m_savingDrawn) {
        m_savingDrawn = saving;
        m_table->viewport()->update();
    }
}

void FormAnswers::chooseRow(const QModelIndex& index) {
    if (m_options.waitlist || !index.isValid())
        return;
    const int row = m_rows->mapToSource(index).row();
    if (row < 0 || row >= m_model->rowCount())
        return;
    const qsizetype position = m_model->sheet().rows.at(row).submission;
    m_state->setFormTitle(textOf(member(m_state->submissions().at(position), "form_title")));
}

void FormAnswers::choosePressedRowLater(const QModelIndex& index) {
    if (m_options.waitlist || !index.isValid())
        return;
    const int row = m_rows->mapToSource(index).row();
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_pendingFormTitle = textOf(member(m_state->submissions().at(m_model->sheet().rows.at(row).submission), "form_title"));
    m_rowChoice->start(QApplication::doubleClickInterval());
}

QList<AnswerAttachment> FormAnswers::attachmentsOf(const QModelIndex& index) const {
    const int row = index.isValid() ? m_rows->mapToSource(index).row() : -1;
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_model->sheet().rows.at(row).attachments;
}

void FormAnswers::saveAttachment(const AnswerAttachment& attachment) {
    m_state->saveFile(attachment.submissionId, attachment.file);
}

void FormAnswers::copyCurrentCell() {
    const QModelIndex current = m_table->currentIndex();
    if (current.isValid())
        QApplication::clipboard()->setText(current.data(Qt::EditRole).toString());
}
