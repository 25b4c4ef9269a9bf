/*
 * Checks the store that loads trips from the trip service and saves them one by one, with a fake
 * HTTP service in place of the real one. A load checks every record and then fills two maps by
 * trip id: the version that the next save must name, and the canonical text that shows whether a
 * trip has changed. A save validates first, skips an unchanged trip, sends the rest with the
 * expected version, and checks the reply before the maps move on. Most failure tests therefore
 * compare both the message and the maps, which must stay as they were.
 */
#include "foundation/errors.h"
#include "support/fake-api.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/run-task.h"
#include "support/task-failure.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"

#include <QTest>

namespace {

Json parse(const QString& text) {
    return parseJson(text.toUtf8());
}

// The valid starting point that the tests change one value at a time. Its numbers sit on edges: 10
// spots with 7 filled leave 3, exactly the threshold, and the trip is launched, so it needs its
// spot types.
const char* const alpineConfiguration = R"({
    "trip_id": "alpine-medicine-2025", "title": "Alpine Medicine",
    "start_date": "2025-03-01", "end_date": "2025-03-08",
    "total_spots": 10, "filled_spots": 7, "limited_spots_threshold": 3, "expiration_days": 7,
    "publication": "launched", "currency": "usd",
    "spot_types": [
        {"id": "medical", "title": "Medical participant", "total_price": 250000, "deposit_price": 50000,
         "category": "medical"},
        {"id": "companion", "title": "Companion", "total_price": 180000, "deposit_price": null,
         "category": "non_medical"}],
    "add_ons": [{"id": "single-room", "title": "Single room", "total_price": 40000, "deposit_price": null}]
})";

TripConfiguration alpine() {
    return parse(QString::fromUtf8(alpineConfiguration));
}

// Starts from a new Alpine trip on each call, so a row's changes never reach another row.
TripConfiguration changed(const QStringList& operations) {
    return patched(alpine(), operations);
}

// Numbers the ids from extra-0 upwards. Equal ids would be refused for their own reason and hide
// the limit on the count that the rows are about.
QString manyProducts(int count) {
    QStringList products;
    for (int i = 0; i < count; ++i)
        products << QStringLiteral(
                        R"({"id": "extra-%1", "title": "Extra", "total_price": 100, "deposit_price": null})")
                        .arg(i);
    return QLatin1Char('[') + products.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Returns the message of a refused configuration, or an empty text when it is accepted. Only
// StateError is caught, so a validator that threw another type would fail the test and not look
// like a plain refusal.
QString failureOf(const TripConfiguration& configuration) {
    try {
        TripCatalogStore::validateConfiguration(configuration);
    } catch (const StateError& error) {
        return error.message();
    }
    return {};
}

// Only id and title differ from the Alpine trip, so records made from it have the same spots,
// dates and prices.
TripConfiguration trip(const QString& id, const QString& title) {
    TripConfiguration configuration = alpine();
    configuration["trip_id"] = id.toStdString();
    configuration["title"] = title.toStdString();
    return configuration;
}

// A reply of the trip contract carrying `value` under `key`.
QByteArray tripReply(const char* key, const Json& value) {
    return encodeJson(Json{{"contract_version", "tarnwick-trips-v1"}, {"mode", "sandbox"}, {key, value}});
}

// A catalogue reply holds a list under "trips", while the reply to a save holds one record under
// "trip".
QByteArray catalogReply(const Json& records) {
    return tripReply("trips", records);
}

QByteArray savedReply(const Json& record) {
    return tripReply("trip", record);
}

// The version the store holds for the Alpine trip, as JSON text.
QByteArray versionOf(const TripCatalogStore& store) {
    return encodeJson(member(store.versions(), "alpine-medicine-2025"));
}

// Gives the form in which taskFailure reports a StateError, so that expected texts show the error
// type as well as the sentence.
QString stateError(const QString& sentence) {
    return QStringLiteral("Bad state: ") + sentence;
}

const QString token = QStringLiteral("session-token-1");
const QString catalogPath = QStringLiteral("/sandbox/trips");
const QString alpinePath = QStringLiteral("/sandbox/trips/alpine-medicine-2025");

} // namespace

