#pragma once

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

// What a screen reader hears of a screen's tabs and drop-downs, read from the
// accessibility bus as it would read them.

// The interface the bus gives for `widget`.
inline QAccessibleInterface* busFace(QWidget* widget) {
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// The name the bus gives `widget`.
inline QString busName(QWidget* widget) {
    QAccessibleInterface* face = busFace(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The page tabs that `root` shows, by name, in the order they were made
// (left to right in a row); with `chosenOnly`, only those the bus says are selected.
inline QStringList pageTabs(QWidget* root, bool chosenOnly = false) {
    QStringList names;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root))
            continue;
        QAccessibleInterface* face = busFace(widget);
        if (face && face->role() == QAccessible::PageTab && (!chosenOnly || face->state().selected))
            names << face->text(QAccessible::Name);
    }
    return names;
}

// The page tabs below `root` that the bus says are chosen.
inline QStringList chosenTabs(QWidget* root) {
    return pageTabs(root, true);
}

// What is wrong with the drop-downs `root` shows, one sentence each: a
// drop-down that the bus does not name by the label standing for it (its
// buddy), or whose value is not the entry it shows.
inline QStringList dropDownsMisread(QWidget* root) {
    QStringList problems;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        auto* box = qobject_cast<QComboBox*>(label->buddy());
        if (!box || !box->isVisibleTo(root))
            continue;
        QAccessibleInterface* face = busFace(box);
        if (!face || face->role() != QAccessible::ComboBox) {
            problems << QStringLiteral("The drop-down labelled \"%1\" is no drop-down on the bus.").arg(label->text());
            continue;
        }
        const QString name = face->text(QAccessible::Name);
        const QString value = face->text(QAccessible::Value);
        if (name != label->text())
            problems << QStringLiteral("The drop-down labelled \"%1\" is named \"%2\".").arg(label->text(), name);
        if (value != box->currentText())
            problems << QStringLiteral("The drop-down labelled \"%1\" reads the value \"%2\" while it shows \"%3\".")
                            .arg(label->text(), value, box->currentText());
    }
    return problems;
}
