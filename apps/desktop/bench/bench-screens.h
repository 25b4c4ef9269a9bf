#pragma once

// What the benchmarks of screens share: the console's look (its font and
// style sheet) and keystrokes timed until what they caused is drawn.

#include "website-editor/shared-pages/controls/editor-controls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>
#include <QEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>

// The "Ops" font the build puts beside the programs, and the console's style sheet.
inline void useConsoleLook(QApplication& app) {
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts"));
    for (const QString& name : fonts.entryList({QStringLiteral("Ops-*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
    QFont font(QStringLiteral("Ops"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    app.setStyleSheet(opsStyleSheet());
}

// The events an action caused, the repaint of the window where it changed included.
inline void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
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
// until what it caused has been handled and drawn.
inline KeystrokeTimes typeKeystrokes(QLineEdit* field, const QList<int>& keys) {
    field->setFocus();
    settle();
    QElapsedTimer timer;
    KeystrokeTimes times;
    for (const int key : keys) {
        timer.start();
        if (key == Qt::Key_Backspace)
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClick(field, char(key));
        settle();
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
