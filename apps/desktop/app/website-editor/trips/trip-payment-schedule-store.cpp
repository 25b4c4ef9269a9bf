/*
 * Binds the shared trip record client to payment schedules: it supplies the path segment,
 * contract, data key, sentences and reply check, while TripRecordStore does the loading and
 * saving.
 */
#include "website-editor/trips/trip-payment-schedule-store.h"

#include "website-editor/trips/trip-payment-schedule.h"

namespace {

TripRecordSentences paymentScheduleSentences() {
    // Filled in the field order of TripRecordSentences. The last field, bodyTooLarge, is left out
    // and stays nullopt, so a schedule is sent without a size check of the body.
    return {QStringLiteral("The payment settings service address is not secure, so the session was not sent."),
            QStringLiteral("Payment settings response too large."),
            QStringLiteral("Save this trip’s Spots & payments configuration before configuring final payments."),
            QStringLiteral("Payment settings changed elsewhere. Your edits are kept here; copy any edits you want "
                           "to keep before loading the saved website again."),
            QStringLiteral("Payment settings service failed (%1). Your edits are kept here.")};
}

} // namespace

TripPaymentScheduleStore::TripPaymentScheduleStore(QString token, Settings settings)
    : TripRecordStore(std::move(token), std::move(settings),
                      Kind{QStringLiteral("payment-schedule"), "tarnwick-trip-payment-schedule-v1", "schedule",
                           paymentScheduleSentences, validateTripPaymentSchedule}) {}
