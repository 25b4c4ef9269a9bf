/*
 * Drives the trip finance endpoints through TripParticipantsStore: loading plans, refunds, dispute
 * evidence and the collection of balances, with amounts in cents. Each command that moves money or
 * submits evidence carries a request id, and sending the same command again must give the first
 * receipt without acting twice. The tests therefore keep a command in a variable to repeat it, and
 * make a new one where a new request is meant. What a command did is then read back from the
 * payment's history or the trip's plans. The service starts anew for each test, since these
 * commands use up the sample's balances.
 */
#include "foundation/errors.h"
#include "foundation/request-id.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/stand-in-session.h"
#include "support/task-failure.h"
#include "support/trip-finance-fixtures.h"
#include "website-editor/trips/trip-participants-store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString alpine = QStringLiteral("trip-alpine-medicine-2026");
// Maya Chen's booking: automatic terms with consent, due ten days ago; its deposit payment.
const QString dueBooking = QStringLiteral("3f1c2a9e-5b7d-4e21-9a6c-1d2e3f4a5b61");
const QString depositPayment = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e42");
// Jonas Weber's booking: due in thirty days; its deposit payment is disputed, awaiting evidence.
const QString laterBooking = QStringLiteral("3f1c2a9e-5b7d-4e21-9a6c-1d2e3f4a5b62");
const QString disputedPayment = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e43");
const QString openDispute = QStringLiteral("du_alpineWeber1");
// Tom Alvarez's canceled booking: 60,000 of its 100,000 cents refunded, a refund of 40,000 failed.
const QString refundedPayment = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e46");

// The result points into the given plans, so these must be a named value that outlives it, not a
// temporary. It is null when no plan has the booking; the tests dereference it at once, so the id
// must be one of the loaded trip.
const Json* planOf(const Json& plans, const QString& bookingId) {
    for (const Json& plan : plans) {
        if (plan["booking"]["booking_id"] == bookingId.toStdString())
            return &plan;
    }
    return nullptr;
}

} // namespace

// The trip finance endpoints of the stand-in services, driven by the console's
// own client, whose checks every reply must pass.
class StandInTripFinanceTest : public QObject {
    Q_OBJECT
  private:
    StandInSession m_run;

    // Every call makes a new store object, so a repeated request is compared with what the service
    // remembers, not with what an earlier store object kept. Token and settings are read from the
    // session at that moment, also after a test has started the service again.
    TripParticipantsStore store() const { return TripParticipantsStore(m_run.token, m_run.settings); }

  private slots:
    void init() { QVERIFY2(m_run.start(), m_run.standIn.output().constData()); }
    void cleanup() { m_run.standIn.stop(); }

    void loadsTheSampleBookingsWithTheirTasks() {
        const Json plans = runTask(store().load(alpine));
        QCOMPARE(plans.size(), std::size_t(8));
        QStringList statuses;
        for (const Json& plan : plans)
            statuses << toQString(plan["booking"]["status"].get<std::string>());
        // The comparison fixes the order of the plans as well as their statuses; the check of the
        // third plan below relies on it.
        QCOMPARE(statuses, QStringList({"confirmed", "confirmed", "pending", "canceled", "confirmed", "confirmed",
                                        "confirmed", "pending"}));
        const Json& due = *planOf(plans, dueBooking);
        // ISO dates have fixed-width fields from year to day, so comparing them as text orders
        // them by date: "2026-03-09" is less than "2026-03-10".
        QVERIFY(due["final_payment"]["due_date"].get<std::string>() < QDate::currentDate().toString(Qt::ISODate).toStdString());
        QVERIFY(planOf(plans, laterBooking)->at("final_payment")["due_date"].get<std::string>() >
                QDate::currentDate().toString(Qt::ISODate).toStdString());
        QCOMPARE(due["tasks"].size(), std::size_t(2));
        QCOMPARE(due["tasks"][1]["answers"].size(), std::size_t(3));
        QCOMPARE(planOf(plans, laterBooking)->at("tasks").size(), std::size_t(1));
        // The third plan is the first pending booking. A booking without tasks carries an empty
        // array, not null.
        QCOMPARE_JSON(plans[2]["tasks"], Json::array());
        // Another trip of the catalogue has no bookings yet.
        QCOMPARE_JSON(runTask(store().load(QStringLiteral("trip-bighorn-2026"))), Json::array());
    }

