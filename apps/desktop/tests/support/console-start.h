#pragma once

#include "host/main-window.h"
#include "support/find-widgets.h"
#include "website-editor/shared-pages/web/rich-text-editor.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QString>
#include <QTest>
#include <QWidget>
#include <qcoro/qcorotask.h>

// The tests of the console's start: the window as the program starts it, the
// libraries in the process and the rich-text editor's dialog.

// Starts the console in `window` as the program does and waits for the
// sign-in screen; false when it does not come.
inline bool startConsole(MainWindow& window) {
    window.awake();
    window.show();
    return QTest::qWaitForWindowExposed(&window) &&
           QTest::qWaitFor([&] { return buttonNamed(&window, QStringLiteral("Sign in to Ops")) != nullptr; },
                           20000);
}

// Whether a library of Qt WebEngine or Qt WebChannel is mapped into this process.
inline bool webEngineLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = maps.readAll();
    return text.contains("/libQt6WebEngine") || text.contains("/libQt6WebChannel");
}

// The rich-text editor's dialog opened on an empty text over `context`, as a
// screen opens it; `dialog` is null when none is shown.
struct EditorDialogRun {
    explicit EditorDialogRun(QWidget* context) {
        QCoro::connect(editRichContent(context, Json()), &guard,
                       [this](const std::optional<Json>& result) { cancelled = !result.has_value(); });
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* shown = qobject_cast<QDialog*>(widget);
            if (shown && shown->isVisible() && shown->windowTitle() == QStringLiteral("Edit website content"))
                dialog = shown;
        }
    }

    QObject guard;
    QDialog* dialog = nullptr;
    // Set when the edit has ended without a document.
    bool cancelled = false;
};
