/*
 * Draws buttons and drop-downs in table cells from one hidden prototype widget per delegate, and
 * turns clicks and keys on those cells into calls of the caller's callbacks. A mouse release
 * reaches the delegate through editorEvent(), a key reaches the table's event filter; both end in
 * press(), which asks the enabled callback first and then hands over the index and the control's
 * rectangle. Painting, hit testing and pressing all start from controlRect(), so a change there
 * moves them together. Cells that hold real widgets take the filter's other path: the button is
 * clicked directly, and the current cell's widget is marked for the style sheet.
 */
#include "website-editor/shared-pages/controls/row-controls.h"

#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

namespace {

constexpr int controlHeight = 30;
constexpr int cellPadding = 12;

// Space or Return on a table's current cell presses the control drawn there;
// a widget placed in the current cell carries the property "rowFocus" while
// the table has the keyboard, for the style sheet to show.
class RowControlKeys : public QObject {
  public:
    explicit RowControlKeys(QTableView* table) : QObject(table), m_table(table) {}

    // Without the focus `current` is null, so leaving the table clears the mark by the same path
    // that moves it. The early return spares a restyling when the same widget stays current.
    void markCurrent() {
        QWidget* current = m_table->hasFocus() ? m_table->indexWidget(m_table->currentIndex()) : nullptr;
        if (current == m_marked)
            return;
        if (m_marked)
            setStyleProperty(m_marked, "rowFocus", false);
        m_marked = current;
        if (current)
            setStyleProperty(current, "rowFocus", true);
    }

    // Follows the current cell of the view's selection model and the resets of
    // its model, whichever they are now (the model may be set later, or
    // replaced). Connected through member functions: Qt keeps a unique
    // connection only for those, and refuses one made with a lambda.
    void follow() {
        if (QItemSelectionModel* selection = m_table->selectionModel())
            connect(selection, &QItemSelectionModel::currentChanged, this, &RowControlKeys::markCurrent,
                    Qt::UniqueConnection);
        if (QAbstractItemModel* model = m_table->model())
            connect(model, &QAbstractItemModel::modelReset, this, &RowControlKeys::markCurrent, Qt::UniqueConnection);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A model set after useRowControlsFromKeyboard() is connected here, at the next change of
        // focus. Qt has already moved the focus when these events arrive, so hasFocus() in
        // markCurrent() gives the new state.
        if (watched == m_table && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            follow();
            markCurrent();
        }
        if (watched != m_table || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier and must still press; with any other modifier
        // the key is left to the view.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
            key->key() != Qt::Key_Select)
            return false;
        const QModelIndex current = m_table->currentIndex();
        if (!current.isValid())
            return false;
        // RowControlDelegate has no Q_OBJECT, so qobject_cast cannot find it. The key is consumed
        // even when press() finds the control disabled, so the view does not act on it instead.
        if (const auto* control = dynamic_cast<const RowControlDelegate*>(m_table->itemDelegateForIndex(current))) {
            control->press(current, m_table->visualRect(current));
            return true;
        }
        // A button placed in the cell as a widget of its own.
        QWidget* widget = m_table->indexWidget(current);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        // The index widget may be the button itself or a container; in a container the first
        // button found stands for the cell.
        if (!button && widget)
            button = widget->findChild<QAbstractButton*>();
        if (!button || !button->isVisible())
            return false;
        // A visible but disabled button still consumes the key.
        if (button->isEnabled())
            button->click();
        return true;
    }

  private:
    QTableView* m_table;
    // The view may delete a cell's widget while it is marked; the pointer then turns null and
    // markCurrent() leaves it alone.
    QPointer<QWidget> m_marked;
};

} // namespace

RowControlDelegate::RowControlDelegate(Enabled enabled, Pressed pressed, QAbstractItemView* view)
    : QStyledItemDelegate(view), m_enabled(std::move(enabled)), m_pressed(std::move(pressed)) {}

// The enabled callback is asked again at the moment of pressing, so a control painted as enabled
// does nothing if its state has changed since.
void RowControlDelegate::press(const QModelIndex& index, const QRect& cell) const {
    if (index.isValid() && m_enabled(index))
        m_pressed(index, controlRect(cell));
}

bool RowControlDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    // Both the mouse position and option.rect are in viewport coordinates. A click in the cell but
    // beside the control is left to the view.
    if (!controlRect(option.rect).contains(mouse->position().toPoint()))
        return false;
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
        press(index, option.rect);
    return true;
}

