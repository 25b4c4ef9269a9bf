/*
 * Checks the API service's replies about a trip's bookings before their money figures are used.
 * The two public functions take the parsed reply by value, compare its envelope with the trip or
 * booking asked for, and walk down through plans, bookings, line items, payments and cards. The
 * first broken rule throws, so a reply is accepted whole or not at all. Besides the shape of each
 * record, the sums must agree: items with the booking's totals, succeeded payments with its paid
 * amount. The sets of ids hold views into the reply, which therefore must stay unchanged while the
 * checks run.
 */
#include "website-editor/trips/trip-participants-contract.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "website-editor/trips/trip-finance-identities.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {

const qint64 largestTotal = 99999999;

// Does not return, so the checks below can use a value straight after the test that would have
// refused it.
[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

const char* const recordSentence = "Invalid trip participant record.";
const char* const amountSentence = "Invalid trip participant amount.";
const char* const dateSentence = "Invalid trip calendar date.";
const char* const balanceSentence = "Inconsistent trip participant balance.";
const char* const collectionSentence = "Invalid sandbox collection result. No payment success is assumed.";

// Yields an empty view for anything but a string. The view points into the JSON value and is good
// only as long as that value is neither changed nor destroyed.
std::string_view viewOf(const Json& value) {
    return value.is_string() ? std::string_view(value.get_ref<const std::string&>()) : std::string_view();
}

// The value as a whole number from `min`, or the amount sentence.
qint64 whole(const Json& value, qint64 min = 0) {
    // The type and range are tested before the number is read, so the conversion cannot cut off a
    // fraction or wrap. With `min` 1 a zero is refused as well.
    if (!isWholeNumberIn(value, min, largestWholeNumber))
        fail(amountSentence);
    return value.get<qint64>();
}

// Hands its argument back, so a caller can check a value and bind it in one expression.
const Json& record(const Json& value) {
    if (!value.is_object())
        fail(recordSentence);
    return value;
}

// A calendar date "YYYY-MM-DD" naming a day that exists, or the date sentence.
const std::string& calendarDate(const Json& value) {
    if (!value.is_string() || !dayOfText(textOf(value)))
        fail(dateSentence);
    return value.get_ref<const std::string&>();
}

bool isPaymentStatus(const Json& value) {
    return isOneOf(value, {"pending", "processing", "requires_action", "failed", "canceled", "succeeded"});
}

// Accepts a brand text, exactly four ASCII digits and an expiry month from 1 to 12. An expiry year
// has only to be 1 or more: a card that has already expired still passes, since nothing is
// compared with today. A month of 0 gives the amount sentence, a month of 13 the card sentence.
void checkCardPreview(const Json& card) {
    record(card);
    const Json& last4 = member(card, "last4");
    const std::string_view digits = viewOf(last4);
    if (!member(card, "brand").is_string() || !last4.is_string() || digits.size() != 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        fail("Invalid saved-card preview.");
    if (whole(member(card, "exp_month"), 1) > 12)
        fail("Invalid saved-card preview.");
    whole(member(card, "exp_year"), 1);
}

// Works from the identity down to the balances, and the later steps lean on the earlier ones:
// checkPayments reads `paid_amount` without testing it again. Keys not named here are let through.
// `confirmed_at` and `card_preview` may be null but must be present, hence the contains() tests.
void checkBooking(const Json& booking, const QString& tripId) {
    const Json& status = member(booking, "status");
    if (!isLowerCaseIdentity(member(booking, "booking_id")) ||
        !textEquals(member(booking, "trip_id"), tripId.toStdString()) ||
        !member(booking, "trip_title").is_string() || !member(booking, "contact_name").is_string() ||
        !member(booking, "contact_email").is_string() || !textEquals(member(booking, "currency"), "usd") ||
        !isOneOf(status, {"pending", "confirmed", "canceled"}) || !booking.contains("confirmed_at") ||
        !booking.contains("card_preview"))
        fail("Invalid trip booking identity.");

    const Json& items = member(booking, "line_items");
    if (!items.is_array() || items.empty() || items.size() > 100)
        fail("Invalid booking line items.");
    // Sums built from the items, to be compared with the figures the booking states for itself.
    qint64 totalSum = 0;
    qint64 dueSum = 0;
    qint64 seatSum = 0;
    for (const Json& item : items) {
        record(item);
        const Json& kind = member(item, "kind");
        if (!member(item, "product_id").is_string() || !member(item, "title").is_string() ||
            !isOneOf(kind, {"medical", "non_medical", "add_on"}) ||
            !isOneOf(member(item, "payment_choice"), {"full", "deposit"}))
            fail("Invalid booking item.");
        // Each figure must be at least 1, so free items and items with nothing due today are
        // refused. Two units at 150000 with 50000 due today each must state a total of 300000 and
        // 100000 due.
        const qint64 quantity = whole(member(item, "quantity"), 1);
        const qint64 unitPrice = whole(member(item, "unit_price"), 1);
        const qint64 unitDueToday = whole(member(item, "unit_due_today"), 1);
        const qint64 total = whole(member(item, "total_amount"), 1);
        const qint64 dueToday = whole(member(item, "due_today"), 1);
        qint64 price = 0;
        qint64 due = 0;
        // A product too large for 64 bits cannot equal a whole number of at most 2^53 - 1.
        if (unitDueToday > unitPrice || __builtin_mul_overflow(quantity, unitPrice, &price) || price != total ||
            __builtin_mul_overflow(quantity, unitDueToday, &due) || due != dueToday)
            fail("Invalid booking item totals.");
        // At most 100 items of at most 2^53 - 1 each: the sums stay within 64 bits.
        totalSum += total;
        // Add-ons count towards the money but not the seats: two medical places and one add-on
        // make two seats. As each unit price is at least 1, a quantity is never above its item's
        // total, so the seat sum has the same bound as the other sums.
        dueSum += dueToday;
        if (!textEquals(kind, "add_on"))
            seatSum += quantity;
    }

    const qint64 paid = whole(member(booking, "paid_amount"), 0);
    const qint64 total = whole(member(booking, "total_amount"), 1);
    const qint64 dueToday = whole(member(booking, "due_today"), 1);
    // At least one seat is required, so a booking made up of add-ons alone cannot match its seat
    // sum of 0 and is refused.
    const qint64 seats = whole(member(booking, "seats"), 1);
    if (total != totalSum || dueToday != dueSum || seats != seatSum || total < paid)
        fail(balanceSentence);
    const qint64 remaining = whole(member(booking, "remaining_amount"), 0);
    // A canceled booking has nothing left to pay whatever was paid. Otherwise a total of 120000
    // with 30000 paid must leave exactly 90000.
    if (remaining != (textEquals(status, "canceled") ? 0 : total - paid))
        fail(balanceSentence);

    // A date may be there in any status, but a confirmed booking cannot do without one.
    const Json& confirmedAt = member(booking, "confirmed_at");
    if ((!confirmedAt.is_null() && !isFinanceTimestamp(confirmedAt)) ||
        (textEquals(status, "confirmed") && confirmedAt.is_null()))
        fail("Missing verified booking date.");

    const Json& card = member(booking, "card_preview");
    if (!card.is_null())
        checkCardPreview(card);
}

// Must run after checkBooking, which has proved that `paid_amount` is a whole number. An empty
// history is accepted and then requires a paid amount of 0.
void checkPayments(const Json& plan, const Json& booking) {
    const Json& payments = member(plan, "payments");
    if (!payments.is_array() || payments.size() > 1000)
        fail("Invalid payment history.");
    std::unordered_set<std::string_view> seen;
    qint64 verified = 0;
    for (const Json& payment : payments) {
        record(payment);
        const Json& id = member(payment, "payment_id");
        const Json& status = member(payment, "status");
        const Json& verifiedAt = member(payment, "verified_at");
        // The id is tested before it is inserted, so only proper identities enter the set; a
        // second payment with the same id would otherwise be counted twice.
        if (!isLowerCaseIdentity(id) || !seen.insert(viewOf(id)).second || !isPaymentStatus(status) ||
            !payment.contains("verified_at") || (!verifiedAt.is_null() && !isFinanceTimestamp(verifiedAt)))
            fail("Invalid participant payment.");
        const qint64 amount = whole(member(payment, "amount"), 1);
        // Only succeeded payments count as received. With 30000 succeeded and 90000 pending, the
        // booking must state 30000 as paid.
        if (textEquals(status, "succeeded")) {
            if (verifiedAt.is_null())
                fail("Payment success has no verified date.");
            // At most 1,000 amounts of at most 2^53 - 1 each: the sum stays within 64 bits.
            verified += amount;
        }
    }
    if (verified != member(booking, "paid_amount").get<qint64>())
        fail("Verified receipts do not match the paid balance.");
}

// Null means that no terms were saved and is accepted. Consent to an automatic charge cannot stand
// beside collection by payment request, while automatic collection without consent is allowed.
void checkFinalPayment(const Json& terms) {
    if (terms.is_null())
        return;
    record(terms);
    const Json& collection = member(terms, "collection");
    const Json& consent = member(terms, "automatic_charge_consent");
    if (!hasExactKeys(terms, {"due_date", "collection", "automatic_charge_consent"}) ||
        !isOneOf(collection, {"automatic", "payment_request"}) || !consent.is_boolean() ||
        (consent.get<bool>() && textEquals(collection, "payment_request")))
        fail("Invalid saved final-payment terms.");
    calendarDate(member(terms, "due_date"));
}

// `bookingIds` is shared by all plans of one reply, so a booking may appear in one plan only.
// attachTasks in the store depends on this when it moves a booking's tasks into its plan.
void checkPlan(const Json& plan, const QString& tripId, std::unordered_set<std::string_view>& bookingIds) {
    record(plan);
    if (!hasExactKeys(plan, {"booking", "start_date", "end_date", "final_payment", "payments"}))
        fail("Invalid financial trip plan.");
    // Two calendar dates compare as their texts.
    const std::string& end = calendarDate(member(plan, "end_date"));
    // A trip that starts and ends on the same day is accepted; only an end before the start is
    // refused.
    const std::string& start = calendarDate(member(plan, "start_date"));
    if (end < start)
        fail("Invalid financial trip plan.");
    const Json& booking = record(member(plan, "booking"));
    checkBooking(booking, tripId);
    if (!bookingIds.insert(viewOf(member(booking, "booking_id"))).second)
        fail("Duplicate booking identity.");
    checkPayments(plan, booking);
    checkFinalPayment(member(plan, "final_payment"));
}

} // namespace

// `tripId` itself must be a proper identity too, so a malformed id is refused even when the reply
// echoes it. An empty list of plans is a valid answer.
Json validateTripParticipantPlans(Json reply, const QString& tripId) {
    record(reply);
    const Json& plans = member(reply, "plans");
    if (!hasExactKeys(reply, {"contract_version", "mode", "trip_id", "plans"}) ||
        !textEquals(member(reply, "contract_version"), "tarnwick-booking-trip-plan-v1") ||
        !textEquals(member(reply, "mode"), "sandbox") ||
        !textEquals(member(reply, "trip_id"), tripId.toStdString()) || !isTripIdentity(tripId) ||
        !plans.is_array() || plans.size() > 1000)
        fail("Invalid sandbox trip financial plans.");
    std::unordered_set<std::string_view> bookingIds;
    for (const Json& plan : plans)
        checkPlan(plan, tripId, bookingIds);
    // Moved out explicitly, because a part of a local object is not moved by a plain return.
    return std::move(reply["plans"]);
}

// Stricter than the booking check of a plan: no further keys are allowed and the booking must be
// confirmed. A figure that is not a whole number in range gives the amount sentence, the other
// faults here the record or collection sentence.
Json validateOpsBookingCollection(Json reply, const QString& tripId, const QString& bookingId) {
    record(reply);
    if (!hasExactKeys(reply, {"contract_version", "mode", "booking", "payment"}) ||
        !textEquals(member(reply, "contract_version"), "tarnwick-ops-booking-collection-v1") ||
        !textEquals(member(reply, "mode"), "sandbox"))
        fail(collectionSentence);
    const Json& booking = record(member(reply, "booking"));
    if (!hasExactKeys(booking,
                      {"booking_id", "trip_id", "status", "total_amount", "paid_amount", "remaining_amount"}) ||
        !textEquals(member(booking, "booking_id"), bookingId.toStdString()) || !isLowerCaseIdentity(bookingId) ||
        !textEquals(member(booking, "trip_id"), tripId.toStdString()) || !isTripIdentity(tripId) ||
        !textEquals(member(booking, "status"), "confirmed"))
        fail(collectionSentence);
    const qint64 total = whole(member(booking, "total_amount"), 50);
    const qint64 paid = whole(member(booking, "paid_amount"), 0);
    const qint64 remaining = whole(member(booking, "remaining_amount"), 0);
    // The upper limit applies to the total, and through it to the paid and remaining amounts.
    if (total > largestTotal || paid > total || remaining != total - paid)
        fail(collectionSentence);

    const Json& payment = member(reply, "payment");
    // A reply without a payment is consistent only when nothing was left to collect.
    if (payment.is_null()) {
        if (remaining != 0)
            fail(collectionSentence);
        return reply;
    }
    record(payment);
    if (!hasExactKeys(payment, {"payment_id", "amount", "status", "verified_at"}) ||
        !isLowerCaseIdentity(member(payment, "payment_id")))
        fail(collectionSentence);
    const qint64 amount = whole(member(payment, "amount"), 50);
    const Json& status = member(payment, "status");
    const Json& verifiedAt = member(payment, "verified_at");
    // The amount is held against the total and not against what remains, because a succeeded
    // payment leaves 0 remaining. With 120000 in total and 30000 paid, a pending payment of 90000
    // passes, while the same payment marked succeeded is refused until the booking shows 120000
    // paid.
    if (amount > total || !isPaymentStatus(status) || (!verifiedAt.is_null() && !isFinanceTimestamp(verifiedAt)) ||
        (textEquals(status, "succeeded") && (verifiedAt.is_null() || remaining != 0)))
        fail(collectionSentence);
    return reply;
}