class TripCatalogStoreTest : public QObject {
    Q_OBJECT
  private slots:
    void rejectsConfigurations_data() {
        QTest::addColumn<QStringList>("patch");
        QTest::addColumn<QString>("expected");

        // One sentence covers each group of checks, and the row shows which group answers first.
        const QString numbers = QStringLiteral("Enter whole numbers for total, filled and limited spots.");
        const QString fields = QStringLiteral("Invalid trip message fields.");
        const QString settings = QStringLiteral("Invalid saved trip configuration.");
        const QString products = QStringLiteral("Invalid trip products.");
        const QString product = QStringLiteral("Invalid trip price or deposit.");

        QTest::newRow("filled spots as text") << QStringList{set("/filled_spots", R"("7")")} << numbers;
        // 10.0 equals a whole number but is written as a fraction, and the check goes by the JSON
        // number type.
        QTest::newRow("total spots with a fraction") << QStringList{set("/total_spots", "10.0")} << numbers;
        // A missing threshold gets the sentence about numbers and not the one about fields, so the
        // three spot counts are looked at before the set of keys.
        QTest::newRow("no threshold") << QStringList{removed("/limited_spots_threshold")} << numbers;
        QTest::newRow("threshold null") << QStringList{set("/limited_spots_threshold", "null")} << numbers;

        QTest::newRow("key outside the record") << QStringList{set("/notes", R"("x")")} << fields;
        QTest::newRow("no currency") << QStringList{removed("/currency")} << fields;
        QTest::newRow("no add-ons") << QStringList{removed("/add_ons")} << fields;

        QTest::newRow("empty trip id") << QStringList{set("/trip_id", R"("")")} << settings;
        QTest::newRow("trip id with a blank")
            << QStringList{set("/trip_id", R"("alpine medicine")")} << settings;
        // The id becomes part of the request path when the trip is saved, so dots and slashes may
        // not pass.
        QTest::newRow("trip id with a path") << QStringList{set("/trip_id", R"("../admin")")} << settings;
        QTest::newRow("trip id of 121 characters")
            << QStringList{set("/trip_id", jsonString(QString(121, QLatin1Char('a'))))} << settings;
        QTest::newRow("empty title") << QStringList{set("/title", R"("")")} << settings;
        QTest::newRow("title with a trailing blank")
            << QStringList{set("/title", R"("Alpine Medicine ")")} << settings;
        // The raw string keeps the backslash, so it is the JSON parser that makes the no-break
        // space. Blanks around a title include this one, not only the ASCII space.
        QTest::newRow("title with a leading no-break space")
            << QStringList{set("/title", R"("\u00a0Alpine")")} << settings;
        QTest::newRow("title of 201 characters")
            << QStringList{set("/title", jsonString(QString(201, QLatin1Char('t'))))} << settings;
        // Has the right shape but is no calendar day, so matching the digits alone would not be
        // enough.
        QTest::newRow("February 30") << QStringList{set("/start_date", R"("2025-02-30")")} << settings;
        QTest::newRow("start before 2000") << QStringList{set("/start_date", R"("1999-12-31")")} << settings;
        QTest::newRow("end after 2099") << QStringList{set("/end_date", R"("2100-01-01")")} << settings;
        // One day before the start of 2025-03-01; an end on the start day itself is accepted.
        QTest::newRow("end before start") << QStringList{set("/end_date", R"("2025-02-28")")} << settings;
        QTest::newRow("date with time")
            << QStringList{set("/start_date", R"("2025-03-01T00:00")")} << settings;
        QTest::newRow("no total spots") << QStringList{set("/total_spots", "0")} << settings;
        QTest::newRow("total spots above 100000") << QStringList{set("/total_spots", "100001")} << settings;
        QTest::newRow("more filled than total") << QStringList{set("/filled_spots", "11")} << settings;
        QTest::newRow("negative filled") << QStringList{set("/filled_spots", "-1")} << settings;
        QTest::newRow("threshold above 100000")
            << QStringList{set("/limited_spots_threshold", "100001")} << settings;
        QTest::newRow("expiration of 3651 days") << QStringList{set("/expiration_days", "3651")} << settings;
        QTest::newRow("negative expiration") << QStringList{set("/expiration_days", "-1")} << settings;
        // Only the three spot counts have the sentence about whole numbers; a text here counts as
        // an invalid setting.
        QTest::newRow("expiration as text") << QStringList{set("/expiration_days", R"("7")")} << settings;
        QTest::newRow("unknown publication") << QStringList{set("/publication", R"("live")")} << settings;
        QTest::newRow("other currency") << QStringList{set("/currency", R"("eur")")} << settings;

        // The same empty list is accepted for a draft, so this rule depends on the publication
        // state.
        QTest::newRow("launched without spot types") << QStringList{set("/spot_types", "[]")} << products;
        QTest::newRow("spot types not a list") << QStringList{set("/spot_types", "{}")} << products;
        QTest::newRow("101 add-ons") << QStringList{set("/add_ons", manyProducts(101))} << products;

        // Spot types and add-ons share one set of ids: an add-on may not reuse the id of a spot
        // type, although it stands in another list.
        QTest::newRow("add-on with a spot type's id")
            << QStringList{set("/add_ons/0/id", R"("medical")")} << product;
        QTest::newRow("two spot types with one id")
            << QStringList{set("/spot_types/1/id", R"("medical")")} << product;
        QTest::newRow("product id with a blank")
            << QStringList{set("/add_ons/0/id", R"("single room")")} << product;
        QTest::newRow("product title of 161 characters")
            << QStringList{set("/add_ons/0/title", jsonString(QString(161, QLatin1Char('t'))))} << product;
        QTest::newRow("product title with a blank around")
            << QStringList{set("/spot_types/0/title", R"(" Medical")")} << product;
        QTest::newRow("price of 49 cents") << QStringList{set("/add_ons/0/total_price", "49")} << product;
        QTest::newRow("price above 99999999")
            << QStringList{set("/add_ons/0/total_price", "100000000")} << product;
        QTest::newRow("price with a fraction")
            << QStringList{set("/add_ons/0/total_price", "40000.0")} << product;
        // One above the price of 250000; a deposit equal to the price is accepted.
        QTest::newRow("deposit above the price")
            << QStringList{set("/spot_types/0/deposit_price", "250001")} << product;
        // A deposit has the same lower limit as a price, but it may also be null, as it is for the
        // companion.
        QTest::newRow("deposit of 49 cents")
            << QStringList{set("/spot_types/0/deposit_price", "49")} << product;
        QTest::newRow("spot type of another category")
            << QStringList{set("/spot_types/0/category", R"("staff")")} << product;
        QTest::newRow("spot type without category")
            << QStringList{removed("/spot_types/1/category")} << product;
        QTest::newRow("product not an object")
            << QStringList{set("/add_ons/0", R"("single-room")")} << product;
    }
    void rejectsConfigurations() {
        QFETCH(QStringList, patch);
        QFETCH(QString, expected);
        const TripConfiguration configuration = changed(patch);
        const QByteArray before = encodeJson(configuration);
        QCOMPARE(failureOf(configuration), expected);
        // Validation must not tidy up what it is given. Comparing the encoded text would also show
        // keys that had moved.
        QCOMPARE(encodeJson(configuration), before);
    }

