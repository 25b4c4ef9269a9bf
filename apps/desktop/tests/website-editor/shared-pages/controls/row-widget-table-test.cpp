// A table whose rows are drawn and whose live rows (under the pointer, or
// the keyboard's) hold widgets: the keyboard walks its cells and controls as
// one Tab stop, assistive technology finds every row's controls under their
// cells, and a model reset or rows moving never lose a widget the table holds.
#include "support/find-widgets.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"

#include <QAccessible>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

namespace {

constexpr int rowCount = 1000;
constexpr int rowHeight = 40;

// Every even row's second cell has an "Open" button, drawn or as a widget.
class OpenDelegate : public RowCellDelegate {
  public:
    using RowCellDelegate::RowCellDelegate;
    QList<RowCellControl> controls(const QModelIndex& index, const QSize& cell) const override {
        if (index.row() % 2 != 0)
            return {};
        return {{QStringLiteral("Open"), QStringLiteral("Record %1").arg(index.row()), QRect(QPoint(4, 4), cell - QSize(8, 8))}};
    }
};

struct Fixture {
    QWidget window;
    QPushButton* before = nullptr;
    QPushButton* after = nullptr;
    QStandardItemModel model{rowCount, 2};
    RowWidgetTable* table = nullptr;
    QList<int> made;
    QList<int> pressed;

    Fixture() {
        auto* layout = new QVBoxLayout(&window);
        before = new QPushButton(QStringLiteral("Before"), &window);
        layout->addWidget(before);
        table = new RowWidgetTable(&window);
        table->setModel(&model);
        table->verticalHeader()->setDefaultSectionSize(rowHeight);
        table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        table->setItemDelegateForColumn(1, new OpenDelegate(table));
        layout->addWidget(table);
        after = new QPushButton(QStringLiteral("After"), &window);
        layout->addWidget(after);
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Action")});
        for (int row = 0; row < rowCount; ++row) {
            model.setData(model.index(row, 0), QStringLiteral("Record %1").arg(row));
            model.setData(model.index(row, 1), QStringLiteral("Open record %1").arg(row), Qt::AccessibleTextRole);
        }
        table->setCellWidgets({1}, [this](int row, int, QWidget* reuse) -> QWidget* {
            made << row;
            if (row % 2 != 0)
                return nullptr;
            auto* button = qobject_cast<QPushButton*>(reuse);
            if (!button) {
                button = new QPushButton(QStringLiteral("Open"));
                button->setProperty("rowControl", 0);
                QObject::connect(button, &QPushButton::clicked, table, [this, button] { table->pressControlOf(button); });
            }
            button->setObjectName(QStringLiteral("open-%1").arg(row));
            return button;
        });
        QObject::connect(table, &RowWidgetTable::controlPressed, table,
                         [this](const QModelIndex& index, int) { pressed << index.row(); });
        window.resize(400, 10 * rowHeight + 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }

    QPoint centreOf(int row, int column) const { return table->visualRect(table->model()->index(row, column)).center(); }

    // The pointer moves over `row`, which comes alive: at once, or once the view
    // has rested after its model was set. (The pointer is moved there again while
    // waiting: other windows on a shared test display may have taken it away.)
    void hover(int row) {
        QTRY_VERIFY([&] {
            movePointer(table->viewport(), centreOf(row, 0));
            return table->rowsWithWidgets().contains(row);
        }());
    }
};

} // namespace

class RowWidgetTableTest : public QObject {
    Q_OBJECT

  private slots:
    void onlyTheLiveRowsHaveWidgets() {
        Fixture fixture;
        QVERIFY(fixture.table->rowsWithWidgets().isEmpty());
        fixture.hover(4);
        QCOMPARE(fixture.table->rowsWithWidgets(), QList<int>{4});
        QPushButton* open = qobject_cast<QPushButton*>(fixture.table->cellWidget(4, 1));
        QVERIFY(open && open->isVisible());
        QCOMPARE(open->geometry(), fixture.table->visualRect(fixture.model.index(4, 1)));
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(fixture.pressed, QList<int>{4});

        // The pointer moves on: the widget is filled again for the next row, not made anew.
        fixture.hover(6);
        QCOMPARE(fixture.table->rowsWithWidgets(), QList<int>{6});
        QCOMPARE(fixture.table->cellWidget(6, 1), open);
        QCOMPARE(open->objectName(), QStringLiteral("open-6"));

        // A click on a drawn row presses its control too.
        fixture.table->verticalScrollBar()->setValue(500 * rowHeight);
        QTest::mouseClick(fixture.table->viewport(), Qt::LeftButton, {}, fixture.centreOf(502, 1));
        QCOMPARE(fixture.pressed, (QList<int>{4, 502}));
        QVERIFY(fixture.table->rowsWithWidgets().size() <= 2);
    }

