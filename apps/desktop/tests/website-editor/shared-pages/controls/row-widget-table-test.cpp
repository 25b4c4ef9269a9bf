// A table whose rows show widgets: only the rows in view have them, the
// keyboard walks through them row after row, and assistive technology finds
// them under their cells.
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

// A thousand records; every even row has an "Open" button in its second
// column, each row a name in its first.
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
        layout->addWidget(table);
        after = new QPushButton(QStringLiteral("After"), &window);
        layout->addWidget(after);
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Action")});
        for (int row = 0; row < rowCount; ++row) {
            model.setData(model.index(row, 0), QStringLiteral("Record %1").arg(row));
            model.setData(model.index(row, 1), QStringLiteral("Open record %1").arg(row), Qt::AccessibleTextRole);
        }
        table->setCellWidgets({1}, [this](int row, int) -> QWidget* {
            made << row;
            if (row % 2 != 0)
                return nullptr;
            auto* button = new QPushButton(QStringLiteral("Open"));
            button->setObjectName(QStringLiteral("open-%1").arg(row));
            button->setAccessibleDescription(QStringLiteral("Record %1").arg(row));
            QObject::connect(button, &QPushButton::clicked, [this, row] { pressed << row; });
            return button;
        });
        window.resize(400, 10 * rowHeight + 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }

    // The rows the view shows now, wholly or in part.
    QPair<int, int> rowsInView() const {
        const int last = table->rowAt(table->viewport()->height() - 1);
        return {table->rowAt(0), last < 0 ? rowCount - 1 : last};
    }

    int focusRow() { return table->rowOfWidget(keyboardFocus(&window)); }
};

} // namespace

class RowWidgetTableTest : public QObject {
    Q_OBJECT

  private slots:
    void onlyTheRowsInViewHaveWidgets() {
        Fixture fixture;
        QTRY_VERIFY(!fixture.table->rowsWithWidgets().isEmpty());
        auto [first, last] = fixture.rowsInView();
        QCOMPARE(fixture.table->rowsWithWidgets().first(), qMax(0, first - 1));
        QCOMPARE(fixture.table->rowsWithWidgets().last(), last + 1);
        QVERIFY2(fixture.made.size() < 40, qPrintable(QString::number(fixture.made.size())));
        QVERIFY(fixture.table->cellWidget(0, 1));
        QVERIFY(!fixture.table->cellWidget(1, 1)); // none made for it

        fixture.table->verticalScrollBar()->setValue(500 * rowHeight);
        std::tie(first, last) = fixture.rowsInView();
        QCOMPARE(first, 500);
        const QList<int> rows = fixture.table->rowsWithWidgets();
        QCOMPARE(rows.first(), first - 1);
        QCOMPARE(rows.last(), last + 1);
        QVERIFY(rows.size() < 20);
        QTest::mouseClick(fixture.table->cellWidget(500, 1)->findChild<QPushButton*>(), Qt::LeftButton);
        QCOMPARE(fixture.pressed, QList<int>{500});

        // A model reset takes every row's widgets; the rows in view get theirs again.
        fixture.model.setRowCount(3);
        QTRY_COMPARE(fixture.table->rowsWithWidgets(), (QList<int>{0, 1, 2}));
    }

    // Rows going away while a widget on them has the keyboard focus: the focus
    // leaves for the table, not for the widgets of further rows (made while the
    // view drops the widgets of the rows going, they would outlive their rows).
    void removingTheRowWithTheFocusMakesNoFurtherRows() {
        Fixture fixture;
        fixture.table->verticalScrollBar()->setValue(500 * rowHeight);
        int focused = fixture.table->rowsWithWidgets().last();
        if (focused % 2 != 0)
            --focused;
        QPushButton* button = fixture.table->cellWidget(focused, 1)->findChild<QPushButton*>();
        button->setFocus(Qt::OtherFocusReason);
        QCOMPARE(keyboardFocus(&fixture.window), button);
        fixture.made.clear();

        fixture.model.setRowCount(3);
        QTRY_COMPARE(fixture.table->rowsWithWidgets(), (QList<int>{0, 1, 2}));
        for (int row : std::as_const(fixture.made))
            QVERIFY2(row < 3, qPrintable(QString::number(row)));
        QCOMPARE(keyboardFocus(&fixture.window), fixture.table);
    }

