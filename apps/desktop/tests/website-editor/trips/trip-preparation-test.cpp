/*
 * Checks which preparation note lists and replies pass their validators, and the exact message
 * each refused one gives. Rows pair a JSON value with an expected text, empty when the value must
 * pass, and callFailure turns the outcome into a string to compare. The limits on the list and on
 * single notes are tested directly, then the reply around the list, where a faulty note still
 * gives the note's own message.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/task-failure.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/trips/trip-preparation.h"

#include <QTest>

namespace {

const QString tooMany = QStringLiteral("Bad state: A trip can have up to 100 preparation notes.");
const QString badNote = QStringLiteral("Bad state: Give each note a title, valid YYYY-MM-DD date and note text.");
const QString badReply = QStringLiteral("Bad state: Invalid trip preparation response.");

// Numbers the ids from note-1 so that none repeats; otherwise a long list could fail as duplicates
// instead of by its length.
Json notes(int count) {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(preparationNote("note-" + std::to_string(i)));
    return list;
}

// Wraps one altered note in a list, because the validator takes whole lists only.
Json oneNote(const QStringList& operations) {
    return Json::array({patched(preparationNote("n"), operations)});
}

} // namespace

class TripPreparationTest : public QObject {
    Q_OBJECT
  private slots:
    void noteLists_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << Json::array() << QString();
        QTest::newRow("100 notes") << notes(100) << QString();
        QTest::newRow("101 notes") << notes(101) << tooMany;
        // Unlike a payment schedule, a note list may not be null: a trip without notes has an
        // empty array. The failure is the one for the list, not for a note.
        QTest::newRow("null") << Json() << tooMany;
        QTest::newRow("note not a map") << Json::array({"note"}) << badNote;
        QTest::newRow("fifth key") << oneNote({set("/pinned", "true")}) << badNote;
        QTest::newRow("missing date") << oneNote({removed("/date")}) << badNote;
        QTest::newRow("title with a leading blank") << oneNote({set("/title", R"(" Packing")")}) << badNote;
        QTest::newRow("title of 161") << oneNote({set("/title", jsonString(QString(161, 't')))}) << badNote;
        QTest::newRow("empty note text") << oneNote({set("/note", R"("")")}) << badNote;
        // 10000 characters pass and 10001 fail, which fixes the limit from both sides.
        QTest::newRow("note text of 10000") << oneNote({set("/note", jsonString(QString(10000, 'n')))}) << QString();
        QTest::newRow("note text of 10001") << oneNote({set("/note", jsonString(QString(10001, 'n')))}) << badNote;
        // 2025 is not a leap year, so this day does not exist; the same day in 2024 passes below.
        QTest::newRow("date 2025-02-29") << oneNote({set("/date", R"("2025-02-29")")}) << badNote;
        QTest::newRow("date 1999-12-31") << oneNote({set("/date", R"("1999-12-31")")}) << badNote;
        QTest::newRow("date 2024-02-29") << oneNote({set("/date", R"("2024-02-29")")}) << QString();
        QTest::newRow("id with a blank") << oneNote({set("/id", R"("a b")")}) << badNote;
        QTest::newRow("empty id") << oneNote({set("/id", R"("")")}) << badNote;
        // Each note is valid by itself, so only the repeated id can be the cause.
        QTest::newRow("same id twice") << Json::array({preparationNote("n"), preparationNote("n")}) << badNote;
    }
    void noteLists() {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        QCOMPARE(callFailure([&] { validatePreparationNotes(value); }), expected);
    }

    void replies_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        const Json reply = preparationReply("trip-alpine", 3, notes(2));
        QTest::newRow("valid") << reply << QString();
        QTest::newRow("no notes") << preparationReply("trip-alpine", 0, Json::array()) << QString();
        // A reply has exactly five keys, and an extra one fails it even with a sensible value.
        QTest::newRow("sixth key") << patched(reply, {set("/start_date", R"("2027-06-12")")}) << badReply;
        QTest::newRow("missing notes") << patched(reply, {removed("/notes")}) << badReply;
        QTest::newRow("another trip") << patched(reply, {set("/trip_id", R"("trip-bighorn")")}) << badReply;
        QTest::newRow("version -1") << patched(reply, {set("/version", "-1")}) << badReply;
        QTest::newRow("version 2^53") << patched(reply, {set("/version", "9007199254740992")}) << badReply;
        // Whole in value but a floating-point number in JSON, so it is refused like a fraction.
        QTest::newRow("version 3.0") << patched(reply, {set("/version", "3.0")}) << badReply;
        QTest::newRow("live mode") << patched(reply, {set("/mode", R"("live")")}) << badReply;
        // Index 1 is the second note and month 13 does not exist, so the row shows that notes
        // after the first are checked too.
        QTest::newRow("a bad note") << patched(reply, {set("/notes/1/date", R"("2027-13-01")")}) << badNote;
    }
    void replies() {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        // An accepted reply has to come back unchanged; a refused one throws before the inner
        // comparison, which leaves only the message to check.
        QCOMPARE(callFailure([&] { QCOMPARE_JSON(validatePreparation(value, QStringLiteral("trip-alpine")), value); }),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TripPreparationTest)
#include "trip-preparation-test.moc"
