// The payment review and the two command receipts: one small valid reply each,
// and each row one change to it; every failure is the check's one sentence.
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/task-failure.h"
#include "support/trip-finance-fixtures.h"
#include "website-editor/trips/trip-payment-review-contract.h"

#include <QTest>

namespace {

using namespace tripFinance;

// A payment that has not succeeded, with no history.
const QStringList pending{set("/payment/status", R"("pending")"), set("/payment/verified_at", "null"),
                          set("/refunded_amount", "0"), set("/refunds", "[]"), set("/disputes", "[]")};

// The length counts the characters between the quotes, so text(80) tests a limit of 80 exactly.
QString text(int length) {
    return jsonString(QString(length, QLatin1Char('x')));
}

} // namespace

class TripPaymentReviewContractTest : public QObject {
    Q_OBJECT
  private slots:
    void review_data() {
        QTest::addColumn<QStringList>("patch");
        QTest::addColumn<QString>("paymentId");
        QTest::addColumn<qint64>("expectedAmount");
        QTest::addColumn<bool>("passes");
        // The order of the arguments differs from that of the columns: passes comes early so that
        // the expected amount and the id can be left out. The defaults match the unpatched reply.
        const auto row = [](const char* name, const QStringList& patch, bool passes, qint64 expected = 140000,
                            const QString& id = paymentId) {
            QTest::newRow(name) << patch << id << expected << passes;
        };
        const QString upper = paymentId.toUpper();
        row("valid", {}, true);
        row("pending, no history", pending, true);
        // The expected amount is changed along with the reply, so the two agree and only the lower
        // limit on a payment can fail the row. The row of 100,000,000 cents does the same for the
        // upper limit.
        row("payment of 49 cents", {set("/payment/amount", "49")}, false, 49);
        // The reply is left as it is, at 140000 cents, and the caller expects 139999.
        row("one cent off the expected amount", {}, false, 139999);
        row("payment of 100,000,000 cents", {set("/payment/amount", "100000000")}, false, 100000000);
        // The id must come back exactly as requested. Upper case on both sides passes, while the
        // next row changes only the reply and fails.
        row("requested in upper case, echoed", {set("/payment/id", jsonString(upper))}, true, 140000, upper);
        row("echoed in another case", {set("/payment/id", jsonString(upper))}, false);
        // Request and reply agree on pay_1, so it is the form of the id that is refused.
        row("requested id malformed", {set("/payment/id", R"("pay_1")")}, false, 140000, QStringLiteral("pay_1"));
        row("another mode", {set("/mode", R"("live")")}, false);
        row("another payment status", {set("/payment/status", R"("paid")")}, false);
        // A date is required once the payment has succeeded; a pending one may have null there, as
        // the second row shows.
        row("succeeded without a date", {set("/payment/verified_at", "null")}, false);
        // A local time the clock skips where summer time begins (the tests also run in central Europe).
        row("verified in the skipped hour", {set("/payment/verified_at", R"("2026-03-29T02:30:00")")}, true);
        // The text before the fraction has 20 characters, so 20 + 29 ones + Z makes 50, the
        // longest accepted. The next row has one digit more.
        row("verified_at of 50 characters",
            {set("/payment/verified_at", jsonString("2026-01-10T09:00:00." + QString(29, QLatin1Char('1')) + "Z"))},
            true);
        row("verified_at of 51 characters",
            {set("/payment/verified_at", jsonString("2026-01-10T09:00:00." + QString(30, QLatin1Char('1')) + "Z"))},
            false);
        // Patches apply in order: pending first empties the refunds and the added patch then fills
        // them again. Joined the other way round, the refund would be lost.
        row("pending payment with a refund", pending + QStringList{set("/refunds", R"([{"id": "re_1", "amount": 1,
            "currency": "usd", "status": "pending", "verified_at": "2026-02-01", "reason": null}])")},
            false);
        // The refunded amount has to agree with the refunds that count. 25000 is wrong while the
        // second refund is failed and right in the next row, where only its status changes.
        row("failed refund counted", {set("/refunded_amount", "25000")}, false);
        row("failed refund that succeeded",
            {set("/refunded_amount", "25000"), set("/refunds/1/status", R"("succeeded")")}, true);
        // The second refund, at 125000, is below the payment's 140000, but the total of 145000 is
        // not. The limit holds for the sum too.
        row("refunds above the payment",
            {set("/refunded_amount", "145000"), set("/refunds/1/status", R"("succeeded")"),
             set("/refunds/1/amount", "125000")},
            false);
        // One cent above the payment of 140000. The refund is still a failed one, so the limit
        // applies even to a refund that is left out of the total.
        row("refund above the payment", {set("/refunds/1/amount", "140001")}, false);
        row("duplicate refund ids", {set("/refunds/1/id", R"("re_1")")}, false);
        // Ids have to be unique within their own list only, so a refund and a dispute may both be
        // re_1.
        row("a refund and a dispute sharing an id", {set("/disputes/0/id", R"("re_1")")}, true);
        row("duplicate dispute ids", {set("/disputes/1", R"({"id": "du_1", "amount": 1, "currency": "usd",
            "status": "won", "verified_at": "2026-03-02", "reason": "other", "evidence_submissions": 1,
            "evidence_due_at": null})")},
            false);
        // A refund's status in the history is free text of up to 80 characters, not one of a fixed
        // set as the payment's status is.
        row("refund status in any wording", {set("/refunds/1/status", jsonString(QString(80, QLatin1Char('s'))))},
            true);
        row("refund status of 81", {set("/refunds/1/status", text(81))}, false);
        row("refund id of 201", {set("/refunds/1/id", text(201))}, false);
        row("refund reason empty", {set("/refunds/1/reason", R"("")")}, false);
        row("refund without its date", {set("/refunds/1/verified_at", "null")}, false);
        // A key that may be null must still be there: dropping it leaves the refund one key short.
        // With another key in its place, as in the next row, the reply passes.
        row("nullable reason missing", {removed("/refunds/1/reason")}, false);
        row("nullable reason missing, another key in its place",
            {removed("/refunds/1/reason"), set("/refunds/1/note", R"("x")")}, true);
        row("nullable verified_at missing", pending + QStringList{removed("/payment/verified_at")}, false);
        row("nullable verified_at missing, another key in its place",
            pending + QStringList{removed("/payment/verified_at"), set("/payment/note", R"("x")")}, true);
        // A due time must be above zero; a dispute without one says so with null, as two rows
        // below.
        row("evidence_due_at 0", {set("/disputes/0/evidence_due_at", "0")}, false);
        row("evidence_due_at -1", {set("/disputes/0/evidence_due_at", "-1")}, false);
        row("evidence_due_at null", {set("/disputes/0/evidence_due_at", "null")}, true);
        // 8,640,000,000,000 seconds is exactly 100,000,000 days after 1970. That instant is still
        // accepted and one second more is not.
        row("evidence_due_at at the last instant", {set("/disputes/0/evidence_due_at", "8640000000000")}, true);
        row("evidence_due_at past the last instant", {set("/disputes/0/evidence_due_at", "8640000000001")}, false);
        // The decimal point makes this a floating-point number when parsed, and a count has to be
        // an integer even where the value is equal.
        row("evidence_submissions 1.0", {set("/disputes/0/evidence_submissions", "1.0")}, false);
        row("dispute without a reason", {set("/disputes/0/reason", "null")}, false);
        row("reply with another key", {set("/note", R"("x")")}, false);
        row("history not a list", {set("/disputes", "{}")}, false);
    }
    void review() {
        QFETCH(QStringList, patch);
        QFETCH(QString, paymentId);
        QFETCH(qint64, expectedAmount);
        QFETCH(bool, passes);
        // The valid reply is parsed afresh for each row, so one row's patch cannot carry over into
        // the next.
        const Json reply = patched(parseJson(reviewReply), patch);
        // callFailure gives the exception's text, or an empty string when nothing is thrown, so
        // one comparison serves both kinds of row.
        QCOMPARE(callFailure([&] { validateTripPaymentReview(reply, paymentId, expectedAmount); }),
                 passes ? QString() : QStringLiteral("FormatException: Invalid payment review."));
        // The validator also returns the reply, which must come through unchanged. On a failing
        // row this second call would throw, so it is skipped.
        if (passes)
            QCOMPARE_JSON(validateTripPaymentReview(reply, paymentId, expectedAmount), reply);
    }

    void refundReceipts_data() {
        QTest::addColumn<QStringList>("patch");
        QTest::addColumn<QString>("requestId");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<bool>("passes");
        // The default id and amount are those of the unpatched receipt, so a row names them only
        // where the command itself differs.
        const auto row = [](const char* name, const QStringList& patch, bool passes, const QString& id = requestId,
                            qint64 amount = 20000) { QTest::newRow(name) << patch << id << amount << passes; };
        const QString upper = requestId.toUpper();
        row("valid", {}, true);
        // Only the receipt's id is in upper case here, and letter case counts. The next row sends
        // the upper-case id as well and passes.
        row("request id differing in letter case", {set("/request_id", jsonString(upper))}, false);
        row("upper-case request id echoed unchanged", {set("/request_id", jsonString(upper))}, true, upper);
        row("request id malformed", {set("/request_id", R"("retry-1")")}, false, QStringLiteral("retry-1"));
        // A receipt's refund status comes from a closed set, unlike the status in the review's
        // history, which takes any wording.
        row("status processing", {set("/refund/status", R"("processing")")}, false);
        row("status succeeded", {set("/refund/status", R"("succeeded")")}, true);
        row("another amount", {}, false, requestId, 20001);
        row("amount 20000.0", {set("/refund/amount", "20000.0")}, false);
        // Command and receipt agree on 100000000 cents, so the cap itself refuses it and not a
        // mismatch.
        row("command amount past the cap", {set("/refund/amount", "100000000")}, false, requestId, 100000000);
        row("refund id of another form", {set("/refund/id", R"("rf_3")")}, false);
        row("another payment", {set("/refund/payment_id", R"("1a2b3c4d-0000-4000-8000-000000000002")")}, false);
        row("refund with another key", {set("/refund/note", R"("x")")}, false);
        // The refund inside the receipt carries a contract version of its own, and that is checked
        // too.
        row("another refund contract", {set("/refund/contract_version", R"("tarnwick-payments-v2")")}, false);
    }
    void refundReceipts() {
        QFETCH(QStringList, patch);
        QFETCH(QString, requestId);
        QFETCH(qint64, amount);
        QFETCH(bool, passes);
        const Json reply = patched(parseJson(refundReceipt), patch);
        // paymentId is not a column here: it is the fixture's id, so the rows about another
        // payment change the reply alone.
        QCOMPARE(callFailure([&] { validateOpsRefundReceipt(reply, requestId, paymentId, amount); }),
                 passes ? QString() : QStringLiteral("FormatException: Invalid refund receipt. Reuse the same request."));
    }

    void evidenceReceipts_data() {
        QTest::addColumn<QStringList>("patch");
        QTest::addColumn<QString>("requestId");
        QTest::addColumn<QString>("disputeId");
        QTest::addColumn<bool>("passes");
        // As with refunds, the defaults are the ids in the unpatched receipt; a row that passes
        // its own changes what was asked for.
        const auto row = [](const char* name, const QStringList& patch, bool passes, const QString& id = requestId,
                            const QString& dispute = QStringLiteral("du_1")) {
            QTest::newRow(name) << patch << id << dispute << passes;
        };
        row("valid", {}, true);
        row("request id differing in letter case", {set("/request_id", jsonString(requestId.toUpper()))}, false);
        row("dispute status empty", {set("/dispute/status", R"("")")}, false);
        // The dispute's status is free text here, from 1 to 80 characters, so an empty one and one
        // of 81 both fail.
        row("dispute status of 80", {set("/dispute/status", text(80))}, true);
        row("dispute status of 81", {set("/dispute/status", text(81))}, false);
        row("another dispute", {set("/dispute/id", R"("du_2")")}, false);
        // The command asks for dp_1 and the receipt returns it, so only the form of the id can
        // fail. The next row shows that the prefix must be in lower case.
        row("dispute id of another form", {set("/dispute/id", R"("dp_1")")}, false, requestId, QStringLiteral("dp_1"));
        row("dispute id in another case", {set("/dispute/id", R"("DU_1")")}, false, requestId, QStringLiteral("DU_1"));
        // This receipt names the payment at its top level, whereas the refund receipt has it
        // inside the refund.
        row("another payment", {set("/payment_id", R"("1a2b3c4d-0000-4000-8000-000000000002")")}, false);
        row("dispute with another key", {set("/dispute/evidence", "{}")}, false);
    }
    void evidenceReceipts() {
        QFETCH(QStringList, patch);
        QFETCH(QString, requestId);
        QFETCH(QString, disputeId);
        QFETCH(bool, passes);
        const Json reply = patched(parseJson(evidenceReceipt), patch);
        QCOMPARE(callFailure([&] { validateOpsDisputeEvidenceReceipt(reply, requestId, paymentId, disputeId); }),
                 passes ? QString()
                        : QStringLiteral("FormatException: Invalid dispute evidence receipt. Reuse the same request."));
    }
};

QTEST_GUILESS_MAIN(TripPaymentReviewContractTest)
#include "trip-payment-review-contract-test.moc"
