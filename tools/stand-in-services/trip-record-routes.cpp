/*
 * Serves the per-trip records and the shared intake template library over HTTP. A request passes
 * the session check, its body is checked against the contract, the in-memory state changes, and
 * the state's file form goes to `kept` before a success is answered. One dispatcher handles both
 * methods of every record kind, taking the key, contract and validity test from the kind's table
 * entry. The handlers hold references to the states, so those must outlive the route table.
 */
#include "trip-record-routes.h"

#include "route-table.h"
#include "session-check.h"
#include "state-folder.h"
#include "trip-catalog-state.h"
#include "trip-email-state.h"
#include "trip-record-state.h"

namespace {

// Both the replies of the library and the check of a posted template use this, so the two sides
// change together.
const char* const templatesContract = "tarnwick-intake-templates-v1";

// The reply of a trip's record of `kind`.
Json recordReply(const TripRecordKind& kind, const Json& trip, const Json& record) {
    // The version comes from the record and the id from the catalogue entry, so a trip that has
    // never saved this kind still gets a full reply, with version 0.
    Json reply{{"contract_version", kind.contract},
               {"mode", "sandbox"},
               {"trip_id", trip["trip_id"]},
               {"version", record["version"]}};
    if (kind.withStartDate)
        reply["start_date"] = trip["start_date"];
    reply[kind.dataKey] = record[kind.dataKey];
    return reply;
}

// `templates` must be an array: GET passes the whole library, POST an array of the one template
// just saved.
Json libraryReply(const Json& templates) {
    return Json{{"contract_version", templatesContract}, {"mode", "sandbox"}, {"templates", templates}};
}

// A save body of this contract holding `key`, with a whole expected version.
bool isSaveBody(const std::optional<Json>& body, const char* contract, const char* key) {
    // The key check comes first because the later tests index into the body. A version such as "2"
    // or 1.5 is refused here, while -1 passes as an integer and then fails the comparison with the
    // present version, giving a conflict instead.
    return body && hasExactKeys(*body, {"contract_version", "mode", "expected_version", key}) &&
           (*body)["contract_version"] == contract && (*body)["mode"] == "sandbox" &&
           (*body)["expected_version"].is_number_integer();
}

} // namespace

void addTripRecordRoutes(RouteTable& routes, AuthState& auth, const TripCatalogState& trips,
                         TripRecordState& records, TripEmailState& emails, const StateFolder& kept) {
    // "/sandbox/trips/<trip id>/<kind>" splits into "", "sandbox", "trips", the trip id and the kind.
    const RouteHandler dispatch = [&auth, &trips, &records, &emails, &kept](const HttpServerRequest& request) {
        // Index 4 exists because both patterns registered below have the kind as their fifth
        // segment; another pattern for this dispatcher must keep that shape.
        const QStringList segments = request.path.split(QLatin1Char('/'));
        // The kind is looked up before the session, so an unknown kind gets the no-such-endpoint
        // reply even without a session.
        const TripRecordKind* kind = TripRecordState::kind(segments[4]);
        if (!kind)
            return noSuchEndpointReply();
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        const QString tripId = segments[3];
        const Json* trip = trips.record(tripId);
        if (!trip)
            return errorReply(404, "trip_not_found",
                              QStringLiteral("Save the trip to the sandbox catalogue before its records."));
        // Whatever is not GET continues as a save, which holds because the dispatcher is
        // registered for GET and PUT only.
        if (request.method == "GET")
            return jsonReply(200, recordReply(*kind, *trip, records.record(*kind, tripId)));

        const std::optional<Json> body = jsonObjectBody(request);
        if (!isSaveBody(body, kind->contract, kind->dataKey) || !kind->isValid((*body)[kind->dataKey]))
            return errorReply(400, "invalid_record",
                              QStringLiteral("Send a complete %1 record with its expected version.").arg(kind->name));
        // With a record at version 3, a body expecting 3 is stored as 4; a second client still
        // sending 3 then gets the conflict. A first save must expect 0.
        if ((*body)["expected_version"] != records.record(*kind, tripId)["version"])
            return versionConflictReply(QStringLiteral("The trip's %1").arg(kind->name));
        // The name is tested first so that saves of other kinds never take the failure. It is also
        // taken only after the body and version have passed, so a refused save does not use it up.
        if (kind->name == QLatin1String("emails") && emails.takeSchedulingFailure(tripId)) {
            // Keeping the present version lets the client send the same save again with the same
            // expected version.
            records.save(*kind, tripId, (*body)[kind->dataKey], false);
            // Both states have changed by now: the records hold the new list and the e-mail state
            // has given up its failure, so both files are kept.
            if (!kept.keep(TripRecordState::fileName, records.fileForm()) ||
                !kept.keep(TripEmailState::fileName, emails.fileForm()))
                return stateNotKeptReply();
            return errorReply(503, "emails_saved_scheduling_needs_attention",
                              QStringLiteral("The emails were saved, but their sending was not scheduled."));
        }
        // `save` returns the stored record, so the reply carries the new version that the client
        // must expect next time.
        const Json saved = records.save(*kind, tripId, (*body)[kind->dataKey]);
        if (!kept.keep(TripRecordState::fileName, records.fileForm()))
            return stateNotKeptReply();
        return jsonReply(200, recordReply(*kind, *trip, saved));
    };
    routes.addPattern("GET", QStringLiteral("/sandbox/trips/*/*"), dispatch);
    routes.addPattern("PUT", QStringLiteral("/sandbox/trips/*/*"), dispatch);

    const QString library = QStringLiteral("/sandbox/intake-templates");
    routes.add("GET", library, [&auth, &records](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        return jsonReply(200, libraryReply(records.intakeTemplates()));
    });
    routes.add("POST", library, [&auth, &records, &kept](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        const std::optional<Json> body = jsonObjectBody(request);
        if (!body || !hasExactKeys(*body, {"contract_version", "mode", "template"}) ||
            (*body)["contract_version"] != templatesContract || (*body)["mode"] != "sandbox" ||
            !TripRecordState::isIntakeTemplate((*body)["template"]))
            return errorReply(400, "invalid_template", QStringLiteral("Send a complete intake template."));
        const Json& intakeTemplate = (*body)["template"];
        // False comes only for a new id in a full library; replacing a template whose id is
        // already held still works at 1000.
        if (!records.saveIntakeTemplate(intakeTemplate))
            return errorReply(400, "library_full", QStringLiteral("The library holds 1000 templates already."));
        if (!kept.keep(TripRecordState::fileName, records.fileForm()))
            return stateNotKeptReply();
        return jsonReply(200, libraryReply(Json::array({intakeTemplate})));
    });
}
