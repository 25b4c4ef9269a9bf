// How long the largest legal trip-finance reply holds the user-interface
// thread (what a user feels: the window frozen while a trip's Participants
// tab loads).
//
//   finance-reply [rounds, default 10]
//
// The trip-plan reply holds 1,000 plans of 40 payments each (every payment
// succeeded, its `verified_at` written in turn with a zone and without one,
// so that half of them are local times) and the tasks reply ten tasks a
// booking; a loopback fake service answers them from a thread of its own.
// In turns, each round:
// - the console: `TripParticipantsStore::load`, the client, its checks and
//   the merging of the tasks, awaited on the event loop;
// - the floor: the same two replies fetched by a bare QNetworkAccessManager,
//   their bytes read and nothing else done.
// While each runs, a timer of 1 ms on the user-interface thread records the
// longest time between two of its ticks: the longest freeze. Printed are the
// medians (least to most) of the longest freeze of each side (target: the
// console's under 100 ms) and of the whole load's time, and, for scale, the
// decoding and checks of the plans reply run on this one thread.

#include "bench-figures.h"
#include "foundation/json.h"
#include "freeze-watch.h"
#include "service-thread.h"
#include "support/run-task.h"
#include "support/trip-finance-fixtures.h"
#include "website-editor/trips/trip-participants-contract.h"
#include "website-editor/trips/trip-participants-store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

using tripFinance::tripId;

// The largest reply the contract allows in plans and payments (the tests'
// booking a thousand times, its paid balance in 40 payments), and ten tasks a booking.
std::pair<QByteArray, QByteArray> replies() {
    Json plans = tripFinance::planReplyOf(1000);
    Json tasks = Json::array();
    for (Json& plan : plans["plans"]) {
        const std::string booking = plan["booking"]["booking_id"];
        Json payments = Json::array();
        for (int p = 0; p < 40; ++p) {
            payments.push_back(Json{{"payment_id", QStringLiteral("1a2b3c4d-0000-4000-8000-%1")
                                                       .arg(p, 12, 10, QLatin1Char('0'))
                                                       .toStdString()},
                                    {"status", "succeeded"},
                                    {"verified_at", p % 2 ? "2026-01-10T09:00:00.123456Z" : "2026-01-10T09:00:00"},
                                    {"amount", 3500}});
        }
        plan["payments"] = std::move(payments);
        for (int t = 0; t < 10; ++t) {
            tasks.push_back(Json{{"booking_id", booking},
                                 {"kind", "preparation"},
                                 {"due_date", "2027-05-01"},
                                 {"completed_at", nullptr},
                                 {"definition", {{"title", "Task " + std::to_string(t)}, {"note", "Bring a headlamp."}}},
                                 {"answers", Json::array()}});
        }
    }
    return {encodeJson(plans),
            encodeJson(Json{{"contract_version", "tarnwick-booking-tasks-v1"}, {"mode", "sandbox"}, {"tasks", std::move(tasks)}})};
}

struct Run {
    double freeze = 0;
    double total = 0;
};

template <typename Work> Run timed(Work work) {
    QElapsedTimer clock;
    clock.start();
    FreezeWatch watch;
    work();
    return {watch.longest(), clock.nsecsElapsed() / 1e6};
}

QByteArray fetched(QNetworkAccessManager& network, const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("authorization", "Bearer bench-token");
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const auto [plansReply, tasksReply] = replies();
    ServiceThread service([&](FakeHttpService& fake) {
        fake.route("GET", QStringLiteral("/sandbox/ops/trips/") + tripId + QStringLiteral("/trip-plans"),
                   FakeResponse::json(200, plansReply));
        fake.route("GET", QStringLiteral("/sandbox/ops/trips/") + tripId + QStringLiteral("/tasks"),
                   FakeResponse::json(200, tasksReply));
    });
    Settings settings = Settings::build();
    settings.apiBaseUrl = service.url();
    const QUrl base = service.url();
    QNetworkAccessManager network;

    std::vector<double> consoleFreeze, consoleTotal, floorFreeze, floorTotal, oneThread;
    for (int round = 0; round < rounds; ++round) {
        const auto console = [&] {
            return timed([&] {
                const Json plans = runTask(TripParticipantsStore(QStringLiteral("bench-token"), settings).load(tripId));
                if (plans.size() != 1000)
                    std::abort();
            });
        };
        const auto floor = [&] {
            return timed([&] {
                const QString trip = QStringLiteral("/sandbox/ops/trips/") + tripId;
                QUrl plansUrl = base;
                plansUrl.setPath(trip + QStringLiteral("/trip-plans"));
                QUrl tasksUrl = base;
                tasksUrl.setPath(trip + QStringLiteral("/tasks"));
                if (fetched(network, plansUrl).size() != plansReply.size() ||
                    fetched(network, tasksUrl).size() != tasksReply.size())
                    std::abort();
            });
        };
        Run a, b;
        inTurns(round, [&] { a = console(); }, [&] { b = floor(); });
        consoleFreeze.push_back(a.freeze);
        consoleTotal.push_back(a.total);
        floorFreeze.push_back(b.freeze);
        floorTotal.push_back(b.total);
        QElapsedTimer clock;
        clock.start();
        validateTripParticipantPlans(parseJson(plansReply), tripId);
        oneThread.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("Finance reply benchmark: %.1f MB of plans (1,000 plans of 40 payments) and %.1f MB of tasks, "
                "%d rounds, median (least to most)\n",
                plansReply.size() / 1e6, tasksReply.size() / 1e6, rounds);
    printFreezeLine(consoleFreeze, "bare fetch", floorFreeze);
    printTimesLine("whole load (no target: the checks' time now runs beside the event loop)", consoleTotal,
                   "bare fetch", floorTotal);
    std::printf("  decoding and checking the plans reply on one thread (no longer on the user-interface thread)\n    ");
    printFigure(figureOf(oneThread), "ms");
    std::printf("\n");
    return 0;
}