    void acceptsConfigurations_data() {
        QTest::addColumn<QStringList>("patch");

        // Sets the title to the value it already has, so the unchanged Alpine trip is what gets
        // checked.
        QTest::newRow("as it is") << QStringList{set("/title", R"("Alpine Medicine")")};
        QTest::newRow("draft without spot types")
            << QStringList{set("/publication", R"("draft")"), set("/spot_types", "[]")};
        QTest::newRow("one-day trip") << QStringList{set("/end_date", R"("2025-03-01")")};
        QTest::newRow("leap day") << QStringList{set("/start_date", R"("2024-02-29")")};
        // Filled may reach the total of 10 but not pass it; 11 is among the refused rows.
        QTest::newRow("sold out") << QStringList{set("/filled_spots", "10")};
        QTest::newRow("threshold 0") << QStringList{set("/limited_spots_threshold", "0")};
        QTest::newRow("deposit equal to the price")
            << QStringList{set("/spot_types/0/deposit_price", "250000")};
        // The category is checked for spot types only; the same "staff" is refused there.
        QTest::newRow("add-on with any category") << QStringList{set("/add_ons/0/category", R"("staff")")};
        // Products may carry keys of their own, while an unknown key of the trip itself is
        // refused.
        QTest::newRow("extra product key") << QStringList{set("/spot_types/0/note", R"("kept")")};
        QTest::newRow("100 add-ons") << QStringList{set("/add_ons", manyProducts(100))};
        // sold_out belongs to the catalogue record and not to the configuration. It is let through
        // here without a look at its value, unlike "notes", which no record has.
        QTest::newRow("derived key held") << QStringList{set("/sold_out", R"("anything")")};
        QTest::newRow("title of 200 characters")
            << QStringList{set("/title", jsonString(QString(200, QLatin1Char('t'))))};
    }
    void acceptsConfigurations() {
        QFETCH(QStringList, patch);
        QCOMPARE(failureOf(changed(patch)), QString());
    }