    void theTableIsOneTabStop() {
        Fixture fixture;
        giveKeyboard(fixture.before);
        QTest::keyClick(fixture.before, Qt::Key_Tab);
        QCOMPARE(keyboardFocus(&fixture.window), fixture.table);
        QCOMPARE(fixture.table->currentIndex(), fixture.model.index(0, 0));
        QVERIFY(fixture.table->isLive(0));
        QVERIFY(arrowToCell(fixture.table, 40, 1));
        QVERIFY(fixture.table->isLive(40));
        QVERIFY(fixture.table->cellWidget(40, 1)->property("rowFocus").toBool());
        QTest::keyClick(fixture.table, Qt::Key_Space);
        QTest::keyClick(fixture.table, Qt::Key_Return);
        QCOMPARE(fixture.pressed, (QList<int>{40, 40}));
        QVERIFY(arrowToCell(fixture.table, 41, 1)); // no control: nothing is pressed
        QTest::keyClick(fixture.table, Qt::Key_Space);
        QCOMPARE(fixture.pressed.size(), 2);
        QTest::keyClick(fixture.table, Qt::Key_Tab);
        QCOMPARE(keyboardFocus(&fixture.window), fixture.after);
        QTest::keyClick(fixture.after, Qt::Key_Backtab);
        QCOMPARE(keyboardFocus(&fixture.window), fixture.table);
        QCOMPARE(fixture.table->currentIndex(), fixture.model.index(41, 1));
    }

    void everyRowsControlsAreOnTheAccessibilityTree() {
        Fixture fixture;
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(fixture.table);
        QCOMPARE(table->role(), QAccessible::Table);
        QAccessibleTableInterface* cells = table->tableInterface();
        QCOMPARE(cells->rowCount(), rowCount);
        QCOMPARE(cells->columnDescription(1), QStringLiteral("Action"));
        QCOMPARE(cells->cellAt(3, 0)->text(QAccessible::Name), QStringLiteral("Record 3"));
        QCOMPARE(cells->cellAt(900, 1)->text(QAccessible::Name), QStringLiteral("Open record 900"));
        QVERIFY(cells->cellAt(900, 1)->state().invisible);
        // A row far out of view, without widgets, has its button under its cell.
        QAccessibleInterface* button = cells->cellAt(900, 1)->child(0);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Open"));
        QCOMPARE(button->text(QAccessible::Description), QStringLiteral("Record 900"));
        QCOMPARE(button->parent(), cells->cellAt(900, 1));
        QCOMPARE(cells->cellAt(901, 1)->childCount(), 0);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(fixture.pressed, QList<int>{900});
        QCOMPARE(table->indexOfChild(cells->cellAt(4, 1)), (4 + 1) * 3 + 1 + 1);
        fixture.model.setRowCount(5);
        QTRY_COMPARE(cells->rowCount(), 5);
        QVERIFY(!cells->cellAt(900, 1));
    }

    // A reset while a widget of a live row has the keyboard focus: the table
    // takes the focus and keeps the widget for the next row, deleting nothing Qt holds.
    void aResetWhileARowWidgetHasTheFocus() {
        Fixture fixture;
        fixture.hover(2);
        QPointer<QWidget> open = fixture.table->cellWidget(2, 1);
        QVERIFY(open);
        open->setFocusPolicy(Qt::StrongFocus);
        open->setFocus(Qt::OtherFocusReason);
        QCOMPARE(keyboardFocus(&fixture.window), open.data());
        fixture.model.setRowCount(3); // rows removed
        fixture.model.setRowCount(0); // and a reset
        QStandardItemModel other(4, 2);
        fixture.table->setModel(&other);
        QCoreApplication::processEvents();
        QVERIFY(fixture.table->rowsWithWidgets().isEmpty());
        QCOMPARE(keyboardFocus(&fixture.window), fixture.table);
        QVERIFY(open); // kept for reuse, hidden
        QVERIFY(!open->isVisible());
        movePointer(fixture.table->viewport(), fixture.centreOf(1, 0));
        movePointer(fixture.table->viewport(), fixture.centreOf(2, 0));
        QTRY_COMPARE(fixture.table->cellWidget(2, 1), open.data());
        fixture.table->setModel(&fixture.model);
    }

    // Rows inserted above a live row: its widgets follow it; removed with it: they go.
    void insertedAndRemovedRowsAreFollowed() {
        Fixture fixture;
        fixture.hover(4);
        QPointer<QWidget> open = fixture.table->cellWidget(4, 1);
        QVERIFY(open);
        fixture.model.insertRows(0, 2);
        QCOMPARE(fixture.table->rowsWithWidgets(), QList<int>{6});
        QCOMPARE(fixture.table->cellWidget(6, 1), open.data());
        QTRY_COMPARE(open->geometry(), fixture.table->visualRect(fixture.model.index(6, 1)));
        open->setFocusPolicy(Qt::StrongFocus);
        open->setFocus(Qt::OtherFocusReason);
        fixture.model.removeRows(5, 3);
        QCOMPARE(keyboardFocus(&fixture.window), fixture.table);
        // Only the keyboard's row, now that the table has it, holds widgets.
        QCOMPARE(fixture.table->rowsWithWidgets(), QList<int>{fixture.table->currentIndex().row()});
        QVERIFY(!fixture.table->cellWidget(6, 1) || fixture.table->currentIndex().row() == 6);
        fixture.model.removeRows(0, 2);
        QCOMPARE(fixture.table->rowsWithWidgets(), QList<int>{fixture.table->currentIndex().row()});
    }
};

QTEST_MAIN(RowWidgetTableTest)
#include "row-widget-table-test.moc"
