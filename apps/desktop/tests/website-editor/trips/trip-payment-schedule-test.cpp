/*
 * Feeds altered JSON to the two payment schedule validators and compares the exact failure text,
 * where an empty expected string means the value must pass. Rows mostly start from a valid
 * schedule or reply and change it with patch operations, so a refused row differs from an accepted
 * one in little else. One pair of slots covers the schedule alone, the other the reply that wraps
 * it. Where a value breaks two rules, the expected message also fixes which check comes first.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/task-failure.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/trips/trip-payment-schedule.h"

#include <QTest>

namespace {

const QString badSchedule =
    QStringLiteral("Bad state: Choose a collection method and a whole number of days from 0 to 3650.");
// Also expected when one of the two lists is missing or is not an array, not only when it is too
// long.
const QString tooManyReminders = QStringLiteral("Bad state: Use up to 20 reminders per collection method.");
const QString badReminder = QStringLiteral(
    "Bad state: Each email needs a subject, message and whole number of days before the payment date.");
const QString badReply = QStringLiteral("Bad state: Invalid trip payment settings response.");

// Returns JSON text because set() takes its new value as JSON source. The ids run r1, r2 and so
// on, so a long list has no repeated id and only its length can fail it.
QString reminders(int count) {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(paymentReminder("r" + std::to_string(i)));
    return QString::fromUtf8(encodeJson(list));
}

Json changed(const QStringList& operations) {
    return patched(paymentSchedule(), operations);
}

} // namespace

class TripPaymentScheduleTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs schedules() once for each row added here.
    void schedules_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        // Null stands for a trip without a schedule, which is valid.
        QTest::newRow("none") << Json() << QString();
        QTest::newRow("valid") << paymentSchedule() << QString();
        QTest::newRow("payment request") << changed({set("/collection", R"("payment_request")")}) << QString();
        // The range is tried on both sides of each end: 0 and 3650 pass, -1 and 3651 fail.
        QTest::newRow("0 days") << changed({set("/days_before_start", "0")}) << QString();
        QTest::newRow("3650 days") << changed({set("/days_before_start", "3650")}) << QString();
        QTest::newRow("3651 days") << changed({set("/days_before_start", "3651")}) << badSchedule;
        QTest::newRow("-1 days") << changed({set("/days_before_start", "-1")}) << badSchedule;
        // Equal to 7 in value, but JSON parses it as a floating-point number, and only integers
        // are accepted.
        QTest::newRow("7.0 days") << changed({set("/days_before_start", "7.0")}) << badSchedule;
        QTest::newRow("days as text") << changed({set("/days_before_start", R"("7")")}) << badSchedule;
        QTest::newRow("manual") << changed({set("/collection", R"("manual")")}) << badSchedule;
        QTest::newRow("fourth key") << changed({set("/currency", R"("usd")")}) << badSchedule;
        QTest::newRow("missing emails") << changed({removed("/automated_emails")}) << badSchedule;
        QTest::newRow("emails a list") << changed({set("/automated_emails", "[]")}) << badSchedule;
        QTest::newRow("three lists") << changed({set("/automated_emails/other", "[]")}) << badSchedule;
        QTest::newRow("a list") << Json::array({paymentSchedule()}) << badSchedule;
        QTest::newRow("both lists empty")
            << changed({set("/automated_emails/automatic", "[]"), set("/automated_emails/payment_request", "[]")})
            << QString();
        // The payment_request list keeps its own entry here, so more than 20 reminders in total
        // pass: the limit holds per list.
        QTest::newRow("20 reminders") << changed({set("/automated_emails/automatic", reminders(20))}) << QString();
        QTest::newRow("21 reminders") << changed({set("/automated_emails/payment_request", reminders(21))})
                                      << tooManyReminders;
        // There are still two keys, so the expected failure is that of a reminder list, not that
        // of the schedule's shape.
        QTest::newRow("another key in place of payment_request")
            << changed({removed("/automated_emails/payment_request"), set("/automated_emails/manual", "[]")})
            << tooManyReminders;
        QTest::newRow("reminders not a list") << changed({set("/automated_emails/automatic", "{}")})
                                              << tooManyReminders;
        // The automatic list is checked in full first.
        QTest::newRow("bad automatic reminder before too many requests")
            << changed({set("/automated_emails/automatic/0/subject", R"("")"),
                        set("/automated_emails/payment_request", reminders(21))})
            << badReminder;
        // The reverse case: 21 automatic reminders end the check before the faulty request
        // reminder is reached.
        QTest::newRow("too many automatic before a bad request reminder")
            << changed({set("/automated_emails/automatic", reminders(21)),
                        set("/automated_emails/payment_request/0/subject", R"("")")})
            << tooManyReminders;
        // The raw string keeps the backslash and n as two characters; the JSON parser turns them
        // into the line feed under test.
        QTest::newRow("subject with a line feed")
            << changed({set("/automated_emails/automatic/0/subject", R"("Payment\ndue")")}) << badReminder;
        QTest::newRow("subject with a carriage return")
            << changed({set("/automated_emails/automatic/0/subject", R"("Payment\rdue")")}) << badReminder;
        QTest::newRow("subject of 200")
            << changed({set("/automated_emails/automatic/0/subject", jsonString(QString(200, 's')))}) << QString();
        QTest::newRow("subject of 201")
            << changed({set("/automated_emails/automatic/0/subject", jsonString(QString(201, 's')))}) << badReminder;
        QTest::newRow("empty body") << changed({set("/automated_emails/payment_request/0/body", R"("")")})
                                    << badReminder;
        // Outer blanks are refused, not trimmed away.
        QTest::newRow("body with a trailing blank")
            << changed({set("/automated_emails/payment_request/0/body", R"("Pay soon ")")}) << badReminder;
        QTest::newRow("3651 days before due")
            << changed({set("/automated_emails/automatic/0/days_before_due", "3651")}) << badReminder;
        QTest::newRow("days before due 1.5")
            << changed({set("/automated_emails/automatic/0/days_before_due", "1.5")}) << badReminder;
        QTest::newRow("fifth key") << changed({set("/automated_emails/automatic/0/sent", "false")}) << badReminder;
        // The order of operations matters: the list becomes r1, r2 and then its second id is set
        // to r1. The other way round, the new list would overwrite the changed id.
        QTest::newRow("id repeats in its list")
            << changed({set("/automated_emails/automatic", reminders(2)),
                        set("/automated_emails/automatic/1/id", R"("r1")")})
            << badReminder;
        // Ids have to differ only within a list, so r1 may stand in both.
        QTest::newRow("one id in each list")
            << changed({set("/automated_emails/automatic", reminders(1)),
                        set("/automated_emails/payment_request", reminders(1))})
            << QString();
        QTest::newRow("id with a blank") << changed({set("/automated_emails/automatic/0/id", R"("r 1")")})
                                         << badReminder;
    }
    // callFailure gives an empty string when nothing is thrown, so accepted and refused rows share
    // one comparison.
    void schedules() {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        QCOMPARE(callFailure([&] { validatePaymentSchedule(value); }), expected);
    }

    void replies_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        // This trip id has to match the one replies() passes to the validator, or the valid rows
        // would fail as "another trip" does.
        const Json reply = paymentScheduleReply("trip-alpine", 5, paymentSchedule());
        QTest::newRow("valid") << reply << QString();
        QTest::newRow("no schedule") << paymentScheduleReply("trip-alpine", 0, nullptr) << QString();
        QTest::newRow("without start date") << patched(reply, {removed("/start_date")}) << badReply;
        QTest::newRow("without schedule") << patched(reply, {removed("/schedule")}) << badReply;
        // Well formed, but February has no such day. With 2024-02-29 accepted below, the rows show
        // that dates are checked against the calendar.
        QTest::newRow("start 2025-02-30") << patched(reply, {set("/start_date", R"("2025-02-30")")}) << badReply;
        // A real calendar date, so it is refused for being too early and not for its form.
        QTest::newRow("start 1999-12-31") << patched(reply, {set("/start_date", R"("1999-12-31")")}) << badReply;
        QTest::newRow("start 2024-02-29") << patched(reply, {set("/start_date", R"("2024-02-29")")}) << QString();
        QTest::newRow("another trip") << patched(reply, {set("/trip_id", R"("trip-bighorn")")}) << badReply;
        QTest::newRow("seventh key") << patched(reply, {set("/end_date", R"("2027-06-20")")}) << badReply;
        QTest::newRow("version 1.5") << patched(reply, {set("/version", "1.5")}) << badReply;
        // One past 2^53 - 1, the end of the range in which a double can tell each whole number
        // from its neighbours.
        QTest::newRow("version 2^53") << patched(reply, {set("/version", "9007199254740992")}) << badReply;
        QTest::newRow("live mode") << patched(reply, {set("/mode", R"("live")")}) << badReply;
        // A fault inside the schedule keeps the schedule's own message instead of the general one
        // for replies.
        QTest::newRow("a bad schedule") << patched(reply, {set("/schedule/collection", R"("manual")")})
                                        << badSchedule;
    }
    void replies() {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        // The inner comparison is reached only when the validator returns, and checks that it
        // hands the reply back unchanged. When it throws, only the failure text is compared.
        QCOMPARE(callFailure([&] {
                     QCOMPARE_JSON(validateTripPaymentSchedule(value, QStringLiteral("trip-alpine")), value);
                 }),
                 expected);
    }
};

// These checks need no widgets, so this main creates an application object without a GUI.
QTEST_GUILESS_MAIN(TripPaymentScheduleTest)
#include "trip-payment-schedule-test.moc"
