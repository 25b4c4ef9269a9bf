/*
 * Checks the rules for a trip configuration: which records validateConfiguration refuses and with
 * what message, which it accepts, how the availability label is chosen and how a configuration is
 * taken out of a fuller record. The refusal and acceptance rows are lists of JSON Patch operations
 * on one valid base record, so a row states only what differs from it. The patched result goes
 * through failureOf, which turns a StateError into its message and a pass into an empty string.
 * Each slot ending in _data fills the table for the slot of the same name, which then runs once
 * per row.
 */
#include "foundation/errors.h"
#include "website-editor/trips/trip-catalog-store.h"

#include <QTest>

namespace {

Json parse(const QString& text) {
    return parseJson(text.toUtf8());
}

// Has to be valid itself, or a row could be refused for a reason other than its own patch. The
// rows rely on its numbers and on its order: 7 of 10 spots filled, spot type 0 with a price of
// 250000 and a deposit, spot type 1 without a deposit, and a single add-on.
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

// Parsed afresh on each call, so no row sees the changes of another.
TripConfiguration alpine() {
    return parse(QString::fromUtf8(alpineConfiguration));
}

// Gives the text as a quoted and escaped JSON string, ready to be the value of set().
QString jsonString(const QString& text) {
    return QString::fromUtf8(encodeJson(jsonText(text)));
}

// JSON Patch operations on the base configuration: `set` adds or replaces a member,
// `removed` removes it.
QString set(const QString& pointer, const QString& value) {
    // The value goes in as raw JSON, so text must bring its own quotes: "7" in quotes makes a
    // string, a bare 7 a number. Both placeholders are filled in one call, so a percent sign in
    // the pointer or value is not expanded again.
    return QStringLiteral(R"({"op": "add", "path": "%1", "value": %2})").arg(pointer, value);
}
QString removed(const QString& pointer) {
    // The member must exist, since JSON Patch treats removing an absent one as an error.
    return QStringLiteral(R"({"op": "remove", "path": "%1"})").arg(pointer);
}

TripConfiguration changed(const QStringList& operations) {
    // The operations become one JSON array and are applied in order; patch returns a new document.
    return alpine().patch(parse(QLatin1Char('[') + operations.join(QLatin1Char(',')) + QLatin1Char(']')));
}

// The ids run from extra-0 upwards and are all different, so a list of 101 is refused for its
// length and not for a repeated id.
QString manyProducts(int count) {
    QStringList products;
    for (int i = 0; i < count; ++i)
        products << QStringLiteral(
                        R"({"id": "extra-%1", "title": "Extra", "total_price": 100, "deposit_price": null})")
                        .arg(i);
    return QLatin1Char('[') + products.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString failureOf(const TripConfiguration& configuration) {
    // Only StateError counts as a refusal. Another exception leaves this function and fails the
    // test instead of passing for a message.
    try {
        TripCatalogStore::validateConfiguration(configuration);
    } catch (const StateError& error) {
        return error.message();
    }
    return {};
}

} // namespace

class TripCatalogStoreTest : public QObject {
    Q_OBJECT
  private slots:
    void rejectsConfigurations_data() {
        QTest::addColumn<QStringList>("patch");
        QTest::addColumn<QString>("expected");

        // The messages are compared in full, so a change of wording in the store has to be made
        // here too. The rows below are grouped by the message they expect.
        const QString numbers = QStringLiteral("Enter whole numbers for total, filled and limited spots.");
        const QString fields = QStringLiteral("Invalid trip message fields.");
        const QString settings = QStringLiteral("Invalid saved trip configuration.");
        const QString products = QStringLiteral("Invalid trip products.");
        const QString product = QStringLiteral("Invalid trip price or deposit.");

        QTest::newRow("filled spots as text") << QStringList{set("/filled_spots", R"("7")")} << numbers;
        // 10.0 equals a whole number but is parsed as a floating-point value, and the type is what
        // counts.
        QTest::newRow("total spots with a fraction") << QStringList{set("/total_spots", "10.0")} << numbers;
        // A missing spot number gets the message about numbers, unlike the missing currency below,
        // which gets the one about fields.
        QTest::newRow("no threshold") << QStringList{removed("/limited_spots_threshold")} << numbers;
        QTest::newRow("threshold null") << QStringList{set("/limited_spots_threshold", "null")} << numbers;

        QTest::newRow("key outside the record") << QStringList{set("/notes", R"("x")")} << fields;
        QTest::newRow("no currency") << QStringList{removed("/currency")} << fields;
        QTest::newRow("no add-ons") << QStringList{removed("/add_ons")} << fields;

        QTest::newRow("empty trip id") << QStringList{set("/trip_id", R"("")")} << settings;
        QTest::newRow("trip id with a blank")
            << QStringList{set("/trip_id", R"("alpine medicine")")} << settings;
        QTest::newRow("trip id with a path") << QStringList{set("/trip_id", R"("../admin")")} << settings;
        QTest::newRow("trip id of 121 characters")
            << QStringList{set("/trip_id", jsonString(QString(121, QLatin1Char('a'))))} << settings;
        QTest::newRow("empty title") << QStringList{set("/title", R"("")")} << settings;
        QTest::newRow("title with a trailing blank")
            << QStringList{set("/title", R"("Alpine Medicine ")")} << settings;
        // The raw string passes the escape on to the JSON parser, which turns it into a no-break
        // space. The check for surrounding blanks must therefore cover more than the ASCII space.
        QTest::newRow("title with a leading no-break space")
            << QStringList{set("/title", R"("\u00a0Alpine")")} << settings;
        // One character too many: a title of 200 is among the accepted rows.
        QTest::newRow("title of 201 characters")
            << QStringList{set("/title", jsonString(QString(201, QLatin1Char('t'))))} << settings;
        QTest::newRow("February 30") << QStringList{set("/start_date", R"("2025-02-30")")} << settings;
        QTest::newRow("start before 2000") << QStringList{set("/start_date", R"("1999-12-31")")} << settings;
        QTest::newRow("end after 2099") << QStringList{set("/end_date", R"("2100-01-01")")} << settings;
        // The base trip starts on 2025-03-01, so this end is one day too early. An end on the
        // start day is accepted.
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
        // Expiration is not one of the three spot numbers, so text here gets the general settings
        // message.
        QTest::newRow("expiration as text") << QStringList{set("/expiration_days", R"("7")")} << settings;
        QTest::newRow("unknown publication") << QStringList{set("/publication", R"("live")")} << settings;
        QTest::newRow("other currency") << QStringList{set("/currency", R"("eur")")} << settings;

        // Only a launched trip needs a spot type; the accepted rows hold a draft with an empty
        // list.
        QTest::newRow("launched without spot types") << QStringList{set("/spot_types", "[]")} << products;
        QTest::newRow("spot types not a list") << QStringList{set("/spot_types", "{}")} << products;
        QTest::newRow("101 add-ons") << QStringList{set("/add_ons", manyProducts(101))} << products;

        // Ids must be unique across spot types and add-ons together, not just within each list.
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
        // The deposit has a lower limit of its own, although 49 is far below the price. No deposit
        // at all is written as null, as in the base record.
        QTest::newRow("deposit of 49 cents")
            << QStringList{set("/spot_types/0/deposit_price", "49")} << product;
        QTest::newRow("spot type of another category")
            << QStringList{set("/spot_types/0/category", R"("staff")")} << product;
        QTest::newRow("spot type without category")
            << QStringList{removed("/spot_types/1/category")} << product;
        // On an array index, the JSON Patch operation "add" inserts instead of replacing. The list
        // becomes the text followed by the valid single room, so the text alone causes the
        // refusal.
        QTest::newRow("product not an object")
            << QStringList{set("/add_ons/0", R"("single-room")")} << product;
    }
    void rejectsConfigurations() {
        QFETCH(QStringList, patch);
        QFETCH(QString, expected);
        const TripConfiguration configuration = changed(patch);
        // The encoded form is kept to show that validation leaves the record as it was, even when
        // it refuses it.
        const QByteArray before = encodeJson(configuration);
        QCOMPARE(failureOf(configuration), expected);
        QCOMPARE(encodeJson(configuration), before);
    }

