#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

// Finding and driving the parts of the Email tool's screens as a user
// would, by what a screen reader calls them.

// The template editor's message field below `editor`; null when there is none.
inline QPlainTextEdit* messageField(QWidget* editor) {
    for (auto* field : editor->findChildren<QPlainTextEdit*>()) {
        if (field->accessibleName() == QStringLiteral("Message body"))
            return field;
    }
    return nullptr;
}

// The template editor's "Insert variable" menu button below `editor`; null when there is none.
inline QToolButton* insertVariableButton(QWidget* editor) {
    for (auto* button : editor->findChildren<QToolButton*>()) {
        if (button->accessibleName() == QStringLiteral("Insert variable"))
            return button;
    }
    return nullptr;
}

// The e-mails page's "Search templates" field that `page` shows; null when there is none.
inline QLineEdit* searchField(QWidget* page) {
    for (auto* field : page->findChildren<QLineEdit*>()) {
        if (field->accessibleName() == QStringLiteral("Search templates") && field->isVisibleTo(page))
            return field;
    }
    return nullptr;
}

// Opens the editor's "Insert variable" menu with a click, as a user would,
// and chooses `entry` in it (none: closes it); returns the entries it listed.
inline QStringList chooseVariable(QWidget* editor, const QString& entry) {
    QStringList listed;
    QToolButton* insert = insertVariableButton(editor);
    if (!insert)
        return {QStringLiteral("(no Insert variable button)")};
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            listed << action->text();
            if (action->text() == entry)
                chosen = action;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    QTest::mouseClick(insert, Qt::LeftButton);
    if (!QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }))
        listed << QStringLiteral("(the menu stayed open)");
    return listed;
}
