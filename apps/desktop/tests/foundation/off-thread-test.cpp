// Work run off the user-interface thread: its result reaches the awaiting
// coroutine on its own thread without being copied (a large document costs
// nothing there), the very exception the work threw comes back, and a value
// let go off the thread is freed on a worker.
#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "support/run-task.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace {

// A result that counts its copies and remembers the thread it was made on.
struct Counted {
    static inline std::atomic<int> copies{0};
    QThread* madeOn = QThread::currentThread();
    Counted() = default;
    Counted(const Counted& other) : madeOn(other.madeOn) { ++copies; }
    Counted(Counted&&) = default;
    Counted& operator=(const Counted& other) {
        madeOn = other.madeOn;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&&) = default;
};

// Tells, when the last of its copies goes, on which thread that was.
struct FreedOn {
    std::shared_ptr<std::atomic<QThread*>> thread = std::make_shared<std::atomic<QThread*>>(nullptr);
    struct Mark {
        explicit Mark(std::shared_ptr<std::atomic<QThread*>> to) : thread(std::move(to)) {}
        ~Mark() { thread->store(QThread::currentThread()); }
        std::shared_ptr<std::atomic<QThread*>> thread;
    };
    std::shared_ptr<Mark> mark = std::make_shared<Mark>(thread);
};

} // namespace

class OffThreadTest : public QObject {
    Q_OBJECT

  private slots:
    void theResultComesWithoutACopy() {
        Counted::copies = 0;
        QCoro::Task<Counted> running = offThread([] { return Counted(); });
        const Counted result = runTask(std::move(running));
        QCOMPARE(Counted::copies.load(), 0);
        QVERIFY(result.madeOn != QThread::currentThread());
    }

    void theWorksExceptionComesBack() {
        QCoro::Task<int> running = offThread([]() -> int { throw StateError(QStringLiteral("no plans")); });
        try {
            runTask(std::move(running));
            QFAIL("the failure did not come back");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), QStringLiteral("no plans"));
        }
    }

    void aValueLetGoIsFreedOnAWorker() {
        FreedOn value;
        const auto thread = value.thread;
        releaseOffThread(std::move(value));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QVERIFY(thread->load() != nullptr);
        QVERIFY(thread->load() != QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(OffThreadTest)
#include "off-thread-test.moc"
