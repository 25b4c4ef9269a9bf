#pragma once

// The longest the user-interface thread was held while something ran: the
// longest gap between two ticks of a 1 ms timer on that thread.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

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
