// The single-flight helper: one run for every caller that asks while it is
// under way, the same result or exception for each, and a run that stays
// joinable until each of its callers has resumed.
#include "foundation/errors.h"
#include "foundation/single-flight.h"
#include "support/manual-gate.h"
#include "support/task-failure.h"

#include <QTest>
#include <memory>
#include <optional>

class SingleFlightTest : public QObject {
    Q_OBJECT

    // A run that counts its starts, waits for `gate`, then yields `result`
    // or, when it is empty, fails.
    SingleFlight<QString>::Start work(int& starts, ManualGate& gate, std::optional<QString> result) {
        return [&starts, &gate, result]() -> QCoro::Task<QString> {
            ++starts;
            co_await gate.opened();
            if (!result)
                throw StateError(QStringLiteral("run failed"));
            QString value = *result;
            co_return value;
        };
    }

  private slots:
    void everyCallerGetsTheOneRunsOutcome_data() {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("expected");
        QTest::newRow("result") << false << QStringLiteral("value");
        QTest::newRow("exception") << true << QStringLiteral("Bad state: run failed");
    }

    void everyCallerGetsTheOneRunsOutcome() {
        QFETCH(bool, fails);
        QFETCH(QString, expected);
        const std::optional<QString> result = fails ? std::nullopt : std::optional(QStringLiteral("value"));
        SingleFlight<QString> flight;
        ManualGate gate;
        int starts = 0;
        QStringList outcomes;
        auto ask = [&]() -> QCoro::Task<> {
            try {
                outcomes << co_await flight.run(work(starts, gate, result));
            } catch (...) {
                outcomes << errorText(std::current_exception());
            }
        };
        for (int i = 0; i < 3; ++i)
            ask();
        QCOMPARE(starts, 1);
        QVERIFY(flight.joinable());
        QVERIFY(outcomes.isEmpty());
        gate.open();
        QCOMPARE(outcomes, QStringList(3, expected));
        QVERIFY(!flight.joinable());
    }

    // A caller that asks after the run ended, while another of its callers has
    // not resumed yet, shares the ended run; once all have resumed, the next
    // caller starts a new run.
    void runStaysJoinableUntilEveryCallerResumed() {
        SingleFlight<QString> flight;
        ManualGate gate;
        int starts = 0;
        QStringList outcomes;
        bool lateJoinerWasJoinable = false;
        auto late = [&]() -> QCoro::Task<> {
            outcomes << QStringLiteral("late: ") + co_await flight.run(work(starts, gate, QStringLiteral("new")));
        };
        auto first = [&]() -> QCoro::Task<> {
            outcomes << QStringLiteral("first: ") + co_await flight.run(work(starts, gate, QStringLiteral("one")));
            // The second caller has not resumed yet: a caller asking now shares the run.
            lateJoinerWasJoinable = flight.joinable();
            late();
        };
        auto second = [&]() -> QCoro::Task<> {
            outcomes << QStringLiteral("second: ") +
                            co_await flight.run(work(starts, gate, QStringLiteral("two")));
        };
        first();
        second();
        gate.open();
        QVERIFY(lateJoinerWasJoinable);
        QCOMPARE(starts, 1);
        QCOMPARE(outcomes, (QStringList{QStringLiteral("first: one"), QStringLiteral("late: one"),
                                        QStringLiteral("second: one")}));
        QVERIFY(!flight.joinable());

        ManualGate nextGate;
        QString next;
        auto again = [&]() -> QCoro::Task<> { next = co_await flight.run(work(starts, nextGate, QStringLiteral("two"))); };
        again();
        QCOMPARE(starts, 2);
        nextGate.open();
        QCOMPARE(next, QStringLiteral("two"));
    }

    // A run that ends without waiting answers its caller at once.
    void runThatDoesNotWait() {
        SingleFlight<int> flight;
        int starts = 0;
        auto start = [&starts]() -> QCoro::Task<int> {
            ++starts;
            co_return 7;
        };
        QCOMPARE(runTask(flight.run(start)), 7);
        QCOMPARE(runTask(flight.run(start)), 7);
        QCOMPARE(starts, 2);
    }

    // The run belongs to its callers: the helper may go away meanwhile.
    void helperGoneWhileTheRunWaits() {
        auto flight = std::make_unique<SingleFlight<QString>>();
        ManualGate gate;
        int starts = 0;
        QString outcome;
        auto ask = [&]() -> QCoro::Task<> { outcome = co_await flight->run(work(starts, gate, QStringLiteral("kept"))); };
        ask();
        flight.reset();
        gate.open();
        QCOMPARE(outcome, QStringLiteral("kept"));
    }
};

QTEST_GUILESS_MAIN(SingleFlightTest)
#include "single-flight-test.moc"
