#include "website-editor/shared-pages/controls/row-widget-table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace {

// How long the view must rest after a scroll before the row under the pointer comes alive.
constexpr int settleMs = 120;

void setStyleFlag(QWidget* widget, const char* name, bool on) {
    if (widget->property(name).toBool() == on)
        return;
    widget->setProperty(name, on);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// The widget of `cell` that stands for its control `control`; null when none does.
QWidget* controlWidget(QWidget* cell, int control) {
    if (!cell)
        return nullptr;
    if (cell->property("rowControl").isValid() && cell->property("rowControl").toInt() == control)
        return cell;
    for (QWidget* child : cell->findChildren<QWidget*>()) {
        const QVariant mark = child->property("rowControl");
        if (mark.isValid() && mark.toInt() == control)
            return child;
    }
    return nullptr;
}

// ---------------------------------------------------------------- assistive technology

class RowWidgetTableAccessible;

// One control of a cell: a button that can be pressed, whether or not its
// row shows widgets now.
class RowControlAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    RowControlAccessible(RowWidgetTable* view, int row, int column, int control)
        : m_view(view), m_row(row), m_column(column), m_control(control) {}

    bool isValid() const override { return m_view && m_control < controls().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        const QList<RowCellControl> all = controls();
        if (m_control >= all.size())
            return {};
        if (kind == QAccessible::Name)
            return all[m_control].name;
        if (kind == QAccessible::Description)
            return all[m_control].description;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const QList<RowCellControl> all = controls();
        if (m_control >= all.size())
            return {};
        const QRect cell = m_view->visualRect(index());
        const QRect control = all[m_control].rect.translated(cell.topLeft()).intersected(cell);
        return QRect(m_view->viewport()->mapToGlobal(control.topLeft()), control.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        if (!isValid())
            return state;
        state.focused = m_view->hasFocus() && m_view->currentIndex() == index() &&
                        m_view->currentControl() == m_control;
        if (!m_view->viewport()->rect().intersects(m_view->visualRect(index())))
            state.invisible = state.offscreen = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && isValid())
            m_view->pressControl(index(), m_control);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QModelIndex index() const { return m_view->model()->index(m_row, m_column, m_view->rootIndex()); }
    QList<RowCellControl> controls() const {
        if (!m_view || !m_view->model() || m_row >= m_view->model()->rowCount(m_view->rootIndex()) ||
            m_column >= m_view->model()->columnCount(m_view->rootIndex()))
            return {};
        return m_view->controlsOf(index());
    }

    QPointer<RowWidgetTable> m_view;
    int m_row;
    int m_column;
    int m_control;
};

// One cell of the table, a column heading (row -1) or a row heading (column
// -1, always empty: the rows have no headings). Its children are its controls.
class RowWidgetCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    RowWidgetCellAccessible(RowWidgetTable* view, int row, int column) : m_view(view), m_row(row), m_column(column) {}

    bool isValid() const override {
        const QAbstractItemModel* model = m_view ? m_view->model() : nullptr;
        return model && m_row < model->rowCount(m_view->rootIndex()) &&
               m_column < model->columnCount(m_view->rootIndex());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int index) const override;
    int childCount() const override {
        return isValid() && m_row >= 0 && m_column >= 0 ? int(m_view->controlsOf(this->index()).size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (QAccessibleInterface* control = child(i); control && control->rect().contains(x, y))
                return control;
        }
        return nullptr;
    }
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
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid() || m_column < 0 ||
            (m_row >= 0 && !m_view->viewport()->rect().intersects(m_view->visualRect(index()))))
            state.invisible = true;
        if (isValid() && m_row >= 0 && m_column >= 0) {
            state.focusable = true;
            state.focused = m_view->hasFocus() && m_view->currentIndex() == index() && childCount() == 0;
        }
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
    QModelIndex index() const { return m_view->model()->index(m_row, m_column, m_view->rootIndex()); }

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
    ~RowWidgetTableAccessible() override { forgetCells(); }

    RowWidgetTable* view() const { return static_cast<RowWidgetTable*>(widget()); }

    int childCount() const override { return (rowCount() + 1) * (columnCount() + 1); }
    QAccessibleInterface* child(int index) const override {
        const int width = columnCount() + 1;
        if (index < 0 || index >= childCount())
            return nullptr;
        return cell(index / width - 1, index % width - 1);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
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
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view()->currentIndex();
        if (!view()->hasFocus() || !current.isValid())
            return nullptr;
        if (!view()->controlsOf(current).isEmpty())
            return control(current.row(), current.column(), view()->currentControl());
        return cell(current.row(), current.column());
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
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

    QAccessibleInterface* cell(int row, int column) const { return known(row, column, -1); }
    QAccessibleInterface* control(int row, int column, int control) const { return known(row, column, control); }

  private:
    // The interface of a cell (`control` -1) or of one of its controls, made once and kept.
    QAccessibleInterface* known(int row, int column, int control) const {
        const Key key{row, column, control};
        if (const auto found = m_known.constFind(key); found != m_known.cend())
            return QAccessible::accessibleInterface(*found);
        QAccessibleInterface* made;
        if (control < 0)
            made = new RowWidgetCellAccessible(view(), row, column);
        else
            made = new RowControlAccessible(view(), row, column, control);
        m_known.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    void forgetCells() {
        for (QAccessible::Id id : std::as_const(m_known))
            QAccessible::deleteAccessibleInterface(id);
        m_known.clear();
    }

    struct Key {
        int row;
        int column;
        int control;
        bool operator==(const Key& other) const {
            return row == other.row && column == other.column && control == other.control;
        }
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.row, key.column, key.control); }
    mutable QHash<Key, QAccessible::Id> m_known;
};

