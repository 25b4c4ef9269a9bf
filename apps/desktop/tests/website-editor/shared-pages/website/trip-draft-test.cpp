/*
 * Checks how a trip draft is read from a website record, how its fields depend on each other while
 * it is edited, and what is written back. Seats, dates and the badge and removal settings are held
 * as text, so a draft can carry values that saving refuses. Helpers replace the seat keys of a
 * sample record, apply edits in order and cut out the keys that follow "listing", whose order is
 * compared too. Loading errors are FormatError and saving errors are StateError. A refused draft
 * must keep its record and still give an archived one.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/sample-website.h"
#include "website-editor/shared-pages/website/trip-draft.h"

#include <QTest>
#include <stdexcept>

namespace {

// The record of the Alpine Medicine trip with its seat keys replaced by `seats`.
Json withSeats(const QByteArray& seats) {
    // The sample's own seat keys go first, so that a row sees only the counts it names. Those are
    // then added at the end of the record, after "listing", which is where keysAfterListing()
    // looks for them.
    Json record = sampleContent("trip-alpine-medicine-2026");
    for (const char* key : {"total_seats", "remaining_seats", "filled_seats"})
        record.erase(key);
    // Kept in a named value because items() only refers to the object it loops over.
    const Json values = parseJson(seats);
    for (const auto& [key, value] : values.items())
        record[key] = value;
    return record;
}

// Sets the draft fields named in `edits` ({"totalSeats": "12", ...}) in the order given;
// "remainingSeats" goes through the setter.
void applyEdits(TripDraft& draft, const Json& edits) {
    // The order counts because setRemainingSeats() works from the total at that moment: a total
    // edited before it is used, one edited after it is not. An unknown name throws, so that a
    // misspelt row cannot pass as an edit without effect.
    for (const auto& [key, value] : edits.items()) {
        const QString text = textOf(value);
        if (key == "totalSeats")
            draft.totalSeats = text;
        else if (key == "filledSeats")
            draft.filledSeats = text;
        else if (key == "remainingSeats")
            draft.setRemainingSeats(text);
        else if (key == "limitedSpotsThreshold")
            draft.limitedSpotsThreshold = text;
        else if (key == "expirationDays")
            draft.expirationDays = text;
        else if (key == "startDate")
            draft.startDate = text;
        else if (key == "endDate")
            draft.endDate = text;
        else
            throw std::invalid_argument("unknown draft field " + key);
    }
}

// The keys of a saved record that follow "listing", in their order.
Json keysAfterListing(const Json& saved) {
    // Starts as an empty object, not null, so that a record with nothing after "listing" equals a
    // row's "{}".
    Json tail = Json::object();
    bool after = false;
    for (const auto& [key, value] : saved.items()) {
        if (after)
            tail[key] = value;
        // Set after the copying step, so that "listing" itself is left out and the next key is the
        // first one taken.
        after = after || key == "listing";
    }
    return tail;
}

} // namespace

// The _data slots hold the tables and the slots of the same name run once for each row, on a draft
// loaded afresh.
class TripDraftTest : public QObject {
    Q_OBJECT
  private slots:
    // The rows show which stored count wins. A stored filled count comes first; otherwise filled
    // is total minus remaining, or 0 when that cannot be worked out. Remaining is total minus
    // filled, or the stored remaining text when there is no usable total.
    void seatArithmetic_data() {
        QTest::addColumn<QByteArray>("seats"); // seat keys of the record, and "availability"
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<bool>("soldOut");

        // No filled count is stored, so it is derived as 12 - 4 = 8.
        QTest::newRow("total and remaining")
            << QByteArray(R"({"total_seats":12,"remaining_seats":4})") << "12"
            << "8"
            << "4" << false;
        // The stored filled count wins over the stored remaining one: 12 - 5 = 7, and the 4 is
        // ignored.
        QTest::newRow("filled given as well")
            << QByteArray(R"({"total_seats":12,"remaining_seats":4,"filled_seats":5})") << "12"
            << "5"
            << "7" << false;
        // With no counts at all, remaining is an empty text rather than 0, and only the
        // availability tells whether the trip is sold out. The next row differs in nothing but
        // "waitlist".
        QTest::newRow("no seats, booking") << QByteArray(R"({"availability":"booking"})") << ""
                                           << "0"
                                           << "" << false;
        QTest::newRow("no seats, waitlist") << QByteArray(R"({"availability":"waitlist"})") << ""
                                            << "0"
                                            << "" << true;
        // A null count reads just like a missing one.
        QTest::newRow("null counts") << QByteArray(R"({"total_seats":null,"remaining_seats":null})") << ""
                                     << "0"
                                     << "" << false;
        // A known remaining count overrules the availability: 3 seats are left, so the trip is not
        // sold out despite "waitlist".
        QTest::newRow("remaining only")
            << QByteArray(R"({"remaining_seats":3,"availability":"waitlist"})") << ""
            << "0"
            << "3" << false;
        // The reverse of the row above: 0 remaining means sold out, even though the record says
        // "booking".
        QTest::newRow("none remaining, booking")
            << QByteArray(R"({"remaining_seats":0,"availability":"booking"})") << ""
            << "0"
            << "0" << true;
        QTest::newRow("all filled, booking")
            << QByteArray(R"({"total_seats":10,"filled_seats":10,"availability":"booking"})") << "10"
            << "10"
            << "0" << true;
        // The counts are not clamped: 10 - 12 = -2. That is not 0, and the trip does not count as
        // sold out.
        QTest::newRow("overfilled") << QByteArray(R"({"total_seats":10,"filled_seats":12})") << "10"
                                    << "12"
                                    << "-2" << false;
        // Blanks around a number do not disturb the arithmetic: 12 - 4 = 8.
        QTest::newRow("texts with blanks")
            << QByteArray(R"({"total_seats":"12","remaining_seats":" 4 "})") << "12"
            << "8"
            << "4" << false;
        // The total keeps its text "+12" but counts as 12. A remaining count of -3 gives 12 + 3 =
        // 15 filled.
        QTest::newRow("signed text") << QByteArray(R"({"total_seats":"+12","remaining_seats":"-3"})") << "+12"
                                     << "15"
                                     << "-3" << false;
        // 12.0 is kept as "12.0", which is not a whole number. Nothing can be derived from it, so
        // filled is 0 and remaining stays at the stored 4.
        QTest::newRow("fraction is no whole number")
            << QByteArray(R"({"total_seats":12.0,"remaining_seats":4,"availability":"waitlist"})") << "12.0"
            << "0"
            << "4" << false;
        // A number too large for 64 bits is treated like any other text that is no number, instead
        // of wrapping round.
        QTest::newRow("beyond 64 bits")
            << QByteArray(R"({"total_seats":"99999999999999999999","remaining_seats":"4"})")
            << "99999999999999999999"
            << "0"
            << "4" << false;
    }
    void seatArithmetic() {
        QFETCH(QByteArray, seats);
        QFETCH(QString, total);
        QFETCH(QString, filled);
        QFETCH(QString, remaining);
        QFETCH(bool, soldOut);
        const TripDraft draft = TripDraft::fromWebsiteContent(withSeats(seats));
        QCOMPARE(draft.totalSeats, total);
        QCOMPARE(draft.filledSeats, filled);
        // The filled count is remembered at loading; later edits change filledSeats and leave this
        // copy alone.
        QCOMPARE(draft.loadedFilledSeats, filled);
        QCOMPARE(draft.remainingSeats(), remaining);
        QCOMPARE(draft.soldOut(), soldOut);
    }

    // Setting the remaining seats really changes the filled ones, because remaining is worked out
    // from total and filled whenever that is possible.
    void remainingSeatsSetter_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("filledAfter");
        QTest::addColumn<QString>("remainingAfter");
        // Filled becomes 10 - 3 = 7, and remaining reads back as 10 - 7 = 3.
        QTest::newRow("both whole") << "10"
                                    << "2"
                                    << "3"
                                    << "7"
                                    << "3";
        // The setter does not limit the value: 10 - 13 = -3 filled. Saving is where such a draft
        // is refused.
        QTest::newRow("more than total") << "10"
                                         << "2"
                                         << "13"
                                         << "-3"
                                         << "13";
        // Without a total nothing can be derived, so filled stays and remaining reads back as the
        // text just set.
        QTest::newRow("no total keeps filled") << ""
                                               << "2"
                                               << "3"
                                               << "2"
                                               << "3";
        // The text is stored but cannot be used, so filled stays at 2 and the reading gives 10 - 2
        // = 8, not "many". An empty value behaves the same way.
        QTest::newRow("text value keeps filled") << "10"
                                                 << "2"
                                                 << "many"
                                                 << "2"
                                                 << "8";
        QTest::newRow("empty value") << "10"
                                     << "2"
                                     << ""
                                     << "2"
                                     << "8";
    }
    void remainingSeatsSetter() {
        QFETCH(QString, total);
        QFETCH(QString, filled);
        QFETCH(QString, value);
        QFETCH(QString, filledAfter);
        QFETCH(QString, remainingAfter);
        TripDraft draft = TripDraft::fromWebsiteContent(sampleContent("trip-alpine-medicine-2026"));
        // The fields are set directly, so the row's counts replace the sample's without touching
        // the count remembered at loading.
        draft.totalSeats = total;
        draft.filledSeats = filled;
        draft.setRemainingSeats(value);
        QCOMPARE(draft.storedRemainingSeats, value);
        QCOMPARE(draft.filledSeats, filledAfter);
        QCOMPARE(draft.remainingSeats(), remainingAfter);
        // Still the 8 of the loaded sample, whatever the setter did to the filled seats.
        QCOMPARE(draft.loadedFilledSeats, "8");
    }

    // A missing key and a null both give the defaults 3 and 7. They are held as text, like the
    // seat counts.
    void badgeAndRemovalDefaults_data() {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("expiration");
        QTest::newRow("absent") << QByteArray("{}") << "3"
                                << "7";
        QTest::newRow("null") << QByteArray(R"({"limited_spots_threshold":null,"expiration_days":null})")
                              << "3"
                              << "7";
        QTest::newRow("numbers") << QByteArray(R"({"limited_spots_threshold":2,"expiration_days":14})") << "2"
                                 << "14";
        // Texts are kept exactly as stored, the leading blank of " 0" included; trimming is left
        // to the number parsing.
        QTest::newRow("texts") << QByteArray(R"({"limited_spots_threshold":"5","expiration_days":" 0"})")
                               << "5"
                               << " 0";
    }
    void badgeAndRemovalDefaults() {
        QFETCH(QByteArray, values);
        QFETCH(QString, threshold);
        QFETCH(QString, expiration);
        Json record = sampleContent("trip-alpine-medicine-2026");
        const Json given = parseJson(values);
        for (const auto& [key, value] : given.items())
            record[key] = value;
        const TripDraft draft = TripDraft::fromWebsiteContent(record);
        QCOMPARE(draft.limitedSpotsThreshold, threshold);
        QCOMPARE(draft.expirationDays, expiration);
    }

    // A label that can be read as two days fills the start and end fields, and dates() then writes
    // its own label from them. The activity comes from the first category with one final " CME"
    // taken off.
    void datesAndActivity_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("dates");
        QTest::addColumn<QString>("activity");
        QTest::newRow("text label") << "March 1st – March 8th, 2025"
                                    << QStringList{"Hiking & Mountaineering CME"} << "2025-03-01"
                                    << "2025-03-08"
                                    << "March 1st – March 8th, 2025"
                                    << "Hiking & Mountaineering";
        // The stored label keeps its short form, while the text shown is rebuilt from the two days
        // in full.
        QTest::newRow("short label is shown in full")
            << "March 1 – 8, 2025" << QStringList{"Ski & Winter"} << "2025-03-01"
            << "2025-03-08"
            << "March 1st – March 8th, 2025"
            << "Ski & Winter";
        // Numeric days are shown as a written range. Only the first of the two categories supplies
        // the activity.
        QTest::newRow("iso pair") << "2026-03-01 – 2026-03-06" << QStringList{"Tropical & Dive CME", "Other"}
                                  << "2026-03-01"
                                  << "2026-03-06"
                                  << "March 1st – March 6th, 2026"
                                  << "Tropical & Dive";
        // A label that names no days leaves both fields empty and is shown as it is. An empty
        // category list gives the fixed text.
        QTest::newRow("season") << "Spring 2025" << QStringList{} << ""
                                << ""
                                << "Spring 2025"
                                << "No activity category";
        // Only one ending is removed, so "Dive CME CME" becomes "Dive CME".
        QTest::newRow("one CME removed") << "" << QStringList{"Dive CME CME"} << ""
                                         << ""
                                         << ""
                                         << "Dive CME";
        // The ending is matched with its case, so a lower-case "cme" belongs to the name.
        QTest::newRow("lower-case cme kept") << "" << QStringList{"Dive cme"} << ""
                                             << ""
                                             << ""
                                             << "Dive cme";
    }
    void datesAndActivity() {
        QFETCH(QString, label);
        QFETCH(QStringList, categories);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, dates);
        QFETCH(QString, activity);
        Json record = sampleContent("trip-alpine-medicine-2026");
        record["date_label"] = jsonText(label);
        record["category_ids"] = Json::array();
        for (const QString& category : categories)
            record["category_ids"].push_back(jsonText(category));
        const TripDraft draft = TripDraft::fromWebsiteContent(record);
        // The stored label and the category ids must stay as given, since the derived fields are
        // worked out beside them and do not replace them.
        QCOMPARE(draft.dateLabel, label);
        QCOMPARE(draft.startDate, start);
        QCOMPARE(draft.endDate, end);
        QCOMPARE(draft.dates(), dates);
        QCOMPARE(draft.activity, activity);
        QCOMPARE(draft.categoryIds(), categories);
    }

    // dates() uses the two fields only when both are real days in the right order; otherwise it
    // shows the stored label. The middle case is a valid pair, to show that the fields do count.
    void datesOutOfOrderShowTheLabel() {
        TripDraft draft = TripDraft::fromWebsiteContent(sampleContent("trip-alpine-medicine-2026"));
        draft.startDate = "2026-03-08";
        draft.endDate = "2026-03-01";
        QCOMPARE(draft.dates(), "March 1st – March 8th, 2026");
        draft.startDate = "2026-04-05";
        draft.endDate = "2026-04-12";
        QCOMPARE(draft.dates(), "April 5th – April 12th, 2026");
        // April has 30 days, so this end cannot be read and the stored label is shown again.
        draft.endDate = "2026-04-31";
        QCOMPARE(draft.dates(), "March 1st – March 8th, 2026");
    }

    // A loaded trip starts with the status "Imported" and is not dirty.
    void readsTheSampleTrip() {
        const Json record = sampleContent("trip-bighorn-2026");
        const TripDraft draft = TripDraft::fromWebsiteContent(record);
        QCOMPARE(draft.id, "trip-bighorn-2026");
        QCOMPARE(draft.title, "Bighorn Wilderness Medicine");
        QCOMPARE(draft.slug, "bighorn-wilderness");
        QCOMPARE(draft.status, "Imported");
        QVERIFY(!draft.dirty);
        // The threshold is held as text, so it is compared with "4" and not with a number.
        QCOMPARE(draft.limitedSpotsThreshold, "4");
        QCOMPARE(draft.photos().size(), 1);
        QVERIFY(draft.photos().first().endsWith(
            "/d20663027e6dcb1d921f096388f71bdf96c680f43834619252202d70d39dc00c.jpg"));
        QCOMPARE(draft.categoryIds(), (QStringList{"Hunting & Fishing CME", "Wellness & Leadership"}));
        // The record is kept whole, its key order included.
        QCOMPARE_JSON(draft.websiteRecord, record);
    }

    // Each row spoils one key of a good record. The messages name the key and the kind of value
    // found, and they tell a missing key ("nothing") from one that is null. An empty error means
    // that the record must be accepted.
    void strictReads_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value"); // empty: removed
        QTest::addColumn<QString>("error");
        QTest::newRow("no categories") << "category_ids" << QByteArray()
                                       << R"(Trip record "category_ids" must be a list; found nothing.)";
        // The message points at the entry itself: index 1 is the 3 that follows "Dive".
        QTest::newRow("category not a text")
            << "category_ids" << QByteArray(R"(["Dive", 3])")
            << R"(Trip record "category_ids[1]" must be a text; found a number.)";
        QTest::newRow("no id") << "id" << QByteArray()
                               << R"(Trip record "id" must be a text; found nothing.)";
        QTest::newRow("title null") << "title" << QByteArray("null")
                                    << R"(Trip record "title" must be a text; found null.)";
        QTest::newRow("label a number") << "date_label" << QByteArray("2025")
                                        << R"(Trip record "date_label" must be a text; found a number.)";
        QTest::newRow("no slug") << "slug" << QByteArray()
                                 << R"(Trip record "slug" must be a text; found nothing.)";
        // Counts may be stored as numbers or as texts, but no other kind is turned into one.
        QTest::newRow("total a boolean")
            << "total_seats" << QByteArray("true")
            << R"(Trip record "total_seats" must be a number or a text; found a boolean.)";
        QTest::newRow("filled a list")
            << "filled_seats" << QByteArray("[]")
            << R"(Trip record "filled_seats" must be a number or a text; found a list.)";
        QTest::newRow("threshold a map")
            << "limited_spots_threshold" << QByteArray("{}")
            << R"(Trip record "limited_spots_threshold" must be a number or a text; found a map.)";
        QTest::newRow("no listing") << "listing" << QByteArray()
                                    << R"(Trip record "listing" must be a map; found nothing.)";
        QTest::newRow("listing a list")
            << "listing" << QByteArray("[]") << R"(Trip record "listing" must be a map; found a list.)";
        QTest::newRow("no in_calendar") << "in_calendar" << QByteArray()
                                        << R"(Trip record "in_calendar" must be a boolean; found nothing.)";
        QTest::newRow("in_calendar a text")
            << "in_calendar" << QByteArray(R"("yes")")
            << R"(Trip record "in_calendar" must be a boolean; found a text.)";
        // Keys the draft does not know are no error, so a record with extra data can still be
        // loaded.
        QTest::newRow("unknown key passes") << "extra" << QByteArray("1") << "";
    }
    void strictReads() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        Json record = sampleContent("trip-bighorn-2026");
        // An empty value stands for removing the key, which differs from setting it to null.
        if (value.isEmpty())
            record.erase(key.toStdString());
        else
            record[key.toStdString()] = parseJson(value);
        try {
            TripDraft::fromWebsiteContent(record);
            // Reached only when nothing was thrown, which is right just for rows without an error.
            // If such a row does throw, the comparison of the message with the empty text fails.
            QVERIFY2(error.isEmpty(), "the reading should have failed");
        } catch (const FormatError& failure) {
            QCOMPARE(failure.message(), error);
        }
        // A record that is no map at all is refused with the same kind of error as one with a bad
        // key.
        QVERIFY_THROWS_EXCEPTION(FormatError, TripDraft::fromWebsiteContent(Json::array()));
    }

    // Each tail lists the seat and setting keys in the order they must have in the saved record.
    // Counts are saved as numbers, and the availability is worked out anew from the remaining
    // seats.
    void savedSeats_data() {
        QTest::addColumn<QByteArray>("seats"); // seat keys of the stored record
        QTest::addColumn<QByteArray>("edits"); // draft fields set before saving
        QTest::addColumn<QByteArray>("tail");  // the saved keys after "listing", in order
        QTest::addColumn<QString>("availability");

        // The draft has derived 8 filled seats, but saving without an edit must not add a key for
        // them.
        QTest::newRow("unchanged") << QByteArray(R"({"total_seats":12,"remaining_seats":4})")
                                   << QByteArray("{}")
                                   << QByteArray(R"({"total_seats":12,"remaining_seats":4})") << "booking";
        // The text " 12 " is saved as the number 12. Filled is 0, so remaining is 12 - 0 = 12.
        QTest::newRow("total with blanks")
            << QByteArray("{}") << QByteArray(R"({"totalSeats":" 12 "})")
            << QByteArray(R"({"total_seats":12,"remaining_seats":12,"filled_seats":0})") << "booking";
        // A blank total removes the stored key instead of saving null or 0. Remaining can then no
        // longer be calculated, so the stored 4 is kept and the 8 filled seats are written out.
        QTest::newRow("empty total removes the stored one")
            << QByteArray(R"({"total_seats":12,"remaining_seats":4})") << QByteArray(R"({"totalSeats":" "})")
            << QByteArray(R"({"remaining_seats":4,"filled_seats":8})") << "booking";
        QTest::newRow("empty total with five filled")
            << QByteArray(R"({"total_seats":10,"remaining_seats":5})")
            << QByteArray(R"({"totalSeats":"","filledSeats":"5"})")
            << QByteArray(R"({"remaining_seats":5,"filled_seats":5})") << "booking";
        // A null that was loaded and not edited stays null; the key is neither removed nor filled
        // in.
        QTest::newRow("null total stays null") << QByteArray(R"({"total_seats":null})") << QByteArray("{}")
                                               << QByteArray(R"({"total_seats":null})") << "booking";
        // Remaining follows the new filled count: 12 - 9 = 3, in the place of the stored 4.
        QTest::newRow("filled seats edited")
            << QByteArray(R"({"total_seats":12,"remaining_seats":4})") << QByteArray(R"({"filledSeats":"9"})")
            << QByteArray(R"({"total_seats":12,"remaining_seats":3,"filled_seats":9})") << "booking";
        // The edits come in reverse order, yet the new keys are appended in the fixed order of the
        // saving steps. Remaining is 10 - 4 = 6.
        QTest::newRow("new keys in the order of the steps")
            << QByteArray("{}")
            << QByteArray(
                   R"({"expirationDays":"9","limitedSpotsThreshold":"5","filledSeats":"4","totalSeats":"10"})")
            << QByteArray(
                   R"({"total_seats":10,"remaining_seats":6,"filled_seats":4,"limited_spots_threshold":5,"expiration_days":9})")
            << "booking";
        // 3 and 7 are the defaults, so a record that lacks these keys does not gain them.
        QTest::newRow("badge threshold 3 adds nothing")
            << QByteArray("{}") << QByteArray(R"({"limitedSpotsThreshold":"3","expirationDays":"7"})")
            << QByteArray("{}") << "booking";
        // When the keys exist they are written even with the default values, since leaving them
        // alone would keep the old 4 and 14. "+7" is saved as the number 7.
        QTest::newRow("stored threshold and delay are rewritten")
            << QByteArray(R"({"limited_spots_threshold":4,"expiration_days":14})")
            << QByteArray(R"({"limitedSpotsThreshold":"3","expirationDays":"+7"})")
            << QByteArray(R"({"limited_spots_threshold":3,"expiration_days":7})") << "booking";
        QTest::newRow("none remaining")
            << QByteArray(R"({"total_seats":10,"remaining_seats":0})") << QByteArray("{}")
            << QByteArray(R"({"total_seats":10,"remaining_seats":0})") << "waitlist";
        // The waitlist is not permanent: with one seat left the saved record returns to "booking".
        QTest::newRow("one remaining of a waitlisted trip")
            << QByteArray(R"({"total_seats":10,"remaining_seats":1,"availability":"waitlist"})")
            << QByteArray("{}") << QByteArray(R"({"total_seats":10,"remaining_seats":1})") << "booking";
        // 100000 is still allowed for both counts. Nothing remains, as 100000 - 100000 = 0, so the
        // trip goes to the waitlist.
        QTest::newRow("largest counts")
            << QByteArray("{}") << QByteArray(R"({"totalSeats":"100000","filledSeats":"100000"})")
            << QByteArray(R"({"total_seats":100000,"remaining_seats":0,"filled_seats":100000})")
            << "waitlist";
    }
    void savedSeats() {
        QFETCH(QByteArray, seats);
        QFETCH(QByteArray, edits);
        QFETCH(QByteArray, tail);
        QFETCH(QString, availability);
        TripDraft draft = TripDraft::fromWebsiteContent(withSeats(seats));
        applyEdits(draft, parseJson(edits));
        // A copy taken after the edits, to show that saving builds a new record and leaves the
        // draft alone.
        const TripDraft before = draft;

        const Json saved = draft.toWebsiteContent();
        QCOMPARE_JSON(keysAfterListing(saved), parseJson(tail));
        QCOMPARE(textOf(saved["availability"]), availability);
        // The draft itself is not changed.
        QCOMPARE_JSON(draft.websiteRecord, before.websiteRecord);
        QCOMPARE(draft.filledSeats, before.filledSeats);
    }

    // Loading and saving without an edit must give back the very same record, so that importing a
    // trip never changes it by itself.
    void savedRecordOfAnUneditedTrip() {
        for (const char* id : {"trip-alpine-medicine-2026", "trip-bighorn-2026", "trip-reef-rescue-2025",
                               "trip-backcountry-ski"}) {
            const Json record = sampleContent(id);
            QCOMPARE_JSON(TripDraft::fromWebsiteContent(record).toWebsiteContent(), record);
        }
    }

    void savedKeysKeepTheirPlace() {
        // Bighorn stores its seats before "overview_position"; a new delay is appended.
        TripDraft draft = TripDraft::fromWebsiteContent(sampleContent("trip-bighorn-2026"));
        draft.title = "Bighorn";
        draft.slug = "bighorn";
        draft.limitedSpotsThreshold = "6";
        draft.expirationDays = "9";
        // The expected record is built by assignment: existing keys keep their position, and
        // "expiration_days", which the sample lacks, goes to the end. Both settings are expected
        // as numbers although the draft holds text.
        Json expected = sampleContent("trip-bighorn-2026");
        expected["title"] = "Bighorn";
        expected["slug"] = "bighorn";
        expected["limited_spots_threshold"] = 6;
        expected["expiration_days"] = 9;
        QCOMPARE_JSON(draft.toWebsiteContent(), expected);
    }

    // The listing's year and order come from the start day, the order being month times 100 plus
    // day: April 5th gives 4 * 100 + 5 = 405. Label and listing follow separate rules, which the
    // rows take apart.
    void savedDates_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("savedLabel");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("order");

        const QString march = QStringLiteral("March 1st – March 8th, 2025");
        // The stored listing of the record is year 2026, order 301.
        QTest::newRow("dates moved") << march << "2025-04-05"
                                     << "2025-04-12"
                                     << "April 5th – April 12th, 2025" << 2025 << 405;
        // The days equal those read from the label, so nothing is touched: the listing keeps 2026
        // and 301 although the label says 2025.
        QTest::newRow("dates unchanged") << march << "2025-03-01"
                                         << "2025-03-08" << march << 2026 << 301;
        // The range ends in 2026, but the listing takes the year of the start, 2025, and the order
        // 12 * 100 + 28 = 1228.
        QTest::newRow("label of other words, dates given")
            << "Spring 2025"
            << "2025-12-28"
            << "2026-01-04"
            << "Dec. 28th, 2025 – Jan. 4th, 2026" << 2025 << 1228;
        // One day is not enough for a new label, so the words stay. The start alone is enough to
        // update the listing.
        QTest::newRow("label of other words, no end") << "Spring 2025"
                                                      << "2025-04-05"
                                                      << ""
                                                      << "Spring 2025" << 2025 << 405;
        QTest::newRow("label of other words, no dates") << "Spring 2025"
                                                        << ""
                                                        << ""
                                                        << "Spring 2025" << 2026 << 301;
        // A reversed pair makes no label, so the stored one is kept, while the listing still
        // follows the start day: 412.
        QTest::newRow("end before start") << march << "2025-04-12"
                                          << "2025-04-05" << march << 2025 << 412;
    }
    void savedDates() {
        QFETCH(QString, label);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, savedLabel);
        QFETCH(int, year);
        QFETCH(int, order);
        Json record = sampleContent("trip-alpine-medicine-2026");
        record["date_label"] = jsonText(label);
        TripDraft draft = TripDraft::fromWebsiteContent(record);
        // Set after loading, so that saving can compare the fields with the days that the stored
        // label gives.
        draft.startDate = start;
        draft.endDate = end;
        const Json saved = draft.toWebsiteContent();
        QCOMPARE(textOf(saved["date_label"]), savedLabel);
        QCOMPARE_JSON(saved["listing"]["year"], year);
        QCOMPARE_JSON(saved["listing"]["order"], order);
        // Only the year and the order of the listing may change; the artwork beside them must
        // survive.
        QCOMPARE_JSON(saved["listing"]["artwork"], record["listing"]["artwork"]);
    }

    // Each bad draft with the sentence it fails with, and what its archived
    // record (the trip removed) keeps instead: the stored values.
    void rejectedDrafts_data() {
        QTest::addColumn<QByteArray>("seats");
        QTest::addColumn<QByteArray>("edits");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("archivedTail");

        const QString seatCounts = QStringLiteral("Seat counts must be whole numbers from 0 to 100000.");
        const QString remaining = QStringLiteral("Remaining seats cannot exceed total seats.");
        const QString filled =
            QStringLiteral("Filled seats must be a whole number and cannot exceed total seats.");
        const QString badge = QStringLiteral("The badge threshold must be a whole number from 0 to 100000.");
        const QString delay = QStringLiteral("Removal delay must be a whole number from 0 to 3650 days.");
        // Shared by several rows as both the stored seats and the archived result, which shows
        // that a failed edit leaves those counts as they were.
        const QByteArray stored = R"({"total_seats":12,"remaining_seats":4})";

        QTest::newRow("total in words")
            << stored << QByteArray(R"({"totalSeats":"twelve"})") << seatCounts << stored;
        // One above the largest count, which savedSeats_data() shows to be accepted.
        QTest::newRow("total too large")
            << stored << QByteArray(R"({"totalSeats":"100001"})") << seatCounts << stored;
        // Saving asks for whole numbers as text, so "12.0" is refused even though its value is
        // whole.
        QTest::newRow("total with a fraction")
            << stored << QByteArray(R"({"totalSeats":"12.0"})") << seatCounts << stored;
        // Remaining would be 10 - 12 = -2, which is below 0. No total was stored here, so the
        // archived record takes the valid 10 from the draft and leaves out the rest.
        QTest::newRow("negative remaining")
            << QByteArray("{}") << QByteArray(R"({"totalSeats":"10","filledSeats":"12"})") << seatCounts
            << QByteArray(R"({"total_seats":10})");
        // The empty total comes first, so remaining is read from the text just set and "four"
        // fails. The archived record drops the total, keeps the stored 4 and writes the 8 filled
        // seats.
        QTest::newRow("remaining in words")
            << stored << QByteArray(R"({"totalSeats":"","remainingSeats":"four"})") << seatCounts
            << QByteArray(R"({"remaining_seats":4,"filled_seats":8})");
        // Remaining is 10 + 3 = 13, more than the total. This is reported before the negative
        // filled count, so the order of the checks decides the message.
        QTest::newRow("remaining above total")
            << stored << QByteArray(R"({"totalSeats":"10","filledSeats":"-3"})") << remaining << stored;
        // With "abc" no remaining count can be calculated, so the checks on total and remaining
        // pass and the filled count is the one reported.
        QTest::newRow("filled in words")
            << QByteArray("{}") << QByteArray(R"({"totalSeats":"10","filledSeats":"abc"})") << filled
            << QByteArray(R"({"total_seats":10})");
        // There is no total to compare with, so the largest count is the limit that applies.
        QTest::newRow("filled above the largest count")
            << QByteArray("{}") << QByteArray(R"({"filledSeats":"100001"})") << filled << QByteArray("{}");
        QTest::newRow("badge in words") << QByteArray(R"({"limited_spots_threshold":4})")
                                        << QByteArray(R"({"limitedSpotsThreshold":"x"})") << badge
                                        << QByteArray(R"({"limited_spots_threshold":4})");
        QTest::newRow("badge negative") << QByteArray("{}") << QByteArray(R"({"limitedSpotsThreshold":"-1"})")
                                        << badge << QByteArray("{}");
        QTest::newRow("badge too large")
            << QByteArray("{}") << QByteArray(R"({"limitedSpotsThreshold":"100001"})") << badge
            << QByteArray("{}");
        // The limit for the delay is 3650 days, far lower than that for the seat counts, and 3651
        // is the first value past it.
        QTest::newRow("delay too long")
            << QByteArray(R"({"expiration_days":14})") << QByteArray(R"({"expirationDays":"3651"})") << delay
            << QByteArray(R"({"expiration_days":14})");
        QTest::newRow("delay with a fraction")
            << QByteArray("{}") << QByteArray(R"({"expirationDays":"2.5"})") << delay << QByteArray("{}");
        // All three values are bad, and the seat message comes first because seats are handled
        // before the badge and the delay, whatever the order of the edits.
        QTest::newRow("first failing step wins")
            << stored << QByteArray(R"({"expirationDays":"x","limitedSpotsThreshold":"x","totalSeats":"x"})")
            << seatCounts << stored;
    }
    void rejectedDrafts() {
        QFETCH(QByteArray, seats);
        QFETCH(QByteArray, edits);
        QFETCH(QString, error);
        QFETCH(QByteArray, archivedTail);
        TripDraft draft = TripDraft::fromWebsiteContent(withSeats(seats));
        applyEdits(draft, parseJson(edits));
        // Taken after the edits, since what matters is that the failed save itself changes
        // nothing.
        const Json before = draft.websiteRecord;
        try {
            draft.toWebsiteContent();
            QFAIL("the draft was saved");
        } catch (const StateError& failure) {
            QCOMPARE(failure.message(), error);
        }
        QCOMPARE_JSON(draft.websiteRecord, before);
        // The same draft must archive without an error, so that a trip can be removed even while
        // its fields cannot be saved.
        QCOMPARE_JSON(keysAfterListing(draft.toArchivedWebsiteContent()), parseJson(archivedTail));
    }

    // This parser decides what counts as a number in a typed field. In the rows that must fail the
    // value is only a filler and is not compared.
    void wholeNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "12" << true << qint64(12);
        QTest::newRow("blanks") << " \t12\n" << true << qint64(12);
        QTest::newRow("plus") << "+7" << true << qint64(7);
        QTest::newRow("minus") << "-3" << true << qint64(-3);
        // A no-break space is trimmed like an ordinary blank. The escape takes exactly four hex
        // digits, so the 5 after it is the number itself.
        QTest::newRow("no-break space") << "\u00a05\u00a0" << true << qint64(5);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("blank inside") << "1 2" << false << qint64(0);
        QTest::newRow("fraction") << "1.0" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        // These are digits in Unicode, but only ASCII digits are accepted.
        QTest::newRow("arabic-indic digits") << "\u0661\u0662" << false << qint64(0);
        // The largest 64-bit value is still read. The next row is one higher and gives nothing, so
        // an overflow never shows up as a wrong number.
        QTest::newRow("largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("too large") << "9223372036854775808" << false << qint64(0);
    }
    void wholeNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(qint64, value);
        const std::optional<qint64> parsed = parseWholeNumber(text);
        QCOMPARE(parsed.has_value(), whole);
        if (whole)
            QCOMPARE(*parsed, value);
    }
};

QTEST_GUILESS_MAIN(TripDraftTest)
#include "trip-draft-test.moc"
