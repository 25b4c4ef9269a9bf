/*
 * Tests publicWebsiteTrips, which takes website records, a catalogue of trip configurations and a
 * clock, and returns the records to publish. The helpers build one standard configuration and one
 * stale record from JSON text, and each test merges in only the fields that matter to it. Fixed
 * clocks keep the results independent of the day on which the tests run. The tests cover which
 * trips stay listed, how configuration values replace record values, how records without a
 * configuration pass through, and which messages inconsistent input raises.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "website-editor/shared-pages/website/trip-publication.h"

#include <QTest>
#include <QTimeZone>

namespace {

Json parse(const QString& text) {
    return parseJson(text.toUtf8());
}

// A launched trip of 10 spots, 7 filled, 2025-03-01 to 2025-03-08, listed 7 days after its end.
TripConfiguration configuration(const QString& id, const QString& changes = QStringLiteral("{}")) {
    // The id replaces %1 as raw text, without JSON escaping, so it must not contain quotes or
    // backslashes.
    Json configuration = parse(QStringLiteral(R"({
        "trip_id": "%1", "title": "Alpine Medicine", "start_date": "2025-03-01", "end_date": "2025-03-08",
        "total_spots": 10, "filled_spots": 7, "limited_spots_threshold": 3, "expiration_days": 7,
        "publication": "launched", "currency": "usd",
        "spot_types": [{"id": "medical", "title": "Medical", "total_price": 250000, "deposit_price": null,
                        "category": "medical"}],
        "add_ons": []})")
                                   .arg(id));
    // Merge patch semantics apply: a null in the changes removes the key, an array replaces the
    // whole old array, and keys not named stay. The default "{}" therefore leaves the
    // configuration as it is.
    configuration.merge_patch(parse(changes));
    return configuration;
}

// A website record whose title, date label, listing year and order, and seat total all differ from
// those derived from configuration(), so a test can tell an overlaid value from one left alone.
Json record(const QString& id) {
    return parse(QStringLiteral(R"({"contract_version": "website-content-v2", "template": "trip", "id": "%1",
        "title": "Old title", "date_label": "Spring", "availability": "booking",
        "listing": {"year": 2024, "order": 1, "artwork": null}, "total_seats": 4})")
                     .arg(id));
}

// The instant is parsed once and captured by value, so every call of the returned clock gives the
// same time. An offset such as +03:00 in the text is kept in the result.
std::function<QDateTime()> clockAt(const QString& isoInstant) {
    const QDateTime now = QDateTime::fromString(isoInstant, Qt::ISODate);
    return [now] { return now; };
}

// Returns the message of the StateError raised, or an empty string when nothing is thrown, so a
// missing failure shows up as a mismatch with the expected text. Other exception types pass
// through to the test runner.
QString failureOf(const Json& records, const TripCatalog& catalog) {
    try {
        publicWebsiteTrips(records, catalog, clockAt(QStringLiteral("2025-03-01T12:00:00Z")));
    } catch (const StateError& error) {
        return error.message();
    }
    return {};
}

} // namespace

// Qt Test runs each private slot as a test; a slot with a matching _data function runs once for
// each row that function adds.
class TripPublicationTest : public QObject {
    Q_OBJECT
  private slots:
    // Whether a trip with a configuration is listed, by its publication, its expiry and the clock.
    void listsUntilExpiry_data() {
        // Each row below must supply its values in this column order and with these types.
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("listed");

        QTest::newRow("launched, before its end") << "{}"
                                                  << "2025-03-01T12:00:00Z" << true;
        QTest::newRow("draft") << R"({"publication": "draft"})"
                               << "2025-03-01T12:00:00Z" << false;
        // The trip ends on March 8 and has 7 expiration days, so it expires on March 15. The last
        // second of March 14 is still listed, and the first instant of March 15 is not.
        QTest::newRow("last day before expiry") << "{}"
                                                << "2025-03-14T23:59:59Z" << true;
        QTest::newRow("end date plus expiration days is today") << "{}"
                                                                << "2025-03-15T00:00:00Z" << false;
        QTest::newRow("one expiration day more") << R"({"expiration_days": 8})"
                                                 << "2025-03-15T23:59:59Z" << true;
        // The day is taken in UTC: 01:30 at +03:00 on March 16 is 22:30 UTC on March 15, one day
        // before the expiry of March 8 plus 8 days.
        QTest::newRow("today in UTC, tomorrow locally") << R"({"expiration_days": 8})"
                                                        << "2025-03-16T01:30:00+03:00" << true;
        // The reverse case: 21:30 at -03:00 on March 14 is already 00:30 UTC on March 15, the
        // expiry day.
        QTest::newRow("tomorrow in UTC, today locally") << "{}"
                                                        << "2025-03-14T21:30:00-03:00" << false;
        QTest::newRow("no expiration days, day before the end") << R"({"expiration_days": 0})"
                                                                << "2025-03-07T23:00:00Z" << true;
        // With zero expiration days the expiry day is the end date itself, so the trip is gone
        // from the start of that day.
        QTest::newRow("no expiration days, on the end date") << R"({"expiration_days": 0})"
                                                             << "2025-03-08T00:00:00Z" << false;
        QTest::newRow("one expiration day, on the end date") << R"({"expiration_days": 1})"
                                                             << "2025-03-08T23:00:00Z" << true;
    }
    void listsUntilExpiry() {
        QFETCH(QString, changes);
        QFETCH(QString, now);
        QFETCH(bool, listed);
        TripCatalog catalog = Json::object();
        catalog["alpine"] = configuration(QStringLiteral("alpine"), changes);
        const Json records = Json::array({record(QStringLiteral("alpine"))});
        const Json published = publicWebsiteTrips(records, catalog, clockAt(now));
        // The single record is either kept or dropped, so the size alone decides. The cast matches
        // the type of size(), as QCOMPARE needs both sides to have the same type.
        QCOMPARE(published.size(), std::size_t(listed ? 1 : 0));
    }

    void laysCatalogueOverRecords() {
        TripCatalog catalog = Json::object();
        catalog["alpine"] =
            configuration(QStringLiteral("alpine"), QStringLiteral(R"({"start_date": "2025-02-26"})"));
        catalog["full"] = configuration(
            QStringLiteral("full"),
            QStringLiteral(
                R"({"title": "Desert", "end_date": "2025-12-31", "total_spots": 12, "filled_spots": 12})"));
        // A record without a listing shows that the overlay does not create one.
        Json noListing = record(QStringLiteral("full"));
        noListing.erase("listing");
        const Json records = Json::array({record(QStringLiteral("alpine")), noListing});
        // Encoded before the call to prove that publicWebsiteTrips leaves its input untouched.
        const QByteArray before = encodeJson(records);

        const Json published =
            publicWebsiteTrips(records, catalog, clockAt(QStringLiteral("2025-03-01T12:00:00Z")));

        QCOMPARE(encodeJson(records), before);
        QCOMPARE(published.size(), std::size_t(2));
        // Existing keys keep their place; new ones follow in a fixed order.
        QCOMPARE(
            encodeJson(published[0]),
            QByteArray(R"({"contract_version":"website-content-v2","template":"trip","id":"alpine",)"
                       R"("title":"Alpine Medicine","date_label":"Feb. 26th \u2013 March 8th, 2025",)"
                       R"("availability":"booking","listing":{"year":2025,"order":226,"artwork":null},)"
                       R"("total_seats":10,"filled_seats":7,"limited_spots_threshold":3,"expiration_days":7,)"
                       R"("remaining_seats":3})")
                .replace("\\u2013", "\xE2\x80\x93"));
        QCOMPARE(encodeJson(published[1]),
                 QByteArray(R"({"contract_version":"website-content-v2","template":"trip","id":"full",)"
                            R"("title":"Desert","date_label":"March 1st \u2013 Dec. 31st, 2025",)"
                            R"("availability":"waitlist","total_seats":12,"filled_seats":12,)"
                            R"("limited_spots_threshold":3,"expiration_days":7,"remaining_seats":0})")
                     .replace("\\u2013", "\xE2\x80\x93"));
    }

    void passesRecordsWithoutConfiguration() {
        // Fields of the wrong type are deliberate: without a configuration nothing in the record
        // is interpreted, so even these values must come out unchanged.
        Json unusual = parse(QStringLiteral(R"({"id": "solo", "listing": "not an object", "total_seats": "x",
            "availability": "waitlist", "extra": [1, 2.0]})"));
        TripCatalog catalog = Json::object();
        catalog["alpine"] =
            configuration(QStringLiteral("alpine"), QStringLiteral(R"({"publication": "draft"})"));
        const Json records =
            Json::array({record(QStringLiteral("alpine")), unusual, record(QStringLiteral("other"))});

        // The clock is years past the trip's end, yet the two records without a configuration
        // remain, because expiry comes from the configuration.
        const Json published =
            publicWebsiteTrips(records, catalog, clockAt(QStringLiteral("2030-01-01T00:00:00Z")));

        QCOMPARE(published.size(), std::size_t(2));
        // The draft alpine record is dropped, so the remaining records move up and keep their
        // relative order.
        QCOMPARE_JSON(published[0], unusual);
        QCOMPARE_JSON(published[1], record(QStringLiteral("other")));
        // Without any catalogue every record passes as it is.
        QCOMPARE_JSON(publicWebsiteTrips(records, Json::object()), records);
    }

    void rejectsInconsistentInput_data() {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("expected");

        const QString identity = QStringLiteral("Duplicate or invalid website trip identity.");
        QTest::newRow("duplicate ids without configuration") << R"([{"id": "a"}, {"id": "b"}, {"id": "a"}])"
                                                             << "{}" << identity;
        QTest::newRow("id not a text") << R"([{"id": 5}])"
                                       << "{}" << identity;
        QTest::newRow("no id") << R"([{"title": "x"}])"
                               << "{}" << identity;
        QTest::newRow("record not an object") << R"(["a"])"
                                              << "{}" << identity;
        // The records array is empty here and in the rows below, so these failures come from
        // checking the catalogue itself, even where no record refers to the entry.
        QTest::newRow("configuration under another id")
            << "[]"
            << R"({"alpine": {"trip_id": "other"}})"
            << "Trip publication identity does not match the saved catalog.";
        // Only the leading space in the title makes this otherwise complete configuration invalid.
        QTest::newRow("invalid configuration") << "[]"
                                               << R"({"alpine": {"trip_id": "alpine", "title": " x"}})"
                                               << "Invalid saved trip configuration.";
        QTest::newRow("configuration with spots as text")
            << "[]"
            << R"({"alpine": {"trip_id": "alpine", "total_spots": "10"}})"
            << "Enter whole numbers for total, filled and limited spots.";
    }
    void rejectsInconsistentInput() {
        QFETCH(QString, records);
        QFETCH(QString, catalog);
        QFETCH(QString, expected);
        // Catalogue entries are complete configurations changed by the row.
        TripCatalog entries = Json::object();
        // Kept in a named variable because items() refers to the object it iterates; a temporary
        // would be destroyed before the loop body ran.
        const Json rows = parse(catalog);
        for (const auto& [id, changes] : rows.items()) {
            const QString key = QString::fromStdString(id);
            Json entry = configuration(key);
            // The patch may overwrite trip_id while the catalogue key stays the same, which is how
            // the row with trip_id "other" under "alpine" gets its mismatch.
            entry.merge_patch(changes);
            entries[id] = entry;
        }
        QCOMPARE(failureOf(parse(records), entries), expected);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TripPublicationTest)
#include "trip-publication-test.moc"
