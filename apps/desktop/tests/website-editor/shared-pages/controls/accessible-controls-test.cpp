// The console's own controls as a screen reader hears them: a row of tabs
// says which tab is chosen, a busy button says it is busy, and a drop-down is
// named by its label while its entry is its value.
#include "support/bus-reading.h"
#include "support/find-widgets.h"
#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class AccessibleControlsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { qApp->setStyleSheet(opsStyleSheet()); }

    // A row of tabs reads as page tabs; only the chosen one is selected, and
    // the style sheet sees the same mark.
    void tabsSayWhichOneIsChosen() {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        QList<TabButton*> tabs;
        for (const QString& label : {QStringLiteral("Details"), QStringLiteral("Spots & payments")}) {
            tabs << new TabButton(label, &row);
            layout->addWidget(tabs.last());
        }
        tabs[0]->setChosen(true);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));

        QCOMPARE(tabs[1]->text(), QStringLiteral("Spots && payments")); // shown as written, not as a shortcut
        QCOMPARE(pageTabs(&row), (QStringList{"Details", "Spots & payments"}));
        QCOMPARE(chosenTabs(&row), QStringList{"Details"});
        QVERIFY(busFace(tabs[1])->state().selectable);
        QVERIFY(!busFace(tabs[1])->state().checkable);
        QCOMPARE(tabs[0]->property("selected"), QVariant(true));

        tabs[0]->setChosen(false);
        tabs[1]->setChosen(true);
        QCOMPARE(chosenTabs(&row), QStringList{"Spots & payments"});
        QCOMPARE(tabs[0]->property("selected"), QVariant(false));
        QCOMPARE(tabs[1]->property("selected"), QVariant(true));

        // Pressed by assistive technology, it is clicked like any button.
        QSignalSpy clicked(tabs[0], &QPushButton::clicked);
        QAccessibleActionInterface* actions = busFace(tabs[0])->actionInterface();
        QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(clicked.size(), 1);
    }

    // While busy, the button keeps the focus and reads as busy and unavailable,
    // with nothing to press; afterwards it is a plain button again.
    void aBusyButtonSaysSo() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* save = new BusyButton(QStringLiteral("Save event"), &window);
        layout->addWidget(save);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        giveKeyboard(save);

        QAccessibleInterface* face = busFace(save);
        QCOMPARE(face->role(), QAccessible::Button);
        QVERIFY(!face->state().busy && !face->state().disabled);
        QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        save->setBusy(true);
        save->setText(QStringLiteral("Saving…"));
        save->setAccessibleName(QStringLiteral("Saving…"));
        QVERIFY(face->state().busy);
        QVERIFY(face->state().disabled);
        QVERIFY(!face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Saving…"));
        QCOMPARE(save->property("busy"), QVariant(true));
        QCOMPARE(QApplication::focusWidget(), save);

        save->setBusy(false);
        QVERIFY(!face->state().busy && !face->state().disabled);
        QCOMPARE(save->property("busy"), QVariant(false));
    }

    // A drop-down is named by its label (set as its name, or only as its
    // buddy) whatever entry it shows; the entry is its value.
    void dropDownsAreNamedByTheirLabel_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("accessible name") << true;
        QTest::newRow("buddy label only") << false;
    }
    void dropDownsAreNamedByTheirLabel() {
        QFETCH(bool, named);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("Status"), &window);
        auto* box = new ChoiceBox(&window);
        box->addItems({QStringLiteral("All trips"), QStringLiteral("Past Trips")});
        label->setBuddy(box);
        if (named)
            box->setAccessibleName(QStringLiteral("Status"));
        layout->addWidget(label);
        layout->addWidget(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QAccessibleInterface* face = busFace(box);
        QCOMPARE(face->role(), QAccessible::ComboBox);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Status"));
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("All trips"));
        chooseEntry(box, 1);
        QTRY_COMPARE(box->currentIndex(), 1);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Status"));
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("Past Trips"));
        QVERIFY(dropDownsMisread(&window).isEmpty());

        // Its list is its child, and its entries are the list's.
        QCOMPARE(face->childCount(), 1);
        QAccessibleInterface* list = face->child(0);
        QVERIFY(list && list->object() == box->view());
        QCOMPARE(face->indexOfChild(list), 0);
        QVERIFY(face->state().expandable && !face->state().expanded);

        // Opened and closed by assistive technology.
        face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(box->view()->isVisible());
        QVERIFY(face->state().expanded);
        face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(!box->view()->isVisible());
    }
};

QTEST_MAIN(AccessibleControlsTest)
#include "accessible-controls-test.moc"
