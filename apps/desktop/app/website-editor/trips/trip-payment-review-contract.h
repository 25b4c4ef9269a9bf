#pragma once

#include "foundation/json.h"

#include <QString>

// What the console accepts from the API service about one payment: its review
// with the history of refunds and disputes ("tarnwick-payment-review-v1"), and
// the receipts of the two commands on a payment, a refund
// ("tarnwick-ops-refund-v1" holding a "tarnwick-payments-v1" refund) and dispute
// evidence ("tarnwick-ops-dispute-evidence-v1"). Each check returns the reply
// unchanged or raises FormatError with its one sentence, whatever rule broke.
//
// "A map of n entries" is read as the service's contract states it: an object
// of exactly n keys among which every required key is present; a key that may
// be null may also be missing, so another key can stand in its place.

// The review of the payment `paymentId`, whose amount must be `expectedAmount` cents.
Json validateTripPaymentReview(Json reply, const QString& paymentId, qint64 expectedAmount);

// The receipt of the refund command `requestId` of `amount` cents on `paymentId`.
Json validateOpsRefundReceipt(Json reply, const QString& requestId, const QString& paymentId, qint64 amount);

// The receipt of the evidence command `requestId` for the dispute `disputeId` of `paymentId`.
Json validateOpsDisputeEvidenceReceipt(Json reply, const QString& requestId, const QString& paymentId,
                                       const QString& disputeId);
