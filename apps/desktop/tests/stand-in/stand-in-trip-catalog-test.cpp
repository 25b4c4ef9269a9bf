#include "foundation/errors.h"
#include "foundation/http-exchange.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/stand-in-sample.h"
#include "support/stand-in-session.h"
#include "support/task-failure.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"

#include <QTest>

// The sandbox trip catalogue of the stand-in services, driven by the console's own store.
class StandInTripCatalogTest : public QObject {
    Q_OBJECT
  private:
    StandInSession m_run;

  private slots:
    // A fresh service, seeded from the sample, and a session of its active account, per test.
    void init() {
        QVERIFY2(m_run.start(), m_run.standIn.output().constData());
    }
    void cleanup() { m_run.standIn.stop(); }

    void loadsTheSampleCatalogue() {
        TripCatalogStore store(m_run.settings);
        const TripCatalog catalog = runTask(store.load(m_run.token));
        Json expected = Json::object();
        Json versions = Json::object();
        const Json sample = standInSampleFile(QStringLiteral("sandbox-trips.json"));
        // Each trip is copied, not referenced, because its version is taken out: the store hands
        // out the trip without it and keeps the number in versions().
        for (Json trip : sample["trips"]) {
            const std::string id = trip["trip_id"];
            versions[id] = trip["version"];
            trip.erase("version");
            expected[id] = trip;
        }
        QCOMPARE_JSON(catalog, expected);
        QCOMPARE_JSON(store.versions(), versions);
    }

    void savesWithVersionsAndRefusesStaleOnes() {
        TripCatalogStore store(m_run.settings);
        TripCatalogStore stale(m_run.settings);
        TripCatalog catalog = runTask(store.load(m_run.token));
        runTask(stale.load(m_run.token));
        const std::string id = "trip-bighorn-2026";
        const qint64 version = store.versions()[id].get<qint64>();

        TripConfiguration edited = catalog[id];
        edited["filled_spots"] = 11;
        runTask(store.save(m_run.token, edited));
        // The saving store moves on to the new version without another load, so it could save
        // again at once.
        QCOMPARE(store.versions()[id].get<qint64>(), version + 1);

        // Another store still holds the old version: the service refuses its save.
        TripConfiguration other = catalog[id];
        // This edit starts from the trip as first loaded. Had the refused save gone through, it
        // would have changed the title and also put filled_spots back, and the final comparison
        // covers both.
        other["title"] = "Bighorn Medicine";
        QCOMPARE(
            taskFailure(stale.save(m_run.token, other)),
            QStringLiteral("Bad state: The trip changed elsewhere or its page is not saved. Load the saved "
                           "website before saving again."));

        TripCatalogStore reader(m_run.settings);
        catalog = runTask(reader.load(m_run.token));
        QCOMPARE_JSON(catalog[id], edited);
    }

    void createsNewTrips() {
        TripCatalogStore store(m_run.settings);
        TripConfiguration trip = runTask(store.load(m_run.token))["trip-backcountry-ski"];
        // The store holds no version for this id, so the save creates the trip, at version 1.
        trip["trip_id"] = "river-rescue-2027";
        runTask(store.save(m_run.token, trip));
        QCOMPARE(store.versions()["river-rescue-2027"].get<qint64>(), 1);

        TripCatalogStore reader(m_run.settings);
        const TripCatalog catalog = runTask(reader.load(m_run.token));
        // By text "river-rescue-2027" sorts before "trip-backcountry-ski", so finding it last
        // shows that the catalogue is not sorted by id and a new trip goes to the end.
        QCOMPARE(QString::fromStdString(std::prev(catalog.end()).key()), QStringLiteral("river-rescue-2027"));
        QCOMPARE_JSON(catalog["river-rescue-2027"], trip);
    }

    void refusesRequestsWithoutSession() {
        TripCatalogStore store(m_run.settings);
        QCOMPARE(taskFailure(store.load(QStringLiteral("not-a-session"))),
                 QStringLiteral("Bad state: Sandbox trip service failed (401). Your edits are still here."));
    }

    void refusesInvalidTrips_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("change"); // a merge patch of the saved body
        // The body is built from the Bighorn trip, so this patch leaves it as it is; the mismatch
        // comes from the path, which names the Alpine trip.
        QTest::newRow("trip of another id") << "/sandbox/trips/trip-alpine-medicine-2026"
                                            << R"({"trip": {"trip_id": "trip-bighorn-2026"}})";
        QTest::newRow("more filled than total") << "/sandbox/trips/trip-bighorn-2026"
                                                << R"({"trip": {"filled_spots": 13}})";
        // A merge patch replaces an array whole, so the empty list removes every spot type.
        QTest::newRow("launched without spot types") << "/sandbox/trips/trip-bighorn-2026"
                                                     << R"({"trip": {"spot_types": []}})";
        QTest::newRow("live mode") << "/sandbox/trips/trip-bighorn-2026"
                                   << R"({"mode": "live"})";
    }
    void refusesInvalidTrips() {
        QFETCH(QString, path);
        QFETCH(QString, change);
        TripCatalogStore store(m_run.settings);
        const TripCatalog catalog = runTask(store.load(m_run.token));
        // The version is the current one, so the refusal cannot be a version conflict and must
        // come from the patched part.
        Json body{{"contract_version", "tarnwick-trips-v1"},
                  {"mode", "sandbox"},
                  {"expected_version", store.versions()["trip-bighorn-2026"]},
                  {"trip", catalog["trip-bighorn-2026"]}};
        body.merge_patch(parseJson(change.toUtf8()));
        const HttpReply reply =
            m_run.standIn.exchange(m_run.settings.apiBaseUrl, "PUT", path, encodeJson(body), m_run.token);
        QCOMPARE(reply.status, 400);
        QCOMPARE_JSON(runTask(TripCatalogStore(m_run.settings).load(m_run.token)), catalog);
    }
};

QTEST_GUILESS_MAIN(StandInTripCatalogTest)
#include "stand-in-trip-catalog-test.moc"