RowWidgetTableAccessible* tableAccessible(RowWidgetTable* view) {
    return static_cast<RowWidgetTableAccessible*>(QAccessible::queryAccessibleInterface(view));
}

QAccessibleInterface* RowControlAccessible::parent() const {
    if (!m_view)
        return nullptr;
    return tableAccessible(m_view)->cell(m_row, m_column);
}

QAccessibleInterface* RowWidgetCellAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    return tableAccessible(m_view)->control(m_row, m_column, index);
}

QList<QAccessibleInterface*> RowWidgetCellAccessible::columnHeaderCells() const {
    if (!m_view || m_row < 0 || m_column < 0)
        return {};
    return {tableAccessible(m_view)->cell(-1, m_column)};
}

QAccessibleInterface* rowWidgetAccessible(const QString&, QObject* object) {
    if (auto* view = qobject_cast<RowWidgetTable*>(object))
        return new RowWidgetTableAccessible(view);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- the table

RowWidgetTable::RowWidgetTable(QWidget* parent) : QTableView(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(rowWidgetAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    viewport()->setMouseTracking(true);
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &RowWidgetTable::pointerRowFromCursor);
}

RowWidgetTable::~RowWidgetTable() {
    // The widgets go with the viewport; nothing of theirs is to be reused.
    m_free.clear();
}

void RowWidgetTable::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    releaseAll();
    QTableView::setModel(model);
    if (!model)
        return;
    // A reset lets every live row go (its index is gone); rows inserted, moved
    // or removed are followed by each live row's persistent index.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { releaseAll(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_control = 0;
        m_settle.start();
    });
    const auto follow = [this] {
        for (int slot = 0; slot < SlotCount; ++slot) {
            if (m_live[slot].row.isValid() || m_live[slot].cells.isEmpty())
                continue;
            releaseSlot(Slot(slot));
        }
        placeWidgets();
    };
    connect(model, &QAbstractItemModel::layoutChanged, this, follow);
    connect(model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(model, &QAbstractItemModel::rowsMoved, this, follow);
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        for (int slot = 0; slot < SlotCount; ++slot) {
            const int row = liveRowOf(Slot(slot));
            if (row >= from.row() && row <= to.row())
                fillSlot(Slot(slot), row);
        }
    });
}

void RowWidgetTable::setCellWidgets(QList<int> columns, CellWidgetMaker maker) {
    releaseAll();
    for (auto free = m_free.cbegin(); free != m_free.cend(); ++free) {
        for (const QPointer<QWidget>& widget : *free)
            dispose(widget);
    }
    m_free.clear();
    m_columns = std::move(columns);
    m_maker = std::move(maker);
}

