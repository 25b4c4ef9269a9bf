#pragma once

// What a user feels as the window frozen: the longest time the thread's event
// loop did not run, seen by a timer of 1 ms.

#include "bench-figures.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

// The longest gap between ticks of a 1 ms timer on this thread while it runs.
class FreezeWatch {
  public:
    FreezeWatch() {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1e6);
            m_clock.restart();
        });
        m_clock.start();
        m_timer.start();
    }
    // The longest gap so far, in ms, the one still open included.
    double longest() {
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1e6);
        return m_longest;
    }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_longest = 0;
};

// The freeze line of a benchmark: the medians of the console's and the
// floor's longest freeze of each round, and the verdict (target: under 100 ms).
inline void printFreezeLine(const std::vector<double>& console, const char* floorName, const std::vector<double>& floor) {
    const Figure freeze = figureOf(console);
    std::printf("  longest freeze of the user-interface thread\n    console ");
    printFigure(freeze, "ms");
    std::printf(", %s ", floorName);
    printFigure(figureOf(floor), "ms");
    std::printf(": (target: under 100 ms) %s\n", freeze.median < 100 ? "ok" : "MISSED");
}

// A line of two times without a target: the console's and the floor's medians.
inline void printTimesLine(const char* what, const std::vector<double>& console, const char* floorName,
                           const std::vector<double>& floor) {
    std::printf("  %s\n    console ", what);
    printFigure(figureOf(console), "ms");
    std::printf(", %s ", floorName);
    printFigure(figureOf(floor), "ms");
    std::printf("\n");
}
