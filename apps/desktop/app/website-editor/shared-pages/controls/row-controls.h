#pragma once

#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class QComboBox;
class QPushButton;
class QTableView;

// Controls inside the rows of a table (buttons, drop-downs), drawn by a
// delegate so that a table of thousands of records costs no widgets, and usable
// as real controls are. Each control fills a cell of its own, whose display
// text is the control's name: the view draws it, and assistive technology reads
// the cell by that name. The table takes the keyboard focus (see
// useRowControlsFromKeyboard): the arrow keys move between cells, and Space or
// Return on a control's cell presses it as a click does.
//
// How a table of records gets row buttons: give the button's name as the
// column's Qt::DisplayRole, set a RowButtonDelegate (or another
// RowControlDelegate) for that column, and call useRowControlsFromKeyboard on
// the view. A short list whose buttons must be widgets of their own (index
// widgets) works the same from the keyboard; the model then gives the button's
// name as the cell's Qt::AccessibleTextRole, and the buttons take no focus of
// their own (Qt::NoFocus), the table's current cell standing for them.
class RowControlDelegate : public QStyledItemDelegate {
  public:
    // Whether the control of a cell can be pressed now.
    using Enabled = std::function<bool(const QModelIndex& index)>;
    // What pressing it does, given the cell and the control's rectangle in the view's viewport.
    using Pressed = std::function<void(const QModelIndex& index, const QRect& control)>;

    RowControlDelegate(Enabled enabled, Pressed pressed, QAbstractItemView* view);

    // Presses the control of `index`, drawn in `cell`, when it is enabled.
    void press(const QModelIndex& index, const QRect& cell) const;

    // A click (the left button released over the control) presses it; other
    // clicks on the control go no further.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

  protected:
    // The control's rectangle inside `cell`.
    virtual QRect controlRect(const QRect& cell) const = 0;
    bool isEnabled(const QModelIndex& index) const { return m_enabled(index); }
    // The item background and border of the style sheet, without any text.
    static void paintCellBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index);
    // A control's rectangle of the standard height, `width` wide from `left`, centred in `cell`.
    static QRect centred(const QRect& cell, int left, int width);

  private:
    Enabled m_enabled;
    Pressed m_pressed;
};

// A button of a row, showing the cell's display text in the look the style
// sheet gives a QPushButton named `look`; it shows the keyboard focus of its cell.
class RowButtonDelegate : public RowControlDelegate {
  public:
    RowButtonDelegate(const QString& look, Enabled enabled, Pressed pressed, QAbstractItemView* view);

    // The width of a cell holding a button that shows `text`.
    int cellWidth(const QString& text) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    QRect controlRect(const QRect& cell) const override;

  private:
    int buttonWidth(const QString& text) const;
    QPushButton* m_prototype;
};

// A drop-down of a row, showing the cell's display text in the look the style
// sheet gives a QComboBox named `look`. Pressing it is the caller's: usually a
// menu of the choices below the control's rectangle.
class RowChoiceDelegate : public RowControlDelegate {
  public:
    RowChoiceDelegate(const QString& look, Enabled enabled, Pressed pressed, QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    QRect controlRect(const QRect& cell) const override;

  private:
    QComboBox* m_prototype;
};

// Lets the keyboard use `table` and its row controls: Tab reaches the table
// and leaves it (it does not walk the cells), the arrow keys move the current
// cell, and Space or Return on a cell drawn by a RowControlDelegate, or holding
// a button as its index widget, presses that control. A cell's index widget
// carries the property "rowFocus" (true) while it is the table's current cell
// and the table has the keyboard, so that the style sheet shows where it is;
// the delegates show it on the control they draw.
void useRowControlsFromKeyboard(QTableView* table);
