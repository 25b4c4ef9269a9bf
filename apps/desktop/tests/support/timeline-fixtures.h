#pragma once

#include "foundation/errors.h"
#include "support/manual-gate.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/trips/trip-email-store.h"
#include "website-editor/trips/trip-timeline-drafts.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <tuple>

// The services behind a trip's timeline, for the tests of its drafts and its
// screen: what each kind's load answers, what its save stores, and failures
// and completion on the test's demand.

inline QCoro::Task<Json> failing(QString sentence) {
    throw StateError(sentence);
    co_return Json();
}

// The four kinds' services of the trip `tripId`: loads answer from `stored`,
// saves store and answer the next version, unless the test says otherwise. An
// e-mail list is checked as the trip e-mail store checks it before sending.
struct FakeTimelineServices {
    std::string tripId = "trip-alpine";
    // Kind -> {"version", data key}.
    QMap<QString, Json> stored{
        {QStringLiteral("payment"), {{"version", 2}, {"schedule", paymentSchedule()}}},
        {QStringLiteral("form"), {{"version", 3}, {"forms", Json::array({intakeForm("form-1")})}}},
        {QStringLiteral("email"), {{"version", 4}, {"emails", Json::array({tripEmail("email-1")})}}},
        {QStringLiteral("note"),
         {{"version", 5}, {"notes", Json::array({preparationNote("note-1"), preparationNote("note-2")})}}},
    };
    QMap<QString, QString> loadFailures;
    QMap<QString, QString> saveFailures;
    // Replaces a reply before it is handed back (a load's and a save's).
    std::function<Json(Json)> reshape = [](Json reply) { return reply; };
    ManualGate* loadGate = nullptr;
    ManualGate* saveGate = nullptr;
    QStringList loads;
    QList<std::tuple<QString, qint64, Json>> saves;

    Json reply(const QString& kind) const {
        Json reply{{"trip_id", tripId}};
        const Json record = stored[kind];
        for (const auto& [key, value] : record.items())
            reply[key] = value;
        return reshape(std::move(reply));
    }

    TimelineLoaders loaders() {
        TimelineLoaders all;
        for (const TimelineKind& kind : timelineKinds()) {
            all.append({kind.kind, [this, name = kind.kind]() -> QCoro::Task<Json> {
                            loads.append(name);
                            if (loadGate)
                                co_await loadGate->opened();
                            if (loadFailures.contains(name))
                                co_return co_await failing(loadFailures[name]);
                            co_return reply(name);
                        }});
        }
        return all;
    }

    TimelineSavers savers() {
        TimelineSavers all;
        for (const TimelineKind& kind : timelineKinds()) {
            all.append({kind.kind, [this, name = kind.kind, key = kind.dataKey](qint64 version,
                                                                                Json data) -> QCoro::Task<Json> {
                            saves.append({name, version, data});
                            if (name == QLatin1String("email"))
                                TripEmailStore::events(data);
                            if (saveGate)
                                co_await saveGate->opened();
                            if (saveFailures.contains(name))
                                co_return co_await failing(saveFailures[name]);
                            stored[name] = {{"version", version + 1}, {key, std::move(data)}};
                            co_return reply(name);
                        }});
        }
        return all;
    }
};

