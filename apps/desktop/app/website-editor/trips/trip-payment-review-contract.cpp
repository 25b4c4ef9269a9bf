/*
 * Checks three payment replies (a review, a refund receipt and a dispute evidence receipt) against
 * their contracts and against the ids and amounts the caller asked about. Each validator returns
 * the reply unchanged or throws a FormatError with its one sentence, whichever rule failed. Shapes
 * are required before values are read, because later steps rely on the kinds settled by earlier
 * ones. The helpers answer true or false, and Rules::require turns a false into the exception.
 */
#include "website-editor/trips/trip-payment-review-contract.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "website-editor/trips/trip-finance-identities.h"

#include <unordered_set>

namespace {

// In cents, $999,999.99, which is also the most that the six whole digits and two cent digits of
// refundAmountCents can express.
const qint64 largestAmount = 99999999;
// Seconds from the epoch to the last instant a date-time can name.
const qint64 lastInstantSeconds = 8640000000000;

// The rules of one check, each failing with the check's one sentence.
class Rules {
  public:
    explicit Rules(const char* sentence) : m_sentence(sentence) {}

    void require(bool holds) const {
        if (!holds)
            throw FormatError(QString::fromUtf8(m_sentence));
    }

  private:
    // Kept as a pointer, not copied, so the text must outlive the object; the validators pass
    // string literals.
    const char* m_sentence;
};

// An object of exactly `size` keys among which every one of `required` is present.
bool isMapOf(const Json& value, std::size_t size, std::initializer_list<const char*> required) {
    // The exact size refuses extra keys. Where `size` is one more than the list, the caller reads
    // the remaining key by name and checks it separately, as with a refund's "reason", which may
    // be null.
    return value.is_object() && value.size() == size && hasKeys(value, required);
}

// A whole number of cents from `min` to 99,999,999.
bool isCents(const Json& value, qint64 min = 1) {
    return isWholeNumberIn(value, min, largestAmount);
}

// A text of 1 to `maxLength` UTF-16 code units.
bool isText(const Json& value, qsizetype maxLength = 200) {
    if (!value.is_string())
        return false;
    const std::string& utf8 = value.get_ref<const std::string&>();
    // In ASCII text one byte is one UTF-16 unit, so the size serves without decoding. Other text
    // must be decoded first: "é" is two bytes but one unit.
    const qsizetype length = isAscii(utf8) ? qsizetype(utf8.size()) : textOf(value).size();
    return length >= 1 && length <= maxLength;
}

// A timestamp of 1 to 50 characters.
bool isShortTimestamp(const Json& value) {
    return isText(value, 50) && isFinanceTimestamp(value);
}

// The rules every refund and dispute entry shares; its amount may not exceed the payment's.
bool isMoneyEntry(const Json& entry, qint64 expectedAmount) {
    const Json& amount = member(entry, "amount");
    // isCents must stand before get<qint64>(), which on a value that is no number would throw an
    // error other than the check's own.
    return isText(member(entry, "id")) && isCents(amount) && amount.get<qint64>() <= expectedAmount &&
           textEquals(member(entry, "currency"), "usd") && isText(member(entry, "status"), 80) &&
           isShortTimestamp(member(entry, "verified_at"));
}

} // namespace

// Goes from the outer shape to the payment, then to each refund and dispute, and compares the
// total last, once every refund has been read.
Json validateTripPaymentReview(Json reply, const QString& paymentId, qint64 expectedAmount) {
    const Rules rules("Invalid payment review.");
    const Json& payment = member(reply, "payment");
    rules.require(isMapOf(reply, 6, {"contract_version", "mode", "payment", "refunded_amount", "refunds", "disputes"}) &&
                  isMapOf(payment, 5, {"id", "amount", "currency", "status"}));
    rules.require(textEquals(member(reply, "contract_version"), "tarnwick-payment-review-v1") &&
                  textEquals(member(reply, "mode"), "sandbox"));
    // The echoed id must equal the requested one exactly, so testing the form of `paymentId`
    // covers both.
    rules.require(textEquals(member(payment, "id"), paymentId.toStdString()) && isAnyCaseIdentity(paymentId));
    const Json& amount = member(payment, "amount");
    const Json& status = member(payment, "status");
    // The payment must be of at least 50 cents and of exactly the amount the caller expects; a
    // review showing another amount is refused.
    rules.require(isCents(amount, 50) && amount.get<qint64>() == expectedAmount &&
                  textEquals(member(payment, "currency"), "usd") &&
                  isOneOf(status, {"pending", "processing", "requires_action", "failed", "canceled", "succeeded"}));
    const Json& verifiedAt = member(payment, "verified_at");
    const bool succeeded = textEquals(status, "succeeded");
    // The verification time may be null, except for a payment that succeeded.
    rules.require((verifiedAt.is_null() || isShortTimestamp(verifiedAt)) && (!succeeded || !verifiedAt.is_null()));

    const Json& refunds = member(reply, "refunds");
    const Json& disputes = member(reply, "disputes");
    // Settles that both are arrays before empty() and the loops use them. With at most 1000
    // refunds of 99,999,999 cents, the sum below stays far inside a qint64.
    rules.require(isWholeNumberIn(member(reply, "refunded_amount"), 0, largestAmount) && refunds.is_array() &&
                  refunds.size() <= 1000 && disputes.is_array() && disputes.size() <= 1000);
    // A payment in any other status may carry neither refunds nor disputes.
    rules.require(succeeded || (refunds.empty() && disputes.empty()));

    qint64 refunded = 0;
    std::unordered_set<std::string> refundIds;
    for (const Json& refund : refunds) {
        rules.require(isMapOf(refund, 6, {"id", "amount", "currency", "status", "verified_at"}) &&
                      isMoneyEntry(refund, expectedAmount));
        const Json& reason = member(refund, "reason");
        rules.require(reason.is_null() || isText(reason));
        // insert() reports false for an id already seen, so a repeated refund fails the check and
        // is not added to the total twice.
        rules.require(refundIds.insert(member(refund, "id").get<std::string>()).second);
        // Pending refunds are left out here, though availableRefund subtracts them. With 2500
        // succeeded and 1000 pending, refunded_amount must be 2500.
        if (textEquals(member(refund, "status"), "succeeded"))
            refunded += member(refund, "amount").get<qint64>();
    }
    std::unordered_set<std::string> disputeIds;
    for (const Json& dispute : disputes) {
        rules.require(isMapOf(dispute, 8,
                              {"id", "amount", "currency", "status", "verified_at", "reason", "evidence_submissions"}) &&
                      isMoneyEntry(dispute, expectedAmount));
        rules.require(isText(member(dispute, "reason")));
        rules.require(disputeIds.insert(member(dispute, "id").get<std::string>()).second);
        const Json& dueAt = member(dispute, "evidence_due_at");
        // A null deadline passes, but zero does not. The upper bound keeps the conversion to
        // milliseconds in reviewDateTimeText within range.
        rules.require(isWholeNumberIn(member(dispute, "evidence_submissions"), 0, largestWholeNumber) &&
                      (dueAt.is_null() || isWholeNumberIn(dueAt, 1, lastInstantSeconds)));
    }
    // Each refund was compared with the payment alone, so the sum needs its own limit: two
    // succeeded refunds of 6000 on a payment of 10000 each pass above and fail here.
    rules.require(member(reply, "refunded_amount").get<qint64>() == refunded && refunded <= expectedAmount);
    return reply;
}