void RowControlDelegate::paintCellBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) {
    // A copy, because the caller goes on to read the focus state from its own option when it
    // paints the control.
    QStyleOptionViewItem cell = option;
    cell.index = index;
    cell.text.clear();
    cell.features &= ~QStyleOptionViewItem::HasDisplay;
    cell.state &= ~QStyle::State_HasFocus; // the control shows the focus
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

// A cell with top 10 and height 44 puts the control at 10 + (44 - 30) / 2 = 17. In a cell lower
// than 30 the control keeps its height and sticks out above and below.
QRect RowControlDelegate::centred(const QRect& cell, int left, int width) {
    return QRect(left, cell.top() + (cell.height() - controlHeight) / 2, width, controlHeight);
}

// ---------------------------------------------------------------- buttons

RowButtonDelegate::RowButtonDelegate(const QString& look, Enabled enabled, Pressed pressed, QAbstractItemView* view)
    : RowControlDelegate(std::move(enabled), std::move(pressed), view), m_prototype(new QPushButton(view)) {
    // The prototype is a child of the view, which owns it and whose style sheet reaches it; the
    // object name picks the rule.
    m_prototype->setObjectName(look);
    m_prototype->hide();
}

int RowButtonDelegate::buttonWidth(const QString& text) const {
    // A widget is normally polished when first shown, which the prototype never is; without this
    // its font would not yet be the style sheet's.
    m_prototype->ensurePolished();
    return QFontMetrics(m_prototype->font()).horizontalAdvance(text) + 28;
}

// For a text 60 pixels wide the button takes 60 + 28 = 88 and the cell 88 + 24 = 112;
// controlRect() then takes the 24 off again and the button fits exactly.
int RowButtonDelegate::cellWidth(const QString& text) const {
    return buttonWidth(text) + 2 * cellPadding;
}

QRect RowButtonDelegate::controlRect(const QRect& cell) const {
    // The width stops at 8 * 30 = 240 pixels, so a text wider than 240 - 16 = 224 is elided
    // however wide the column is.
    return centred(cell, cell.left() + cellPadding, qMin(cell.width() - 2 * cellPadding, controlHeight * 8));
}

void RowButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintCellBackground(painter, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    QStyleOptionButton button;
    button.initFrom(m_prototype);
    const QRect room = controlRect(option.rect);
    button.rect = QRect(room.topLeft(), QSize(qMin(room.width(), buttonWidth(text)), room.height()));
    button.text = QFontMetrics(m_prototype->font()).elidedText(text, Qt::ElideRight, button.rect.width() - 16);
    // Replaces the state that initFrom() took from the prototype: focus and enabled belong to the
    // cell, and are added below.
    button.state = QStyle::State_Raised;
    if (option.state & QStyle::State_HasFocus)
        button.state |= QStyle::State_HasFocus;
    if (isEnabled(index))
        button.state |= QStyle::State_Enabled;
    else
        button.palette.setCurrentColorGroup(QPalette::Disabled);
    m_prototype->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_prototype);
}

QSize RowButtonDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(cellWidth(index.data(Qt::DisplayRole).toString()), qMax(option.rect.height(), controlHeight));
}

// ---------------------------------------------------------------- drop-downs

RowChoiceDelegate::RowChoiceDelegate(const QString& look, Enabled enabled, Pressed pressed, QAbstractItemView* view)
    : RowControlDelegate(std::move(enabled), std::move(pressed), view), m_prototype(new QComboBox(view)) {
    m_prototype->setObjectName(look);
    m_prototype->setFrame(false);
    m_prototype->hide();
}

QRect RowChoiceDelegate::controlRect(const QRect& cell) const {
    // Starts 4 pixels further left than a button would: a cell 200 wide from 0 gives a control
    // from 8, 176 wide, with 16 left over on the right.
    return centred(cell, cell.left() + cellPadding - 4, cell.width() - 2 * cellPadding);
}

void RowChoiceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintCellBackground(painter, option, index);
    m_prototype->ensurePolished();
    QStyleOptionComboBox box;
    box.initFrom(m_prototype);
    box.rect = controlRect(option.rect);
    box.frame = false;
    box.editable = false;
    box.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (option.state & QStyle::State_HasFocus)
        box.state |= QStyle::State_HasFocus;
    if (isEnabled(index)) {
        box.state |= QStyle::State_Enabled;
    } else {
        box.state &= ~QStyle::State_Enabled;
        box.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    QStyle* style = m_prototype->style();
    // CC_ComboBox draws the box and its arrow but no text. The label is a second call on top, with
    // its text elided to the edit field that the style reports for this box.
    style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, m_prototype);
    const QRect field = style->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, m_prototype);
    box.currentText = QFontMetrics(m_prototype->font())
                          .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, field.width() - 2);
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, m_prototype);
}

// ---------------------------------------------------------------- the keyboard

void useRowControlsFromKeyboard(QTableView* table) {
    table->setFocusPolicy(Qt::StrongFocus);
    table->setTabKeyNavigation(false);
    // The table owns the filter. It sees keys before the table does, so Space or Return on a
    // control does not reach the view's own handling.
    auto* keys = new RowControlKeys(table);
    table->installEventFilter(keys);
    keys->follow();
    QObject::connect(table, &QAbstractItemView::pressed, keys, &RowControlKeys::markCurrent);
}
