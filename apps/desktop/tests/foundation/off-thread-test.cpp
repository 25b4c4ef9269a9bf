// Work run off the user-interface thread: it runs on another thread, its
// result reaches the awaiting coroutine moved, never copied (a parsed reply
// is copied whole otherwise), and its exception reaches it as thrown.
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/off-thread.h"
#include "support/run-task.h"
#include "support/task-failure.h"

#include <QTest>
#include <QThread>
#include <atomic>

namespace {

// A value that counts its copies.
struct Counted {
    static inline std::atomic<int> copies{0};
    QThread* madeOn = nullptr;
    Counted() = default;
    explicit Counted(QThread* thread) : madeOn(thread) {}
    Counted(const Counted& other) : madeOn(other.madeOn) { ++copies; }
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted& other) {
        madeOn = other.madeOn;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&&) noexcept = default;
};

} // namespace

class OffThreadTest : public QObject {
    Q_OBJECT
  private slots:
    void resultMovedFromAnotherThread() {
        Counted::copies = 0;
        const Counted result = runTask(offThread([] { return Counted(QThread::currentThread()); }));
        QVERIFY(result.madeOn);
        QVERIFY(result.madeOn != QThread::currentThread());
        QCOMPARE(Counted::copies.load(), 0);
    }

    void parsedReplyArrivesWhole() {
        const Json parsed = runTask(offThread([] { return parseJson(R"({"trips": [{"id": "a"}, {"id": "b"}]})"); }));
        QCOMPARE(QString::fromStdString(parsed["trips"][1]["id"].get<std::string>()), QStringLiteral("b"));
    }

    void exceptionReachesTheAwaiter() {
        QCOMPARE(taskFailure(offThread([]() -> int { throw StateError(QStringLiteral("Invalid trip catalog.")); })),
                 QStringLiteral("Bad state: Invalid trip catalog."));
    }
};

QTEST_GUILESS_MAIN(OffThreadTest)
#include "off-thread-test.moc"
