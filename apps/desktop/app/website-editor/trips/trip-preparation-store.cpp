/*
 * Sets up the shared trip record client for preparation notes; loading, saving and the handling of
 * statuses come from TripRecordStore.
 */
#include "website-editor/trips/trip-preparation-store.h"

#include "website-editor/trips/trip-preparation.h"

namespace {

TripRecordSentences preparationSentences() {
    // Positional, so the order must match TripRecordSentences: insecure, replyTooLarge,
    // notInCatalog, changedElsewhere, failed. The "%1" in the last one takes the HTTP status, so a
    // 500 reads "failed (500)".
    return {QStringLiteral("The preparation service address is not secure, so the session was not sent."),
            QStringLiteral("Preparation response too large."),
            QStringLiteral("Save this trip’s Spots & payments configuration before adding preparation notes."),
            QStringLiteral("Preparation notes changed elsewhere. Your edits are kept here; copy any edits you want "
                           "to keep before loading the saved website again."),
            QStringLiteral("Preparation service failed (%1). Your edits are kept here.")};
}

} // namespace

TripPreparationStore::TripPreparationStore(QString token, Settings settings)
    : TripRecordStore(std::move(token), std::move(settings),
                      Kind{QStringLiteral("preparation"), "tarnwick-trip-preparation-v1", "notes",
                           preparationSentences, validatePreparation}) {}
