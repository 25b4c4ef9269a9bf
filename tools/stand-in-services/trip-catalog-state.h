#pragma once

#include "json-values.h"

#include <QString>

// The sandbox trip catalogue: the trips of the sample file, in their order, each
// with its record version. Saving a trip stores it as its next version; a new
// trip is appended with version 1. Nothing is written back to the sample.
class TripCatalogState {
  public:
    static constexpr const char* fileName = "sandbox-trips.json";

    // Reads sandbox-trips.json from `sampleDir`: {"trips": [configuration + "version"]}.
    // Throws std::runtime_error with a sentence when the file is missing or malformed.
    static TripCatalogState load(const QString& sampleDir);
    // The catalogue in the form of sandbox-trips.json, so that load() reads it back.
    Json fileForm() const;

    // Every trip as the catalogue returns it, in catalogue order.
    const Json& records() const { return m_records; }
    // The record of the trip; null when there is no such trip.
    const Json* record(const QString& tripId) const;
    // The version of the trip; 0 when there is no such trip.
    qint64 version(const QString& tripId) const;
    // Stores a valid configuration as the trip's next version and returns the new record.
    const Json& save(const Json& configuration);

    // The 12 keys of a trip configuration, in their order.
    static const std::initializer_list<const char*>& configurationKeys();
    // True when `trip` is a complete, consistent trip configuration.
    static bool isValidConfiguration(const Json& trip);

  private:
    Json m_records = Json::array();
};
