// The timeline's pure rules: when an event falls, how the list is ordered and
// titled, and the days the date pickers offer.
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/run-task.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/trips/trip-timeline-drafts.h"
#include "website-editor/trips/trip-timeline-rules.h"

#include <QTest>
#include <cstdlib>
#include <ctime>

// Hand-made events go through the timeline's date, title and picker functions, and the results are
// compared with fixed days and texts; event dates are turned into text by tripDateValue first, so
// a failure shows readable days. The list tests take a longer path: in-memory loaders answer a
// real TripTimelineDrafts over a fresh EditorState, and timelineEvents reads the drafts from
// there. That load has to be run to its end before the list is read, because a kind that is not
// loaded adds no events. Json is declared to Qt's meta-type system because the data tables have
// Json columns.
Q_DECLARE_METATYPE(Json)

namespace {

// The reply is taken by value so that the coroutine's frame owns it; a reference could outlive the
// temporary that the loader passes in.
QCoro::Task<Json> replyOf(Json reply) {
    co_return reply;
}

// Loads that answer at once with `data` for each kind of the trip "trip-a".
TimelineLoaders loadersOf(Json schedule, Json forms, Json emails, Json notes) {
    // `key` names the field that holds the kind's data, such as "schedule" for a payment. The trip
    // id in the reply has to be the one the drafts are opened with, since a reply of another trip
    // is refused and its kind stays unloaded. The inner lambda keeps its own copy of the data, so
    // repeated calls give equal replies.
    const auto loader = [](const char* key, Json data) -> TimelineLoader {
        return [key, data] { return replyOf(Json{{"trip_id", "trip-a"}, {"version", 1}, {key, data}}); };
    };
    // The position in this list matters: onlyLoadedKinds takes the form's loader away by its
    // index, 1.
    return {{"payment", loader("schedule", std::move(schedule))},
            {"form", loader("forms", std::move(forms))},
            {"email", loader("emails", std::move(emails))},
            {"note", loader("notes", std::move(notes))}};
}

} // namespace