    void availabilityLabel_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("filled");
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one left") << qint64(10) << qint64(9) << qint64(3) << "1 Spot Left!";
        // 10 less 7 leaves 3, and the threshold itself still counts as limited; with 4 left the
        // label is "Available".
        QTest::newRow("at the threshold") << qint64(10) << qint64(7) << qint64(3) << "3 Spots Left!";
        QTest::newRow("above the threshold") << qint64(10) << qint64(6) << qint64(3) << "Available";
        // No spots left is also within the threshold, so this case has to win over the count, or
        // the label would speak of 0 spots.
        QTest::newRow("sold out") << qint64(10) << qint64(10) << qint64(3) << "Sold out";
        // A threshold of 0 turns the countdown off: the one spot left is above it, and the label
        // goes straight from "Available" to "Sold out".
        QTest::newRow("threshold 0") << qint64(10) << qint64(9) << qint64(0) << "Available";
        QTest::newRow("threshold 0, sold out") << qint64(10) << qint64(10) << qint64(0) << "Sold out";
    }
    void availabilityLabel() {
        QFETCH(qint64, total);
        QFETCH(qint64, filled);
        QFETCH(qint64, threshold);
        QFETCH(QString, expected);
        QCOMPARE(tripAvailabilityLabel(total, filled, threshold), expected);
    }

    void configurationOfRecord() {
        // The keys are shuffled on purpose, and the record has four more than a configuration:
        // version, remaining_spots, sold_out and availability_label.
        const Json record = parse(R"({"availability_label": "3 Spots Left!", "add_ons": [], "version": 4,
            "currency": "usd", "publication": "draft", "sold_out": false, "remaining_spots": 3,
            "expiration_days": 7, "limited_spots_threshold": 3, "filled_spots": 7, "total_spots": 10,
            "end_date": "2025-03-08", "start_date": "2025-03-01", "title": "Alpine", "trip_id": "alpine",
            "spot_types": []})");
        // Compared as text because the order matters: the store recognises an unchanged trip by
        // its encoded form, so the twelve keys must come out in one fixed order.
        QCOMPARE(encodeJson(TripCatalogStore::configuration(record)),
                 QByteArray(R"({"trip_id":"alpine","title":"Alpine","start_date":"2025-03-01",)"
                            R"("end_date":"2025-03-08","total_spots":10,"filled_spots":7,)"
                            R"("limited_spots_threshold":3,"expiration_days":7,"publication":"draft",)"
                            R"("currency":"usd","spot_types":[],"add_ons":[]})"));
    }

    // Qt Test calls this before each test and each data row. Every row gets a service with no
    // routes or recorded requests, and settings that point to it, so a changed address does not
    // last either.
    void init() {
        m_service = std::make_unique<FakeHttpService>();
        m_settings = apiSettingsOf(*m_service, QString());
    }
    void cleanup() { m_service.reset(); }

    void loadsCatalogue() {
        const Json first = tripCatalogRecord(trip(QStringLiteral("alpine"), QStringLiteral("Alpine")), 4);
        const Json second = tripCatalogRecord(trip(QStringLiteral("desert"), QStringLiteral("Desert")), 2);
        const Json alpineAgain =
            tripCatalogRecord(trip(QStringLiteral("alpine"), QStringLiteral("Alpine Again")), 7);
        // A record may list its keys in any order; its configuration keeps the usual one.
        Json secondReversed = Json::object();
        const Json::object_t& members = second.get_ref<const Json::object_t&>();
        // Json keeps the order in which keys are inserted, so walking the record backwards builds
        // one with equal values and reversed keys.
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            secondReversed[it->first] = it->second;
        Json reply = parseJson(catalogReply(Json::array({first, secondReversed, alpineAgain})));
        reply["served_at"] = "2025-03-01T00:00:00Z"; // other reply keys are ignored
        m_service->route("GET", catalogPath, FakeResponse::json(200, encodeJson(reply)));

        TripCatalogStore store(m_settings);
        const TripCatalog catalog = runTask(store.load(token));

        // A later record with the same id replaces the earlier one in its place.
        const Json expected{{"alpine", TripCatalogStore::configuration(alpineAgain)},
                            {"desert", TripCatalogStore::configuration(second)}};
        QCOMPARE_JSON(catalog, expected);
        // Alpine comes twice in the reply, with versions 4 and 7. The later version is kept, in
        // the place of the first, ahead of desert.
        QCOMPARE(encodeJson(store.versions()), QByteArray(R"({"alpine":7,"desert":2})"));
        // The canonical text comes from the configuration in its usual order, although this record
        // arrived reversed. Otherwise the next save would take the trip for a changed one.
        QCOMPARE(store.canonicalJson().value(QStringLiteral("desert")),
                 encodeJson(TripCatalogStore::configuration(second)));

        const QList<RecordedRequest> requests = m_service->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].path, catalogPath);
        QCOMPARE(requests[0].header("authorization"), QByteArray("Bearer session-token-1"));
        QVERIFY(requests[0].body.isEmpty());
    }

    void savesChangedTripsOnly() {
        const TripConfiguration loaded = alpine();
        m_service->route("GET", catalogPath,
                         FakeResponse::json(200, catalogReply(Json::array({tripCatalogRecord(loaded, 4)}))));
        TripCatalogStore store(m_settings);
        runTask(store.load(token));

        // Equal to the loaded configuration, key order included: nothing is sent.
        runTask(store.save(token, alpine()));
        // No PUT route exists yet, so the count of recorded requests shows that the save ended
        // without asking the service.
        QCOMPARE(m_service->requests("PUT", alpinePath).size(), 0);

        TripConfiguration edited = alpine();
        edited["add_ons"][0]["title"] = "Private room";
        // The reply names version 5, and the store takes its next expected version from there.
        m_service->route("PUT", alpinePath,
                         FakeResponse::json(200, savedReply(tripCatalogRecord(edited, 5))));
        runTask(store.save(token, edited));

        const QList<RecordedRequest> puts = m_service->requests("PUT", alpinePath);
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts[0].header("authorization"), QByteArray("Bearer session-token-1"));
        QVERIFY(puts[0].header("content-type").startsWith("application/json"));
        // The whole body is compared as text: the version loaded before, 4, goes along so that the
        // service can notice a change made elsewhere, and the trip keeps its key order.
        QCOMPARE(puts[0].body, QByteArray(R"({"contract_version":"tarnwick-trips-v1","mode":"sandbox",)"
                                          R"("expected_version":4,"trip":)") +
                                   encodeJson(edited) + '}');
        QCOMPARE(versionOf(store), QByteArray("5"));

        // Saved now: the same configuration again sends nothing.
        runTask(store.save(token, edited));
        QCOMPARE(m_service->requests("PUT", alpinePath).size(), 1);
    }

    void savesNewTripWithVersionZero() {
        m_service->route("PUT", alpinePath,
                         FakeResponse::json(200, savedReply(tripCatalogRecord(alpine(), 1))));
        // Nothing is loaded first, so the store knows no version of this trip. It then sends 0,
        // which stands for a trip the service does not have yet, and holds version 1 from the
        // reply.
        TripCatalogStore store(m_settings);
        runTask(store.save(token, alpine()));
        const QList<RecordedRequest> puts = m_service->requests("PUT", alpinePath);
        QCOMPARE(puts.size(), 1);
        QCOMPARE(encodeJson(parseJson(puts[0].body)["expected_version"]), QByteArray("0"));
        QCOMPARE(encodeJson(store.versions()), QByteArray(R"({"alpine-medicine-2025":1})"));
    }

    void rejectsBeforeSending() {
        TripCatalogStore store(m_settings);
        TripConfiguration invalid = alpine();
        invalid["filled_spots"] = "7";
        QCOMPARE(taskFailure(store.save(token, invalid)),
                 stateError(QStringLiteral("Enter whole numbers for total, filled and limited spots.")));
        // An id that would change the request path never reaches it.
        invalid = alpine();
        invalid["trip_id"] = "../../admin";
        QCOMPARE(taskFailure(store.save(token, invalid)),
                 stateError(QStringLiteral("Invalid saved trip configuration.")));
        // Counts requests of every method and path, so neither refused trip has reached the
        // service in any form.
        QCOMPARE(m_service->requests().size(), 0);
    }

    // Failed saves raise the status's sentence and leave the store's maps as they were.
    void reportsFailedSaves_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        const QString failed =
            QStringLiteral("Bad state: Sandbox trip service failed (%1). Your edits are still here.");
        // A 409 has two meanings, told apart by the error code in the body. This code is about
        // capacity; any other is read as a change made elsewhere.
        QTest::newRow("409 reserved spots")
            << 409 << QByteArray(R"({"error": "reserved_spots_conflict"})")
            << stateError(
                   QStringLiteral("This capacity would remove spots reserved at checkout. Keep enough spots "
                                  "for those customers to finish."));
        QTest::newRow("409 other") << 409 << QByteArray(R"({"error": "version_conflict"})")
                                   << stateError(QStringLiteral(
                                          "The trip changed elsewhere or its page is not saved. "
                                          "Load the saved website before saving again."));
        // The known code inside a list does not count: it is looked for under "error" in an
        // object, and any other shape gets the general sentence.
        QTest::newRow("409 list") << 409 << QByteArray(R"(["reserved_spots_conflict"])")
                                  << stateError(QStringLiteral(
                                         "The trip changed elsewhere or its page is not saved. "
                                         "Load the saved website before saving again."));
        QTest::newRow("400") << 400 << QByteArray(R"({"error": "invalid"})")
                             << stateError(
                                    QStringLiteral("Check trip dates, capacity, prices and deposits. Launch "
                                                   "needs at least one spot type."));
        // Of the 503 replies only the one about email scheduling has its own path. Other codes,
        // and bodies that cannot be read at all, end in the general sentence with the status.
        QTest::newRow("503 other code")
            << 503 << QByteArray(R"({"error": "maintenance"})") << failed.arg(503);
        QTest::newRow("503 not JSON") << 503 << QByteArray("<html>busy</html>") << failed.arg(503);
        QTest::newRow("503 not UTF-8") << 503 << QByteArray("\xff\xfe") << failed.arg(503);
        // An expired or refused session gets no treatment of its own here: 401 and 403 read like
        // any other failed status.
        QTest::newRow("401 like any failure")
            << 401 << QByteArray(R"({"error": "unauthorized"})") << failed.arg(401);
        QTest::newRow("403 like any failure") << 403 << QByteArray() << failed.arg(403);
        // The body is a valid saved trip, yet only status 200 counts as success.
        QTest::newRow("201") << 201 << savedReply(tripCatalogRecord(alpine(), 5)) << failed.arg(201);
        QTest::newRow("500") << 500 << QByteArray() << failed.arg(500);
        // A 200 is not enough either: contract and mode are checked before the trip inside is
        // looked at.
        QTest::newRow("200 of another contract")
            << 200 << QByteArray(R"({"contract_version": "tarnwick-trips-v2", "mode": "sandbox"})")
            << stateError(QStringLiteral("Invalid trip service response."));
        QTest::newRow("200 in live mode")
            << 200 << QByteArray(R"({"contract_version": "tarnwick-trips-v1", "mode": "live"})")
            << stateError(QStringLiteral("Invalid trip service response."));
        QTest::newRow("200 list") << 200 << QByteArray("[]")
                                  << stateError(QStringLiteral("Invalid trip service response."));
        QTest::newRow("200 without trip")
            << 200 << QByteArray(R"({"contract_version": "tarnwick-trips-v1", "mode": "sandbox"})")
            << stateError(QStringLiteral("Invalid trip record."));
        // The record is valid in itself but belongs to another trip, so taking it over would store
        // a version for a trip that was not sent.
        QTest::newRow("200 with another trip")
            << 200
            << savedReply(tripCatalogRecord(trip(QStringLiteral("desert"), QStringLiteral("Desert")), 5))
            << stateError(QStringLiteral("Saved trip identity mismatch."));
        // A catalogue record has 16 keys, and one more is refused. The lambda runs at once, only
        // to build this reply.
        QTest::newRow("200 with a trip of 17 keys") << 200 << [] {
            Json record = tripCatalogRecord(alpine(), 5);
            record["notes"] = "";
            return savedReply(record);
        }() << stateError(QStringLiteral("Invalid trip message fields."));
    }
    void reportsFailedSaves() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_service->route(
            "GET", catalogPath,
            FakeResponse::json(200, catalogReply(Json::array({tripCatalogRecord(alpine(), 4)}))));
        m_service->route("PUT", alpinePath, FakeResponse::json(status, body));
        TripCatalogStore store(m_settings);
        runTask(store.load(token));
        // Taken after the load, when the maps hold version 4 and the loaded text; a failed save
        // must leave both as they are.
        const QByteArray versions = encodeJson(store.versions());
        const auto canonical = store.canonicalJson();

        TripConfiguration edited = alpine();
        // The trip has to differ from the loaded one, or the save would end without a request and
        // no failure could occur.
        edited["total_spots"] = 12;
        QCOMPARE(taskFailure(store.save(token, edited)), expected);
        QCOMPARE(encodeJson(store.versions()), versions);
        QCOMPARE(store.canonicalJson(), canonical);
    }

    void decoderErrorsPassOn_data() {
        // These two statuses pass a decoding error on as it is. A 503 with an unreadable body
        // gives the general sentence instead, as the rows above show.
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("409") << 409;
    }
    void decoderErrorsPassOn() {
        QFETCH(int, status);
        // The JSON breaks off after the first key. It is the decoder that fails, so the text
        // begins with the format error and not with "Bad state".
        m_service->route("PUT", alpinePath, FakeResponse::json(status, "{\"contract_version\": "));
        TripCatalogStore store(m_settings);
        QVERIFY(taskFailure(store.save(token, alpine())).startsWith(QStringLiteral("FormatException: ")));
    }

    void rejectsCatalogues_data() {
        QTest::addColumn<QStringList>("patch"); // changes of the third record
        QTest::addColumn<QString>("expected");

        QTest::newRow("17th key") << QStringList{set("/notes", R"("x")")} << "Invalid trip message fields.";
        QTest::newRow("missing key") << QStringList{removed("/sold_out")} << "Invalid trip message fields.";
        // A saved trip has at least version 1; 0 is what the store sends for a trip the service
        // does not have yet.
        QTest::newRow("version 0") << QStringList{set("/version", "0")}
                                   << "Invalid saved trip configuration.";
        // 9007199254740991 is the largest whole number up to which a double holds every whole
        // number exactly; this is the next one.
        QTest::newRow("version 2^53")
            << QStringList{set("/version", "9007199254740992")} << "Invalid saved trip configuration.";
        QTest::newRow("version with a fraction")
            << QStringList{set("/version", "3.0")} << "Invalid saved trip configuration.";
        QTest::newRow("more filled than total")
            << QStringList{set("/filled_spots", "11")} << "Invalid saved trip configuration.";
        // The derived values are worked out again and compared: 10 less 7 is 3, so 4 is refused
        // even though it could be a valid count.
        QTest::newRow("wrong remaining spots")
            << QStringList{set("/remaining_spots", "4")} << "Invalid trip availability.";
        QTest::newRow("wrong sold out")
            << QStringList{set("/sold_out", "true")} << "Invalid trip availability.";
        // With 3 spots left and a threshold of 3 the label has to be "3 Spots Left!".
        QTest::newRow("wrong label") << QStringList{set("/availability_label", R"("Available")")}
                                     << "Invalid trip availability.";
        QTest::newRow("launched without spot types")
            << QStringList{set("/spot_types", "[]")} << "Invalid trip products.";
        // An empty JSON pointer names the whole document, so the record itself is replaced by a
        // list.
        QTest::newRow("record not an object") << QStringList{set("", "[]")} << "Invalid trip record.";
    }
    void rejectsCatalogues() {
        QFETCH(QStringList, patch);
        QFETCH(QString, expected);
        const Json first = tripCatalogRecord(trip(QStringLiteral("first"), QStringLiteral("First")), 1);
        m_service->route("GET", catalogPath, FakeResponse::json(200, catalogReply(Json::array({first}))));
        TripCatalogStore store(m_settings);
        runTask(store.load(token));

        // The broken record comes last, after two valid ones, so a store that filled its maps
        // while reading would already hold the second trip when it fails.
        const Json second = tripCatalogRecord(trip(QStringLiteral("second"), QStringLiteral("Second")), 2);
        const Json third =
            patched(tripCatalogRecord(trip(QStringLiteral("third"), QStringLiteral("Third")), 3), patch);
        m_service->route("GET", catalogPath,
                         FakeResponse::json(200, catalogReply(Json::array({first, second, third}))));

        // The load stands or falls as a whole: the maps still show the first load, with the trip
        // "first" alone.
        QCOMPARE(taskFailure(store.load(token)), stateError(expected));
        QCOMPARE(encodeJson(store.versions()), QByteArray(R"({"first":1})"));
        QCOMPARE(store.canonicalJson().keys(), QList<QString>{QStringLiteral("first")});
    }

    void rejectsCatalogueWithoutList() {
        m_service->route(
            "GET", catalogPath,
            FakeResponse::json(200, R"({"contract_version": "tarnwick-trips-v1", "mode": "sandbox"})"));
        TripCatalogStore store(m_settings);
        QCOMPARE(taskFailure(store.load(token)), stateError(QStringLiteral("Invalid trip catalog.")));
    }

    // Replies within the cap that once crashed or froze the console: one object
    // of 200,000 keys (other reply keys, ignored) loads; a value nested 100,000
    // deep is refused as malformed before anything is built from it.
    void hostileRepliesWithinTheCap_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("loads");
        QByteArray keys = R"("served":{)";
        // Counts down so that the last entry, k1, can close the object in place of a comma.
        for (int i = 200000; i > 0; --i)
            keys += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + (i > 1 ? "," : "}");
        QTest::newRow("200,000 keys") << keys << true;
        QTest::newRow("100,000 deep")
            << R"("served":)" + QByteArray(100000, '[') + QByteArray(100000, ']') << false;
    }
    void hostileRepliesWithinTheCap() {
        QFETCH(QByteArray, extra);
        QFETCH(bool, loads);
        const Json first = tripCatalogRecord(trip(QStringLiteral("first"), QStringLiteral("First")), 1);
        QByteArray body = catalogReply(Json::array({first}));
        // Opens the finished reply again, so that the extra key stands beside the contract, the
        // mode and a valid trip.
        body.chop(1); // "}"
        body += "," + extra + "}";
        // Keeps the row about structure: a larger body would be refused for its size before its
        // content mattered.
        QVERIFY(body.size() <= 4194304);
        m_service->route("GET", catalogPath, FakeResponse::json(200, body));
        TripCatalogStore store(m_settings);
        if (loads) {
            const TripCatalog catalog = runTask(store.load(token));
            QCOMPARE_JSON(catalog, Json({{"first", TripCatalogStore::configuration(first)}}));
        } else {
            // The nesting sits under a key that the store ignores, yet the reply fails, because
            // the depth limit applies to the whole text.
            QCOMPARE(taskFailure(store.load(token)),
                     QStringLiteral("FormatException: JSON nested 512 levels deep or more."));
            QVERIFY(store.canonicalJson().isEmpty());
        }
    }

    // The reply cap holds at exactly 4194304 bytes, on every status.
    void capsReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expected");
        const QString tooLarge = stateError(QStringLiteral("Trip response too large."));
        // 4194304 bytes are 4 times 1024 times 1024. This size still loads, and one byte more does
        // not.
        QTest::newRow("200 at the cap") << 200 << 4194304 << QString();
        QTest::newRow("200 one byte over") << 200 << 4194305 << tooLarge;
        // The size is reported ahead of the status: the 500 does not get its usual sentence.
        QTest::newRow("500 one byte over") << 500 << 4194305 << tooLarge;
    }
    void capsReplies() {
        QFETCH(int, status);
        QFETCH(int, size);
        QFETCH(QString, expected);
        QByteArray body = catalogReply(Json::array());
        // Blanks after the closing brace are valid JSON, so the body reaches the exact size and
        // still loads at the cap.
        body.append(QByteArray(size - body.size(), ' '));
        FakeResponse response = FakeResponse::json(status, body);
        // The largest accepted body takes 64 full chunks, and the byte too many comes alone in a
        // 65th, so the cap has to hold over the sum of the chunks.
        response.chunkSize = 65536;
        m_service->route("GET", catalogPath, response);
        TripCatalogStore store(m_settings);
        QCOMPARE(taskFailure(store.load(token)), expected);
    }

    void recoversWhenSchedulingIsNotConfirmed() {
        m_service->route("GET", catalogPath,
                         QList<FakeResponse>{FakeResponse::json(
                             200, catalogReply(Json::array({tripCatalogRecord(alpine(), 4)})))});
        TripCatalogStore store(m_settings);
        runTask(store.load(token));
        // Kept to show later that the failed save leaves the canonical text alone, although the
        // version moves on.
        const QByteArray loadedText = store.canonicalJson().value(QStringLiteral("alpine-medicine-2025"));

        TripConfiguration edited = alpine();
        edited["total_spots"] = 12;
        // The reload holds what was sent, its product keys in another order.
        Json reloaded = tripCatalogRecord(edited, 5);
        reloaded["spot_types"][0] = parseJson(R"({"category": "medical", "deposit_price": 50000,
            "id": "medical", "title": "Medical participant", "total_price": 250000})");
        // Replaces the first catalogue: after the 503 the store loads the trips again by itself
        // and finds version 5 with what it sent.
        m_service->route("GET", catalogPath, FakeResponse::json(200, catalogReply(Json::array({reloaded}))));
        // The list is answered in order: the first save meets the scheduling failure, the second
        // succeeds.
        m_service->route(
            "PUT", alpinePath,
            QList<FakeResponse>{
                FakeResponse::json(503, R"({"error": "trip_saved_email_scheduling_needs_attention"})"),
                FakeResponse::json(200, savedReply(tripCatalogRecord(edited, 6)))});

        // The service has kept the trip, but the save still fails for the caller, because the
        // emails are not confirmed.
        QCOMPARE(
            taskFailure(store.save(token, edited)),
            stateError(QStringLiteral("Trip settings were saved, but email scheduling was not confirmed. "
                                      "Choose Save & publish again to retry scheduling.")));
        QCOMPARE(versionOf(store), QByteArray("5"));
        // With the old text in place the trip still counts as changed. If the reloaded text were
        // stored, the next save would find no difference and the scheduling would not be tried
        // again.
        QCOMPARE(store.canonicalJson().value(QStringLiteral("alpine-medicine-2025")), loadedText);

        // Saving again sends the same configuration with the current version.
        runTask(store.save(token, edited));
        const QList<RecordedRequest> puts = m_service->requests("PUT", alpinePath);
        QCOMPARE(puts.size(), 2);
        // The bodies differ in the expected version alone: 4 from the load, then 5 from the reload
        // after the failure.
        QCOMPARE(puts[1].body,
                 QByteArray(puts[0].body).replace("\"expected_version\":4", "\"expected_version\":5"));
        QCOMPARE(versionOf(store), QByteArray("6"));
    }

    void keepsVersionWhenChangedWhileScheduling() {
        m_service->route(
            "GET", catalogPath,
            FakeResponse::json(200, catalogReply(Json::array({tripCatalogRecord(alpine(), 4)}))));
        TripCatalogStore store(m_settings);
        runTask(store.load(token));

        TripConfiguration edited = alpine();
        edited["total_spots"] = 12;
        TripConfiguration other = alpine();
        // Someone else's change: the reload shows 20 spots where 12 were sent, so the saved trip
        // is no longer this one.
        other["total_spots"] = 20;
        m_service->route("GET", catalogPath,
                         FakeResponse::json(200, catalogReply(Json::array({tripCatalogRecord(other, 6)}))));
        m_service->route(
            "PUT", alpinePath,
            FakeResponse::json(503, R"({"error": "trip_saved_email_scheduling_needs_attention"})"));

        QCOMPARE(
            taskFailure(store.save(token, edited)),
            stateError(QStringLiteral("Trip settings changed while scheduling emails. Reload saved changes "
                                      "before saving again; no newer data has been overwritten.")));
        // Taking over version 6 would let the next save replace the other change unnoticed; with 4
        // the service can still refuse it.
        QCOMPARE(versionOf(store), QByteArray("4"));

        // A reload without the trip reads the same.
        m_service->route("GET", catalogPath, FakeResponse::json(200, catalogReply(Json::array())));
        // A trip that is gone from the catalogue cannot be confirmed either, so it gets the same
        // message.
        QVERIFY(taskFailure(store.save(token, edited)).contains(QStringLiteral("changed while scheduling")));
        // And a failing reload passes its own failure on.
        m_service->route("GET", catalogPath, FakeResponse::json(500, "{}"));
        // The message carries the 500 of the reload and not the 503 of the save that led to it.
        QCOMPARE(taskFailure(store.save(token, edited)),
                 QStringLiteral("Bad state: Sandbox trip service failed (500). Your edits are still here."));
        QCOMPARE(versionOf(store), QByteArray("4"));
    }

    void reportsLostConnections() {
        // Nothing listens on this port, so the connection is refused before there is any reply to
        // check.
        m_settings.apiBaseUrl =
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort()));
        TripCatalogStore store(m_settings);
        // The empty handler is the passing case: a lost connection arrives as PlatformError, while
        // a StateError would leave the test and fail it.
        try {
            runTask(store.load(token));
            QFAIL("the load succeeded");
        } catch (const PlatformError&) {
        }
    }

    void keepsTokenOffInsecureAddresses() {
        // Plain http to a host other than this machine is refused with a StateError. The test
        // before shows the contrast: over loopback, plain http gets as far as trying to connect.
        m_settings.apiBaseUrl = QUrl(QStringLiteral("http://trips.example.org"));
        TripCatalogStore store(m_settings);
        QVERIFY(taskFailure(store.load(token)).startsWith(QStringLiteral("Bad state: ")));
    }

  private:
    // Rebuilt by init and dropped by cleanup, so a test may use the routes and recorded requests
    // of its own row only.
    std::unique_ptr<FakeHttpService> m_service;
    Settings m_settings;
};

QTEST_GUILESS_MAIN(TripCatalogStoreTest)
#include "trip-catalog-store-test.moc"
