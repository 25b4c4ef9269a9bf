// How a payment's history is shown and how its refund and evidence commands
// are read from what staff type, made, and held until a receipt confirms them.
#include "foundation/errors.h"
#include "foundation/json.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "website-editor/trips/trip-payment-commands.h"

#include <QTest>
#include <ctime>

// Registering Json as a metatype lets it be a table column type, which addColumn<Json> and
// QFETCH(Json, ...) need below.
Q_DECLARE_METATYPE(Json)

namespace {

const QString requestId = QStringLiteral("7d0f4c62-3b9e-4a51-8c2d-6e1f0a9b8c7d");

Json refund(qint64 amount, const char* status) {
    return Json{{"id", "re_x"}, {"amount", amount}, {"status", status}};
}

// Builds only the parts of a review these tests give to availableRefund: the payment's amount and
// status, and the refunds list.
Json review(qint64 amount, const char* status, Json refunds) {
    return Json{{"payment", {{"amount", amount}, {"status", status}}}, {"refunds", std::move(refunds)}};
}

// Changing TZ alone may leave the C library on the old zone, so tzset makes it read the variable
// again. The change lasts for the whole process, so a test that shows local time sets its own zone
// first. In this notation the sign counts hours west: TST5 is UTC-5 and JST-9 is UTC+9.
void setZone(const QByteArray& zone) {
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class TripPaymentCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void refundAmount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("problem");
        const QString places = QStringLiteral("Enter a USD amount with at most two decimal places.");
        // 99999999 cents is $999,999.99, so in the rows that use it the available amount does not
        // get in the way of what is being checked.
        const qint64 most = 99999999;
        QTest::newRow("blanks round it") << " 12.5 " << most << qint64(1250) << "";
        QTest::newRow("five cents") << "0.05" << most << qint64(5) << "";
        QTest::newRow("whole dollars") << "12" << most << qint64(1200) << "";
        QTest::newRow("the largest") << "999999.99" << most << qint64(99999999) << "";
        QTest::newRow("all that is available") << "75.00" << qint64(7500) << qint64(7500) << "";
        // These fail on their form alone, whatever is available, and each typed text serves as its
        // own row name. The non-ASCII entry is an Arabic-Indic digit three, so digits outside 0 to
        // 9 are refused too.
        for (const char* typed : {"1,000", "12.345", "-5", "1e3", "1234567", "", "12.", ".5", "+5", "٣", "1 2"})
            QTest::newRow(typed) << QString::fromUtf8(typed) << most << qint64(0) << places;
        // These are well formed but out of range, which earns a different sentence. Its upper
        // bound is the available amount: 7500 cents reads $75.00, and 75.01 is 7501 cents, one too
        // many.
        const QString range = QStringLiteral("Enter an amount from $0.01 to $75.00.");
        QTest::newRow("zero") << "0" << qint64(7500) << qint64(0) << range;
        QTest::newRow("zero cents") << "0.00" << qint64(7500) << qint64(0) << range;
        QTest::newRow("a cent above") << "75.01" << qint64(7500) << qint64(0) << range;
    }
    void refundAmount() {
        QFETCH(QString, typed);
        QFETCH(qint64, available);
        QFETCH(qint64, cents);
        QFETCH(QString, problem);
        // The result holds either cents or a sentence. std::get throws when the other one is held,
        // so an answer of the wrong kind fails the row.
        const auto read = refundAmountCents(typed, available);
        if (problem.isEmpty())
            QCOMPARE(std::get<qint64>(read), cents);
        else
            QCOMPARE(std::get<QString>(read), problem);
    }

