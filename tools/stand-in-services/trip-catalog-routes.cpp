/*
 * Registers the GET that lists the trips and the PUT that replaces or adds one, both behind
 * checkSession(). A PUT is tested for path, session, body and version in that order, and only then
 * changes the catalogue through save() and hands all of it to keep(). The handlers hold references
 * to auth, trips and kept, so these must outlive the routes.
 */
#include "trip-catalog-routes.h"

#include "route-table.h"
#include "session-check.h"
#include "state-folder.h"
#include "trip-catalog-state.h"

namespace {

const char* const contractVersion = "tarnwick-trips-v1";

Json tripReply(const char* key, const Json& value) {
    return Json{{"contract_version", contractVersion}, {"mode", "sandbox"}, {key, value}};
}

HttpServerResponse invalidTrip() {
    return errorReply(400, "invalid_trip",
                      QStringLiteral("Send a complete trip configuration with its expected version."));
}

} // namespace

void addTripCatalogRoutes(RouteTable& routes, AuthState& auth, TripCatalogState& trips,
                          const StateFolder& kept) {
    const QString catalog = QStringLiteral("/sandbox/trips");

    routes.add("GET", catalog, [&auth, &trips](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        return jsonReply(200, tripReply("trips", trips.records()));
    });

    routes.addPrefix(
        "PUT", catalog + QLatin1Char('/'), [&auth, &trips, &kept, catalog](const HttpServerRequest& request) {
            // A trip's own records ("/sandbox/trips/<trip id>/<record>") have routes of their own.
            const QString tripId = request.path.mid(catalog.size() + 1);
            if (tripId.contains(QLatin1Char('/')))
                return noSuchEndpointReply();
            if (const auto refused = checkSession(request, auth).refusal)
                return *refused;
            const std::optional<Json> body = jsonObjectBody(request);
            // A missing key reads as null, which fails its test, so an absent value gets the same
            // 400 as a wrong one.
            if (!body || body->value("contract_version", Json()) != contractVersion ||
                body->value("mode", Json()) != "sandbox" ||
                !body->value("expected_version", Json()).is_number_integer())
                return invalidTrip();
            const Json trip = body->value("trip", Json());
            // The validity test comes first because it guarantees that trip is an object with a
            // "trip_id" to compare with the path.
            if (!TripCatalogState::isValidConfiguration(trip) || jsonString(trip["trip_id"]) != tripId)
                return invalidTrip();
            // version() is 0 for an unknown id, so a new trip is sent with 0 and saved as version
            // 1; a trip at version 3 is accepted only with 3 and becomes 4.
            if ((*body)["expected_version"].get<qint64>() != trips.version(tripId))
                return versionConflictReply(QStringLiteral("The trip"));
            const Json saved = trips.save(trip);
            if (!kept.keep(TripCatalogState::fileName, trips.fileForm()))
                return stateNotKeptReply();
            return jsonReply(200, tripReply("trip", saved));
        });
}