// Checks that the receipt answers this very request, not that the refund went through: the
// statuses "failed" and "canceled" are accepted too, and the caller finds them in the returned
// reply.
Json validateOpsRefundReceipt(Json reply, const QString& requestId, const QString& paymentId, qint64 amount) {
    const Rules rules("Invalid refund receipt. Reuse the same request.");
    rules.require(isMapOf(reply, 4, {"contract_version", "mode", "request_id", "refund"}) &&
                  textEquals(member(reply, "contract_version"), "tarnwick-ops-refund-v1") &&
                  textEquals(member(reply, "mode"), "sandbox"));
    // The request id is compared exactly first: an echo in another letter case is no echo.
    rules.require(textEquals(member(reply, "request_id"), requestId.toStdString()) && isAnyCaseIdentity(requestId));
    const Json& refund = member(reply, "refund");
    // The inner refund names its own contract version, the one refundCommand sends, which differs
    // from that of the receipt around it.
    rules.require(isMapOf(refund, 6, {"contract_version", "payment_id", "id", "amount", "currency", "status"}) &&
                  textEquals(member(refund, "contract_version"), "tarnwick-payments-v1"));
    rules.require(textEquals(member(refund, "payment_id"), paymentId.toStdString()) && isAnyCaseIdentity(paymentId));
    static const QRegularExpression refundId = wholePattern(QStringLiteral("re_[A-Za-z0-9]+"));
    const Json& refunded = member(refund, "amount");
    // Passing `amount` as both minimum and maximum demands equality: for a request of 2500, a
    // receipt of 2499 or 2501 is refused.
    rules.require(matchesText(member(refund, "id"), refundId) && refunded.is_number_integer() &&
                  amount >= 1 && amount <= largestAmount && isWholeNumberIn(refunded, amount, amount) &&
                  textEquals(member(refund, "currency"), "usd") &&
                  isOneOf(member(refund, "status"), {"pending", "requires_action", "succeeded", "failed", "canceled"}));
    return reply;
}

// The same echo checks as for a refund, with the dispute's id in addition. No amount takes part,
// and the dispute's status may be any text of 1 to 80 units rather than one of a fixed list.
Json validateOpsDisputeEvidenceReceipt(Json reply, const QString& requestId, const QString& paymentId,
                                       const QString& disputeId) {
    const Rules rules("Invalid dispute evidence receipt. Reuse the same request.");
    rules.require(isMapOf(reply, 5, {"contract_version", "mode", "request_id", "payment_id", "dispute"}) &&
                  textEquals(member(reply, "contract_version"), "tarnwick-ops-dispute-evidence-v1") &&
                  textEquals(member(reply, "mode"), "sandbox"));
    rules.require(textEquals(member(reply, "request_id"), requestId.toStdString()) && isAnyCaseIdentity(requestId));
    rules.require(textEquals(member(reply, "payment_id"), paymentId.toStdString()) && isAnyCaseIdentity(paymentId));
    const Json& dispute = member(reply, "dispute");
    rules.require(isMapOf(dispute, 2, {"id", "status"}) &&
                  textEquals(member(dispute, "id"), disputeId.toStdString()) && isDisputeIdentity(disputeId) &&
                  isText(member(dispute, "status"), 80));
    return reply;
}
