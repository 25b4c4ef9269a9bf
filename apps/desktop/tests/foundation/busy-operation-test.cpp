// A screen's operations one at a time: a second one while the first runs is
// dropped, a failure is kept as the error until the next operation starts, and
// nothing is touched once the screen is gone.
#include "foundation/busy-operation.h"
#include "foundation/errors.h"
#include "support/manual-gate.h"

#include <QTest>
#include <memory>

namespace {

// A screen: its busy flag and error, and what it was shown as it changed.
struct Screen : QObject {
    BusyOperation operation;
    QStringList seen;

    void changed() {
        seen << (operation.busy ? QStringLiteral("busy") : operation.error.value_or(QStringLiteral("idle")));
    }
};

// An operation that waits for `gate`, then fails when `failure` is not empty.
std::function<QCoro::Task<>()> step(ManualGate& gate, QString failure, int& runs) {
    return [&gate, failure, &runs]() -> QCoro::Task<> {
        ++runs;
        co_await gate.opened();
        if (!failure.isEmpty())
            throw StateError(failure);
    };
}

} // namespace

class BusyOperationTest : public QObject {
    Q_OBJECT
  private slots:
    void oneAtATimeWithItsFailureKept() {
        Screen screen;
        int runs = 0;
        ManualGate first;
        const auto changed = [&screen] { screen.changed(); };
        BusyOperation::run(&screen, &screen.operation, step(first, QStringLiteral("Upload failed."), runs),
                           changed);
        QVERIFY(screen.operation.busy);
        ManualGate second;
        BusyOperation::run(&screen, &screen.operation, step(second, QString(), runs), changed);
        QCOMPARE(runs, 1); // dropped while the first runs
        first.open();
        QVERIFY(!screen.operation.busy);
        QCOMPARE(screen.operation.error.value_or(QString()), QStringLiteral("Bad state: Upload failed."));
        QCOMPARE(screen.seen, (QStringList{"busy", "Bad state: Upload failed."}));

        // The next operation clears the error as it starts.
        ManualGate third;
        BusyOperation::run(&screen, &screen.operation, step(third, QString(), runs), changed);
        QCOMPARE(runs, 2);
        QVERIFY(!screen.operation.error);
        third.open();
        QCOMPARE(screen.seen, (QStringList{"busy", "Bad state: Upload failed.", "busy", "idle"}));
    }

    void aScreenGoneIsNotTouched() {
        auto screen = std::make_unique<Screen>();
        int runs = 0;
        int changes = 0;
        ManualGate gate;
        BusyOperation::run(screen.get(), &screen->operation, step(gate, QStringLiteral("Too late."), runs),
                           [&changes] { ++changes; });
        QCOMPARE(changes, 1);
        screen.reset();
        gate.open(); // would write into freed memory if the screen were still touched
        QCOMPARE(changes, 1);
    }
};

QTEST_GUILESS_MAIN(BusyOperationTest)
#include "busy-operation-test.moc"
