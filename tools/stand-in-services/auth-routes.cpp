/*
 * Registers the sign-in, session check and sign-out endpoints on top of AuthState. Both sign-in
 * routes check the body's shape, let AuthState find the account and pass the result, possibly
 * null, to signedIn, which opens the session. The session check builds its answer with the same
 * sessionReply, so clients read one format. The handlers hold a reference to the state, which must
 * outlive the route table.
 */
#include "auth-routes.h"

#include "auth-state.h"
#include "route-table.h"
#include "session-check.h"

namespace {

// An object with exactly these keys, each holding a text.
bool hasExactTexts(const Json& object, std::initializer_list<const char*> keys) {
    // The key check comes first because reading a missing key of a const Json object is not
    // allowed.
    if (!hasExactKeys(object, keys))
        return false;
    for (const char* key : keys) {
        if (!object[key].is_string())
            return false;
    }
    return true;
}

// The session object every sign-in and session check answers with.
HttpServerResponse sessionReply(const QString& token, const AuthState::Session& session,
                                const AuthState::Account& account) {
    // The permission follows the account's current status, so it is worked out anew for each reply
    // and not stored with the session.
    const bool active = account.status == QLatin1String("active");
    Json body = Json::object();
    body["authenticated"] = true;
    body["session"] = {{"token", token.toStdString()},
                       {"expiresAt", session.expiresAt.toString(Qt::ISODateWithMs).toStdString()}};
    body["user"] = {{"status", account.status.toStdString()}, {"primaryEmail", account.email.toStdString()}};
    body["account"] = {{"accountType", "admin"}, {"status", account.status.toStdString()}};
    body["permissions"] = {{"isOpsAdmin", active}};
    return jsonReply(200, body);
}

// Opens a session for a signed-in account, unless its access was removed.
HttpServerResponse signedIn(AuthState& state, const AuthState::Account* account) {
    // Null stands for an unknown e-mail, a wrong password and an unknown identity token alike, so
    // the reply does not tell which it was.
    if (!account)
        return errorReply(401, "invalid_credentials", QStringLiteral("The sign-in details are not valid."));
    // Status is tested after the credentials, so a removed account is reported as such just to
    // someone who gave the right ones.
    if (account->status != QLatin1String("active"))
        return notAuthorizedReply();
    const QString token = state.openSession(*account);
    // The lookup can be dereferenced at once: the session was stored a line earlier and runs for
    // hours.
    return sessionReply(token, *state.session(token), *account);
}

} // namespace

void addAuthRoutes(RouteTable& routes, AuthState& state) {
    routes.add("GET", QStringLiteral("/auth/admin-session"), [&state](const HttpServerRequest& request) {
        const SessionCheck check = checkSession(request, state);
        // The refusal has to be tested before the account pointer is dereferenced below.
        if (check.refusal)
            return *check.refusal;
        return sessionReply(check.token, check.session, *check.account);
    });

    routes.add("POST", QStringLiteral("/auth/ops/email/password"),
               [&state](const HttpServerRequest& request) {
                   const std::optional<Json> body = jsonObjectBody(request);
                   if (!body || !hasExactTexts(*body, {"email", "password"}))
                       return errorReply(400, "invalid_request",
                                         QStringLiteral("Send {\"email\", \"password\"} as JSON."));
                   return signedIn(state, state.accountWithPassword(jsonString((*body)["email"]),
                                                                    jsonString((*body)["password"])));
               });

    routes.add("POST", QStringLiteral("/auth/ops/google"), [&state](const HttpServerRequest& request) {
        const std::optional<Json> body = jsonObjectBody(request);
        // An empty token is a malformed request (400), while a filled but unknown one reaches
        // signedIn and gets 401.
        if (!body || !hasExactTexts(*body, {"idToken"}) || jsonString((*body)["idToken"]).isEmpty())
            return errorReply(400, "invalid_request", QStringLiteral("Send {\"idToken\"} as JSON."));
        return signedIn(state, state.accountWithGoogleToken(jsonString((*body)["idToken"])));
    });

    routes.add("POST", QStringLiteral("/auth/logout"), [&state](const HttpServerRequest& request) {
        const QString token = bearerToken(request);
        // An expired or already closed session gets the not-signed-in reply, so a second sign-out
        // with the same token does not answer 200. The account's status plays no part.
        if (!state.session(token))
            return notSignedInReply();
        state.closeSession(token);
        return jsonReply(200, Json{{"authenticated", false}});
    });
}
