/*
 * Puts real widgets over table cells for the rows in or near the view, and makes, places and drops
 * them as the table scrolls and its model changes. Layouts and vertical scrolls lead to
 * placeRowWidgets(), which compares the rows in view with m_rows and calls makeRow() and dropRow()
 * for the difference, sparing the row that has the focus. Structural model changes drop all the
 * rows and schedule a layout, which comes back to the same place. Tab moves through the same
 * m_rows, making rows outside the view on its way. The accessible classes describe the whole table
 * from the model, whether or not a row has widgets, and link cells and widgets both ways.
 */
#include "website-editor/shared-pages/controls/row-widget-table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The widget over one cell: it holds the maker's widget and knows its cell,
// so that assistive technology finds the cell above it.
class RowCellBox : public QWidget {
    Q_OBJECT
  public:
    // The layout makes `content` a child of the box, so deleting the box deletes the maker's
    // widget too.
    RowCellBox(int row, int column, QWidget* content) : m_row(row), m_column(column) {
        setObjectName(QStringLiteral("RowCellBox"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(content);
    }
    int row() const { return m_row; }
    int column() const { return m_column; }

  private:
    // Fixed when the box is made. This holds because RowWidgetTable drops its boxes whenever the
    // model inserts, removes or moves rows.
    int m_row;
    int m_column;
};

// Cells with widgets: the view draws their background only, and each widget
// fills its whole cell.
class CellWidgetDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The base class would fit the widget to the item's text area instead of the whole cell.
        editor->setGeometry(option.rect);
    }
};

// A widget with a focus proxy is passed over, since focusing it would land on the proxy.
// Visibility is left to the callers, which test it in different ways.
bool takesTabFocus(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->focusProxy();
}

// Scrolls `widget` into view inside every scroll area between it and `top`.
void showInsideScrollAreas(QWidget* widget, const QWidget* top) {
    // Goes from the innermost area outwards; with a null `top` it climbs through all the parents.
    // The table itself is not a QScrollArea, so its own scrolling is done with scrollTo().
    for (QWidget* area = widget->parentWidget(); area && area != top; area = area->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(area))
            scroll->ensureWidgetVisible(widget);
    }
}

// ---------------------------------------------------------------- assistive technology

class RowWidgetTableAccessible;

RowWidgetTableAccessible* tableAccessible(RowWidgetTable* view);

