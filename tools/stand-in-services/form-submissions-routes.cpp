/*
 * Serves the form submissions over two GET routes, a paged listing and the bytes of one
 * attachment. Both check the session first and return its refusal before looking at the request.
 * The listing turns the raw query into checked values, asks the state for a page and wraps it in
 * the contract's envelope, while every fault in the query ends as a 400. The client gets the next
 * page by sending back the cursor of the previous reply with the same scope and trip.
 */
#include "form-submissions-routes.h"

#include "form-submissions-state.h"
#include "route-table.h"
#include "session-check.h"

#include <QHash>
#include <QUrl>

namespace {

const char* const contractVersion = "website-forms-v1";

HttpServerResponse badQuery(const QString& message) {
    return errorReply(400, "invalid_query", message);
}

// The pairs of a form-encoded query ("+" a blank, a pair without "=" an empty
// value); none when a key comes twice.
std::optional<QHash<QString, QString>> queryPairs(const QByteArray& target) {
    // An empty piece counts as a pair with an empty key: "?" alone gives one such key, which
    // listing() then refuses as unknown. A target without "?" gives no pairs at all.
    QHash<QString, QString> pairs;
    const qsizetype mark = target.indexOf('?');
    if (mark < 0)
        return pairs;
    // The plus signs must become blanks before the percent decoding. "older+than%2Bx" then gives
    // "older than+x"; in the other order the decoded "+" would be lost too and the cursor would
    // match nothing.
    const auto decoded = [](QByteArray text) { return QUrl::fromPercentEncoding(text.replace('+', ' ')); };
    for (const QByteArray& pair : target.mid(mark + 1).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QString key = decoded(equals < 0 ? pair : pair.left(equals));
        // Keys are compared after decoding, so two spellings of one key also count as a repeat.
        if (pairs.contains(key))
            return std::nullopt;
        pairs.insert(key, equals < 0 ? QString() : decoded(pair.mid(equals + 1)));
    }
    return pairs;
}

HttpServerResponse listing(const HttpServerRequest& request, const FormSubmissionsState& submissions) {
    const std::optional<QHash<QString, QString>> pairs = queryPairs(request.target);
    if (!pairs)
        return badQuery(QStringLiteral("A query key comes twice."));
    // Unknown keys are refused, not ignored, so a misspelt filter cannot quietly return the full
    // listing.
    for (const QString& key : pairs->keys()) {
        if (key != QLatin1String("before") && key != QLatin1String("scope") && key != QLatin1String("trip_id"))
            return badQuery(QStringLiteral("Unknown query key."));
    }
    FormSubmissionsState::Scope scope = FormSubmissionsState::Scope::All;
    if (pairs->contains(QStringLiteral("scope"))) {
        const QString value = pairs->value(QStringLiteral("scope"));
        if (value == QLatin1String("forms"))
            scope = FormSubmissionsState::Scope::Forms;
        else if (value == QLatin1String("waitlist"))
            scope = FormSubmissionsState::Scope::Waitlist;
        else
            return badQuery(QStringLiteral("The scope is \"forms\" or \"waitlist\"."));
    }
    const QString tripId = pairs->value(QStringLiteral("trip_id"));
    // page() takes an empty trip id to mean no trip filter, so an explicit "trip_id=" is refused
    // here instead of listing every trip.
    if (pairs->contains(QStringLiteral("trip_id")) && (tripId.isEmpty() || scope != FormSubmissionsState::Scope::Waitlist))
        return badQuery(QStringLiteral("A trip id goes with the waitlist scope."));
    // A present but empty "before=" is still passed on as a cursor; it matches none and gets a
    // 400, unlike a missing key, which asks for the newest page.
    std::optional<QString> before;
    if (pairs->contains(QStringLiteral("before")))
        before = pairs->value(QStringLiteral("before"));
    const std::optional<FormSubmissionsState::Page> page = submissions.page(scope, tripId, before);
    if (!page)
        return badQuery(QStringLiteral("This cursor is not one of this listing."));
    return jsonReply(200, Json{{"contract_version", contractVersion},
                               {"submissions", page->submissions},
                               {"next_before", page->nextBefore ? Json(page->nextBefore->toStdString()) : Json()}});
}

} // namespace

// The handlers keep references to `auth` and `submissions`, so both must outlive the use of the
// routes. `path` is a local and is therefore captured by value.
void addFormSubmissionsRoutes(RouteTable& routes, AuthState& auth, const FormSubmissionsState& submissions) {
    const QString path = QStringLiteral("/website/submissions");
    routes.add("GET", path, [&auth, &submissions](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        return listing(request, submissions);
    });
    routes.addPrefix("GET", path + QLatin1Char('/'), [&auth, &submissions, path](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        // <submission id>/files/<file id>
        const QStringList parts = request.path.mid(path.size() + 1).split(QLatin1Char('/'));
        const std::optional<QByteArray> bytes =
            parts.size() == 3 && parts[1] == QLatin1String("files") ? submissions.attachment(parts[0], parts[2])
                                                                    : std::nullopt;
        if (!bytes)
            return errorReply(404, "not_found", QStringLiteral("There is no such attachment."));
        HttpServerResponse response;
        response.headers.append({QByteArray("content-type"), QByteArray("application/octet-stream")});
        response.body = *bytes;
        return response;
    });
}