QList<RowCellControl> RowWidgetTable::controlsOf(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    const auto* delegate = dynamic_cast<const RowCellDelegate*>(itemDelegateForIndex(index));
    if (!delegate)
        return {};
    return delegate->controls(index, QSize(columnWidth(index.column()), rowHeight(index.row())));
}

void RowWidgetTable::pressControl(const QModelIndex& index, int control) {
    if (!index.isValid() || control < 0 || control >= controlsOf(index).size())
        return;
    emit controlPressed(index, control);
}

void RowWidgetTable::pressControlOf(const QWidget* widget) {
    const QVariant control = widget ? widget->property("rowControl") : QVariant();
    if (!control.isValid())
        return;
    for (const LiveRow& live : m_live) {
        if (!live.row.isValid())
            continue;
        for (auto cell = live.cells.cbegin(); cell != live.cells.cend(); ++cell) {
            if (*cell && (*cell == widget || (*cell)->isAncestorOf(widget))) {
                const QModelIndex index = model()->index(live.row.row(), cell.key(), rootIndex());
                // The keyboard's current cell follows the click, as the view's own clicks move it.
                if (currentIndex() != index)
                    setCurrentIndex(index);
                m_control = control.toInt();
                markCurrentControl();
                pressControl(index, control.toInt());
                return;
            }
        }
    }
}

bool RowWidgetTable::isLive(int row) const {
    return row >= 0 && (liveRowOf(PointerSlot) == row || liveRowOf(KeyboardSlot) == row);
}

int RowWidgetTable::liveRowOf(Slot slot) const {
    const LiveRow& live = m_live[slot];
    return live.row.isValid() && !live.cells.isEmpty() ? live.row.row() : -1;
}

QWidget* RowWidgetTable::cellWidget(int row, int column) const {
    for (const LiveRow& live : m_live) {
        if (live.row.isValid() && live.row.row() == row) {
            if (QWidget* widget = live.cells.value(column))
                return widget;
        }
    }
    return nullptr;
}

QList<int> RowWidgetTable::rowsWithWidgets() const {
    QList<int> rows;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const int row = liveRowOf(Slot(slot));
        if (row >= 0 && !rows.contains(row))
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RowWidgetTable::showRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount(rootIndex()))
        return;
    // Down to the row, not across: the columns in view stay.
    const int top = rowViewportPosition(row);
    const int overBottom = top + rowHeight(row) - viewport()->height();
    if (verticalScrollMode() != ScrollPerPixel)
        scrollTo(model()->index(row, qMax(0, columnAt(0)), rootIndex()), EnsureVisible);
    else if (top < 0 || overBottom > 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (top < 0 ? top : qMin(top, overBottom)));
    setLiveRow(PointerSlot, row);
}

int RowWidgetTable::rowOfWidget(const QWidget* widget) const {
    for (const LiveRow& live : m_live) {
        if (!live.row.isValid())
            continue;
        for (const QPointer<QWidget>& cell : live.cells) {
            if (cell && (cell == widget || cell->isAncestorOf(widget)))
                return live.row.row();
        }
    }
    return -1;
}

// ---------------------------------------------------------------- the live rows

void RowWidgetTable::setLiveRow(Slot slot, int row) {
    if (!model() || !m_maker || m_columns.isEmpty())
        return;
    if (row >= model()->rowCount(rootIndex()))
        row = -1;
    if (liveRowOf(slot) == row)
        return;
    // One row has one set of widgets: the other slot's, when it holds the row already.
    const Slot other = slot == PointerSlot ? KeyboardSlot : PointerSlot;
    if (row >= 0 && liveRowOf(other) == row) {
        releaseSlot(slot);
        return;
    }
    if (row < 0) {
        releaseSlot(slot);
        return;
    }
    fillSlot(slot, row);
}

