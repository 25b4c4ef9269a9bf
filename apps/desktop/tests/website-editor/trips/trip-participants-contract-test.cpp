// The booking plans and collection contracts: one small valid reply, and each
// row one change to it with the sentence the check must give ("" when it passes).
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/task-failure.h"
#include "support/trip-finance-fixtures.h"
#include "website-editor/trips/trip-participants-contract.h"

#include <QTest>

namespace {

using namespace tripFinance;

// Gives the text callFailure must return. A sentence that starts with its terminator means the row
// has to pass, and the null QString compares equal to an empty one. The first character is read at
// once, so a row must not give a null pointer.
QString stateError(const char* sentence) {
    return sentence[0] ? QStringLiteral("Bad state: ") + QString::fromUtf8(sentence) : QString();
}

// Rows append a key to these JSON pointers, as in booking + "/currency". The payment is the second
// in its list, so a row can give it the id of the one before it.
const QString booking = QStringLiteral("/plans/0/booking");
const QString item = QStringLiteral("/plans/0/booking/line_items/0");
const QString payment = QStringLiteral("/plans/0/payments/1");

} // namespace

// Qt Test pairs a slot with the slot of the same name plus _data: the data slot fills a table,
// then the test slot runs once for each of its rows. A row patches its own fresh reply, so no row
// depends on another or on their order.
class TripParticipantsContractTest : public QObject {
    Q_OBJECT
  private slots:
    void plans_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("patch");
        QTest::addColumn<QString>("failure");
        const char* record = "Invalid trip participant record.";
        const char* reply = "Invalid sandbox trip financial plans.";
        const char* plan = "Invalid financial trip plan.";
        const char* date = "Invalid trip calendar date.";
        const char* amount = "Invalid trip participant amount.";
        const char* balance = "Inconsistent trip participant balance.";
        const char* identity = "Invalid trip booking identity.";
        const char* items = "Invalid booking line items.";
        const char* itemRule = "Invalid booking item.";
        const char* totals = "Invalid booking item totals.";
        const char* card = "Invalid saved-card preview.";
        const char* paymentRule = "Invalid participant payment.";
        const char* terms = "Invalid saved final-payment terms.";
        const auto row = [](const char* name, int copies, const QStringList& patch, const char* failure) {
            QTest::newRow(name) << copies << patch << stateError(failure);
        };
        row("valid", 1, {}, "");
        row("no plans", 1, {set("/plans", "[]")}, "");
        // A repeated booking id is refused further down, so the copies must each have their own
        // for this row to pass. Together with the next row it fixes the limit: 1,000 is in, 1,001
        // is out.
        row("1,000 plans", 1000, {}, "");
        row("1,001 plans", 1001, {}, reply);
        row("not a map", 1, {set("", "[]")}, record);
        row("another key", 1, {set("/cursor", "null")}, reply);
        row("another contract", 1, {set("/contract_version", R"("tarnwick-booking-trip-plan-v2")")}, reply);
        row("another trip", 1, {set("/trip_id", R"("trip-bighorn")")}, reply);
        row("plans not a list", 1, {set("/plans", "{}")}, reply);
        row("plan not a map", 1, {set("/plans/0", "7")}, record);
        row("plan with another key", 1, {set("/plans/0/tasks", "[]")}, plan);
        // 2027-06-11 is a real day, so the date rule lets it through and the comparison with the
        // start fails. In the next row the day itself does not exist, since 2023 is no leap year.
        row("end date before the start", 1, {set("/plans/0/end_date", R"("2027-06-11")")}, plan);
        row("2023-02-29", 1, {set("/plans/0/start_date", R"("2023-02-29")")}, date);
        row("date with a time", 1, {set("/plans/0/end_date", R"("2027-06-19T00:00")")}, date);
        row("booking not a map", 1, {set(booking, "null")}, record);
        row("booking id repeated across plans", 2,
            {set("/plans/1/booking/booking_id", jsonString(QStringLiteral("0b7c5a5e-1f1d-4c3a-9b2e-000000000000")))},
            "Duplicate booking identity.");
        // The two copies carry the same payments unpatched: booking ids must differ across the
        // whole reply, payment ids just within one plan.
        row("payment id repeated across plans", 2, {}, "");
        row("upper-case booking id", 1, {set(booking + "/booking_id", jsonString(bookingId.toUpper()))}, identity);
        row("booking of another trip", 1, {set(booking + "/trip_id", R"("trip-bighorn")")}, identity);
        row("another currency", 1, {set(booking + "/currency", R"("eur")")}, identity);
        // A missing key is not the same as a null value: here the booking is refused, while a null
        // preview passes below as a booking with no card saved.
        row("no card preview key", 1, {removed(booking + "/card_preview")}, identity);
        row("no line items", 1, {set(booking + "/line_items", "[]")}, items);
        row("line item not a map", 1, {set(item, R"("medical")")}, record);
        row("line item of another kind", 1, {set(item + "/kind", R"("guide")")}, itemRule);
        row("quantity 2.0", 1, {set(item + "/quantity", "2.0")}, amount);
        row("due today above the price", 1, {set(item + "/unit_due_today", "250001")}, totals);
        row("total off by one", 1, {set(item + "/total_amount", "500001")}, totals);
        // Both factors are 2^53 - 1 and pass the amount rule, but their product is about 8.1e31,
        // far beyond the 9.2e18 a signed 64-bit integer holds. The check must not compare a
        // wrapped number with the total.
        row("a product past 64 bits", 1,
            {set(item + "/quantity", "9007199254740991"), set(item + "/unit_price", "9007199254740991")}, totals);
        // Taking item 0 away leaves the add-on, and the other patches bring the sums in line with
        // it: 40000 in total, 40000 paid, 0 remaining. No sum is wrong, so the refusal rests on
        // what kind of item is left.
        row("only an add-on", 1,
            {removed(item), set(booking + "/total_amount", "40000"), set(booking + "/due_today", "40000"),
             set(booking + "/paid_amount", "40000"), set(booking + "/remaining_amount", "0")},
            balance);
        row("paid above the total", 1, {set(booking + "/paid_amount", "540001")}, balance);
        row("paid past 2^53 - 1", 1, {set(booking + "/paid_amount", "9007199254740992")}, amount);
        row("canceled with a balance", 1, {set(booking + "/status", R"("canceled")")}, balance);
        // The paid amount is left as it was, still short of the total. A canceled booking need not
        // add up to its total; it has to owe nothing.
        row("canceled, nothing remaining", 1,
            {set(booking + "/status", R"("canceled")"), set(booking + "/remaining_amount", "0")}, "");
        row("pending, not yet confirmed", 1,
            {set(booking + "/status", R"("pending")"), set(booking + "/confirmed_at", "null")}, "");
        row("confirmed without a date", 1, {set(booking + "/confirmed_at", "null")}, "Missing verified booking date.");
        row("confirmed at no date", 1, {set(booking + "/confirmed_at", R"("soon")")}, "Missing verified booking date.");
        // A local time the clock skips where summer time begins (the tests also run in central Europe).
        row("confirmed in the skipped hour", 1, {set(booking + "/confirmed_at", R"("2026-03-29T02:30:00")")}, "");
        row("no card saved", 1, {set(booking + "/card_preview", "null")}, "");
        row("card preview not a map", 1, {set(booking + "/card_preview", R"("visa 4242")")}, record);
        row("last4 of three digits", 1, {set(booking + "/card_preview/last4", R"("424")")}, card);
        // The month goes through the amount rule first, which refuses 0. The 13 below is a fine
        // amount and fails later as a month, hence the two different sentences.
        row("exp_month 0", 1, {set(booking + "/card_preview/exp_month", "0")}, amount);
        row("exp_month 13", 1, {set(booking + "/card_preview/exp_month", "13")}, card);
        row("payments not a list", 1, {set("/plans/0/payments", "null")}, "Invalid payment history.");
        row("payment not a map", 1, {set(payment, "[]")}, record);
        row("payment id in upper case", 1,
            {set(payment + "/payment_id", R"("1A2B3C4D-0000-4000-8000-000000000002")")}, paymentRule);
        row("payment id repeated in a plan", 1,
            {set(payment + "/payment_id", R"("1a2b3c4d-0000-4000-8000-000000000001")")}, paymentRule);
        row("no verified_at key", 1, {removed(payment + "/verified_at")}, paymentRule);
        // This and the next row both mean one hundred, but are written as floating-point numbers
        // where an integer is required. Converting before checking would let them through.
        row("amount 100.0", 1, {set(payment + "/amount", "100.0")}, amount);
        row("amount 1e2", 1, {set(payment + "/amount", "1e2")}, amount);
        row("succeeded without verified_at", 1, {set(payment + "/status", R"("succeeded")")},
            "Payment success has no verified date.");
        // On 2026-03-29 the clock goes from 02:00 to 03:00 in central Europe, so 02:30 names no
        // moment there. A check by local time could pass on one machine and fail on another.
        row("verified in the skipped hour", 1, {set(payment + "/verified_at", R"("2026-03-29T02:30:00")")}, "");
        row("pending without verified_at", 1, {set(payment + "/status", R"("processing")")}, "");
        // The compact date without seconds counts as a date, so the row gets past the rule of the
        // missing date and reaches the sum. The second payment, now counted as received, pushes
        // the receipts above the paid amount.
        row("receipts above the paid balance", 1,
            {set(payment + "/status", R"("succeeded")"), set(payment + "/verified_at", R"("20260301T1200Z")")},
            "Verified receipts do not match the paid balance.");
        row("payment_request with consent", 1, {set("/plans/0/final_payment/collection", R"("payment_request")")},
            terms);
        row("payment_request without consent", 1,
            {set("/plans/0/final_payment/collection", R"("payment_request")"),
             set("/plans/0/final_payment/automatic_charge_consent", "false")},
            "");
        row("terms without consent key", 1, {removed("/plans/0/final_payment/automatic_charge_consent")}, terms);
        row("terms not a map", 1, {set("/plans/0/final_payment", "true")}, record);
        row("terms due on no day", 1, {set("/plans/0/final_payment/due_date", R"("2027-04-31")")}, date);
        row("no final payment terms", 1, {set("/plans/0/final_payment", "null")}, "");
    }
    // QCOMPARE leaves the slot on a mismatch, so the second call is reached after the first has
    // shown that nothing is thrown. It checks that the validator gives back the plans list
    // unchanged, not the whole reply.
    void plans() {
        QFETCH(int, copies);
        QFETCH(QStringList, patch);
        QFETCH(QString, failure);
        const Json reply = patched(planReplyOf(copies), patch);
        QCOMPARE(callFailure([&] { validateTripParticipantPlans(reply, tripId); }), failure);
        if (failure.isEmpty())
            QCOMPARE_JSON(validateTripParticipantPlans(reply, tripId), reply["plans"]);
    }

    // The trip asked for must itself be a trip identity.
    void plansOfAMalformedTrip() {
        // Reply and argument carry the same malformed id, so comparing the two would pass. The
        // refusal has to come from the form of the identity.
        Json reply = planReplyOf(1);
        reply["trip_id"] = "trip alpine";
        QCOMPARE(callFailure([&] { validateTripParticipantPlans(reply, QStringLiteral("trip alpine")); }),
                 QStringLiteral("Bad state: Invalid sandbox trip financial plans."));
    }

    void collection_data() {
        QTest::addColumn<QStringList>("patch");
        QTest::addColumn<QString>("failure");
        const char* record = "Invalid trip participant record.";
        const char* amount = "Invalid trip participant amount.";
        const char* collection = "Invalid sandbox collection result. No payment success is assumed.";
        const auto row = [](const char* name, const QStringList& patch, const char* failure) {
            QTest::newRow(name) << patch << stateError(failure);
        };
        // Used together with the next patch: 140000 paid and 400000 remaining add up to the total
        // of 540000. Either one alone would break that sum and fail for the wrong reason.
        const QString balanceDue = set("/booking/paid_amount", "140000");
        const QString remaining = set("/booking/remaining_amount", "400000");
        row("collected", {}, "");
        row("not a map", {set("", "null")}, record);
        row("another key", {set("/note", R"("x")")}, collection);
        row("another mode", {set("/mode", R"("live")")}, collection);
        row("booking not a map", {set("/booking", "[]")}, record);
        row("another booking", {set("/booking/booking_id", R"("0b7c5a5e-1f1d-4c3a-9b2e-5d6f7a8b9c0e")")}, collection);
        row("another trip", {set("/booking/trip_id", R"("trip-bighorn")")}, collection);
        row("booking not confirmed", {set("/booking/status", R"("pending")")}, collection);
        row("payment null, nothing remaining", {set("/payment", "null")}, "");
        row("payment null with a balance", {set("/payment", "null"), balanceDue, remaining}, collection);
        // A balance may stay open while the payment still waits for an action, and such a payment
        // has no verified date. The row below keeps the balance but says succeeded, and is
        // refused.
        row("requires_action with a balance",
            {balanceDue, remaining, set("/payment/status", R"("requires_action")"), set("/payment/verified_at", "null")},
            "");
        row("succeeded with a balance", {balanceDue, remaining}, collection);
        row("succeeded without a date", {set("/payment/verified_at", "null")}, collection);
        row("remaining off", {set("/booking/remaining_amount", "1")}, collection);
        // Total and paid move together so the sums agree, and the payment is dropped so its amount
        // cannot be what fails. 49 breaks the amount rule; the 100,000,000 below passes it and
        // breaks a limit of the collection.
        row("total of 49",
            {set("/booking/total_amount", "49"), set("/booking/paid_amount", "49"), set("/payment", "null")}, amount);
        row("total of 100,000,000",
            {set("/booking/total_amount", "100000000"), set("/booking/paid_amount", "100000000")}, collection);
        row("payment not a map", {set("/payment", R"("paid")")}, record);
        row("payment without verified_at key", {removed("/payment/verified_at")}, collection);
        row("upper-case payment id", {set("/payment/payment_id", R"("1A2B3C4D-0000-4000-8000-000000000003")")},
            collection);
        row("payment of 49", {set("/payment/amount", "49")}, amount);
        row("payment above the total", {set("/payment/amount", "540001")}, collection);
        row("payment of another status", {set("/payment/status", R"("paid")")}, collection);
    }
    void collection() {
        QFETCH(QStringList, patch);
        QFETCH(QString, failure);
        const Json reply = patched(parseJson(collectionReply), patch);
        QCOMPARE(callFailure([&] { validateOpsBookingCollection(reply, tripId, bookingId); }), failure);
        if (failure.isEmpty())
            QCOMPARE_JSON(validateOpsBookingCollection(reply, tripId, bookingId), reply);
    }
};

// The class with Q_OBJECT lives in a source file, so its generated code is included below, where
// the full class is known.
QTEST_GUILESS_MAIN(TripParticipantsContractTest)
#include "trip-participants-contract-test.moc"
