#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

// The catalogue configuration of one trip as the console edits and sends it: a JSON
// object with exactly these 12 keys, always in this order (configurations are compared
// as JSON text): trip_id, title, start_date, end_date, total_spots, filled_spots,
// limited_spots_threshold, expiration_days, publication, currency, spot_types, add_ons.
using TripConfiguration = Json;

// A trip as the catalogue returns it: the 12 configuration keys and version,
// remaining_spots, sold_out and availability_label, 16 keys in all.
using TripCatalogRecord = Json;

// Trip id → TripConfiguration, in catalogue order (a JSON object).
using TripCatalog = Json;

// The availability label of a trip: "Sold out" when no spot remains, "<n> Spot Left!" or
// "<n> Spots Left!" when at most `limitedSpotsThreshold` remain, else "Available".
QString tripAvailabilityLabel(qint64 totalSpots, qint64 filledSpots, qint64 limitedSpotsThreshold);

// Client of the sandbox trip catalogue of the API service (contract "tarnwick-trips-v1",
// mode "sandbox"). It loads the whole catalogue and saves one trip's configuration at a
// time against the version it last saw. Failures are raised as StateError with a
// sentence for the user (the reply decoder raises FormatError, a lost connection or a
// time-out PlatformError); none is OpsAuthException: 401 and 403 read like any other
// failed status.
class TripCatalogStore {
  public:
    explicit TripCatalogStore(Settings settings = Settings::build());

    // GET /sandbox/trips: trip id → configuration, in the order of the service's list.
    // Replaces versions() and the saved configurations; a failure leaves both as they were.
    QCoro::Task<TripCatalog> load(QString token);

    // Validates `configuration` and PUTs it to /sandbox/trips/<trip id> with the version
    // last seen for the trip (0 for a new trip), unless it equals, as JSON text, the
    // configuration last loaded or saved for that trip.
    QCoro::Task<void> save(QString token, TripConfiguration configuration);

    // A new configuration holding the record's values of the 12 keys, in their order.
    static TripConfiguration configuration(const TripCatalogRecord& record);
    // The catalogue record of a configuration: its entries followed by `version`,
    // remaining_spots, sold_out and availability_label. Checks nothing.
    static TripCatalogRecord catalogRecord(const TripConfiguration& configuration, const Json& version);
    // Raises StateError with the first broken rule's sentence; changes nothing.
    static void validateConfiguration(const TripConfiguration& configuration);

    // Trip id → the record version last seen (a JSON object of integers, in catalogue order).
    const Json& versions() const { return m_versions; }
    // Trip id → the JSON text of the configuration last loaded or saved.
    const QHash<QString, QByteArray>& canonicalJson() const { return m_canonicalJson; }

  private:
    QCoro::Task<Json> request(QString token, QByteArray method, QString path, std::optional<Json> body);
    // The same, the reply of a success being parsed, checked against the
    // contract and handed to `decode` on a worker thread.
    template <typename Decode>
    auto request(QString token, QByteArray method, QString path, std::optional<Json> body, Decode decode)
        -> QCoro::Task<std::invoke_result_t<Decode&, Json>>;

    Settings m_settings;
    Json m_versions = Json::object();
    QHash<QString, QByteArray> m_canonicalJson;
};