    void availableRefund_data() {
        QTest::addColumn<Json>("review");
        QTest::addColumn<qint64>("available");
        // Only the first refund lowers what is left: 10000 - 2500 = 7500, with the failed 5000
        // ignored.
        const Json two = Json::array({refund(2500, "succeeded"), refund(5000, "failed")});
        QTest::newRow("failed refunds do not count") << review(10000, "succeeded", two) << qint64(7500);
        Json three = two;
        // The pending 7500 joins the 2500 that succeeded, so 10000 - 2500 - 7500 leaves 0.
        three.push_back(refund(7500, "pending"));
        QTest::newRow("pending ones do") << review(10000, "succeeded", three) << qint64(0);
        // The canceled 4000 is ignored, but a refund that still requires action is counted: 10000
        // - 1000 = 9000.
        QTest::newRow("canceled ones do not")
            << review(10000, "succeeded", Json::array({refund(4000, "canceled"), refund(1000, "requires_action")}))
            << qint64(9000);
        // A null review yields 0 instead of an exception, so the amount can be asked for before
        // there is a review.
        QTest::newRow("no review") << Json() << qint64(0);
    }
    void availableRefund() {
        QFETCH(Json, review);
        QFETCH(qint64, available);
        // The leading :: reaches the free function; without it the name would find this test slot.
        QCOMPARE(::availableRefund(review), available);
    }

