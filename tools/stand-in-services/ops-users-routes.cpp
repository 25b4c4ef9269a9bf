/*
 * Lists the Ops accounts and grants or removes access by e-mail address. The handlers check the
 * session, and the two that change access then validate the body and call setAccess on the shared
 * AuthState. Each success answers with the account list as it stands afterwards, so the caller
 * needs no second request. The routes keep a reference to the state, which must outlive them.
 */
#include "ops-users-routes.h"

#include "auth-state.h"
#include "route-table.h"
#include "session-check.h"

#include <QRegularExpression>

namespace {

const char* const contractVersion = "tarnwick-ops-users-v1";

Json usersReply(const AuthState& state, const QString& currentEmail) {
    Json users = Json::array();
    // Accounts are listed whatever their status, so a reader has to look at "status" to tell them
    // apart.
    for (const AuthState::Account& account : state.accounts())
        users.push_back({{"email", account.email.toStdString()},
                         {"status", account.status.toStdString()},
                         {"created_at", account.createdAt.toStdString()},
                         {"updated_at", account.updatedAt.toStdString()}});
    return Json{{"contract_version", contractVersion},
                {"users", std::move(users)},
                {"current_email", currentEmail.toStdString()}};
}

// The normalised e-mail of a change request's body; none when the body or the address is not valid.
std::optional<QString> requestedEmail(const HttpServerRequest& request) {
    static const QRegularExpression address(
        QRegularExpression::anchoredPattern(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+")));
    const std::optional<Json> body = jsonObjectBody(request);
    // The key test must come first, because reading a missing key of a constant Json with [] is
    // undefined. It also refuses bodies with additional keys.
    if (!body || !hasExactKeys(*body, {"contract_version", "email"}) ||
        (*body)["contract_version"] != contractVersion || !(*body)["email"].is_string())
        return std::nullopt;
    const QString email = jsonString((*body)["email"]).trimmed().toLower();
    if (email.size() > 254 || !address.match(email).hasMatch())
        return std::nullopt;
    return email;
}

HttpServerResponse invalidRequest() {
    return errorReply(400, "invalid_request",
                      QStringLiteral("Send {\"contract_version\": \"tarnwick-ops-users-v1\", \"email\"} "
                                     "with a valid e-mail address."));
}

} // namespace

void addOpsUsersRoutes(RouteTable& routes, AuthState& state) {
    const QString users = QStringLiteral("/auth/ops/users");

    routes.add("GET", users, [&state](const HttpServerRequest& request) {
        const SessionCheck check = checkSession(request, state);
        // The account is read only once the refusal has been ruled out.
        if (check.refusal)
            return *check.refusal;
        return jsonReply(200, usersReply(state, check.account->email));
    });

    routes.add("POST", users, [&state](const HttpServerRequest& request) {
        const SessionCheck check = checkSession(request, state);
        if (check.refusal)
            return *check.refusal;
        const QString caller = check.account->email; // the account list may move below
        const std::optional<QString> email = requestedEmail(request);
        if (!email)
            return invalidRequest();
        // The result is not looked at: a valid address gets a 200 with the current list either
        // way.
        state.setAccess(*email, true);
        return jsonReply(200, usersReply(state, caller));
    });

    routes.add("POST", users + QStringLiteral("/remove"), [&state](const HttpServerRequest& request) {
        const SessionCheck check = checkSession(request, state);
        if (check.refusal)
            return *check.refusal;
        const QString caller = check.account->email;
        // This is the lower-cased address, and it is compared with the caller's own before
        // setAccess runs, so a refused removal of one's own access changes nothing.
        const std::optional<QString> email = requestedEmail(request);
        if (!email)
            return invalidRequest();
        // The console only hides this on screen; the service is what refuses it.
        if (*email == caller)
            return errorReply(409, "own_access", QStringLiteral("You cannot remove your own Ops access."));
        // A false result from setAccess becomes the 404, so no separate search for the account is
        // needed.
        if (!state.setAccess(*email, false))
            return errorReply(404, "not_found", QStringLiteral("No Ops user has this e-mail address."));
        return jsonReply(200, usersReply(state, caller));
    });
}
