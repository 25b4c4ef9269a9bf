#pragma once

#include "json-values.h"

#include <QDate>
#include <QString>

// The sandbox bookings of the sample trips: per trip its booking plans (in
// the form of the trip-plan reply), the tasks of its bookings and the refunds
// and disputes of its payments, and the receipts of every refund and evidence
// command taken, by request id. Dates of the sample file may be written as
// offsets from the day the services start ("@-10", "@30T09:00:00Z"), so that
// a balance is due and another is not whatever the date. A trip of the
// catalogue without bookings has none.
class TripFinanceState {
  public:
    static constexpr const char* fileName = "trip-finance.json";

    // Reads trip-finance.json from `sampleDir`, offsets counted from `today`.
    // Throws std::runtime_error with a sentence when the file is missing or malformed.
    static TripFinanceState load(const QString& sampleDir, QDate today);
    // The state in the form of trip-finance.json (dates written out), so that load() reads it back.
    Json fileForm() const;

    // What a command or a read answers: the status and the JSON body (an
    // error body {"error", "message"} for a refusal); `changed` when the state moved.
    struct Answer {
        int status = 200;
        Json body;
        bool changed = false;
    };

    // The booking plans and the tasks of a trip ("tarnwick-booking-trip-plan-v1", "tarnwick-booking-tasks-v1").
    Json plansReply(const QString& tripId) const;
    Json tasksReply(const QString& tripId) const;
    // The review of a payment of the trip, named in either letter case and echoed as named.
    Answer review(const QString& tripId, const QString& paymentId) const;
    // A refund of a succeeded payment, at most what is still available (its
    // amount less every refund not failed or canceled); 201 with the receipt.
    // For a payment the trip's `lost_first_answers` names under
    // "refund_payments", the first answer to each request id is lost: the
    // refund is recorded, then 502 is answered; the same command again gets
    // the receipt. Evidence does the same for the disputes named under
    // "evidence_disputes".
    Answer refund(const QString& tripId, const QString& paymentId, const Json& command);
    // Evidence for a dispute awaiting it: the dispute moves to "under_review"
    // and counts one more submission.
    Answer submitEvidence(const QString& tripId, const QString& paymentId, const QString& disputeId,
                          const Json& command);
    // Charges the final balance of a confirmed booking whose saved terms are
    // automatic with consent, with a saved card, once its due date has come.
    // While the trip's `collection_outcomes` list other outcomes for the
    // booking, each collection takes the next one instead: a payment of that
    // status (such as "requires_action") and the balance still due.
    Answer collect(const QString& tripId, const QString& bookingId, const Json& command);

  private:
    // The reply of `contract` holding the trip's list `key` (empty for a trip without bookings).
    Json listReply(const char* contract, const QString& tripId, const char* key) const;
    Json* trip(const QString& tripId);
    const Json* trip(const QString& tripId) const;
    // A command already taken under this request id: its first receipt, or a
    // refusal when the same id came with another command.
    const Json* receiptOf(const char* kind, const Json& command, const QString& path, Answer& refusal) const;
    void keepReceipt(const char* kind, const Json& command, const QString& path, int status, const Json& receipt);

    Json m_trips = Json::array();
    Json m_receipts = Json::array();
    Json m_noPlans = Json::array(); // what a trip without bookings holds
};
