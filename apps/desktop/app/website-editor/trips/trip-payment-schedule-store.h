#pragma once

#include "website-editor/trips/trip-record-request.h"

// Client of a trip's payment schedule on the API service (contract
// "tarnwick-trip-payment-schedule-v1", mode "sandbox", path
// "/sandbox/trips/<trip id>/payment-schedule"): `request` loads it, with the
// trip's start date (or sends a body), `save` (trip id, expected version,
// schedule or null for none) replaces it. Every reply is checked with
// validateTripPaymentSchedule before it is handed on; failures are StateError
// with a sentence for the user, FormatError for a reply that is not JSON,
// OpsAuthException on 401 and 403, PlatformError for a lost connection or a
// time-out.
class TripPaymentScheduleStore : public TripRecordStore {
  public:
    explicit TripPaymentScheduleStore(QString token, Settings settings = Settings::build());
};
