#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

// Scripts run in a web view's page by the tests that drive a real web view.

constexpr int kWebViewStepTimeout = 10000;

// Runs a script in the page and returns its result (an invalid value when the
// page does not answer within `timeout` ms). The page may answer later, or
// call back when it is deleted: its callback holds only a shared answer and a
// guarded pointer to the wait, never this call's frame, so a late answer is
// dropped.
inline QVariant js(QWebEngineView* view, const QString& script, int timeout = kWebViewStepTimeout) {
    struct Answer {
        QVariant value;
        bool done = false;
        QPointer<QEventLoop> wait;
    };
    const auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->wait = &loop;
    view->page()->runJavaScript(script, [answer](const QVariant& value) {
        answer->value = value;
        answer->done = true;
        if (answer->wait)
            answer->wait->quit();
    });
    if (!answer->done) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(timeout);
        loop.exec();
    }
    answer->wait = nullptr;
    return answer->done ? answer->value : QVariant();
}

// Waits until `condition`, a script expression, holds in the page.
inline bool waitFor(QWebEngineView* view, const QString& condition, int timeout = kWebViewStepTimeout) {
    return QTest::qWaitFor([&] { return js(view, condition, timeout).toBool(); }, timeout);
}
