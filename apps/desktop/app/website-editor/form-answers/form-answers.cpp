#include "website-editor/form-answers/form-answers.h"

#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/editor-controls.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/row-controls.h"
#include "website-editor/shared-pages/controls/search-field.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The widest a text column gets: its text wraps at 280, inside the cell's padding.
constexpr int textWidth = 280;
constexpr int cellPadding = 12;
constexpr int buttonHeight = 30;
constexpr int buttonGap = 6;

// A text cell opened for reading: its whole text, selectable and never changed.
class AnswerTextDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new QPlainTextEdit(parent);
        editor->setObjectName(QStringLiteral("AnswerCellText"));
        editor->setReadOnly(true);
        editor->setFrameShape(QFrame::NoFrame);
        editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* text = static_cast<QPlainTextEdit*>(editor);
        text->setPlainText(index.data(Qt::DisplayRole).toString());
        text->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        text->selectAll();
    }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

// The attachment buttons of a row, one under the other, drawn (not widgets,
// so that many rows cost nothing) in the look the style sheet gives a
// QPushButton named "AnswerAttachmentButton": a download icon and the file
// name. A click on one saves its attachment while they are enabled. From the
// keyboard (useRowControlsFromKeyboard), Space or Return on the cell presses
// them: the one attachment is saved, or a menu of the names offers several.
class AttachmentButtonsDelegate : public RowControlDelegate {
  public:
    using Save = std::function<void(int row, int attachment)>;

    AttachmentButtonsDelegate(Enabled enabled, Save save, QTableView* view)
        : RowControlDelegate(enabled, [this, view](const QModelIndex& index, const QRect& control) {
              offer(index, control, view);
          }, view),
          m_save(std::move(save)), m_prototype(new QPushButton(view)) {
        m_prototype->setObjectName(QStringLiteral("AnswerAttachmentButton"));
        m_prototype->setIcon(opsIcon(OpsIcon::Download, QColor(0x1f, 0x5f, 0x8b)));
        m_prototype->setIconSize(QSize(16, 16));
        m_prototype->hide();
    }

    static QStringList names(const QModelIndex& index) {
        return index.data(FormAnswersTableModel::AttachmentsRole).toStringList();
    }

    int buttonWidth(const QString& name) const {
        m_prototype->ensurePolished();
        return QFontMetrics(m_prototype->font()).horizontalAdvance(name) + 16 + 36;
    }

    QList<QRect> buttonRects(const QRect& cell, const QStringList& names) const {
        QList<QRect> rects;
        int top = cell.top() + cellPadding - 4;
        for (const QString& name : names) {
            const int width = std::min(buttonWidth(name), std::max(cell.width() - 2 * cellPadding, 40));
            rects << QRect(cell.left() + cellPadding, top, width, buttonHeight);
            top += buttonHeight + buttonGap;
        }
        return rects;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QStringList shown = names(index);
        if (shown.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        paintCellBackground(painter, option, index);
        const QList<QRect> rects = buttonRects(option.rect, shown);
        const bool enabled = isEnabled(index);
        for (int i = 0; i < rects.size(); ++i) {
            QStyleOptionButton button;
            button.initFrom(m_prototype);
            button.rect = rects[i];
            button.icon = m_prototype->icon();
            button.iconSize = m_prototype->iconSize();
            button.text = button.fontMetrics.elidedText(buttonText(shown[i]), Qt::ElideMiddle, rects[i].width() - 52);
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
            return QStyledItemDelegate::sizeHint(option, index);
        int width = 0;
        for (const QString& name : shown)
            width = std::max(width, buttonWidth(name));
        return QSize(std::min(width, textWidth) + 2 * cellPadding,
                     2 * (cellPadding - 4) + int(shown.size()) * (buttonHeight + buttonGap) - buttonGap);
    }

    // A click on one button saves its attachment; clicks elsewhere on the buttons go no further.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const QList<QRect> rects = buttonRects(option.rect, names(index));
        for (int i = 0; i < rects.size(); ++i) {
            if (!rects[i].contains(mouse->position().toPoint()))
                continue;
            if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && isEnabled(index))
                m_save(index.row(), i);
            return true;
        }
        return false;
    }

  protected:
    // The buttons' whole column inside the cell.
    QRect controlRect(const QRect& cell) const override {
        return QRect(cell.left() + cellPadding, cell.top() + cellPadding - 4, cell.width() - 2 * cellPadding,
                     cell.height() - 2 * (cellPadding - 4));
    }

  private:
    // The keyboard's press: the one attachment saved, or a menu of them below the buttons.
    void offer(const QModelIndex& index, const QRect& control, QTableView* view) const {
        const QStringList shown = names(index);
        if (shown.size() == 1) {
            m_save(index.row(), 0);
            return;
        }
        auto* menu = new QMenu(view);
        menu->setObjectName(QStringLiteral("AttachmentMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (int i = 0; i < shown.size(); ++i) {
            QAction* entry = menu->addAction(opsIcon(OpsIcon::Download), buttonText(shown[i]));
            QObject::connect(entry, &QAction::triggered, menu, [save = m_save, row = index.row(), i] { save(row, i); });
        }
        menu->popup(view->viewport()->mapToGlobal(control.topLeft()));
    }

    Save m_save;
    QPushButton* m_prototype;
};

} // namespace