    void reviewsRefundsAndResends() {
        const Json history = runTask(store().review(alpine, refundedPayment, 100000));
        QCOMPARE(history["refunded_amount"].get<qint64>(), 60000);
        // The failed refund stays in the history but not in the sum: 60,000 and 40,000 are listed,
        // and only 60,000 counts as refunded.
        QCOMPARE(history["refunds"].size(), std::size_t(2));
        // What is left to refund: the payment less every refund that did not fail.
        QCOMPARE(taskFailure(store().refund(alpine, refundedPayment, tripFinance::refundCommand(newRequestId(), 40001))),
                 QStringLiteral("Bad state: Refund result was not confirmed. Check the history and reuse this same "
                                "request; do not start a new refund. (409)"));

        // Of 100,000 cents 60,000 are refunded, so 40,000 is the largest refund left, and 40,001
        // was refused just above. The command is kept because the repeat must carry the same
        // request id.
        const Json command = tripFinance::refundCommand(newRequestId(), 40000);
        // The payment id is sent in upper case here and in lower case for the history below, where
        // the refund shows up: both spellings mean one payment.
        const Json receipt = runTask(store().refund(alpine, refundedPayment.toUpper(), command));
        QCOMPARE(textOf(receipt["refund"]["status"]), QStringLiteral("succeeded"));
        // The repeat gives the first receipt although nothing is left to refund. The history then
        // has three refunds, not four: the two of the sample and this one.
        QCOMPARE_JSON(runTask(store().refund(alpine, refundedPayment.toUpper(), command)), receipt);
        const Json after = runTask(store().review(alpine, refundedPayment, 100000));
        QCOMPARE(after["refunded_amount"].get<qint64>(), 100000);
        QCOMPARE(after["refunds"].size(), std::size_t(3));
    }

    void submitsEvidenceOnce() {
        const Json before = runTask(store().review(alpine, disputedPayment, 100000));
        QCOMPARE(textOf(before["disputes"][0]["status"]), QStringLiteral("needs_response"));
        const Json command = tripFinance::evidenceCommand(newRequestId());
        const Json receipt = runTask(store().submitEvidence(alpine, disputedPayment, openDispute, command));
        QCOMPARE(textOf(receipt["dispute"]["status"]), QStringLiteral("under_review"));
        // By now the dispute is under review, which refuses a new submission; the known request id
        // makes this one a repeat, and the count of submissions stays at 1.
        QCOMPARE_JSON(runTask(store().submitEvidence(alpine, disputedPayment, openDispute, command)), receipt);
        const Json after = runTask(store().review(alpine, disputedPayment, 100000));
        QCOMPARE(after["disputes"][0]["evidence_submissions"].get<qint64>(), 1);
        // A new submission for a dispute under review is refused.
        QVERIFY(taskFailure(store().submitEvidence(alpine, disputedPayment, openDispute,
                                                   tripFinance::evidenceCommand(newRequestId())))
                    .endsWith(QStringLiteral("(409)")));
    }

    // Sam Patel's payment and Noah Kim's dispute lose the first answer to each
    // new request: the command is taken, 502 answered; the same request again
    // gets the receipt, and the history holds the refund once.
    void theFirstAnswerOfARequestCanBeLost() {
        const QString sam = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e49");
        // The same command is sent twice. With a new request id for the second call the service
        // would see another refund, and lose its answer too.
        const Json refund = tripFinance::refundCommand(newRequestId(), 25000);
        QCOMPARE(taskFailure(store().refund(alpine, sam, refund)),
                 QStringLiteral("Bad state: Refund result was not confirmed. Check the history and reuse this same "
                                "request; do not start a new refund. (502)"));
        // The refund was already made when the 502 came, so this call only fetches its receipt.
        // One entry of 25,000 in the history shows that; a second refund would make it 50,000.
        const Json receipt = runTask(store().refund(alpine, sam, refund));
        QCOMPARE(receipt["refund"]["amount"].get<qint64>(), 25000);
        const Json history = runTask(store().review(alpine, sam, 979000));
        QCOMPARE(history["refunds"].size(), std::size_t(1));
        QCOMPARE(history["refunded_amount"].get<qint64>(), 25000);
        // A new request loses its first answer too.
        QVERIFY(taskFailure(store().refund(alpine, sam, tripFinance::refundCommand(newRequestId(), 100)))
                    .endsWith(QStringLiteral("(502)")));

        const QString noah = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e4b");
        const QString dispute = QStringLiteral("du_alpineKimLost1");
        const Json evidence = tripFinance::evidenceCommand(newRequestId());
        QCOMPARE(taskFailure(store().submitEvidence(alpine, noah, dispute, evidence)),
                 QStringLiteral("Bad state: Evidence result was not confirmed. Keep the same request and evidence; "
                                "do not start a replacement submission. (502)"));
        // Evidence follows the same rule as the refund: the repeat gets the lost receipt, and the
        // dispute counts one submission.
        QCOMPARE(textOf(runTask(store().submitEvidence(alpine, noah, dispute, evidence))["dispute"]["status"]),
                 QStringLiteral("under_review"));
        const Json disputed = runTask(store().review(alpine, noah, 100000));
        QCOMPARE(disputed["disputes"][0]["evidence_submissions"].get<qint64>(), 1);
    }