class TripTimelineRulesTest : public QObject {
    Q_OBJECT
  private slots:
    void eventDates_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Json>("event");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("expected");
        QTest::newRow("e-mail 30 days before") << QString("email") << tripEmail("e", 30) << QString("2026-03-20") << QString("2026-02-18");
        // Text from the input field is accepted as well as a stored number: " 7 " is trimmed to 7,
        // and 20 March less 7 days is 13 March.
        QTest::newRow("e-mail days typed") << QString("email") << tripEmail("e", " 7 ") << QString("2026-03-20") << QString("2026-03-13");
        QTest::newRow("e-mail letters typed") << QString("email") << tripEmail("e", "abc") << QString("2026-03-20") << QString("2026-03-20");
        // The count still applies when the start is unreadable: 2099-01-01 less 10 days is
        // 2098-12-22.
        QTest::newRow("e-mail, no valid start") << QString("email") << tripEmail("e", 10) << QString("soon") << QString("2098-12-22");
        // Thirty digits do not fit in 64 bits, so the text is no count at all and the e-mail falls
        // on the start day. The next two rows do fit, but lead to days beyond what a date can
        // hold, and those give 2099-01-01 instead.
        QTest::newRow("e-mail of thirty digits") << QString("email") << tripEmail("e", std::string(30, '9')) << QString("2026-03-20")
                                                 << QString("2026-03-20");
        QTest::newRow("e-mail of the largest count")
            << QString("email") << tripEmail("e", "9223372036854775807") << QString("2026-03-20") << QString("2099-01-01");
        // The smallest 64-bit value has no positive counterpart, so a calculation that negates the
        // count before adding it would overflow here.
        QTest::newRow("e-mail of the smallest count")
            << QString("email") << tripEmail("e", "-9223372036854775808") << QString("2026-03-20") << QString("2099-01-01");
        // A negative count lies after the start: 20 March less -2 days is 22 March.
        QTest::newRow("e-mail after the start") << QString("email") << tripEmail("e", -2) << QString("2026-03-20") << QString("2026-03-22");
        QTest::newRow("payment 60 days before") << QString("payment") << paymentSchedule() << QString("2027-06-12") << QString("2027-04-13");
        QTest::newRow("form due") << QString("form") << intakeForm("f") << QString("2026-03-20") << QString("2027-05-01");
        QTest::newRow("form without a due date") << QString("form") << Json(patched(intakeForm("f"), {set("/due_date", R"("")")}))
                                                 << QString("2026-03-20") << QString("2099-01-01");
        // The text has the right form but February has no 30th day, so it counts as no date; it is
        // not rolled over into March.
        QTest::newRow("form due on 2025-02-30")
            << QString("form") << Json(patched(intakeForm("f"), {set("/due_date", R"("2025-02-30")")})) << QString("2026-03-20")
            << QString("2099-01-01");
        QTest::newRow("note") << QString("note") << preparationNote("n") << QString("2026-03-20") << QString("2027-05-20");
        QTest::newRow("note without a date") << QString("note") << Json(patched(preparationNote("n"), {removed("/date")}))
                                             << QString("2026-03-20") << QString("2099-01-01");
    }
    void eventDates() {
        QFETCH(QString, kind);
        QFETCH(Json, event);
        QFETCH(QString, start);
        QFETCH(QString, expected);
        QCOMPARE(tripDateValue(timelineEventDate(kind, event, start)), expected);
    }

    // Calendar days, whatever the clocks of the time zone do in between.
    void daysAcrossAClockChange() {
        // A null array means that TZ was not set at all, which differs from set but empty; the
        // restore below depends on this difference.
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        // The C library takes over a changed TZ when tzset runs, so it is called after the change
        // and again after the restore.
        tzset();
        // New York's clocks go forward on 8 March 2026, inside these 30 days. Subtracting 30 times
        // 24 hours from local midnight on 20 March would give 23:00 on 17 February, one day too
        // early.
        QCOMPARE(tripDateValue(timelineEventDate("email", tripEmail("e", 30), "2026-03-20")), QStringLiteral("2026-02-18"));
        // This span holds the change back to standard time on 1 November, a day of 25 hours.
        QCOMPARE(tripDateValue(timelineEventDate("email", tripEmail("e", 3), "2026-11-02")), QStringLiteral("2026-10-30"));
        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
        tzset();
    }

    void titles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Json>("event");
        QTest::addColumn<QString>("expected");
        QTest::newRow("payment") << QString("payment") << paymentSchedule() << QString("Remaining balance due");
        QTest::newRow("e-mail") << QString("email") << tripEmail("e") << QString("Two weeks to go");
        // A title of nothing but white space counts as missing and is replaced by "Untitled" and
        // the kind's name. Trimming serves only this test: a title with any other character is
        // shown with its spaces, as the next row has it.
        QTest::newRow("e-mail of spaces") << QString("email") << Json(patched(tripEmail("e"), {set("/subject", R"("   ")")}))
                                          << QString("Untitled Email");
        QTest::newRow("padded title shown as stored")
            << QString("note") << Json(patched(preparationNote("n"), {set("/title", R"(" Kit ")")})) << QString(" Kit ");
        QTest::newRow("form without a title") << QString("form") << Json(patched(intakeForm("f"), {set("/title", R"("")")}))
                                              << QString("Untitled Form");
        // The raw string passes the escape on to the JSON parser, which makes it a no-break space;
        // that counts as white space too.
        QTest::newRow("note of a no-break space")
            << QString("note") << Json(patched(preparationNote("n"), {set("/title", R"("\u00a0")")})) << QString("Untitled Note");
    }
    void titles() {
        QFETCH(QString, kind);
        QFETCH(Json, event);
        QFETCH(QString, expected);
        QCOMPARE(timelineEventTitle(kind, event), expected);
    }

    // By day, then e-mail, form, note and payment on one day, and one kind's events by id.
    void order() {
        EditorState state;
        // With 10 days before 2027-06-12 the payment falls on 2027-06-02, the same day as two
        // e-mails, form-b and the note, so that the order within one day is decided by kind and id
        // alone.
        const Json schedule = patched(paymentSchedule(), {set("/days_before_start", "10")});
        const Json forms = Json::array({patched(intakeForm("form-b"), {set("/due_date", R"("2027-06-02")")}),
                                        patched(intakeForm("form-a"), {set("/due_date", R"("2027-01-01")")})});
        // The e-mails are stored out of order on purpose: email-b stands before email-a on the
        // same day, and email-c, 365 days ahead, has to move to the front of the whole list.
        const Json emails = Json::array({tripEmail("email-b", 10), tripEmail("email-a", 10), tripEmail("email-c", 365)});
        const Json notes = Json::array({patched(preparationNote("note-a"), {set("/date", R"("2027-06-02")")})});
        TripTimelineDrafts drafts(state, "trip-a", "2027-06-12", loadersOf(schedule, forms, emails, notes), {});
        runTask(drafts.load());
        QStringList order;
        for (const TimelineEvent& event : timelineEvents(drafts))
            order << event.kind + u':' + event.id + u' ' + tripDateValue(event.date);
        // The payment has an empty id, hence the blank after its colon.
        QCOMPARE(order, QStringList({"email:email-c 2026-06-12", "form:form-a 2027-01-01", "email:email-a 2027-06-02",
                                     "email:email-b 2027-06-02", "form:form-b 2027-06-02", "note:note-a 2027-06-02",
                                     "payment: 2027-06-02"}));
    }

    // Kinds not loaded give no events; no schedule gives no payment event.
    void onlyLoadedKinds() {
        EditorState state;
        // The form is the only event in this data, and its loader is removed next. The list can
        // then be empty only if the unloaded form, the null schedule and the empty arrays all add
        // nothing.
        TimelineLoaders loaders = loadersOf(nullptr, Json::array({intakeForm("f")}), Json::array(), Json::array());
        loaders.removeAt(1);
        TripTimelineDrafts drafts(state, "trip-a", "2027-06-12", loaders, {});
        runTask(drafts.load());
        QVERIFY(timelineEvents(drafts).isEmpty());
    }

    // The payment date's picker runs from 3650 days before the start to the
    // start; a picked day stores its distance from the start.
    void paymentPicker() {
        const std::optional<TripDatePickerDays> days = timelinePaymentPickerDays("2026-06-10", 30);
        QVERIFY(days);
        // The ten years before 2026-06-10 hold two leap days, 3652 days in all, so 3650 days back
        // is 12 June and not 10 June.
        QCOMPARE(days->earliest, QDate(2016, 6, 12));
        QCOMPARE(days->latest, QDate(2026, 6, 10));
        QCOMPARE(days->initial, QDate(2026, 5, 11));
        // The inverse of the line above: the day offered for a count of 30 is stored as 30 again.
        QCOMPARE(timelinePaymentDays(QDate(2026, 5, 11), "2026-06-10"), 30);
        QCOMPARE(timelinePaymentDays(QDate(2026, 6, 10), "2026-06-10"), 0);
        // The opening day is held within the picker's range: 5000 days would lie before the
        // earliest day, and -4 after the start. An unreadable count opens on the start, as 0 does.
        QCOMPARE(timelinePaymentPickerDays("2026-06-10", 5000)->initial, QDate(2016, 6, 12));
        QCOMPARE(timelinePaymentPickerDays("2026-06-10", -4)->initial, QDate(2026, 6, 10));
        QCOMPARE(timelinePaymentPickerDays("2026-06-10", "x")->initial, QDate(2026, 6, 10));
        // Without a valid start there is nothing to count from, so the picker has no range;
        // 2099-01-01 is not put in its place as it is for event dates.
        QVERIFY(!timelinePaymentPickerDays("2026-02-30", 30));
        QCOMPARE(tripDateValue(*timelinePaymentDueDate("2026-06-10", 30)), QStringLiteral("2026-05-11"));
        // Unlike the picker, the due date does not take an unreadable count as 0: it has no value.
        QVERIFY(!timelinePaymentDueDate("2026-06-10", "x"));
        QVERIFY(!timelinePaymentDueDate("", 30));
    }

    // A form's or note's picker opens on the stored day, else the start, else today.
    void datePicker_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QDate>("initial");
        QTest::newRow("stored") << QString("2027-05-01") << QString("2027-06-12") << QDate(2027, 5, 1);
        QTest::newRow("the start") << QString("") << QString("2027-06-12") << QDate(2027, 6, 12);
        QTest::newRow("today") << QString("someday") << QString("soon") << QDate(2026, 12, 17);
        // The start is a valid day but lies past the last one offered, so the picker opens on that
        // last day.
        QTest::newRow("kept in range") << QString("") << QString("2199-01-01") << QDate(2099, 12, 31);
    }
    void datePicker() {
        QFETCH(QString, stored);
        QFETCH(QString, start);
        QFETCH(QDate, initial);
        // Today is passed in as a fixed day, so the "today" row gives the same result whenever the
        // test runs.
        const TripDatePickerDays days = timelineDatePickerDays(stored, start, QDate(2026, 12, 17));
        QCOMPARE(days.earliest, QDate(2000, 1, 1));
        QCOMPARE(days.latest, QDate(2099, 12, 31));
        QCOMPARE(days.initial, initial);
    }
};

QTEST_GUILESS_MAIN(TripTimelineRulesTest)
#include "trip-timeline-rules-test.moc"
