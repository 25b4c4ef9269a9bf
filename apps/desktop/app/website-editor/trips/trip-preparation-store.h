#pragma once

#include "website-editor/trips/trip-record-request.h"

// Client of a trip's preparation notes on the API service (contract
// "tarnwick-trip-preparation-v1", mode "sandbox", path
// "/sandbox/trips/<trip id>/preparation"): `request` loads them (or sends a
// body), `save` (trip id, expected version, notes) replaces them. Every reply
// is checked with validatePreparation before it is handed on; failures are
// StateError with a sentence for the user, FormatError for a reply that is not
// JSON, OpsAuthException on 401 and 403, PlatformError for a lost connection
// or a time-out.
class TripPreparationStore : public TripRecordStore {
  public:
    explicit TripPreparationStore(QString token, Settings settings = Settings::build());
};