    void acceptsConfigurations_data() {
        QTest::addColumn<QStringList>("patch");

        // Sets the title it already has, so this row checks the base record itself.
        QTest::newRow("as it is") << QStringList{set("/title", R"("Alpine Medicine")")};
        QTest::newRow("draft without spot types")
            << QStringList{set("/publication", R"("draft")"), set("/spot_types", "[]")};
        QTest::newRow("one-day trip") << QStringList{set("/end_date", R"("2025-03-01")")};
        QTest::newRow("leap day") << QStringList{set("/start_date", R"("2024-02-29")")};
        QTest::newRow("sold out") << QStringList{set("/filled_spots", "10")};
        QTest::newRow("threshold 0") << QStringList{set("/limited_spots_threshold", "0")};
        QTest::newRow("deposit equal to the price")
            << QStringList{set("/spot_types/0/deposit_price", "250000")};
        // The category is checked for spot types only; the same value is refused there.
        QTest::newRow("add-on with any category") << QStringList{set("/add_ons/0/category", R"("staff")")};
        QTest::newRow("extra product key") << QStringList{set("/spot_types/0/note", R"("kept")")};
        QTest::newRow("100 add-ons") << QStringList{set("/add_ons", manyProducts(100))};
        // Unlike an unknown key such as notes, this derived key may be present, and its value is
        // not checked.
        QTest::newRow("derived key held") << QStringList{set("/sold_out", R"("anything")")};
        QTest::newRow("title of 200 characters")
            << QStringList{set("/title", jsonString(QString(200, QLatin1Char('t'))))};
    }
    void acceptsConfigurations() {
        QFETCH(QStringList, patch);
        QCOMPARE(failureOf(changed(patch)), QString());
    }

