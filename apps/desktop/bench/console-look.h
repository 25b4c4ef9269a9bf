#pragma once

// The console's look for a benchmark's windows: its "Ops" font (from the
// assets beside the program) at 13 pixels, and its style sheet.

#include "website-editor/shared-pages/controls/editor-controls.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

inline void useConsoleLook(QApplication& app) {
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts"));
    for (const QString& name : fonts.entryList({QStringLiteral("Ops-*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
    QFont font(QStringLiteral("Ops"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    app.setStyleSheet(opsStyleSheet());
}