    void tabWalksThroughTheRowsAndOut() {
        Fixture fixture;
        fixture.before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fixture.before, Qt::Key_Tab);
        QCOMPARE(keyboardFocus(&fixture.window)->objectName(), QStringLiteral("open-0"));
        // Far past the rows first in view: each Tab reaches the next row with a button, scrolled into view.
        for (int row = 2; row <= 40; row += 2) {
            QTest::keyClick(keyboardFocus(&fixture.window), Qt::Key_Tab);
            QCOMPARE(keyboardFocus(&fixture.window)->objectName(), QStringLiteral("open-%1").arg(row));
            const auto [first, last] = fixture.rowsInView();
            QVERIFY2(first <= row && row <= last, qPrintable(QStringLiteral("%1 not in %2-%3").arg(row).arg(first).arg(last)));
        }
        QTest::keyClick(keyboardFocus(&fixture.window), Qt::Key_Backtab);
        QCOMPARE(keyboardFocus(&fixture.window)->objectName(), QStringLiteral("open-38"));
        QTest::keyClick(keyboardFocus(&fixture.window), Qt::Key_Space);
        QCOMPARE(fixture.pressed, QList<int>{38});

        // Scrolled away with the scroll bar, the row with the focus keeps its widgets.
        fixture.table->verticalScrollBar()->setValue(800 * rowHeight);
        QCOMPARE(keyboardFocus(&fixture.window)->objectName(), QStringLiteral("open-38"));
        QVERIFY(fixture.table->rowsWithWidgets().contains(38));

        // From the last row, Tab leaves the table for what follows it; Backtab from there comes back.
        fixture.table->showRow(998);
        fixture.table->cellWidget(998, 1)->findChild<QPushButton*>()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(keyboardFocus(&fixture.window), Qt::Key_Tab);
        QCOMPARE(keyboardFocus(&fixture.window), fixture.after);
        QTest::keyClick(fixture.after, Qt::Key_Backtab);
        QCOMPARE(keyboardFocus(&fixture.window)->objectName(), QStringLiteral("open-998"));
        fixture.table->showRow(0);
        fixture.table->cellWidget(0, 1)->findChild<QPushButton*>()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(keyboardFocus(&fixture.window), Qt::Key_Backtab);
        QCOMPARE(keyboardFocus(&fixture.window), fixture.before);
    }

    void cellsCarryTheirWidgetsOnTheAccessibilityTree() {
        Fixture fixture;
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(fixture.table);
        QCOMPARE(table->role(), QAccessible::Table);
        QAccessibleTableInterface* cells = table->tableInterface();
        QCOMPARE(cells->rowCount(), rowCount);
        QCOMPARE(cells->columnCount(), 2);
        QCOMPARE(cells->columnDescription(1), QStringLiteral("Action"));
        QCOMPARE(cells->cellAt(3, 0)->text(QAccessible::Name), QStringLiteral("Record 3"));
        QCOMPARE(cells->cellAt(4, 1)->text(QAccessible::Name), QStringLiteral("Open record 4"));

        QAccessibleInterface* withButton = cells->cellAt(4, 1);
        QCOMPARE(withButton->childCount(), 1);
        QAccessibleInterface* box = withButton->child(0);
        QCOMPARE(box->parent(), withButton);
        QAccessibleInterface* button = nullptr;
        for (int i = 0; i < box->childCount(); ++i) {
            if (box->child(i)->role() == QAccessible::Button)
                button = box->child(i);
        }
        QVERIFY(button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Open"));
        QCOMPARE(button->text(QAccessible::Description), QStringLiteral("Record 4"));
        QCOMPARE(button->parent()->parent(), withButton);
        QCOMPARE(table->indexOfChild(withButton), (4 + 1) * 3 + 1 + 1);
        QCOMPARE(table->child(table->indexOfChild(withButton)), withButton);
        QCOMPARE(cells->cellAt(5, 1)->childCount(), 0); // an odd row has no button

        // A row far out of view has no widget, its cell has no child, and it is off the screen.
        QCOMPARE(cells->cellAt(900, 1)->childCount(), 0);
        QVERIFY(cells->cellAt(900, 1)->state().invisible);
        // The cells follow a reset of the model.
        fixture.model.setRowCount(5);
        QTRY_COMPARE(cells->rowCount(), 5);
        QVERIFY(!cells->cellAt(900, 1));
    }
};

QTEST_MAIN(RowWidgetTableTest)
#include "row-widget-table-test.moc"
