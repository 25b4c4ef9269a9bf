/*
 * Serves the trip finance paths through one dispatcher registered for both GET and POST. The
 * dispatcher splits the path, matches it against a table of shapes, and then checks session, trip
 * and identities in that order before it calls the finance state. POST commands come back as an
 * Answer whose changed flag decides whether the state is written to the folder before the reply
 * goes out. The handler captures references, so the states and the folder must outlive the route
 * table.
 */
#include "trip-finance-routes.h"

#include "route-table.h"
#include "session-check.h"
#include "state-folder.h"
#include "trip-catalog-state.h"
#include "trip-finance-state.h"

#include <QRegularExpression>

namespace {

const QString prefix = QStringLiteral("/sandbox/ops/trips/");

HttpServerResponse answered(const TripFinanceState::Answer& answer) {
    return jsonReply(answer.status, answer.body);
}

// The pattern has to cover the whole text and ignores letter case, so a caller that needs lower
// case must test for it separately.
bool matches(const QString& text, const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)),
                              QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

bool isTripId(const QString& text) {
    return matches(text, "[A-Za-z0-9_-]{1,120}");
}

bool isPaymentOrBookingId(const QString& text) {
    return matches(text, "[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
}

// Written without matches() because letter case counts here: "du_A1" is accepted, "DU_A1" is not.
bool isDisputeId(const QString& text) {
    return QRegularExpression(QStringLiteral("\\Adu_[A-Za-z0-9]+\\z")).match(text).hasMatch();
}

// One endpoint: the method and the path's segments after the trip id, "*" standing for an identity.
struct Endpoint {
    QByteArray method;
    QStringList shape;
};

// The list is static, so the dispatcher can hold a pointer to one of its entries.
const QList<Endpoint>& endpoints() {
    static const QList<Endpoint> all{
        {"GET", {QStringLiteral("trip-plans")}},
        {"GET", {QStringLiteral("tasks")}},
        {"GET", {QStringLiteral("payments"), QStringLiteral("*"), QStringLiteral("review")}},
        {"POST", {QStringLiteral("payments"), QStringLiteral("*"), QStringLiteral("refunds")}},
        {"POST", {QStringLiteral("payments"), QStringLiteral("*"), QStringLiteral("disputes"), QStringLiteral("*"),
                  QStringLiteral("evidence")}},
        {"POST", {QStringLiteral("bookings"), QStringLiteral("*"), QStringLiteral("collect-final-payment")}},
    };
    return all;
}

// A "*" accepts any text, even an empty segment; the dispatcher checks the identity itself later.
bool fits(const QStringList& segments, const QStringList& shape) {
    if (segments.size() != shape.size())
        return false;
    for (qsizetype i = 0; i < shape.size(); ++i) {
        if (shape[i] != QLatin1String("*") && shape[i] != segments[i])
            return false;
    }
    return true;
}

} // namespace

void addTripFinanceRoutes(RouteTable& routes, AuthState& auth, const TripCatalogState& trips,
                          TripFinanceState& finances, const StateFolder& kept) {
    const RouteHandler dispatch = [&auth, &trips, &finances, &kept](const HttpServerRequest& request) {
        // "/sandbox/ops/trips/t1/payments/p1/review" becomes t1, payments, p1, review, and
        // takeFirst() leaves the last three for the shapes. Splitting an empty rest still gives
        // one empty segment, so takeFirst() has something to take.
        QStringList segments = request.path.mid(prefix.size()).split(QLatin1Char('/'));
        const QString tripId = segments.takeFirst();
        const Endpoint* endpoint = nullptr;
        bool otherMethod = false;
        for (const Endpoint& candidate : endpoints()) {
            if (!fits(segments, candidate.shape))
                continue;
            // A shape that fits under the other method is only remembered: GET on
            // payments/p1/refunds ends as 405, while a path that fits no shape ends as an unknown
            // endpoint.
            if (candidate.method == request.method)
                endpoint = &candidate;
            else
                otherMethod = true;
        }
        if (!endpoint) {
            return otherMethod ? errorReply(405, "method_not_allowed", QStringLiteral("This method is not allowed here."))
                               : noSuchEndpointReply();
        }
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        // The catalogue decides whether a trip exists, with version 0 meaning it does not. A
        // catalogue trip that the finance state lacks passes here and gets empty lists.
        if (!isTripId(tripId) || trips.version(tripId) == 0)
            return errorReply(404, "not_found", QStringLiteral("No such trip."));

        const QString& what = segments.first();
        if (what == QLatin1String("trip-plans"))
            return jsonReply(200, finances.plansReply(tripId));
        if (what == QLatin1String("tasks"))
            return jsonReply(200, finances.tasksReply(tripId));

        // Both one-segment shapes have returned above, so the remaining ones have an identity at
        // index 1.
        const QString& identity = segments[1];
        // A payment may be named in either letter case, a booking in lower case only.
        const bool identityValid = isPaymentOrBookingId(identity) &&
                                   (what == QLatin1String("payments") || identity == identity.toLower());
        // Only the evidence shape has five segments, with the dispute at index 3.
        if (!identityValid || (segments.size() == 5 && !isDisputeId(segments[3])))
            return errorReply(404, "not_found", QStringLiteral("No such payment, dispute or booking."));
        if (segments.last() == QLatin1String("review"))
            return answered(finances.review(tripId, identity));

        // The GET endpoints have all been answered by now, so a body is demanded of POST commands
        // only.
        const std::optional<Json> command = jsonObjectBody(request);
        if (!command)
            return errorReply(400, "invalid_command", QStringLiteral("Send the command as a JSON object."));
        TripFinanceState::Answer answer;
        if (segments.last() == QLatin1String("refunds"))
            answer = finances.refund(tripId, identity, *command);
        else if (segments.last() == QLatin1String("evidence"))
            answer = finances.submitEvidence(tripId, identity, segments[3], *command);
        else
            answer = finances.collect(tripId, identity, *command);
        // The flag decides, not the status: a lost answer is a 502 whose change must be kept,
        // while a repeated command gets its old success status and needs no write.
        if (answer.changed && !kept.keep(TripFinanceState::fileName, finances.fileForm()))
            return stateNotKeptReply();
        return answered(answer);
    };
    // One handler under both methods lets a wrong method reach the 405 branch above.
    routes.addPrefix("GET", prefix, dispatch);
    routes.addPrefix("POST", prefix, dispatch);
}
