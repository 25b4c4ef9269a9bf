#pragma once

// A loopback fake service answering on a thread of its own: it stands for a
// remote peer, so its work runs beside the console's, not in its event loop.

#include "support/fake-http-service.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <pthread.h>
#include <time.h>

// The time `clock` reads, in milliseconds (a processor-time clock of a thread or the process).
inline double clockMilliseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class ServiceThread {
  public:
    explicit ServiceThread(const std::function<void(FakeHttpService&)>& setUp) {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this, &setUp] {
                pthread_getcpuclockid(pthread_self(), &m_clock);
                m_service = new FakeHttpService;
                setUp(*m_service);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServiceThread() {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_service; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QUrl url() const { return m_service->url(); }
    // The processor time the service's thread has used.
    double cpuMilliseconds() const { return clockMilliseconds(m_clock); }

  private:
    QThread m_thread;
    QObject m_context;
    FakeHttpService* m_service = nullptr;
    clockid_t m_clock = CLOCK_THREAD_CPUTIME_ID;
};