void RowWidgetTable::fillSlot(Slot slot, int row) {
    LiveRow& live = m_live[slot];
    // The widgets the slot held go back to the maker, to be filled for this row.
    QHash<int, QPointer<QWidget>> previous = std::exchange(live.cells, {});
    live.row = QPersistentModelIndex(model()->index(row, 0, rootIndex()));
    for (int column : std::as_const(m_columns)) {
        QPointer<QWidget> reuse = previous.take(column);
        if (!reuse && !m_free.value(column).isEmpty())
            reuse = m_free[column].takeLast();
        QWidget* made = m_maker(row, column, reuse.data());
        if (reuse && made != reuse)
            dispose(reuse);
        if (!made)
            continue;
        if (made != reuse) {
            // The table keeps the keyboard: no widget of a row takes it.
            made->setFocusPolicy(Qt::NoFocus);
            for (QWidget* child : made->findChildren<QWidget*>())
                child->setFocusPolicy(Qt::NoFocus);
            made->setParent(viewport());
        }
        live.cells.insert(column, made);
    }
    for (const QPointer<QWidget>& left : std::as_const(previous))
        dispose(left);
    placeWidgets();
    markCurrentControl();
}

void RowWidgetTable::releaseSlot(Slot slot) {
    LiveRow& live = m_live[slot];
    const QHash<int, QPointer<QWidget>> cells = std::exchange(live.cells, {});
    live.row = QPersistentModelIndex();
    for (auto cell = cells.cbegin(); cell != cells.cend(); ++cell) {
        QWidget* widget = cell->data();
        if (!widget)
            continue;
        if (widget == m_marked || widget->isAncestorOf(m_marked))
            setStyleFlag(m_marked, "rowFocus", false), m_marked.clear();
        // Hiding the widget that has the keyboard focus would send the focus on
        // along the chain, out of the table: the table takes it first.
        if (QWidget* focus = QApplication::focusWidget(); focus && (widget == focus || widget->isAncestorOf(focus)))
            setFocus(Qt::OtherFocusReason);
        widget->hide();
        m_free[cell.key()] << widget;
    }
}

void RowWidgetTable::releaseAll() {
    for (int slot = 0; slot < SlotCount; ++slot)
        releaseSlot(Slot(slot));
}

void RowWidgetTable::dispose(QWidget* widget) {
    if (!widget)
        return;
    if (QWidget* focus = QApplication::focusWidget(); focus && (widget == focus || widget->isAncestorOf(focus)))
        setFocus(Qt::OtherFocusReason);
    widget->hide();
    QWidget* grabber = QWidget::mouseGrabber();
    if (grabber && (grabber == widget || widget->isAncestorOf(grabber)))
        widget->deleteLater(); // it is in the middle of a click
    else
        delete widget;
}

void RowWidgetTable::placeWidgets() {
    for (LiveRow& live : m_live) {
        if (live.cells.isEmpty())
            continue;
        if (!live.row.isValid()) {
            for (const QPointer<QWidget>& cell : std::as_const(live.cells))
                if (cell)
                    cell->hide();
            continue;
        }
        const int row = live.row.row();
        for (auto cell = live.cells.cbegin(); cell != live.cells.cend(); ++cell) {
            QWidget* widget = cell->data();
            if (!widget)
                continue;
            const QRect rect = visualRect(model()->index(row, cell.key(), rootIndex()));
            if (widget->geometry() != rect)
                widget->setGeometry(rect);
            if (!widget->isVisible() && !rect.isEmpty())
                widget->show();
        }
    }
}

void RowWidgetTable::pointerRowFromCursor() {
    if (!isVisible() || !model() || !viewport()->rect().contains(m_pointer))
        return;
    setLiveRow(PointerSlot, rowAt(m_pointer.y()));
}

// The current control's widget in the live row carries "rowFocus", and is
// scrolled into view inside its cell.
void RowWidgetTable::markCurrentControl() {
    const QModelIndex current = currentIndex();
    QWidget* widget = nullptr;
    if (hasFocus() && current.isValid())
        widget = controlWidget(cellWidget(current.row(), current.column()), m_control);
    if (widget != m_marked) {
        if (m_marked)
            setStyleFlag(m_marked, "rowFocus", false);
        m_marked = widget;
        if (widget)
            setStyleFlag(widget, "rowFocus", true);
    }
    if (!widget)
        return;
    QWidget* cell = cellWidget(current.row(), current.column());
    for (QWidget* area = widget->parentWidget(); area && area != viewport(); area = area->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(area))
            scroll->ensureWidgetVisible(widget, 0, 4);
        if (area == cell)
            break;
    }
}

void RowWidgetTable::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The live rows moved with the viewport; the pointer's row follows once the view rests.
    if (dy != 0 && viewport()->rect().contains(m_pointer))
        m_settle.start();
}