// One cell of the table, a column heading (row -1) or a row heading (column
// -1, always empty: the rows have no headings). Its child is the cell's widget.
class RowWidgetCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    RowWidgetCellAccessible(RowWidgetTable* view, int row, int column) : m_view(view), m_row(row), m_column(column) {}

    // An interface can outlive its view or its row, so both are checked at each use. Only the
    // upper bounds are tested: -1 is a heading and passes.
    bool isValid() const override {
        const QAbstractItemModel* model = m_view ? m_view->model() : nullptr;
        return model && m_row < model->rowCount(m_view->rootIndex()) &&
               m_column < model->columnCount(m_view->rootIndex());
    }
    // A cell has no QObject behind it, which is why RowWidgetTableAccessible registers and deletes
    // these interfaces by hand.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_view ? m_view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int index) const override {
        QWidget* widget = cellWidget();
        return index == 0 && widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }
    // A row that has no widgets at the moment has cells without children; their text still comes
    // from the model.
    int childCount() const override { return cellWidget() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() && child->object() == cellWidget() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* widget = child(0);
        return widget && widget->rect().contains(x, y) ? widget : nullptr;
    }
    // The accessible text role wins over the displayed text, for headings and cells alike. A
    // description comes from its own role, and headings have none.
    QString text(QAccessible::Text kind) const override {
        if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Description))
            return {};
        const QAbstractItemModel* model = m_view->model();
        if (m_row < 0) {
            if (m_column < 0 || kind != QAccessible::Name)
                return {};
            const QString heading = model->headerData(m_column, Qt::Horizontal, Qt::AccessibleTextRole).toString();
            return heading.isEmpty() ? model->headerData(m_column, Qt::Horizontal).toString() : heading;
        }
        if (m_column < 0)
            return {};
        const QModelIndex index = this->index();
        if (kind == QAccessible::Description)
            return index.data(Qt::AccessibleDescriptionRole).toString();
        const QString text = index.data(Qt::AccessibleTextRole).toString();
        return text.isEmpty() ? index.data(Qt::DisplayRole).toString() : text;
    }
    void setText(QAccessible::Text, const QString&) override {}
    // In screen coordinates, as assistive technology expects: a heading is measured in the header,
    // a cell in the viewport. A cell scrolled out of view still has a rectangle, outside the
    // viewport.
    QRect rect() const override {
        if (!isValid() || m_column < 0)
            return {};
        if (m_row < 0) {
            QHeaderView* header = m_view->horizontalHeader();
            const QPoint origin = header->mapToGlobal(QPoint(header->sectionViewportPosition(m_column), 0));
            return QRect(origin, QSize(header->sectionSize(m_column), header->height()));
        }
        const QRect cell = m_view->visualRect(index());
        return QRect(m_view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override {
        if (m_row < 0)
            return QAccessible::ColumnHeader;
        return m_column < 0 ? QAccessible::RowHeader : QAccessible::Cell;
    }
    // Rows scrolled out of view stay in the tree and are reported as invisible. A column heading
    // is not tested against the viewport.
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid() || m_column < 0 || (m_row >= 0 && !m_view->viewport()->rect().intersects(
                                                             m_view->visualRect(index()))))
            state.invisible = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    // Dereferences the view and its model, so callers must have checked isValid() first.
    QModelIndex index() const { return m_view->model()->index(m_row, m_column, m_view->rootIndex()); }
    QWidget* cellWidget() const {
        return isValid() && m_row >= 0 && m_column >= 0 ? m_view->cellWidget(m_row, m_column) : nullptr;
    }

    QPointer<RowWidgetTable> m_view;
    int m_row;
    int m_column;
};

