// What the Participants tab and its dialogs show of plans, payments, tasks and
// collection results, as tables of what comes in and what is shown.
#include "website-editor/trips/trip-finance-display.h"

#include <QTest>
#include <QTimeZone>
#include <ctime>

// Lets whole JSON values be columns of the tables below, which QTest handles through Qt's
// meta-type system.
Q_DECLARE_METATYPE(Json)

namespace {

// A plan of the given booking status and balances, with saved terms when `terms` is an object.
Json plan(const char* status, qint64 paid, qint64 remaining, Json terms = nullptr) {
    // Amounts are in cents, so 165000 is shown as $1,650.00. Without terms "final_payment" is
    // null, which is the case the "no terms" rows need.
    return Json{{"booking", {{"status", status}, {"paid_amount", paid}, {"remaining_amount", remaining}}},
                {"final_payment", std::move(terms)}};
}

// The defaults describe terms that allow an automatic charge, so a row has to name only what it
// changes.
Json terms(const char* due, const char* collection = "automatic", bool consent = true) {
    return Json{{"due_date", due}, {"collection", collection}, {"automatic_charge_consent", consent}};
}

// Runs `call` in the time zone `zone` (a TZ value) and back in the test's own.
template <typename Call> auto inZone(const char* zone, Call call) {
    // The zone belongs to the whole process, so it is put back before returning. initTestCase()
    // has set TZ by then, so this holds "TST5" and not an empty value.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    // Makes the C library read TZ again; setting the variable alone need not change the zone in
    // use.
    tzset();
    // The call has to finish its conversion here, while the zone is in force. A result worked out
    // later would use the test's own zone again.
    auto result = call();
    qputenv("TZ", before);
    tzset();
    return result;
}

} // namespace