void RowWidgetTable::updateGeometries() {
    QTableView::updateGeometries();
    placeWidgets();
}

// The view lets go of the rows going: a live row among them releases its
// widgets first (the table takes the keyboard focus from them).
void RowWidgetTable::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    for (int slot = 0; slot < SlotCount; ++slot) {
        const int row = liveRowOf(Slot(slot));
        if (!parent.isValid() && row >= start && row <= end)
            releaseSlot(Slot(slot));
    }
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

// ---------------------------------------------------------------- the pointer

bool RowWidgetTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave)
        m_pointer = QPoint(-1, -1);
    return QTableView::viewportEvent(event);
}

// The row under the pointer comes alive as the pointer moves over it (not
// while the view scrolls under a resting pointer: then once it rests).
void RowWidgetTable::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    m_pointer = event->position().toPoint();
    if (!m_settle.isActive())
        setLiveRow(PointerSlot, rowAt(m_pointer.y()));
}

int RowWidgetTable::controlAt(const QModelIndex& index, const QPoint& point) const {
    const QRect cell = visualRect(index);
    const QList<RowCellControl> controls = controlsOf(index);
    for (int i = 0; i < controls.size(); ++i) {
        if (controls[i].rect.translated(cell.topLeft()).intersected(cell).contains(point))
            return i;
    }
    return -1;
}

// A click on a control drawn in a row that has no widgets yet presses it too.
void RowWidgetTable::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    m_pressed = QPersistentModelIndex();
    m_pressedControl = -1;
    m_pointer = point;
    setLiveRow(PointerSlot, index.isValid() ? index.row() : -1);
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const int control = controlAt(index, point);
        if (control >= 0) {
            m_pressed = index;
            m_pressedControl = control;
        }
    }
    QTableView::mousePressEvent(event);
    if (m_pressedControl >= 0 && index == currentIndex())
        m_control = m_pressedControl, markCurrentControl();
}

void RowWidgetTable::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (m_pressed.isValid() && index == m_pressed && event->button() == Qt::LeftButton &&
        controlAt(index, point) == m_pressedControl)
        pressControl(index, m_pressedControl);
    m_pressed = QPersistentModelIndex();
    m_pressedControl = -1;
}

// ---------------------------------------------------------------- the keyboard

void RowWidgetTable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    const int controls = int(controlsOf(current).size());
    m_control = m_toLastControl ? qMax(0, controls - 1) : 0;
    m_toLastControl = false;
    if (hasFocus())
        setLiveRow(KeyboardSlot, current.isValid() ? current.row() : -1);
    markCurrentControl();
    if (hasFocus() && current.isValid() && QAccessible::isActive()) {
        if (QAccessibleInterface* focus = tableAccessible(this)->focusChild()) {
            QAccessibleEvent event(focus, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void RowWidgetTable::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const int key = event->key();
    if (current.isValid() && !(event->modifiers() & ~Qt::KeypadModifier)) {
        const int controls = int(controlsOf(current).size());
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select) {
            if (controls > 0)
                pressControl(current, qMin(m_control, controls - 1));
            event->accept();
            return;
        }
        // Up and Down walk through the controls of a cell before leaving it.
        const bool down = key == Qt::Key_Down;
        if ((down && m_control + 1 < controls) || (key == Qt::Key_Up && m_control > 0 && controls > 0)) {
            m_control += down ? 1 : -1;
            markCurrentControl();
            viewport()->update(visualRect(current));
            if (QAccessible::isActive()) {
                QAccessibleEvent focus(tableAccessible(this)->focusChild(), QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
            event->accept();
            return;
        }
        m_toLastControl = key == Qt::Key_Up;
    }
    QTableView::keyPressEvent(event);
    m_toLastControl = false;
}

void RowWidgetTable::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    if (!model())
        return;
    if (!currentIndex().isValid() && model()->rowCount(rootIndex()) > 0) {
        const int first = qMax(0, rowAt(0));
        setCurrentIndex(model()->index(first, 0, rootIndex()));
    }
    setLiveRow(KeyboardSlot, currentIndex().isValid() ? currentIndex().row() : -1);
    markCurrentControl();
}

void RowWidgetTable::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    markCurrentControl();
}
