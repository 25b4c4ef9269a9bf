#pragma once

// Small valid replies of the trip finance endpoints, for the tests of their
// contracts, their client and the screens built on them.

#include "foundation/json.h"

#include <QString>

namespace tripFinance {

inline const QString tripId = QStringLiteral("trip-alpine");
inline const QString bookingId = QStringLiteral("0b7c5a5e-1f1d-4c3a-9b2e-5d6f7a8b9c0d");
inline const QString paymentId = QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001");
inline const QString requestId = QStringLiteral("7d0f4c62-3b9e-4a51-8c2d-6e1f0a9b8c7d");

// One confirmed booking of two seats and an add-on, its deposit paid and the rest due.
inline const char* const planReply = R"({
  "contract_version": "tarnwick-booking-trip-plan-v1", "mode": "sandbox", "trip_id": "trip-alpine",
  "plans": [{
    "booking": {
      "booking_id": "0b7c5a5e-1f1d-4c3a-9b2e-5d6f7a8b9c0d", "trip_id": "trip-alpine",
      "trip_title": "Alpine Medicine", "contact_name": "Ana Ruiz", "contact_email": "ana@example.test",
      "currency": "usd", "status": "confirmed", "confirmed_at": "2026-01-10T09:00:00Z",
      "card_preview": {"brand": "visa", "last4": "4242", "exp_month": 12, "exp_year": 2030},
      "line_items": [
        {"product_id": "medical", "title": "Medical participant", "kind": "medical", "payment_choice": "deposit",
         "quantity": 2, "unit_price": 250000, "unit_due_today": 50000, "total_amount": 500000, "due_today": 100000},
        {"product_id": "single-room", "title": "Single room", "kind": "add_on", "payment_choice": "full",
         "quantity": 1, "unit_price": 40000, "unit_due_today": 40000, "total_amount": 40000, "due_today": 40000}],
      "paid_amount": 140000, "total_amount": 540000, "due_today": 140000, "seats": 2, "remaining_amount": 400000,
      "notes": "other keys of a booking are allowed"},
    "start_date": "2027-06-12", "end_date": "2027-06-19",
    "final_payment": {"due_date": "2027-05-01", "collection": "automatic", "automatic_charge_consent": true},
    "payments": [
      {"payment_id": "1a2b3c4d-0000-4000-8000-000000000001", "status": "succeeded",
       "verified_at": "2026-01-10 09:00:00.5 +01:00", "amount": 140000},
      {"payment_id": "1a2b3c4d-0000-4000-8000-000000000002", "status": "pending", "verified_at": null,
       "amount": 400000}]
  }]
})";

// The reply with its one plan repeated `copies` times, each with a booking id of its own.
inline Json planReplyOf(int copies) {
    Json reply = parseJson(planReply);
    const Json plan = reply["plans"][0];
    reply["plans"] = Json::array();
    for (int i = 0; i < copies; ++i) {
        Json copy = plan;
        copy["booking"]["booking_id"] =
            QStringLiteral("0b7c5a5e-1f1d-4c3a-9b2e-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString();
        reply["plans"].push_back(std::move(copy));
    }
    if (copies == 1)
        reply["plans"][0]["booking"]["booking_id"] = bookingId.toStdString();
    return reply;
}

// A collection that charged the whole balance.
inline const char* const collectionReply = R"({
  "contract_version": "tarnwick-ops-booking-collection-v1", "mode": "sandbox",
  "booking": {"booking_id": "0b7c5a5e-1f1d-4c3a-9b2e-5d6f7a8b9c0d", "trip_id": "trip-alpine", "status": "confirmed",
              "total_amount": 540000, "paid_amount": 540000, "remaining_amount": 0},
  "payment": {"payment_id": "1a2b3c4d-0000-4000-8000-000000000003", "amount": 400000, "status": "succeeded",
              "verified_at": "2027-05-01T08:00:00Z"}
})";

// A succeeded payment with one refund that went through, one that failed, and an open dispute.
inline const char* const reviewReply = R"({
  "contract_version": "tarnwick-payment-review-v1", "mode": "sandbox",
  "payment": {"id": "1a2b3c4d-0000-4000-8000-000000000001", "amount": 140000, "currency": "usd",
              "status": "succeeded", "verified_at": "2026-01-10T09:00:00.123456Z"},
  "refunded_amount": 20000,
  "refunds": [
    {"id": "re_1", "amount": 20000, "currency": "usd", "status": "succeeded",
     "verified_at": "2026-02-01T10:00:00Z", "reason": "requested_by_customer"},
    {"id": "re_2", "amount": 5000, "currency": "usd", "status": "failed",
     "verified_at": "2026-02-02 10:00", "reason": null}],
  "disputes": [
    {"id": "du_1", "amount": 140000, "currency": "usd", "status": "needs_response",
     "verified_at": "2026-03-01T10:00:00Z", "reason": "fraudulent", "evidence_submissions": 0,
     "evidence_due_at": 1775000000}]
})";

// The receipt of a refund of 20,000 cents of the payment, request `requestId`.
inline const char* const refundReceipt = R"({
  "contract_version": "tarnwick-ops-refund-v1", "mode": "sandbox",
  "request_id": "7d0f4c62-3b9e-4a51-8c2d-6e1f0a9b8c7d",
  "refund": {"contract_version": "tarnwick-payments-v1", "payment_id": "1a2b3c4d-0000-4000-8000-000000000001",
             "id": "re_3Abc", "amount": 20000, "currency": "usd", "status": "pending"}
})";

// The receipt of evidence for the dispute "du_1" of the payment, request `requestId`.
inline const char* const evidenceReceipt = R"({
  "contract_version": "tarnwick-ops-dispute-evidence-v1", "mode": "sandbox",
  "request_id": "7d0f4c62-3b9e-4a51-8c2d-6e1f0a9b8c7d", "payment_id": "1a2b3c4d-0000-4000-8000-000000000001",
  "dispute": {"id": "du_1", "status": "under_review"}
})";

// A refund command as the refund section makes it.
inline Json refundCommand(const QString& request = requestId, qint64 amount = 20000) {
    return Json{{"contract_version", "tarnwick-payments-v1"},
                {"request_id", request.toStdString()},
                {"amount", amount},
                {"reason", "requested_by_customer"}};
}

// An evidence command as the dispute evidence dialog makes it.
inline Json evidenceCommand(const QString& request = requestId) {
    return Json{{"contract_version", "tarnwick-payments-v1"},
                {"request_id", request.toStdString()},
                {"evidence", "Signed waiver and check-in record \u00e9"},
                {"submit", true}};
}

} // namespace tripFinance
