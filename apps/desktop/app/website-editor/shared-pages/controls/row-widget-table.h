#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <functional>

// A table of records whose cells in some columns hold widgets (selectable
// texts, buttons, small scrolling lists) while the view draws the other
// columns from the model's texts.
//
// Widgets are made only for the rows in view, one row beyond on each side and
// the row holding the keyboard focus; a row that comes into view gets its
// widgets from the maker then, and a row that leaves loses them. So a table
// of thousands of records costs what its visible part costs. The maker
// builds from the model, so a row made again looks as before.
//
// Keyboard: Tab on the table, or into it, reaches the first focusable widget
// of the rows in view, Tab walks on through the widgets of each row and the
// rows after it (making and scrolling to them as it goes) and, after the last,
// leaves the table for the widget that follows it; Backtab walks back. On the
// table itself the arrow keys move its current cell. A widget reached from the
// keyboard is scrolled into view, inside its cell too.
//
// Assistive technology: Qt leaves a view's index widgets off the
// accessibility tree. Here the table is a table of cells (each read as the
// model's Qt::AccessibleTextRole, else its Qt::DisplayRole, with the headings
// as column headers), and the widget of a cell is that cell's child, so its
// buttons and texts are on the tree, each under its cell.
//
// A cell that holds a widget should give no Qt::DisplayRole (the view would
// draw it under the widget), only its Qt::AccessibleTextRole.
class RowWidgetTable : public QTableView {
    Q_OBJECT
  public:
    // The widget of the cell (row, column), or null for none; the table takes it.
    using CellWidgetMaker = std::function<QWidget*(int row, int column)>;

    explicit RowWidgetTable(QWidget* parent = nullptr);
    ~RowWidgetTable() override;

    void setModel(QAbstractItemModel* model) override;

    // The columns whose cells hold widgets, and their maker. The rows in view
    // get their widgets at once; each widget fills its cell.
    void setCellWidgets(QList<int> columns, CellWidgetMaker maker);
    // The widget of a cell whose row has its widgets now; null otherwise.
    QWidget* cellWidget(int row, int column) const;
    // The rows that have their widgets now, in order.
    QList<int> rowsWithWidgets() const;
    // Makes the widgets of `row` when it has none, and scrolls it into view.
    void showRow(int row);

    // The row of the cell whose widget holds `widget`; -1 when none does.
    int rowOfWidget(const QWidget* widget) const;

  protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

  private:
    void placeRowWidgets();
    void makeRow(int row);
    void dropRow(int row);
    void takeFocusFromRows();
    void dropAllRows();
    // The widgets of `row` that Tab stops at, in order (left to right, then each cell's own order).
    QList<QWidget*> tabStops(int row);
    // Gives the keyboard focus to the first (or last) stop of the first row from
    // `row` on (or back) that has one; false when no row has.
    bool focusRowFrom(int row, bool next);
    void focusStop(int row, QWidget* stop, bool next);
    // The row that holds the keyboard focus, or -1.
    int focusRow() const;

    QList<int> m_columns;
    CellWidgetMaker m_maker;
    // Each row with widgets: its cells' widgets by column.
    QHash<int, QHash<int, QPointer<QWidget>>> m_rows;
    bool m_placing = false;
};
