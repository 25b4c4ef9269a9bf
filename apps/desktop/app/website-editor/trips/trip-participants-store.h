#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"

#include <QString>
#include <qcoro/qcorotask.h>

// The client of the API service's trip finance endpoints under
// "/sandbox/ops/trips/<trip id>/", appended to the API base URL's own path: a
// trip's booking plans with their tasks, one payment's review, and the three
// money commands (refund, dispute evidence, balance collection). It holds only
// the session token; every call is one or two exchanges of its own, and a call
// keeps running when the store goes away.
//
// Every result is the reply after its contract check (trip-participants-contract,
// trip-payment-review-contract); nothing of a refused reply is returned and
// nothing is retried. Failures, in the order they can arise:
// - a malformed identity: StateError with the operation's identity sentence,
//   before any request ("Invalid trip identity.", "Invalid payment identity.",
//   "Invalid dispute identity.", "Invalid booking identity.");
// - 401 or 403: OpsAuthException "An active Ops administrator connection is
//   required for trip finances.", the body unread;
// - any other status than the expected one: StateError, decided on the status
//   alone with the body unread: "Could not load trip financial data (<status>)."
//   for a read, the command's own sentence and " (<status>)" for a command;
// - a reply over 8,388,608 bytes: StateError "The participant response is too large.";
// - a lost connection or a time-out (20 s to connect, 45 s in all): PlatformError;
//   malformed UTF-8 or JSON: the reader's FormatError;
// - a reply that breaks its contract: that contract's error.
class TripParticipantsStore {
  public:
    explicit TripParticipantsStore(QString token, Settings settings = Settings::build());

    const QString& token() const { return m_token; }

    // The trip's plan records in reply order, each with `tasks` added: the
    // entries of the tasks reply ("tarnwick-booking-tasks-v1") whose
    // `booking_id` is the plan's booking, in their order (an empty list when
    // none). The tasks are asked for only once the plans have passed their check.
    QCoro::Task<Json> load(QString tripId) const;
    // The review of the payment `paymentId` (either letter case), whose amount must be `expectedAmount` cents.
    QCoro::Task<Json> review(QString tripId, QString paymentId, qint64 expectedAmount) const;
    // Sends the refund command as given (its `request_id` and integer `amount`
    // are what the receipt must echo); the service answers 201.
    QCoro::Task<Json> refund(QString tripId, QString paymentId, Json command) const;
    // Sends the evidence command as given (its `request_id` is what the receipt must echo).
    QCoro::Task<Json> submitEvidence(QString tripId, QString paymentId, QString disputeId, Json command) const;
    // Asks the service to charge the final balance of the booking `bookingId` (lower-case only).
    QCoro::Task<Json> collect(QString tripId, QString bookingId) const;

  private:
    QString m_token;
    Settings m_settings;
};