// The table: a heading row, then a row per record; each row starts with its
// (empty) heading, as Qt counts the children of a table view, so that the
// view's own focus events name the right child.
class RowWidgetTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit RowWidgetTableAccessible(RowWidgetTable* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // Qt drops the interface of a QObject that is destroyed, but the cells have no object, so they
    // would stay registered after the table.
    ~RowWidgetTableAccessible() override { forgetCells(); }

    RowWidgetTable* view() const { return static_cast<RowWidgetTable*>(widget()); }

    // One more row for the column headings and one more column for the row headings: 2 records
    // with 3 columns give 3 * 4 = 12 children.
    int childCount() const override { return (rowCount() + 1) * (columnCount() + 1); }
    QAccessibleInterface* child(int index) const override {
        const int width = columnCount() + 1;
        if (index < 0 || index >= childCount())
            return nullptr;
        // With 3 columns the width is 4, so child 6 is row 6 / 4 - 1 = 0, column 6 % 4 - 1 = 1.
        // indexOfChild() reverses it: (0 + 1) * 4 + 1 + 1 = 6. Child 0 is the empty corner, -1 and
        // -1. The two formulas must change together.
        return cell(index / width - 1, index % width - 1);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // tableCellInterface() is not const, hence the cast; the child is not changed.
        QAccessibleInterface* candidate = const_cast<QAccessibleInterface*>(child);
        QAccessibleTableCellInterface* cell = candidate ? candidate->tableCellInterface() : nullptr;
        if (!cell || cell->table() != this)
            return -1;
        return (cell->rowIndex() + 1) * (columnCount() + 1) + cell->columnIndex() + 1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(point);
        if (index.isValid())
            return cell(index.row(), index.column());
        QHeaderView* header = view()->horizontalHeader();
        const QPoint inHeader = header->mapFromGlobal(QPoint(x, y));
        if (header->isVisible() && header->rect().contains(inHeader))
            return cell(-1, header->logicalIndexAt(inHeader.x()));
        return nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The caller casts the void pointer straight to the interface it asked for, so the right
        // base must be chosen here, where the class has two.
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return cell(row, column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override {
        const QAbstractItemModel* model = view()->model();
        return model ? model->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override {
        const QAbstractItemModel* model = view()->model();
        return model ? model->columnCount(view()->rootIndex()) : 0;
    }
    int rowCount() const override {
        const QAbstractItemModel* model = view()->model();
        return model ? model->rowCount(view()->rootIndex()) : 0;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The rows or columns moved: every cell is made again when asked for.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

    // Returns the one interface for a cell, made at the first request. It does not check the
    // range: child() and cellAt() do that before calling. The key holds row + 1 in the upper 32
    // bits and column + 1 in the lower, so that headings at -1 become 0: the heading of column 1
    // has key 2, the cell at row 0, column 1 has (1 << 32) | 2.
    QAccessibleInterface* cell(int row, int column) const {
        const quint64 key = (quint64(quint32(row + 1)) << 32) | quint32(column + 1);
        if (const auto found = m_cells.constFind(key); found != m_cells.cend())
            return QAccessible::accessibleInterface(*found);
        auto* made = new RowWidgetCellAccessible(view(), row, column);
        m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

  private:
    // Deletes the cells themselves, so a pointer that cell() returned earlier must not be used
    // after this.
    void forgetCells() {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    // Mutable because the queries that fill it are const. It holds ids, since the registered
    // interfaces belong to Qt's accessibility cache.
    mutable QHash<quint64, QAccessible::Id> m_cells;
};

// Defined down here because it needs the complete table class. A heading has no heading of its
// own, so it gets an empty list.
QList<QAccessibleInterface*> RowWidgetCellAccessible::columnHeaderCells() const {
    RowWidgetTableAccessible* table = m_view ? tableAccessible(m_view) : nullptr;
    if (!table || m_row < 0 || m_column < 0)
        return {};
    return {table->cell(-1, m_column)};
}

// A cell's widget: its parent on the tree is its cell, not the view's viewport.
class RowCellBoxAccessible : public QAccessibleWidget {
  public:
    explicit RowCellBoxAccessible(RowCellBox* box) : QAccessibleWidget(box) {}
    QAccessibleInterface* parent() const override {
        auto* box = static_cast<RowCellBox*>(widget());
        // setIndexWidget() puts the box under the viewport, whose parent is the view. A box not
        // placed in a view yet falls back to the ordinary parent.
        auto* view = box->parentWidget() ? qobject_cast<RowWidgetTable*>(box->parentWidget()->parentWidget()) : nullptr;
        RowWidgetTableAccessible* table = view ? tableAccessible(view) : nullptr;
        return table ? table->cell(box->row(), box->column()) : QAccessibleWidget::parent();
    }
};

RowWidgetTableAccessible* tableAccessible(RowWidgetTable* view) {
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(view);
    // The downcast holds because rowWidgetAccessible() below is what supplies the interface for a
    // RowWidgetTable.
    return found && found->tableInterface() ? static_cast<RowWidgetTableAccessible*>(found->tableInterface()) : nullptr;
}

// Qt asks with the object's class name and then those of its base classes; null lets other
// factories answer.
QAccessibleInterface* rowWidgetAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("RowWidgetTable")) {
        if (auto* view = qobject_cast<RowWidgetTable*>(object))
            return new RowWidgetTableAccessible(view);
    }
    if (className == QLatin1String("RowCellBox")) {
        if (auto* box = qobject_cast<RowCellBox*>(object))
            return new RowCellBoxAccessible(box);
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- the table

RowWidgetTable::RowWidgetTable(QWidget* parent) : QTableView(parent) {
    // The static makes the first table install the factory, once for all tables.
    static const bool accessible = [] {
        QAccessible::installFactory(rowWidgetAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
}

RowWidgetTable::~RowWidgetTable() = default;

void RowWidgetTable::setModel(QAbstractItemModel* model) {
    // The connections below go to lambdas, which cannot be named in a disconnect; the wildcard
    // removes them, or the old model would go on dropping rows here.
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    // Must come before the base call: dropRow() builds its indexes from model(), which still has
    // to be the old one.
    dropAllRows();
    QTableView::setModel(model);
    if (!model)
        return;
    // Rows that move or go take their widgets with them; the next layout makes those in view again.
    const auto again = [this] {
        dropAllRows();
        // The layout is delayed, so several changes in a row cost one. It reaches
        // placeRowWidgets() through updateGeometries().
        scheduleDelayedItemsLayout();
    };
    connect(model, &QAbstractItemModel::modelReset, this, again);
    connect(model, &QAbstractItemModel::layoutChanged, this, again);
    connect(model, &QAbstractItemModel::rowsInserted, this, again);
    connect(model, &QAbstractItemModel::rowsRemoved, this, again);
    connect(model, &QAbstractItemModel::rowsMoved, this, again);
    connect(model, &QAbstractItemModel::columnsInserted, this, again);
    connect(model, &QAbstractItemModel::columnsRemoved, this, again);
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        for (int row = from.row(); row <= to.row(); ++row) {
            // A row without widgets needs nothing, as it will be made from the new data. The
            // focused row keeps its widgets, so that an edit that changes the model does not
            // destroy its own editor. If rows 3 to 5 change, 4 and 5 have widgets and 5 has the
            // focus, only 4 is made again.
            if (!m_rows.contains(row) || row == focusRow())
                continue;
            dropRow(row);
            makeRow(row);
        }
    });
}

void RowWidgetTable::setCellWidgets(QList<int> columns, CellWidgetMaker maker) {
    // Drops the rows while m_columns still describes them; the old columns then get the default
    // delegate back before the list is replaced.
    dropAllRows();
    for (int column : std::as_const(m_columns))
        setItemDelegateForColumn(column, nullptr);
    m_columns = std::move(columns);
    m_maker = std::move(maker);
    for (int column : std::as_const(m_columns))
        setItemDelegateForColumn(column, new CellWidgetDelegate(this));
    placeRowWidgets();
}

// Gives the box around the maker's widget, not that widget itself; null if the row has no widgets
// now or the maker gave none for the cell.
QWidget* RowWidgetTable::cellWidget(int row, int column) const {
    const auto cells = m_rows.constFind(row);
    return cells == m_rows.cend() ? nullptr : cells->value(column).data();
}

QList<int> RowWidgetTable::rowsWithWidgets() const {
    QList<int> rows = m_rows.keys();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RowWidgetTable::showRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount(rootIndex()))
        return;
    // Made before scrolling, so the row has its widgets on return even if no layout has run yet.
    // Once it is out of view again, placeRowWidgets() may drop it.
    if (!m_rows.contains(row))
        makeRow(row);
    scrollTo(model()->index(row, 0, rootIndex()), EnsureVisible);
}

int RowWidgetTable::rowOfWidget(const QWidget* widget) const {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (at->parentWidget() == viewport()) {
            const auto* box = qobject_cast<const RowCellBox*>(at);
            // A box taken out of m_rows can live on until the event loop deletes it; unless its
            // row has been made again, it no longer counts.
            return box && m_rows.contains(box->row()) ? box->row() : -1;
        }
    }
    return -1;
}

int RowWidgetTable::focusRow() const {
    // The window's focus widget is kept while another window is active, so the row being edited is
    // still recognised then.
    const QWidget* focus = window()->focusWidget();
    return focus && focus != this ? rowOfWidget(focus) : -1;
}

// ---------------------------------------------------------------- the rows in view

void RowWidgetTable::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // A sideways scroll brings no other rows into view.
    if (dy != 0)
        placeRowWidgets();
}

void RowWidgetTable::updateGeometries() {
    QTableView::updateGeometries();
    placeRowWidgets();
}

void RowWidgetTable::placeRowWidgets() {
    // Making and dropping widgets can lead back here through the view's geometry updates;
    // m_placing stops that, and the rollback below clears it on every way out.
    if (m_placing || !model() || !m_maker || m_columns.isEmpty())
        return;
    const QScopedValueRollback placing(m_placing, true);
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0) {
        dropAllRows();
        return;
    }
    // The rows in view; none before the rows are laid out (the next layout places them).
    int first = rowAt(0);
    if (first < 0)
        return;
    const int bottom = viewport()->height() - 1;
    int last = bottom > 0 ? rowAt(bottom) : first;
    if (last < 0) // the rows end above the bottom
        last = rows - 1;
    // One more row on each side, within the model: with rows 10 to 17 in view of 100, rows 9 to 18
    // have widgets.
    first = qMax(0, first - 1);
    last = qMin(rows - 1, last + 1);
    const int focused = focusRow();
    // keys() is a copy, so dropRow() may change the hash during the loop. The focused row stays
    // even when scrolled far away, because dropping it would take the keyboard from the user.
    for (int row : m_rows.keys()) {
        if ((row < first || row > last) && row != focused)
            dropRow(row);
    }
    for (int row = first; row <= last; ++row) {
        if (!m_rows.contains(row))
            makeRow(row);
    }
}

// Expects a row that is not in m_rows, since the insert replaces an existing entry without
// dropping its widgets.
void RowWidgetTable::makeRow(int row) {
    QHash<int, QPointer<QWidget>> cells;
    for (int column : std::as_const(m_columns)) {
        QWidget* content = m_maker(row, column);
        // The maker may leave a cell without a widget. The row is still recorded, even if empty,
        // so it is not tried again at each scroll.
        if (!content)
            continue;
        auto* box = new RowCellBox(row, column, content);
        setIndexWidget(model()->index(row, column, rootIndex()), box);
        cells.insert(column, box);
    }
    m_rows.insert(row, cells);
}

void RowWidgetTable::dropRow(int row) {
    // Taken out first, so that code run by the steps below no longer finds this row's widgets.
    const QHash<int, QPointer<QWidget>> cells = m_rows.take(row);
    for (auto cell = cells.cbegin(); cell != cells.cend(); ++cell) {
        QPointer<QWidget> widget = *cell;
        if (!widget)
            continue;
        widget->hide();
        // When the row has already left the model there is no index to clear, and the widget is
        // deleted below.
        if (model() && row < model()->rowCount(rootIndex()))
            setIndexWidget(model()->index(row, cell.key(), rootIndex()), nullptr); // deletes it later
        // At once, unless it is busy with the keyboard or the mouse: the rows
        // that scroll away must not pile up under the viewport, each of them
        // moved at every later scroll until the event loop deletes it.
        if (!widget)
            continue;
        QWidget* focus = window()->focusWidget(); // also while another window is active
        QWidget* grabber = QWidget::mouseGrabber();
        // Such a widget may be in the middle of the event that led here, for instance a click that
        // changes the model; deleting it at once would destroy an object whose handler is still
        // running.
        if ((focus && widget->isAncestorOf(focus)) || (grabber && (grabber == widget || widget->isAncestorOf(grabber))))
            widget->deleteLater();
        else
            delete widget.data();
    }
}

void RowWidgetTable::takeFocusFromRows() {
    // Hiding the widget that has the keyboard focus would send it on to the next one.
    if (QWidget* focus = window()->focusWidget(); focus && focus != this && isAncestorOf(focus))
        setFocus(Qt::OtherFocusReason);
}

void RowWidgetTable::dropAllRows() {
    // Done once for all the rows, before the first is hidden; otherwise the focus could pass from
    // each row to the next as they go.
    takeFocusFromRows();
    for (int row : m_rows.keys())
        dropRow(row);
}

// The view hides and lets go of the widgets of the rows going while it walks
// through them: the focus must not move on to another row's widget meanwhile,
// which would make further rows' widgets under the view's feet.
void RowWidgetTable::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    takeFocusFromRows();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

// ---------------------------------------------------------------- the keyboard

QList<QWidget*> RowWidgetTable::tabStops(int row) {
    QList<int> columns = m_rows.value(row).keys();
    // Sorted by place on screen, not by model column: if column 5 has been moved in front of
    // column 2, its widgets come first.
    std::sort(columns.begin(), columns.end(), [this](int a, int b) {
        return horizontalHeader()->visualIndex(a) < horizontalHeader()->visualIndex(b);
    });
    QList<QWidget*> stops;
    for (int column : columns) {
        QWidget* box = cellWidget(row, column);
        if (!box)
            continue;
        for (QWidget* widget : box->findChildren<QWidget*>()) {
            // isVisibleTo() asks whether the widget would show if its box did, so rows made
            // outside the view count too.
            if (takesTabFocus(widget) && widget->isVisibleTo(box))
                stops << widget;
        }
    }
    return stops;
}

void RowWidgetTable::focusStop(int row, QWidget* stop, bool next) {
    // A copy, because scrollTo() can make and drop rows while the loop runs.
    const QHash<int, QPointer<QWidget>> cells = m_rows.value(row);
    for (auto cell = cells.cbegin(); cell != cells.cend(); ++cell) {
        if (*cell && (*cell)->isAncestorOf(stop))
            scrollTo(model()->index(row, cell.key(), rootIndex()), EnsureVisible);
    }
    // The reason is passed on because widgets act on it: a line edit selects its text when reached
    // with Tab.
    stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    showInsideScrollAreas(stop, viewport());
}

// Looks for a widget that takes Tab, from `row` on in the given direction, and focuses the first
// or last one there. A start outside the model, such as -1 or the row count, returns false at
// once, so callers can pass a neighbouring row unchecked.
bool RowWidgetTable::focusRowFrom(int row, bool next) {
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    for (int at = row; at >= 0 && at < rows; at += next ? 1 : -1) {
        const bool made = !m_rows.contains(at);
        if (made)
            makeRow(at);
        const QList<QWidget*> stops = tabStops(at);
        if (!stops.isEmpty()) {
            // Brings the row into view before the focus moves; focusStop() then scrolls to the
            // column of the widget.
            showRow(at);
            focusStop(at, next ? stops.first() : stops.last(), next);
            return true;
        }
        // Drops only what this search made; rows that had widgets before keep them.
        if (made)
            dropRow(at);
    }
    return false;
}

bool RowWidgetTable::focusNextPrevChild(bool next) {
    QWidget* focus = window()->focusWidget(); // also while another window is active
    const int row = focus ? rowOfWidget(focus) : -1;
    if (row >= 0) {
        const QList<QWidget*> stops = tabStops(row);
        qsizetype at = stops.indexOf(focus);
        // The focus may be on a child inside a stop, such as the editor within a larger control;
        // the stop around it then counts as the current one.
        for (qsizetype i = 0; at < 0 && i < stops.size(); ++i) {
            if (stops[i]->isAncestorOf(focus))
                at = i;
        }
        const qsizetype target = at + (next ? 1 : -1);
        // With 3 stops and the focus on the last, Tab gives target 3, which is out of range, and
        // the search goes on in the next row. The same happens if the focus matches no stop.
        if (at >= 0 && target >= 0 && target < stops.size()) {
            focusStop(row, stops[target], next);
            return true;
        }
        if (focusRowFrom(row + (next ? 1 : -1), next))
            return true;
    } else if (focus == this && next) {
        const QModelIndex current = currentIndex();
        if (focusRowFrom(current.isValid() ? current.row() : qMax(0, rowAt(0)), true))
            return true;
    } else if (focus != this) {
        return QTableView::focusNextPrevChild(next);
    }
    // On from the table: the first widget that takes Tab after it (or before
    // it), whatever the order in which the rows' widgets were made.
    for (QWidget* candidate = next ? nextInFocusChain() : previousInFocusChain(); candidate && candidate != this;
         candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain()) {
        if (isAncestorOf(candidate) || candidate->window() != window() || !takesTabFocus(candidate) ||
            !candidate->isVisible())
            continue;
        candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        showInsideScrollAreas(candidate, nullptr);
        return true;
    }
    return false;
}

void RowWidgetTable::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    if (!model())
        return;
    // Tab into the table reaches the widgets of the rows in view.
    if (event->reason() == Qt::TabFocusReason)
        focusRowFrom(qMax(0, rowAt(0)), true);
    else if (event->reason() == Qt::BacktabFocusReason) {
        const int last = rowAt(viewport()->height() - 1);
        // rowAt() gives -1 when the rows end above the bottom, and the last row is used. An empty
        // model also gives -1 here, which focusRowFrom() ignores.
        focusRowFrom(last < 0 ? model()->rowCount(rootIndex()) - 1 : last, false);
    }
}

#include "row-widget-table.moc"