// Many of the tables call the function under test while a row is built and store the text, so the
// test itself just compares two strings. The functions that depend on a zone, a clock or a whole
// list are called in the test instead.
class TripFinanceDisplayTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once, before the first table is built. That matters because paymentAndTaskLines_data()
    // already converts timestamps to local days while it adds its rows.
    void initTestCase() {
        // A fixed zone five hours behind UTC, without daylight saving time.
        qputenv("TZ", "TST5");
        // In a TZ value the number counts hours west of UTC: TST5 is UTC-5, and the JST-9 used
        // further down is UTC+9.
        tzset();
    }

    void summaryCountsConfirmedBookingsOnly_data() {
        QTest::addColumn<Json>("plans");
        QTest::addColumn<QString>("summary");
        QTest::newRow("none") << Json::array() << "0 confirmed bookings · $0.00 paid · $0.00 remaining";
        // The second plan has 1000 cents paid, which must not show up in the total because its
        // booking is still pending.
        QTest::newRow("only pending") << Json::array({plan("pending", 0, 489500), plan("pending", 1000, 2000)})
                                      << "0 confirmed bookings · $0.00 paid · $0.00 remaining";
        QTest::newRow("one confirmed") << Json::array({plan("confirmed", 165000, 389500)})
                                       << "1 confirmed bookings · $1,650.00 paid · $3,895.00 remaining";
        // Two of the four plans count. Paid is 165000 + 100000000 = 100165000 cents, or
        // $1,001,650.00, and remaining is 389500 + 7 = 389507 cents, or $3,895.07.
        QTest::newRow("canceled and pending left out")
            << Json::array({plan("confirmed", 165000, 389500), plan("canceled", 100000, 0),
                            plan("pending", 0, 489500), plan("confirmed", 100000000, 7)})
            << "2 confirmed bookings · $1,001,650.00 paid · $3,895.07 remaining";
    }
    void summaryCountsConfirmedBookingsOnly() {
        QFETCH(Json, plans);
        QFETCH(QString, summary);
        QCOMPARE(participantsSummary(plans), summary);
    }

    void bookingTermsAndCardTexts_data() {
        // `shown` is already the finished text, so these functions run while the table is built.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("confirmed") << bookingStatusText(Json{{"status", "confirmed"}}) << "Confirmed";
        QTest::newRow("canceled") << bookingStatusText(Json{{"status", "canceled"}}) << "Canceled";
        QTest::newRow("pending") << bookingStatusText(Json{{"status", "pending"}}) << "Checkout pending";
        QTest::newRow("no terms") << savedTermsText(nullptr) << "No saved terms";
        // Consent is false here and is not mentioned: with payment requests there is no automatic
        // charge, so the way of collecting is judged before the consent.
        QTest::newRow("payment requests") << savedTermsText(terms("2027-05-01", "payment_request", false))
                                          << "Payment requests only";
        QTest::newRow("authorized") << savedTermsText(terms("2027-05-01")) << "Automatic · authorized";
        QTest::newRow("no consent") << savedTermsText(terms("2027-05-01", "automatic", false))
                                    << "Automatic · no consent";
        QTest::newRow("due date") << finalPaymentDueText(terms("2027-05-01")) << "2027-05-01";
        QTest::newRow("no due date") << finalPaymentDueText(nullptr) << "—";
        QTest::newRow("no card") << savedCardText(nullptr) << "—";
        // The brand is put in capitals and the month padded to two digits, so 8 becomes 08. The
        // row below has a month that needs no padding.
        QTest::newRow("card")
            << savedCardText(Json{{"brand", "visa"}, {"last4", "4242"}, {"exp_month", 8}, {"exp_year", 2029}})
            << "VISA •••• 4242\nExpires 08/2029";
        QTest::newRow("card, two-digit month")
            << savedCardText(Json{{"brand", "American Express"}, {"last4", "0005"}, {"exp_month", 11}, {"exp_year", 2030}})
            << "AMERICAN EXPRESS •••• 0005\nExpires 11/2030";
    }
    void bookingTermsAndCardTexts() {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void dateDisplay_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Json>("timestamp");
        QTest::addColumn<QString>("shown");
        // Null means not verified yet and has a text of its own. A value that is there but cannot
        // be read gives an empty text, as the last two rows show.
        QTest::newRow("null") << QByteArray("TST5") << Json(nullptr) << "Awaiting verification";
        // 15:03 UTC is 10:03 in this zone, so the day stays. The six digits of the fraction must
        // not get in the way of reading it.
        QTest::newRow("same day") << QByteArray("TST5") << Json("2026-01-10T15:03:12.482913Z") << "2026-01-10";
        // 02:00 UTC less five hours is 21:00 on the 9th.
        QTest::newRow("the day before, west of UTC") << QByteArray("TST5") << Json("2026-01-10T02:00:00Z")
                                                     << "2026-01-09";
        // 23:30 UTC plus nine hours is 08:30 on the 11th.
        QTest::newRow("the day after, east of UTC") << QByteArray("JST-9") << Json("2026-01-10T23:30:00Z")
                                                    << "2026-01-11";
        // The timestamp's own offset is applied first: 23:30 at -05:00 is 04:30 UTC on the 11th.
        // Blanks in place of the T and before the offset are accepted too.
        QTest::newRow("an offset of its own") << QByteArray("UTC0") << Json("2026-01-10 23:30 -05:00")
                                              << "2026-01-11";
        QTest::newRow("basic form") << QByteArray("UTC0") << Json("20260110T093000Z") << "2026-01-10";
        // February 2025 has 28 days, so day 30 runs two days over and becomes March 2 instead of
        // being refused.
        QTest::newRow("carried over") << QByteArray("UTC0") << Json("2025-02-30T12:00:00Z") << "2025-03-02";
        QTest::newRow("year not padded") << QByteArray("UTC0") << Json("0987-06-05T12:00:00Z") << "987-06-05";
        QTest::newRow("not a timestamp") << QByteArray("UTC0") << Json("yesterday") << "";
        // A number is not read as seconds since 1970, though this one would make a valid date.
        QTest::newRow("not a text") << QByteArray("UTC0") << Json(1767225600) << "";
    }
    void dateDisplay() {
        QFETCH(QByteArray, zone);
        QFETCH(Json, timestamp);
        QFETCH(QString, shown);
        // The zone is set just around the conversion, so a row cannot change the zone for the next
        // one.
        QCOMPARE(inZone(zone.constData(), [&] { return financeDateText(timestamp); }), shown);
    }

    void paymentAndTaskLines_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        const Json verified{{"amount", 165000}, {"status", "succeeded"}, {"verified_at", "2026-01-10T15:03:12Z"}};
        // Seven cents, to show that small amounts are padded to $0.07. The null date gives the
        // waiting text on the second line.
        const Json awaiting{{"amount", 7}, {"status", "requires_action"}, {"verified_at", nullptr}};
        QTest::newRow("verified payment") << paymentText(verified) << "$1,650.00 · succeeded\n2026-01-10";
        QTest::newRow("payment awaiting verification") << paymentText(awaiting)
                                                       << "$0.07 · requires_action\nAwaiting verification";
        const Json open{{"kind", "preparation"}, {"due_date", "2026-05-01"}, {"completed_at", nullptr},
                        {"definition", {{"title", "Packing list"}}}};
        // 02:30 UTC on the 19th is 21:30 on the 18th in the test's zone, so the line shows the
        // 18th.
        const Json completed{{"kind", "intake"}, {"due_date", "2026-04-20"}, {"completed_at", "2026-04-19T02:30:00Z"},
                             {"definition", {{"title", "Medical intake"}}}};
        QTest::newRow("open task") << taskLine(open) << "○ Packing list · Due 2026-05-01";
        QTest::newRow("completed task, local day") << taskLine(completed)
                                                   << "✓ Medical intake · Due 2026-04-20 · Completed 2026-04-18";
        // Without a title the text between the mark and the dot is empty, which leaves two blanks
        // in a row.
        QTest::newRow("no definition") << taskLine(Json{{"due_date", "2026-05-01"}, {"completed_at", nullptr}})
                                       << "○  · Due 2026-05-01";
        QTest::newRow("definition not a map")
            << taskLine(Json{{"definition", "Packing list"}, {"due_date", 5}, {"completed_at", nullptr}}) << "○  · Due ";
        // A completion that is not null counts as completed, whatever its type, so the check mark
        // appears and just the day stays empty.
        QTest::newRow("completion not a text")
            << taskLine(Json{{"definition", {{"title", "Medical intake"}}}, {"due_date", "2026-04-20"}, {"completed_at", 7}})
            << "✓ Medical intake · Due 2026-04-20 · Completed ";
        // A value that is no object has neither title nor dates and is shown as an open task with
        // empty fields.
        QTest::newRow("not a map") << taskLine(Json("task")) << "○  · Due ";
    }
    void paymentAndTaskLines() {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void canCollect_data() {
        QTest::addColumn<Json>("plan");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("collectable");
        // The rows up to "canceled" share this moment, noon UTC on May 1, and vary the plan. The
        // last two keep the plan and vary the moment.
        const QDateTime noon(QDate(2027, 5, 1), QTime(12, 0), Qt::UTC);
        // The due date itself already counts, so collecting starts on that day and not on the day
        // after.
        QTest::newRow("due today") << plan("confirmed", 100, 400000, terms("2027-05-01")) << noon << true;
        QTest::newRow("overdue") << plan("confirmed", 100, 400000, terms("2027-04-01")) << noon << true;
        QTest::newRow("due tomorrow") << plan("confirmed", 100, 400000, terms("2027-05-02")) << noon << false;
        QTest::newRow("no consent") << plan("confirmed", 100, 400000, terms("2027-05-01", "automatic", false)) << noon
                                    << false;
        QTest::newRow("payment requests") << plan("confirmed", 100, 400000, terms("2027-05-01", "payment_request", false))
                                          << noon << false;
        // The amount is settled, so nothing is left to collect even though the terms would allow
        // it.
        QTest::newRow("nothing remaining") << plan("confirmed", 400100, 0, terms("2027-05-01")) << noon << false;
        QTest::newRow("no terms") << plan("confirmed", 100, 400000) << noon << false;
        QTest::newRow("pending") << plan("pending", 0, 400000, terms("2027-05-01")) << noon << false;
        QTest::newRow("canceled") << plan("canceled", 100, 0, terms("2027-05-01")) << noon << false;
        // 23:30 on April 30 five hours west of UTC is already May 1 in UTC.
        QTest::newRow("UTC already the next day")
            << plan("confirmed", 100, 400000, terms("2027-05-01"))
            << QDateTime(QDate(2027, 4, 30), QTime(23, 30), QTimeZone(-5 * 3600)) << true;
        // 00:30 on May 1 two hours east of UTC is 22:30 on April 30 in UTC, so the payment is not
        // due yet although the local date says so.
        QTest::newRow("UTC still the day before")
            << plan("confirmed", 100, 400000, terms("2027-05-01"))
            << QDateTime(QDate(2027, 5, 1), QTime(0, 30), QTimeZone(2 * 3600)) << false;
    }
    void canCollect() {
        QFETCH(Json, plan);
        QFETCH(QDateTime, now);
        QFETCH(bool, collectable);
        // The test has the same name as the function it tests and hides it within the class; the
        // leading :: reaches the free function.
        QCOMPARE(::canCollect(plan, now), collectable);
    }

    void taskDetailTexts_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open") << taskDueLine(Json{{"due_date", "2026-05-01"}, {"completed_at", nullptr}})
                              << "Due 2026-05-01 · Not completed";
        QTest::newRow("completed, the day as stored")
            << taskDueLine(Json{{"due_date", "2024-05-03"}, {"completed_at", "2024-05-01T23:30:00Z"}})
            << "Due 2024-05-03 · Completed 2024-05-01";
        // The day comes from the stored text itself, so a text shorter than a date is shown as far
        // as it goes. taskLine() differs: it converts the completion to the local day.
        QTest::newRow("completed, short") << taskDueLine(Json{{"due_date", "2024-05-03"}, {"completed_at", "2024"}})
                                          << "Due 2024-05-03 · Completed 2024";
        // As in taskLine(), a value that is not null means completed, and one that is no text
        // leaves the day empty.
        QTest::newRow("completed, not a text") << taskDueLine(Json{{"due_date", "2024-05-03"}, {"completed_at", true}})
                                               << "Due 2024-05-03 · Completed ";

        // An answer stores the id of a choice, and the label shown is looked up in this question:
        // "some" becomes "A few trips".
        const Json choice{{"id", "q-experience"},
                          {"type", "choice"},
                          {"choices", Json::array({{{"id", "none"}, {"label", "None yet"}},
                                                   {{"id", "some"}, {"label", "A few trips"}}})}};
        QTest::newRow("text") << taskAnswer(Json{{"id", "q"}}, Json{{"type", "text"}, {"text", "Vegetarian, no nuts"}})
                              << "Vegetarian, no nuts";
        QTest::newRow("emergency contact")
            << taskAnswer(Json{{"id", "q"}},
                          Json{{"type", "emergency_contact"}, {"contact_name", "Li Chen"}, {"contact_phone", "+1 555 0142"}})
            << "Li Chen\n+1 555 0142";
        QTest::newRow("choice with detail")
            << taskAnswer(choice, Json{{"type", "choice"}, {"choice_id", "some"}, {"detail", "Two hut tours"}})
            << "A few trips · Two hut tours";
        // An empty detail is left out together with its dot, so no separator is left hanging after
        // the label.
        QTest::newRow("choice, empty detail")
            << taskAnswer(choice, Json{{"type", "choice"}, {"choice_id", "none"}, {"detail", ""}}) << "None yet";
        // The choice "many" is not in the question, so its label is replaced by "Not answered",
        // but the detail the traveler wrote is still shown.
        QTest::newRow("no matching choice, with detail")
            << taskAnswer(choice, Json{{"type", "choice"}, {"choice_id", "many"}, {"detail", "Ten years of ski touring"}})
            << "Not answered · Ten years of ski touring";
        QTest::newRow("no matching choice, empty detail")
            << taskAnswer(choice, Json{{"type", "choice"}, {"choice_id", "many"}, {"detail", ""}}) << "Not answered";
        QTest::newRow("no answer at all") << taskAnswer(choice, Json(nullptr)) << "Not answered";
        // A question without choices has no label to offer, so the answer counts as not given
        // instead of failing.
        QTest::newRow("no choices") << taskAnswer(Json{{"id", "q"}}, Json{{"choice_id", "some"}}) << "Not answered";
    }
    void taskDetailTexts() {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    // Answers are found by their question's id; the first entry of an id wins.
    void theAnswerOfAQuestion() {
        // "q-diet" appears twice with different texts to show which one is kept, and the last
        // entry has a number for its id.
        const Json answers = Json::array({{{"question_id", "q-diet"}, {"text", "Vegetarian"}},
                                          {{"question_id", "q-contact"}, {"contact_name", "Li Chen"}},
                                          {{"question_id", "q-diet"}, {"text", "Vegan"}},
                                          {{"question_id", 7}, {"text", "Seven"}}});
        const TaskAnswers index(answers);
        QCOMPARE(textOf(index.answerFor(Json{{"id", "q-contact"}})["contact_name"]), QStringLiteral("Li Chen"));
        QCOMPARE(textOf(index.answerFor(Json{{"id", "q-diet"}})["text"]), QStringLiteral("Vegetarian"));
        QCOMPARE(textOf(index.answerFor(Json{{"id", 7}})["text"]), QStringLiteral("Seven"));
        // Ids are compared with their type: the number 7 finds its answer in the line above, the
        // text "7" does not.
        QVERIFY(index.answerFor(Json{{"id", "7"}}).is_null());
        QVERIFY(index.answerFor(Json{{"id", "q-missing"}}).is_null());
        // Something other than a list gives an index without answers, not an error.
        QVERIFY(TaskAnswers(Json("not a list")).answerFor(Json{{"id", "q-diet"}}).is_null());
        QVERIFY(index.answerFor(Json{{"label", "no id"}}).is_null());
        // Both sides lack their id here. Two missing values must not count as equal, or a question
        // without an id would be given a stranger's answer.
        QVERIFY(TaskAnswers(Json::array({{{"text", "no question"}}})).answerFor(Json{{"label", "no id"}}).is_null());
    }

    void collectionStatusLine_data() {
        QTest::addColumn<Json>("payment");
        QTest::addColumn<QString>("line");
        // No payment at all means that nothing was due, so this is told apart from a payment that
        // failed.
        QTest::newRow("no payment") << Json(nullptr) << "Already paid. No charge was created.";
        QTest::newRow("succeeded") << Json{{"status", "succeeded"}} << "Payment verified.";
        QTest::newRow("requires action") << Json{{"status", "requires_action"}}
                                         << "Customer authentication is required. The balance is still due.";
        QTest::newRow("failed") << Json{{"status", "failed"}} << "Payment failed. No successful collection is assumed.";
        QTest::newRow("canceled") << Json{{"status", "canceled"}}
                                  << "Payment canceled. No successful collection is assumed.";
        // This row and the next differ just in the status word, which begins the sentence; neither
        // may claim that the money has arrived.
        QTest::newRow("pending") << Json{{"status", "pending"}} << "Payment pending. Awaiting verification.";
        QTest::newRow("processing") << Json{{"status", "processing"}} << "Payment processing. Awaiting verification.";
    }
    void collectionStatusLine() {
        QFETCH(Json, payment);
        QFETCH(QString, line);
        // The :: is needed because the test hides the free function of the same name.
        QCOMPARE(::collectionStatusLine(payment), line);
    }
};

// The texts need no windows, so a QCoreApplication will do. The class sits in this .cpp, which is
// why its moc output is included after it.
QTEST_GUILESS_MAIN(TripFinanceDisplayTest)
#include "trip-finance-display-test.moc"