    void collectsOnlyADueBalance() {
        const Json result = runTask(store().collect(alpine, dueBooking));
        QCOMPARE(result["booking"]["remaining_amount"].get<qint64>(), 0);
        // The charge is the whole remaining balance; the caller names the booking but no amount.
        QCOMPARE(result["payment"]["amount"].get<qint64>(), 389500);
        const Json plans = runTask(store().load(alpine));
        const Json& collected = *planOf(plans, dueBooking);
        // The deposit of 165,000 plus the collected 389,500 makes 554,500.
        QCOMPARE(collected["booking"]["paid_amount"].get<qint64>(), 554500);
        QCOMPARE_JSON(collected["payments"].back()["payment_id"], result["payment"]["payment_id"]);
        // The four refusals below share this text, as the client words them by the status 409 and
        // not by their cause.
        const QString notConfirmed = QStringLiteral(
            "Bad state: Collection was not confirmed. Refresh the booking or check this same balance again; no "
            "payment success is assumed. (409)");
        // The first id is the booking collected above, so this loop has to run after that
        // collection; before it, the booking would still be charged.
        for (const char* booking : {"3f1c2a9e-5b7d-4e21-9a6c-1d2e3f4a5b61",   // nothing left
                                    "3f1c2a9e-5b7d-4e21-9a6c-1d2e3f4a5b62",   // not due yet
                                    "3f1c2a9e-5b7d-4e21-9a6c-1d2e3f4a5b63",   // not confirmed
                                    "3f1c2a9e-5b7d-4e21-9a6c-1d2e3f4a5b65"})  // payment request, no consent
            QCOMPARE(taskFailure(store().collect(alpine, QString::fromLatin1(booking))), notConfirmed);
    }

    // Noah Kim's balance, due today: the first collection needs the customer's
    // authentication and charges nothing, the next one charges the balance.
    void aCollectionCanNeedTheCustomer() {
        const QString noah = QStringLiteral("3f1c2a9e-5b7d-4e21-9a6c-1d2e3f4a5b67");
        const Json first = runTask(store().collect(alpine, noah));
        QCOMPARE(textOf(first["payment"]["status"]), QStringLiteral("requires_action"));
        // A payment that waits for the customer has no verification time, and the full 389,500
        // remains open.
        QVERIFY(first["payment"]["verified_at"].is_null());
        QCOMPARE(first["booking"]["remaining_amount"].get<qint64>(), 389500);
        const Json plans = runTask(store().load(alpine));
        QCOMPARE(planOf(plans, noah)->at("booking")["paid_amount"].get<qint64>(), 100000);
        // The attempt is listed as the booking's last payment although it adds nothing to the paid
        // amount, which stays at the deposit of 100,000.
        QCOMPARE_JSON(planOf(plans, noah)->at("payments").back()["status"], "requires_action");

        const Json second = runTask(store().collect(alpine, noah));
        QCOMPARE(textOf(second["payment"]["status"]), QStringLiteral("succeeded"));
        QCOMPARE(second["booking"]["remaining_amount"].get<qint64>(), 0);
        // Loading again sends the plans, now with the paid balance, through the client's checks
        // once more; all eight bookings must still be there.
        QCOMPARE(runTask(store().load(alpine)).size(), std::size_t(8));
    }

    // With a state folder (as scripts/run gives), a refund and its request id outlive the run.
    void keptBetweenRuns() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QStringList keeping{QStringLiteral("--state"), folder.path()};
        // The service that init started has no state folder, so the test starts it again with one
        // before it changes anything.
        QVERIFY2(m_run.start(keeping), m_run.standIn.output().constData());
        const Json command = tripFinance::refundCommand(newRequestId(), 1000);
        const Json receipt = runTask(store().refund(alpine, depositPayment, command));
        // The file must be there while the service still runs, so the refund does not depend on an
        // orderly stop.
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("trip-finance.json"))));

        QVERIFY2(m_run.start(keeping), m_run.standIn.output().constData());
        // The sample alone would not show this refund; the 1,000 cents can only come from the
        // state folder.
        QCOMPARE(runTask(store().review(alpine, depositPayment, 165000))["refunded_amount"].get<qint64>(), 1000);
        // The request ids are kept along with the refunds: after the restart the same command
        // still gives its first receipt.
        QCOMPARE_JSON(runTask(store().refund(alpine, depositPayment, command)), receipt);
    }

    // Each request is in the services' log, as scripts/run shows it.
    void requestsAreLogged() {
        runTask(store().load(alpine));
        runTask(store().review(alpine, depositPayment, 165000));
        // Loading the plans takes two requests, one for the plans and one for the tasks, and the
        // history takes a third. The log comes from another process and may lag behind the reply,
        // hence the waiting for each line.
        const QByteArray trip = "api GET /sandbox/ops/trips/trip-alpine-medicine-2026/";
        QVERIFY(m_run.standIn.waitForLine(trip + "trip-plans 200"));
        QVERIFY(m_run.standIn.waitForLine(trip + "tasks 200"));
        QVERIFY(m_run.standIn.waitForLine(trip + "payments/" + depositPayment.toLatin1() + "/review 200"));
    }
};

QTEST_GUILESS_MAIN(StandInTripFinanceTest)
#include "stand-in-trip-finance-test.moc"
