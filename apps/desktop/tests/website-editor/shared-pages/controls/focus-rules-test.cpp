// The focus rules of the controls layer on small screens of plain widgets, in
// a window with an account bar as the console's: the focus never falls to
// "Sign out", and Tab follows the screen.
#include "support/find-widgets.h"
#include "support/tab-walk.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// A screen of three rows: "One" and "Two" side by side, the field "Three",
// then "Four"; each row a KeyedBlock, so that a row can be retired.
struct Screen {
    std::unique_ptr<AccountBarWindow> window = std::make_unique<AccountBarWindow>(QSize(800, 500));
    QWidget* screen = new QWidget;
    std::unique_ptr<KeyedBlock> rows[3];
    QPushButton* one = nullptr;
    QPushButton* two = nullptr;
    QLineEdit* three = nullptr;
    QPushButton* four = nullptr;

    Screen() {
        auto* layout = new QVBoxLayout(screen);
        for (auto& row : rows)
            row = std::make_unique<KeyedBlock>(layout);
        layout->addStretch(1);
        // Made from the bottom up, so that the order they were made in is not the screen's.
        rows[2]->show(QStringLiteral("four"), [this](QWidget* block) -> std::function<void()> {
            four = new QPushButton(QStringLiteral("Four"), block);
            (new QHBoxLayout(block))->addWidget(four);
            return {};
        });
        rows[1]->show(QStringLiteral("three"), [this](QWidget* block) -> std::function<void()> {
            three = new QLineEdit(block);
            three->setAccessibleName(QStringLiteral("Three"));
            (new QHBoxLayout(block))->addWidget(three);
            return {};
        });
        rows[0]->show(QStringLiteral("one-two"), [this](QWidget* block) -> std::function<void()> {
            auto* row = new QHBoxLayout(block);
            two = new QPushButton(QStringLiteral("Two"), block);
            one = new QPushButton(QStringLiteral("One"), block);
            row->addWidget(one);
            row->addWidget(two);
            return {};
        });
        window->place(screen);
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
};

// A screen of one column in a window with an account bar, a button first.
struct Column {
    AccountBarWindow window{QSize(600, 400)};
    QWidget* screen = new QWidget;
    QVBoxLayout* layout = new QVBoxLayout(screen);
    QPushButton* first;
    explicit Column(const QString& text) : first(new QPushButton(text, screen)) { layout->addWidget(first); }
};

QWidget* byName(const Screen& screen, const QString& name) {
    for (QWidget* widget : screen.screen->findChildren<QWidget*>())
        if (widget->isVisible() && (widget->accessibleName() == name ||
                                    (qobject_cast<QPushButton*>(widget) && static_cast<QPushButton*>(widget)->text() == name)))
            return widget;
    return nullptr;
}

} // namespace

class FocusRulesTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { installFocusGuard(); }

    void readingOrder_data() {
        QTest::addColumn<QRect>("a");
        QTest::addColumn<QRect>("b");
        QTest::addColumn<bool>("before");
        QTest::newRow("a row above") << QRect(300, 0, 50, 20) << QRect(0, 40, 50, 20) << true;
        QTest::newRow("a row below") << QRect(0, 40, 50, 20) << QRect(300, 0, 50, 20) << false;
        QTest::newRow("left in the row") << QRect(0, 0, 50, 20) << QRect(100, 4, 50, 30) << true;
        QTest::newRow("right in the row") << QRect(100, 4, 50, 30) << QRect(0, 0, 50, 20) << false;
        QTest::newRow("a tall field beside a button") << QRect(0, 0, 200, 60) << QRect(220, 20, 60, 24) << true;
        QTest::newRow("the same place") << QRect(0, 0, 50, 20) << QRect(0, 0, 50, 20) << false;
    }
    void readingOrder() {
        QFETCH(QRect, a);
        QFETCH(QRect, b);
        QFETCH(bool, before);
        QCOMPARE(readsBefore(a, b), before);
    }

    // Each way a focused control goes leaves the focus on the next control of
    // the screen in reading order, never on "Sign out".
    void focusStaysInItsScreen_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        for (const char* how : {"disable", "hide", "retire", "delete"}) {
            // Retired, the first row takes "Two" with it.
            QTest::addRow("%s the first", how) << "One" << how << (QLatin1String(how) == "retire" ? "Three" : "Two");
            QTest::addRow("%s the field", how) << "Three" << how << "Four";
            QTest::addRow("%s the last", how) << "Four" << how << "Three";
        }
    }
    void focusStaysInItsScreen() {
        QFETCH(QString, focused);
        QFETCH(QString, how);
        QFETCH(QString, expected);
        Screen screen;
        QWidget* control = byName(screen, focused);
        QVERIFY(control);
        giveKeyboard(control);
        QCOMPARE(screen.focus(), control);
        const int row = focused == QLatin1String("One") ? 0 : focused == QLatin1String("Three") ? 1 : 2;
        if (how == QLatin1String("disable"))
            control->setEnabled(false);
        else if (how == QLatin1String("hide"))
            control->hide();
        else if (how == QLatin1String("retire"))
            screen.rows[row]->clear();
        else
            delete control;
        settleScreen();
        QVERIFY(screen.focus() != screen.window->signOut());
        QCOMPARE(describeWidget(screen.focus()), describeWidget(byName(screen, expected)));
    }

    // A part may name where the focus goes from its controls that go (a list
    // after its editor closes): that control when Tab can reach it, else the
    // nearest; a control only disabled keeps the nearest.
    void aPartNamesItsSuccessor_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("expected");
        for (const char* how : {"hide", "retire", "delete"}) {
            QTest::addRow("%s, successor reachable", how) << how << true << "Two";
            QTest::addRow("%s, successor hidden", how) << how << false << "Four";
        }
        QTest::newRow("disable") << "disable" << true << "Four";
    }
    void aPartNamesItsSuccessor() {
        QFETCH(QString, how);
        QFETCH(bool, reachable);
        QFETCH(QString, expected);
        Screen screen;
        setFocusSuccessor(screen.screen, [&screen] { return screen.two; });
        if (!reachable)
            screen.two->hide();
        giveKeyboard(screen.three);
        if (how == QLatin1String("disable"))
            screen.three->setEnabled(false);
        else if (how == QLatin1String("hide"))
            screen.three->hide();
        else if (how == QLatin1String("retire"))
            screen.rows[1]->clear();
        else
            delete screen.three;
        settleScreen();
        QCOMPARE(describeWidget(screen.focus()), describeWidget(byName(screen, expected)));
        if (how == QLatin1String("disable")) {
            screen.three->setEnabled(true);
            settleScreen();
            QCOMPARE(screen.focus(), screen.three);
        }
    }

    // Disabled while its operation runs, a control takes the focus back when
    // enabled again, unless the user has moved it meanwhile.
    void enabledAgainTakesTheFocusBack_data() {
        QTest::addColumn<bool>("moved");
        QTest::newRow("left alone") << false;
        QTest::newRow("moved meanwhile") << true;
    }
    void enabledAgainTakesTheFocusBack() {
        QFETCH(bool, moved);
        Screen screen;
        QTest::keyClick(screen.screen, Qt::Key_Space); // nothing focused yet
        QCOMPARE(pressFromKeyboard(screen.two), screen.two);
        screen.two->setEnabled(false);
        settleScreen();
        QCOMPARE(screen.focus(), screen.three);
        if (moved)
            QTest::mouseClick(screen.four, Qt::LeftButton);
        screen.two->setEnabled(true);
        settleScreen();
        QCOMPARE(screen.focus(), moved ? static_cast<QWidget*>(screen.four) : screen.two);
    }

    // The only control of a window, disabled: Qt clears the focus; the window
    // holds it, and the control has it back as soon as it is enabled.
    void theOnlyControlOfAWindowGetsTheFocusBack() {
        QWidget window;
        auto* only = new QPushButton(QStringLiteral("Only"), &window);
        (new QVBoxLayout(&window))->addWidget(only);
        window.resize(300, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        giveKeyboard(only);
        only->setEnabled(false);
        settleScreen();
        QCOMPARE(QApplication::focusWidget(), &window);
        only->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), only);
    }

    // A stack showing another page passes the focus to that page when it was
    // on the page going: the focus still waits for the control disabled.
    void aStackTurningItsPageKeepsTheWait() {
        Column column(QStringLiteral("Reload"));
        QWidget* screen = column.screen;
        QPushButton* reload = column.first;
        auto* stack = new QStackedWidget(screen);
        auto* shown = new QWidget;
        (new QVBoxLayout(shown))->addWidget(new QPushButton(QStringLiteral("Inside"), shown));
        stack->addWidget(shown);
        stack->addWidget(new QWidget);
        column.layout->addWidget(stack);
        column.window.place(screen);
        giveKeyboard(reload);
        reload->setEnabled(false);
        settleScreen();
        QCOMPARE(describeWidget(QApplication::focusWidget()), QStringLiteral("\"Inside\""));
        stack->setCurrentIndex(1);
        settleScreen();
        QVERIFY(screen->isAncestorOf(QApplication::focusWidget()));
        reload->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), reload);
    }

    // With every control of the screen disabled, the screen itself holds the
    // focus (Space there does nothing), and the control gets it back.
    void aScreenWithNothingEnabledHoldsTheFocus() {
        Screen screen;
        giveKeyboard(screen.one);
        for (QWidget* control : {static_cast<QWidget*>(screen.two), static_cast<QWidget*>(screen.three),
                                 static_cast<QWidget*>(screen.four), static_cast<QWidget*>(screen.one)})
            control->setEnabled(false);
        settleScreen();
        QCOMPARE(screen.focus(), screen.screen);
        QSignalSpy signOuts(screen.window->signOut(), &QPushButton::clicked);
        QTest::keyClick(screen.focus(), Qt::Key_Space);
        QCOMPARE(signOuts.size(), 0);
        for (QWidget* control : {static_cast<QWidget*>(screen.two), static_cast<QWidget*>(screen.three),
                                 static_cast<QWidget*>(screen.four), static_cast<QWidget*>(screen.one)})
            control->setEnabled(true);
        settleScreen();
        QCOMPARE(screen.focus(), screen.one);
    }

    // "Sign out" of an account bar kept for the user is passed nothing: not
    // when the window becomes active with no focus, nor when the focused
    // control goes with nothing after it in the window, not even for a moment;
    // the user's own Tab and Shift+Tab and a click reach it, and Tab goes on from it.
    void theAccountBarTakesTheFocusOnlyFromTheUser() {
        Column column(QStringLiteral("Only"));
        QPushButton* signOut = column.window.signOut();
        takeFocusOnlyFromUser(signOut);
        QList<QPointer<QWidget>> reached;
        const QMetaObject::Connection watch = connect(qApp, &QApplication::focusChanged,
                                                      [&reached](QWidget*, QWidget* now) { reached << now; });
        column.window.place(column.screen);
        settleScreen();
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget() != signOut);
        giveKeyboard(column.first);
        column.first->hide();
        settleScreen();
        column.first->show();
        settleScreen();
        disconnect(watch);
        QVERIFY(!reached.contains(signOut));
        QCOMPARE(QApplication::focusWidget(), column.first);

        QTest::keyClick(column.first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), signOut);
        QCOMPARE(signOut->focusPolicy(), Qt::ClickFocus); // only while the user's Tab is delivered
        QTest::keyClick(signOut, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), column.first);
        QTest::keyClick(column.first, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), signOut);
        giveKeyboard(column.first);
        QTest::mouseClick(signOut, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), signOut);
    }

    // A stack turning to another screen hands the focus that was on the
    // screen leaving to the new one's first control; while that screen has
    // none enabled, it holds the focus until one is. The focus elsewhere stays.
    void aScreenShownTakesTheFocusAtItsFirstControl_data() {
        QTest::addColumn<bool>("focusOnTheScreen");
        QTest::addColumn<bool>("enabledLater");
        QTest::newRow("first control ready") << true << false;
        QTest::newRow("first control enabled later") << true << true;
        QTest::newRow("focus elsewhere") << false << false;
    }
    void aScreenShownTakesTheFocusAtItsFirstControl() {
        QFETCH(bool, focusOnTheScreen);
        QFETCH(bool, enabledLater);
        Column column(QStringLiteral("Beside"));
        auto* stack = new QStackedWidget(column.screen);
        auto* leaving = new QWidget;
        auto* inLeaving = new QPushButton(QStringLiteral("Open"), leaving);
        (new QVBoxLayout(leaving))->addWidget(inLeaving);
        auto* shown = new QWidget;
        auto* shownLayout = new QVBoxLayout(shown);
        // Made in another order than shown: the first is the top one.
        auto* second = new QPushButton(QStringLiteral("Second"), shown);
        auto* first = new QLineEdit(shown);
        first->setAccessibleName(QStringLiteral("First"));
        shownLayout->addWidget(first);
        shownLayout->addWidget(second);
        if (enabledLater) {
            first->setEnabled(false);
            second->setEnabled(false);
        }
        stack->addWidget(leaving);
        stack->addWidget(shown);
        column.layout->addWidget(stack);
        column.window.place(column.screen);
        giveKeyboard(focusOnTheScreen ? static_cast<QWidget*>(inLeaving) : column.first);

        turnStackTo(stack, shown);
        settleScreen();
        if (!focusOnTheScreen) {
            QCOMPARE(QApplication::focusWidget(), column.first);
            return;
        }
        if (enabledLater) {
            QCOMPARE(QApplication::focusWidget(), shown);
            second->setEnabled(true);
            first->setEnabled(true);
            settleScreen();
        }
        QCOMPARE(QApplication::focusWidget(), first);
    }

    // After a dialog the focus goes back to the control that opened it; one
    // busy with what it started (disabled, its screen holding the focus for
    // it) is what has the focus meanwhile, and takes it back once enabled.
    void aDialogGivesTheFocusBackToItsOpener_data() {
        QTest::addColumn<bool>("busy");
        QTest::newRow("opener ready") << false;
        QTest::newRow("opener busy") << true;
    }
    void aDialogGivesTheFocusBackToItsOpener() {
        QFETCH(bool, busy);
        Screen screen;
        giveKeyboard(screen.two);
        if (busy) {
            screen.two->setEnabled(false);
            settleScreen();
            QVERIFY(QApplication::focusWidget() != screen.two);
        }
        QCOMPARE(focusedControl(), screen.two);
        QDialog dialog(screen.window.get());
        auto* answer = new QPushButton(QStringLiteral("Answer"), &dialog);
        (new QVBoxLayout(&dialog))->addWidget(answer);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        answer->setFocus();
        dialog.hide();
        returnFocusTo(screen.two);
        QApplication::setActiveWindow(screen.window.get());
        settleScreen();
        if (busy) {
            QVERIFY(QApplication::focusWidget() != screen.two);
            QCOMPARE(focusedControl(), screen.two);
            screen.two->setEnabled(true);
            settleScreen();
        }
        QCOMPARE(QApplication::focusWidget(), screen.two);
    }

    // Blocks made in any order, and made again later, are walked in the order
    // the screen shows them, and listed in that order to assistive technology.
    void tabFollowsTheScreen() {
        Screen screen;
        TabWalk walk = walkTab(screen.screen);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join('\n')));
        QCOMPARE(walk.visited.size(), 4);
        QCOMPARE(walk.visited[0], screen.one);
        QCOMPARE(walk.visited[3], screen.four);

        // The middle row made again: its field comes last in Qt's chain.
        screen.rows[1]->show(QStringLiteral("three again"), [&screen](QWidget* block) -> std::function<void()> {
            screen.three = new QLineEdit(block);
            screen.three->setAccessibleName(QStringLiteral("Three again"));
            (new QHBoxLayout(block))->addWidget(screen.three);
            return {};
        });
        settleScreen();
        walk = walkTab(screen.screen);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join('\n')));
        QCOMPARE(walk.visited.value(2), screen.three);

        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(screen.screen);
        QStringList names;
        for (int i = 0; i < face->childCount(); ++i) {
            QAccessibleInterface* block = face->child(i);
            for (int j = 0; block && j < block->childCount(); ++j)
                names << block->child(j)->text(QAccessible::Name);
        }
        QCOMPARE(names, (QStringList{"One", "Two", "Three again", "Four"}));
    }

    // A scroll area whose content holds controls is no Tab stop of its own.
    void aScrollAreaOfControlsIsNoStop() {
        Column column(QStringLiteral("First"));
        QWidget* screen = column.screen;
        auto* scroll = new QScrollArea(screen);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* inner = new QVBoxLayout(content);
        inner->addWidget(new QPushButton(QStringLiteral("Inside"), content));
        scroll->setWidget(content);
        column.layout->addWidget(scroll);
        column.window.place(screen);
        const TabWalk walk = walkTab(screen);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join('\n')));
        QCOMPARE(walk.visited.size(), 2);
        QCOMPARE(scroll->focusPolicy(), Qt::NoFocus);
    }

    // A widget that hands its focus to a field inside it (as a web view to
    // its page), made after the controls that follow it: Tab goes through the
    // field once and on, never from the last control back into it.
    void aControlHandingItsFocusOnIsOneStop() {
        Column column(QStringLiteral("First"));
        QWidget* screen = column.screen;
        auto* last = new QPushButton(QStringLiteral("Last"), screen);
        auto* holder = new QWidget(screen);
        holder->setAccessibleName(QStringLiteral("Holder"));
        auto* field = new QLineEdit(holder);
        (new QVBoxLayout(holder))->addWidget(field);
        holder->setFocusProxy(field);
        column.layout->addWidget(holder);
        column.layout->addWidget(last);
        column.window.place(screen);
        const TabWalk walk = walkTab(screen);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join('\n')));
        QCOMPARE(walk.visited.size(), 3);
        QCOMPARE(walk.visited.value(1), field);
        QCOMPARE(walk.leftFor, column.window.signOut());
        // And back.
        giveKeyboard(last);
        QTest::keyClick(last, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), column.first);
    }

    // Tab from outside a scrolled screen (the account bar) brings the control
    // it reaches into view; so does the focus given by a shortcut.
    void theFocusedControlComesIntoView_data() {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("Tab from the account bar") << true;
        QTest::newRow("a shortcut") << false;
    }
    void theFocusedControlComesIntoView() {
        QFETCH(bool, byTab);
        Column column(QStringLiteral("Top"));
        QWidget* screen = column.screen;
        for (int i = 1; i < 30; ++i)
            column.layout->addWidget(new QPushButton(QStringLiteral("Row %1").arg(i), screen));
        auto* bottom = new QPushButton(QStringLiteral("Bottom"), screen);
        column.layout->addWidget(bottom);
        column.window.place(screen);
        auto* scroll = column.window.findChild<QScrollArea*>();
        QVERIFY(scroll && scroll->verticalScrollBar()->maximum() > 0);
        const auto inView = [scroll](QWidget* control) {
            return scroll->viewport()->rect().contains(
                QRect(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size()));
        };
        QWidget* target = nullptr;
        if (byTab) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            target = column.first;
            QVERIFY(!inView(target));
            giveKeyboard(column.window.signOut());
            QTest::keyClick(column.window.signOut(), Qt::Key_Tab);
        } else {
            target = bottom;
            QVERIFY(!inView(target));
            giveKeyboard(column.first);
            target->setFocus(Qt::ShortcutFocusReason);
        }
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY(inView(target));
        // A click leaves the view where it is.
        const int at = scroll->verticalScrollBar()->value();
        column.window.signOut()->setFocus(Qt::MouseFocusReason);
        QCOMPARE(scroll->verticalScrollBar()->value(), at);
    }
};

QTEST_MAIN(FocusRulesTest)
#include "focus-rules-test.moc"
