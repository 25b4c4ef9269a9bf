#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QTest>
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

// The text of the first label `root` shows that starts with `prefix`; empty when there is none.
inline QString shownTextStartingWith(QWidget* root, const QString& prefix) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && label->text().startsWith(prefix))
            return label->text();
    }
    return {};
}

// Chooses `entry` in the menu of the tool button named `button` below `root`, as a click on it would.
inline void triggerMenu(QWidget* root, const char* button, const QString& entry) {
    auto* tool = root->findChild<QToolButton*>(QString::fromLatin1(button));
    QVERIFY(tool && tool->menu());
    for (QAction* action : tool->menu()->actions()) {
        if (action->text() == entry)
            action->trigger();
    }
}

// The text of the sign-in gate's account bar below `root`; empty while it is not shown.
inline QString accountBarText(QWidget* root) {
    return shownTextStartingWith(root, QStringLiteral("Tarnwick Ops · "));
}
