/*
 * Reads the sheet from the Qt resources on each call, and restyles single widgets when a property
 * changes.
 */
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QFile>
#include <QStyle>
#include <QWidget>

QString opsStyleSheet() {
    QFile file(QStringLiteral(":/tarnwick/ops-style.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString signInStyleSheet() {
    const QString sheet = opsStyleSheet();
    const qsizetype screens = sheet.indexOf(QStringLiteral("/* The console's screens."));
    // Without the marker the whole sheet is returned.
    return screens < 0 ? sheet : sheet.left(screens);
}

void setStyleProperty(QWidget* widget, const char* name, const QVariant& value) {
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // Qt does not re-evaluate property selectors when a dynamic property changes, so the rules are
    // applied afresh.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