    // The label depends on total minus filled. With a threshold of 3, 10 - 7 = 3 still counts as
    // limited, while 10 - 6 = 4 is plainly available. Zero left is sold out whatever the
    // threshold, and a threshold of 0 turns the countdown off, so even one remaining spot reads as
    // available.
    void availabilityLabel_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("filled");
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one left") << qint64(10) << qint64(9) << qint64(3) << "1 Spot Left!";
        QTest::newRow("at the threshold") << qint64(10) << qint64(7) << qint64(3) << "3 Spots Left!";
        QTest::newRow("above the threshold") << qint64(10) << qint64(6) << qint64(3) << "Available";
        QTest::newRow("sold out") << qint64(10) << qint64(10) << qint64(3) << "Sold out";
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
        // The keys are deliberately out of order and mixed with four that do not belong to a
        // configuration: availability_label, version, sold_out and remaining_spots.
        const Json record = parse(R"({"availability_label": "3 Spots Left!", "add_ons": [], "version": 4,
            "currency": "usd", "publication": "draft", "sold_out": false, "remaining_spots": 3,
            "expiration_days": 7, "limited_spots_threshold": 3, "filled_spots": 7, "total_spots": 10,
            "end_date": "2025-03-08", "start_date": "2025-03-01", "title": "Alpine", "trip_id": "alpine",
            "spot_types": []})");
        // Comparing encoded text instead of JSON values makes the order of the keys part of the
        // check, besides the dropping of the four extra ones.
        QCOMPARE(encodeJson(TripCatalogStore::configuration(record)),
                 QByteArray(R"({"trip_id":"alpine","title":"Alpine","start_date":"2025-03-01",)"
                            R"("end_date":"2025-03-08","total_spots":10,"filled_spots":7,)"
                            R"("limited_spots_threshold":3,"expiration_days":7,"publication":"draft",)"
                            R"("currency":"usd","spot_types":[],"add_ons":[]})"));
    }
};

// Runs without a GUI application, as nothing here needs a widget. The moc file is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TripCatalogStoreTest)
#include "trip-catalog-store-test.moc"