FormAnswers::FormAnswers(Options options, FormAnswersState::Load load, FormAnswersState::Download download,
                         QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("FormAnswers"));
    setAccessibleName(m_options.waitlist ? m_options.title : QStringLiteral("Submissions"));
    m_state = new FormAnswersState(m_options.waitlist, std::move(load), std::move(download), this);
    m_model = new FormAnswersTableModel(this);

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
    layout->addWidget(m_progress);

    // The bordered panel: the table, the message of an empty table, "Load more responses".
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("FormAnswersList"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    m_table = recordTable(m_model, QStringLiteral("FormAnswersTable"),
                          m_options.waitlist ? m_options.title : QStringLiteral("Form answers"), panel);
    m_table->setWordWrap(true);
    m_table->setTextElideMode(Qt::ElideNone);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->viewport()->installEventFilter(this);
    m_table->setItemDelegate(new AnswerTextDelegate(m_table));
    m_attachments = new AttachmentButtonsDelegate(
        [this](const QModelIndex& index) {
            return !m_state->savingFileId().has_value() && !AttachmentButtonsDelegate::names(index).isEmpty();
        },
        [this](int row, int attachment) { saveAttachment(row, attachment); }, m_table);
    useRowControlsFromKeyboard(m_table);
    auto* copy = new QAction(QStringLiteral("Copy"), m_table);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &FormAnswers::copyCurrentCell);
    m_table->addAction(copy);
    connect(m_table, &QTableView::clicked, this, &FormAnswers::chooseRow);
    connect(m_table, &QTableView::activated, this, &FormAnswers::chooseRow);
    panelLayout->addWidget(m_table, 1);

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

    connect(m_state, &FormAnswersState::rowsChanged, this, &FormAnswers::showRows);
    connect(m_state, &FormAnswersState::changed, this, &FormAnswers::redraw);
    connect(m_state, &FormAnswersState::saveFailed, this, [this](const QString& text) { showNotice(this, text); });
    showRows();
    redraw();
    m_state->read();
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

void FormAnswers::showRows() {
    const QList<Json>& submissions = m_state->submissions();
    const FormAnswersFilter& filter = m_state->filter();
    m_model->setSheet(formAnswersSheet(submissions, visibleSubmissions(submissions, filter), filter));
    // The attachments are the last column, wherever the answer columns end.
    if (m_attachmentsColumn >= 0)
        m_table->setItemDelegateForColumn(m_attachmentsColumn, nullptr);
    m_attachmentsColumn = m_model->attachmentsColumn();
    m_table->setItemDelegateForColumn(m_attachmentsColumn, m_attachments);
    fitRows();
    showFormChoices();
}

void FormAnswers::fitRows() {
    // Each column as wide as its widest text up to the wrapping width.
    for (int column = 0; column < m_model->columnCount(); ++column) {
        m_table->resizeColumnToContents(column);
        m_table->setColumnWidth(column, std::min(m_table->columnWidth(column), textWidth + 2 * cellPadding));
    }
    m_attachmentsWidth = m_table->columnWidth(m_attachmentsColumn);
    fillWidth();
    m_table->resizeRowsToContents();
}

void FormAnswers::fillWidth() {
    // The attachments, last, take the room the other columns leave, so that the
    // table is at least as wide as its panel; never less than their buttons need.
    int others = 0;
    for (int column = 0; column < m_attachmentsColumn; ++column)
        others += m_table->columnWidth(column);
    m_table->setColumnWidth(m_attachmentsColumn,
                            std::max(m_attachmentsWidth, m_table->viewport()->width() - others));
}

bool FormAnswers::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table->viewport() && event->type() == QEvent::Resize && m_attachmentsColumn >= 0)
        fillWidth();
    return QWidget::eventFilter(watched, event);
}

void FormAnswers::showFormChoices() {
    if (!m_form)
        return;
    QStringList choices = formChoices(m_state->submissions(), m_state->filter());
    const std::optional<QString>& chosen = m_state->filter().formTitle;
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
    m_form->setCurrentIndex(chosen ? m_form->findData(*chosen) : 0);
}

void FormAnswers::redraw() {
    const bool loading = m_state->loading();
    m_refresh->setEnabled(!loading);
    if (m_showTests)
        m_showTests->setChecked(m_state->filter().showTestSubmissions);
    m_progress->setVisible(loading);
    m_error->setText(m_state->error().value_or(QString()));
    m_error->setVisible(m_state->error().has_value());

    const bool empty = m_model->rowCount() == 0;
    m_table->setVisible(!empty);
    m_message->setVisible(empty && !loading);
    m_message->setText(emptyAnswersMessage(!m_state->submissions().isEmpty(), m_state->error().has_value(),
                                           m_options.waitlist));
    m_loadMore->setVisible(m_state->nextBefore().has_value());
    m_loadMore->setEnabled(!loading);
    m_table->viewport()->update();
}

void FormAnswers::chooseRow(const QModelIndex& index) {
    if (m_options.waitlist || !index.isValid() || index.row() >= m_model->rowCount())
        return;
    const qsizetype position = m_model->sheet().rows.at(index.row()).submission;
    m_state->setFormTitle(textOf(member(m_state->submissions().at(position), "form_title")));
}

void FormAnswers::saveAttachment(int row, int attachment) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QList<AnswerAttachment>& attachments = m_model->sheet().rows.at(row).attachments;
    if (attachment < 0 || attachment >= attachments.size())
        return;
    m_state->saveFile(attachments[attachment].submissionId, attachments[attachment].file);
}

void FormAnswers::copyCurrentCell() {
    const QModelIndex current = m_table->currentIndex();
    if (current.isValid())
        QApplication::clipboard()->setText(current.data(Qt::AccessibleTextRole).toString());
}