    void refundCommandKeepsItsOrder() {
        // Comparing encoded bytes pins the key order as well as the values, which a comparison of
        // parsed objects might not do. The amount must stay a bare number of cents.
        QCOMPARE(encodeJson(refundCommand(requestId, 1250, QStringLiteral("duplicate"))),
                 QByteArray(R"({"contract_version":"tarnwick-payments-v1","request_id":"7d0f4c62-3b9e-4a51-8c2d-)"
                            R"(6e1f0a9b8c7d","amount":1250,"reason":"duplicate"})"));
    }

    void evidence_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("evidence");
        QTest::addColumn<QString>("problem");
        const QString length = QStringLiteral("Enter evidence up to 10,000 characters.");
        const QString large = QStringLiteral("This evidence is too large to send. Shorten the text.");
        QTest::newRow("blanks and line breaks") << " \n\t \r\n " << "" << length;
        // The limit is inclusive: 10,000 characters pass and the next row's 10,001 do not.
        QTest::newRow("10,000 letters") << QString(10000, QLatin1Char('a')) << QString(10000, QLatin1Char('a')) << "";
        QTest::newRow("10,001 letters") << QString(10001, QLatin1Char('a')) << "" << length;
        // U+20AC takes three bytes in UTF-8, so this text is within the character limit yet is
        // 30,000 bytes long. Size is therefore checked apart from length, with its own sentence.
        QTest::newRow("10,000 three-byte characters") << QString(10000, QChar(0x20ac)) << "" << large;
        // 5,000 pairs make 10,000 characters, as many as the letters that pass above. JSON escapes
        // each quote and line break into two bytes, nearly doubling the text, so the size that
        // counts is that of the encoded form.
        QString quoted;
        for (int i = 0; i < 5000; ++i)
            quoted += QStringLiteral("\"\n");
        QTest::newRow("quotes and line breaks") << quoted << "" << large;
        QTest::newRow("outer blank lines go, inner ones stay")
            << "\n\n  Signed waiver.\n\nCheck-in record.  \n\n" << "Signed waiver.\n\nCheck-in record." << "";
        // U+FEFF is not white space in Unicode, so plain trimming would leave it at the front of
        // the evidence.
        QTest::newRow("a leading byte order mark") << QStringLiteral("\ufeffWaiver") << "Waiver" << "";
    }
    void evidence() {
        QFETCH(QString, typed);
        QFETCH(QString, evidence);
        QFETCH(QString, problem);
        const auto made = evidenceCommand(typed, requestId);
        // On a problem the result holds a sentence and no command, so the checks on the command
        // have to be skipped.
        if (!problem.isEmpty()) {
            QCOMPARE(std::get<QString>(made), problem);
            return;
        }
        const Json& command = std::get<Json>(made);
        QCOMPARE(textOf(command["evidence"]), evidence);
        // Checking the start and the end fixes the order of the keys around the evidence without
        // writing out up to 10,000 escaped characters. The text itself is compared above.
        QVERIFY(encodeJson(command).startsWith(R"({"contract_version":"tarnwick-payments-v1","request_id":")"
                                               R"(7d0f4c62-3b9e-4a51-8c2d-6e1f0a9b8c7d","evidence":)"));
        QVERIFY(encodeJson(command).endsWith(R"(,"submit":true})"));
    }

    void dates_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Json>("timestamp");
        QTest::addColumn<QString>("shown");
        // TST5 is five hours behind UTC, so 15:03 is shown as 10:03.
        QTest::newRow("milliseconds only") << QByteArray("TST5") << Json("2026-01-10T15:03:12.482Z")
                                           << "2026-01-10 10:03:12.482";
        QTest::newRow("microseconds") << QByteArray("TST5") << Json("2026-01-10T15:03:12.482913Z")
                                      << "2026-01-10 10:03:12.482913";
        // Microseconds are shown only when they add something: .482000 shortens to .482, while
        // .482913 above keeps all six digits.
        QTest::newRow("zero microseconds") << QByteArray("TST5") << Json("2026-01-10T15:03:12.482000Z")
                                           << "2026-01-10 10:03:12.482";
        // Without a zone the text is already local time, so 08:00 stays 08:00 even at UTC+9. The
        // missing seconds and milliseconds are filled with zeros.
        QTest::newRow("no zone is local") << QByteArray("JST-9") << Json("2026-01-10 08:00") << "2026-01-10 08:00:00.000";
        // 23:30 at -05:00 is 04:30 UTC on the next day, which is 13:30 at UTC+9. The offset in the
        // text decides the instant and TZ only how it is shown.
        QTest::newRow("an offset of its own") << QByteArray("JST-9") << Json("2026-01-10T23:30:00-05:00")
                                              << "2026-01-11 13:30:00.000";
        // Text that cannot be read as a date gives an empty string, not an exception.
        QTest::newRow("not a timestamp") << QByteArray("UTC0") << Json("soon") << "";
    }
    void dates() {
        QFETCH(QByteArray, zone);
        QFETCH(Json, timestamp);
        QFETCH(QString, shown);
        setZone(zone);
        QCOMPARE(reviewDateTimeText(timestamp), shown);
    }

    void evidenceDeadline() {
        setZone("TST5");
        // A number is taken as seconds since 1970 in UTC: 1775000000 is 2026-03-31 23:33:20 UTC,
        // and five hours less gives 18:33:20.
        QCOMPARE(QStringLiteral("Evidence due: ") + reviewDateTimeText(qint64(1775000000)),
                 QStringLiteral("Evidence due: 2026-03-31 18:33:20.000"));
        QCOMPARE(reasonText(Json("requested_by_customer")), QStringLiteral("requested by customer"));
    }

    // The reviewed command through its life, as sequences of events: each
    // row the events and, after them, the stage, whether a send was
    // attempted, the request id kept and whether a receipt is held.
    void reviewedCommand_data() {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("kept");
        // Lists, in order, the events whose call reported that it did nothing.
        QTest::addColumn<QStringList>("refused");
        using Stage = ReviewedCommand::Stage;
        QTest::newRow("reviewed") << QStringList{"review a"} << int(Stage::Reviewed) << "a" << QStringList{};
        QTest::newRow("reviewed again after going back")
            << QStringList{"review a", "back", "review b"} << int(Stage::Reviewed) << "b" << QStringList{};
        QTest::newRow("sending") << QStringList{"review a", "send"} << int(Stage::Sending) << "a"
                                 << QStringList{};
        QTest::newRow("no second send while one runs")
            << QStringList{"review a", "send", "send"} << int(Stage::Sending) << "a" << QStringList{"send"};
        // After a failed send neither going back nor a new review is allowed, so request id a
        // stays. The only way on is to send the same request again, as the next row does.
        QTest::newRow("a failure keeps the command")
            << QStringList{"review a", "send", "fail", "back", "review b"} << int(Stage::Unconfirmed) << "a"
            << QStringList{"back", "review b"};
        QTest::newRow("resent after a failure")
            << QStringList{"review a", "send", "fail", "send"} << int(Stage::Sending) << "a" << QStringList{};
        // A receipt closes the command: both a further send and a new review are turned away and
        // the stage stays Confirmed.
        QTest::newRow("confirmed is final")
            << QStringList{"review a", "send", "fail", "send", "confirm", "send", "review b"}
            << int(Stage::Confirmed) << "a" << QStringList{"send", "review b"};
        QTest::newRow("nothing to send") << QStringList{"send", "back"} << int(Stage::Form) << ""
                                         << QStringList{"send", "back"};
    }
    void reviewedCommand() {
        QFETCH(QStringList, events);
        QFETCH(int, stage);
        QFETCH(QString, kept);
        QFETCH(QStringList, refused);
        ReviewedCommand command;
        QStringList wasRefused;
        QList<QByteArray> sent;
        for (const QString& event : events) {
            // fail and confirm report no result here, so only review, back and send can end up
            // among the refused events.
            bool done = true;
            // mid(7) drops the seven characters of "review " and leaves the request id. Amount and
            // reason are the same each time, so the id alone tells two reviews apart.
            if (event.startsWith(QLatin1String("review ")))
                done = command.review(refundCommand(event.mid(7), 100, QStringLiteral("duplicate")));
            else if (event == QLatin1String("back"))
                done = command.back();
            else if (event == QLatin1String("send")) {
                // An empty optional means the send was refused. Otherwise the copy's bytes are
                // kept so that resends can be compared with the first send below.
                const std::optional<Json> copy = command.startSend();
                done = copy.has_value();
                if (copy)
                    sent << encodeJson(*copy);
            } else if (event == QLatin1String("fail"))
                command.fail();
            else if (event == QLatin1String("confirm"))
                command.confirm(Json{{"refund", {{"id", "re_1"}}}});
            if (!done)
                wasRefused << event;
        }
        QCOMPARE(int(command.stage()), stage);
        // With nothing held there is no command to look into, so an empty string stands for the
        // id, as in the last row.
        QCOMPARE(command.command() ? textOf((*command.command())["request_id"]) : QString(), kept);
        QCOMPARE(wasRefused, refused);
        // Every send handed out the same bytes.
        for (const QByteArray& bytes : sent)
            QCOMPARE(bytes, sent.first());
        // One accepted send is enough for wasSent to hold from then on, through failure and
        // receipt; a refused one does not count.
        QCOMPARE(command.wasSent(), !sent.isEmpty());
    }

    // The command handed out is a copy: changing it changes nothing kept.
    void theCommandSentIsACopy() {
        ReviewedCommand command;
        QVERIFY(command.review(refundCommand(requestId, 100, QStringLiteral("duplicate"))));
        std::optional<Json> first = command.startSend();
        (*first)["amount"] = 99;
        // A second startSend is refused while the first still runs, so the send has to fail before
        // another copy can be had.
        command.fail();
        const std::optional<Json> second = command.startSend();
        QCOMPARE_JSON((*second)["amount"], Json(100));
    }

    // The sentence shown with the command: a refused review's, then a failed
    // send's; a kept review and a send that starts clear it.
    void errorFollowsReviewsAndSends() {
        ReviewedCommand command;
        const QString problem = QStringLiteral("Enter a USD amount with at most two decimal places.");
        command.refuse(problem);
        QCOMPARE(command.error(), problem);
        QVERIFY(command.review(refundCommand(requestId, 100, QStringLiteral("duplicate"))));
        QCOMPARE(command.error(), QString());

        QObject owner;
        // Collects the error as it stands at each change notice, so the order of clearing and
        // setting it can be checked too.
        QStringList seen;
        const auto changed = [&] { seen << command.error(); };
        // This lambda has no co_ keyword, so it is not a coroutine: it throws during the call
        // itself, before any task exists. sendHeld has to turn that into a failed send as well.
        runTask(ReviewedCommand::sendHeld(
            &owner, &command, [](Json) -> QCoro::Task<Json> { throw StateError(QStringLiteral("Refund failed.")); },
            changed));
        // The first notice comes as the send starts, with the old error cleared, and the second
        // once it has failed. The "Bad state: " prefix comes with StateError.
        QCOMPARE(seen, (QStringList{QString(), QStringLiteral("Bad state: Refund failed.")}));
        QCOMPARE(int(command.stage()), int(ReviewedCommand::Stage::Unconfirmed));

        // The command is Unconfirmed at this point, so the same one is sent again without a new
        // review. Clearing the list leaves just this send's two notices.
        seen.clear();
        runTask(ReviewedCommand::sendHeld(
            &owner, &command, [](Json) -> QCoro::Task<Json> { co_return Json{{"refund", {{"id", "re_1"}}}}; },
            changed));
        QCOMPARE(seen, (QStringList{QString(), QString()}));
        QCOMPARE(int(command.stage()), int(ReviewedCommand::Stage::Confirmed));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TripPaymentCommandsTest)
#include "trip-payment-commands-test.moc"
