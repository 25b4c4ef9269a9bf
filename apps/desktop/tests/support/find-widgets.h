#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QString>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

// Finding widgets in tests as a screen reader would: a button by its
// accessible name (its visible text when it has none), a field by the text of
// its label.

// The button below `root` that `root` shows, named `name`; null when there is none.
inline QPushButton* buttonNamed(QWidget* root, const QString& name) {
    for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
        if (!candidate->isVisibleTo(root))
            continue;
        const QString accessible =
            candidate->accessibleName().isEmpty() ? candidate->text() : candidate->accessibleName();
        if (accessible == name)
            return candidate;
    }
    return nullptr;
}

// The first widget of type `T` below `root` that `root` shows (not one that
// was replaced and waits to be deleted); null when there is none.
template <typename T> T* shownChild(QWidget* root) {
    for (T* candidate : root->findChildren<T*>())
        if (candidate->isVisibleTo(root))
            return candidate;
    return nullptr;
}

// The field whose label reads `label`; null when there is none.
inline QLineEdit* fieldLabelled(QWidget* root, const QString& label) {
    for (QLabel* candidate : root->findChildren<QLabel*>()) {
        if (candidate->text() == label)
            return qobject_cast<QLineEdit*>(candidate->buddy());
    }
    return nullptr;
}

// The visible top-level dialog whose object name is `objectName`; null when there is none.
inline QDialog* shownDialog(const QString& objectName) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->objectName() == objectName)
            return dialog;
    }
    return nullptr;
}

// Chooses the entry at `index` of a drop-down as a user would: opens its list,
// moves to the entry and presses Return (a choice is reported even when it is
// the entry shown).
inline void chooseEntry(QComboBox* combo, int index) {
    QVERIFY(combo && index >= 0);
    QTest::mouseClick(combo, Qt::LeftButton);
    QTRY_VERIFY(combo->view()->isVisible());
    combo->view()->setCurrentIndex(combo->model()->index(index, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
}

// Gives `widget` the keyboard: its window becomes the application's active one
// (test programs may share a display, and another may have taken it) and the
// widget takes the focus.
inline void giveKeyboard(QWidget* widget) {
    QApplication::setActiveWindow(widget->window());
    widget->setFocus(Qt::OtherFocusReason);
}

// The widget with the keyboard focus of `window`, which becomes the active
// window first (another test program may have taken the display's keyboard).
inline QWidget* keyboardFocus(QWidget* window) {
    QApplication::setActiveWindow(window);
    return window->focusWidget();
}

// The names of the cells of `table` as assistive technology reads them, row by row.
inline QStringList accessibleCellNames(QTableView* table) {
    QStringList names;
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table);
    for (int i = 0; view && i < view->childCount(); ++i)
        if (QAccessibleInterface* cell = view->child(i); cell && cell->role() == QAccessible::Cell)
            names << cell->text(QAccessible::Name);
    return names;
}

// Moves the current cell of `table`, which its window's keyboard is on, to (`row`,
// `column`) with the arrow keys, as a user would; false when it cannot get there.
inline bool arrowToCell(QTableView* table, int row, int column) {
    if (table->window()->focusWidget() != table)
        return false;
    QApplication::setActiveWindow(table->window());
    for (int step = 0; step < 100 && table->currentIndex().row() != row; ++step)
        QTest::keyClick(table, table->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
    for (int step = 0; step < 100 && table->currentIndex().column() != column; ++step)
        QTest::keyClick(table, table->currentIndex().column() < column ? Qt::Key_Right : Qt::Key_Left);
    return table->currentIndex() == table->model()->index(row, column);
}

// Rejects every dialog shown, as its Cancel would.
inline void rejectShownDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
}

// Deletes (later) every dialog a test left open.
inline void deleteOpenDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(widget))
            widget->deleteLater();
}

// Closes what a test left open: every dialog shown rejected, then every
// dialog deleted before the next test starts.
inline void closeDialogsLeftOpen() {
    rejectShownDialogs();
    deleteOpenDialogs();
    QTest::qWait(0);
}

// The text of the first label named `objectName` that `root` shows; empty when there is none.
inline QString shownText(QWidget* root, const QString& objectName) {
    for (QLabel* label : root->findChildren<QLabel*>(objectName)) {
        if (label->isVisibleTo(root))
            return label->text();
    }
    return {};
}

// The texts of the labels named `objectName` that `root` shows, in the order of the widget tree.
inline QStringList shownTexts(QWidget* root, const QString& objectName) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>(objectName)) {
        if (label->isVisibleTo(root))
            texts << label->text();
    }
    return texts;
}

// The text of the first label `root` shows that starts with `prefix`; empty when there is none.
inline QString shownTextStartingWith(QWidget* root, const QString& prefix) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && label->text().startsWith(prefix))
            return label->text();
    }
    return {};
}

// Chooses `entry` in the menu of the tool button named `button` below `root`
// as a user does: a click on the button opens its menu, and a click on the
// entry chooses it (a disabled entry does nothing; the menu is then closed
// with Escape).
inline void triggerMenu(QWidget* root, const char* button, const QString& entry) {
    auto* tool = root->findChild<QToolButton*>(QString::fromLatin1(button));
    QVERIFY(tool && tool->menu());
    QVERIFY2(tool->isEnabled() && tool->isVisible(), button);
    bool found = false;
    // The menu runs an event loop of its own once open: the entry is clicked from inside it.
    QTimer chooser;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            if (waited.elapsed() > 5000)
                chooser.stop();
            return;
        }
        chooser.stop();
        for (QAction* action : menu->actions()) {
            if (action->text() == entry && action->isVisible()) {
                found = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                break;
            }
        }
        if (menu->isVisible())
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    chooser.start(10);
    QTest::mouseClick(tool, Qt::LeftButton);
    QTRY_VERIFY(!chooser.isActive());
    QVERIFY2(found, qPrintable(entry));
}

// The text of the sign-in gate's account bar below `root`; empty while it is not shown.
inline QString accountBarText(QWidget* root) {
    return shownTextStartingWith(root, QStringLiteral("Tarnwick Ops · "));
}

// The pointer moves to `pos` of `widget`, as the window system reports a move
// to it. Unlike QTest::mouseMove, which moves the display's one pointer (and
// tests running side by side on that display move it too), this reaches only
// `widget`.
inline void movePointer(QWidget* widget, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}
