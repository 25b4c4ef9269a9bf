#pragma once

#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <functional>

// A control drawn in a cell of a RowWidgetTable (a button, or the whole cell
// when the cell itself is pressed): its name and description for assistive
// technology and its rectangle inside the cell (relative to the cell's top
// left corner; it may lie beyond the cell's bottom in a cell that scrolls).
struct RowCellControl {
    QString name;
    QString description;
    QRect rect;
};

// The delegate of a column of a RowWidgetTable: it draws every cell of its
// column from the model (the live rows' cells under their widgets get their
// background only) and tells which controls a cell holds, in reading order.
class RowCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The controls of `index`, drawn in a cell of `cellSize`.
    virtual QList<RowCellControl> controls(const QModelIndex& index, const QSize& cellSize) const = 0;
};

// A table of records whose cells hold texts to select, buttons and small
// scrolling lists, costing what a plain table costs however many records it has.
//
// Drawing: the column delegates (RowCellDelegate) draw every cell from the
// model, controls included. Only the live rows (the row under the pointer, and
// the current row while the table has the keyboard) get real widgets over
// their cells, from the screen's maker, so that their texts can be selected,
// their lists scrolled and their buttons hovered. A row that stops being live
// gives its widgets back to the maker, who fills them for the next live row.
// The widgets never take the keyboard focus: the table keeps it.
//
// Keyboard: the table is one Tab stop. The arrow keys move the current cell;
// in a cell with several controls, Up and Down first walk through them. Space
// or Return presses the current cell's current control (controlPressed).
// The current control's widget in the live row carries the property
// "rowFocus" (true) for the style sheet, and is scrolled into view in its cell.
//
// Assistive technology: the table is a table of cells, each read as the
// model's Qt::AccessibleTextRole (else its Qt::DisplayRole), with the headings
// as column headers, for every row whether it is in view or not. Each control
// of a cell is that cell's child, a button that can be pressed.
//
// The maker's widgets mark their controls with the property "rowControl"
// (the control's number in its cell) so that the keyboard's current control
// is shown on the right one.
class RowWidgetTable : public QTableView {
    Q_OBJECT
  public:
    // The widget of the cell (row, column), or null for none. `reuse` is a
    // widget that this maker made for the same column, now free: the maker
    // may fill it for `row` and return it; a widget it does not return is
    // deleted.
    using CellWidgetMaker = std::function<QWidget*(int row, int column, QWidget* reuse)>;

    explicit RowWidgetTable(QWidget* parent = nullptr);
    ~RowWidgetTable() override;

    void setModel(QAbstractItemModel* model) override;

    // The columns whose cells hold widgets in a live row, and their maker.
    void setCellWidgets(QList<int> columns, CellWidgetMaker maker);
    // The widget of a cell whose row is live now; null otherwise.
    QWidget* cellWidget(int row, int column) const;
    // The live rows, in order.
    QList<int> rowsWithWidgets() const;
    // Scrolls `row` into view and makes it the row under the pointer's live row.
    void showRow(int row);
    // The row of the cell whose widget holds `widget`; -1 when none does.
    int rowOfWidget(const QWidget* widget) const;

    // The current control of the current cell (0 when it has one or none).
    int currentControl() const { return m_control; }
    // The controls of `index`, from its column's delegate.
    QList<RowCellControl> controlsOf(const QModelIndex& index) const;
    // Presses control `control` of `index`, as a click or Space would.
    void pressControl(const QModelIndex& index, int control);
    // Presses the control that `widget` (marked "rowControl") stands for in its live row.
    void pressControlOf(const QWidget* widget);
    // Whether `row` is live (its cells show widgets).
    bool isLive(int row) const;

  signals:
    void controlPressed(const QModelIndex& index, int control);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

  private:
    // The widgets over one live row's cells, by column.
    struct LiveRow {
        QPersistentModelIndex row; // its first column
        QHash<int, QPointer<QWidget>> cells;
    };
    enum Slot { PointerSlot, KeyboardSlot, SlotCount };

    void setLiveRow(Slot slot, int row);
    void fillSlot(Slot slot, int row);
    void releaseSlot(Slot slot);
    void releaseAll();
    void placeWidgets();
    void pointerRowFromCursor();
    void markCurrentControl();
    int liveRowOf(Slot slot) const;
    // A widget leaves the table: never while it holds the keyboard focus or the mouse.
    void dispose(QWidget* widget);
    // The control of `index` under `point` (in the viewport); -1 when none is.
    int controlAt(const QModelIndex& index, const QPoint& point) const;

    QList<int> m_columns;
    CellWidgetMaker m_maker;
    LiveRow m_live[SlotCount];
    // Widgets given back by released rows, by column, for the maker to fill again.
    QHash<int, QList<QPointer<QWidget>>> m_free;
    QPointer<QWidget> m_marked;
    int m_control = 0;
    // Up from a cell's first control lands on the last control of the cell above.
    bool m_toLastControl = false;
    QPersistentModelIndex m_pressed;
    int m_pressedControl = -1;
    // The pointer's row follows the pointer once the view has stopped scrolling.
    QTimer m_settle;
    // Where the pointer was last seen over the viewport; outside it when it left.
    QPoint m_pointer{-1, -1};
};
