#pragma once

// What the benchmarks of screens share: the console's look (its font,
// palette and style sheet), the event loop run until a window is idle, and
// keystrokes timed until what they caused is drawn.

#include "website-editor/shared-pages/controls/ops-palette.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QList>
#include <QStyleFactory>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>

// What every window of a benchmark draws with, a floor's included: the
// console's style (Fusion), palette and "Ops" font (the build puts it beside
// the programs), without any rule of its style sheet.
inline void useConsoleFontAndPalette() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(opsPalette());
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts"));
    for (const QString& name : fonts.entryList({QStringLiteral("Ops-*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
    QFont font(QStringLiteral("Ops"));
    font.setPixelSize(13);
    QApplication::setFont(font);
}

// The console's font and palette, and its style sheet for every window.
inline void useConsoleLook(QApplication& app) {
    useConsoleFontAndPalette();
    app.setStyleSheet(opsStyleSheet());
}

// The console's style sheet on `window` and what it holds alone, so that a
// floor beside it draws without the sheet's rules (after useConsoleFontAndPalette).
inline void useConsoleStyleSheet(QWidget& window) {
    window.setStyleSheet(opsStyleSheet());
}

// The events an action caused, the repaint of the window where it changed included.
inline void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

// Whether an item view in `window` (its headers included) has put work off
// for a moment on a timer of its own: a list lays its items out again 100 ms
// after it was resized, views lay out and repaint on timers after a change.
inline bool viewWorkPutOff(const QWidget& window) {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto putOff = [dispatcher](QAbstractItemView* view) {
        return !dispatcher->registeredTimers(view).isEmpty();
    };
    if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(&window)); view && putOff(view))
        return true;
    const QList<QAbstractItemView*> views = window.findChildren<QAbstractItemView*>();
    return std::any_of(views.begin(), views.end(), putOff);
}

// Runs the event loop until it is idle for `window`: every event the action
// caused and those they posted (layouts, repaints) handled, and nothing an
// item view of the window put off left pending. `processEvents` handles what
// is waiting (true when it handled anything), or with `wait` blocks for the
// next event first. A window that does not come idle within ten seconds ends
// the program.
template <typename ProcessEvents> void untilIdle(const QWidget& window, ProcessEvents&& processEvents) {
    QElapsedTimer bound;
    bound.start();
    for (int quiet = 0; quiet < 2;) {
        if (processEvents(false)) {
            quiet = 0;
        } else if (viewWorkPutOff(window)) {
            quiet = 0;
            processEvents(true);
        } else {
            ++quiet;
        }
        if (bound.elapsed() > 10000) {
            std::fprintf(stderr, "a window of the benchmark never came idle\n");
            std::abort();
        }
    }
}

inline void untilIdle(const QWidget& window) {
    untilIdle(window, [](bool wait) {
        return QEventLoop().processEvents(wait ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                               : QEventLoop::AllEvents);
    });
}

// Keystrokes: each word typed, then taken back with Backspace.
inline QList<int> wordKeystrokes(std::initializer_list<const char*> words) {
    QList<int> keys;
    for (const char* word : words) {
        for (const char* c = word; *c; ++c)
            keys << *c;
        for (const char* c = word; *c; ++c)
            keys << Qt::Key_Backspace;
    }
    return keys;
}

struct KeystrokeTimes {
    double mean = 0; // ms
    double most = 0; // ms, the slowest keystroke
};

// Types `keys` into `field` of a shown window, each timed from the key press
// until what it caused has been handled and drawn (with `toIdle`, until the
// window is idle: untilIdle).
inline KeystrokeTimes typeKeystrokes(QLineEdit* field, const QList<int>& keys, bool toIdle = false) {
    const auto settled = [field, toIdle] {
        if (toIdle)
            untilIdle(*field->window());
        else
            settle();
    };
    field->setFocus();
    settled();
    QElapsedTimer timer;
    KeystrokeTimes times;
    for (const int key : keys) {
        timer.start();
        if (key == Qt::Key_Backspace)
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClick(field, char(key));
        settled();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        times.mean += ms;
        times.most = std::max(times.most, ms);
    }
    if (!field->text().isEmpty())
        std::abort();
    times.mean /= double(std::max<qsizetype>(keys.size(), 1));
    return times;
}

// Counts the paints of a widget.
class Paints : public QObject {
  public:
    explicit Paints(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint)
            ++count;
        return false;
    }

  private:
    QWidget* m_widget;
};

// Runs the event loop until `done` holds, then what it left; gives up (and
// the program) after two minutes.
inline void runUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (clock.elapsed() > 120000) {
            std::fprintf(stderr, "gave up waiting after two minutes\n");
            std::exit(1);
        }
    }
    settle();
}
