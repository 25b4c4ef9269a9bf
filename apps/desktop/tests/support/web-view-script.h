#pragma once

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

// Scripts run in a web view's page by the tests that drive a real web view.

constexpr int kWebViewStepTimeout = 10000;

// Runs a script in the page and returns its result (an invalid value when the
// page does not answer).
inline QVariant js(QWebEngineView* view, const QString& script) {
    QVariant result;
    bool done = false;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
        loop.quit();
    });
    guard.start(kWebViewStepTimeout);
    if (!done)
        loop.exec();
    return result;
}

// Waits until `condition`, a script expression, holds in the page.
inline bool waitFor(QWebEngineView* view, const QString& condition, int timeout = kWebViewStepTimeout) {
    return QTest::qWaitFor([&] { return js(view, condition).toBool(); }, timeout);
}
