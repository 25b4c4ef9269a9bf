/*
 * Turns a request's bearer token into a session and its account, or into a ready reply that
 * refuses it. checkSession() stops at the first test that fails, so callers look at refusal before
 * they use account, which stays null on a refusal.
 */
#include "session-check.h"

#include "route-table.h"

SessionCheck checkSession(const HttpServerRequest& request, AuthState& state) {
    SessionCheck check;
    check.token = bearerToken(request);
    const std::optional<AuthState::Session> session = state.session(check.token);
    if (!session) {
        check.refusal = notSignedInReply();
        return check;
    }
    // Filled before the account is tested, so a 403 result still carries its session.
    check.session = *session;
    const AuthState::Account* account = state.account(session->email);
    if (!account || account->status != QLatin1String("active")) {
        check.refusal = notAuthorizedReply();
        return check;
    }
    check.account = account;
    return check;
}

HttpServerResponse notSignedInReply() {
    return errorReply(401, "unauthorized",
                      QStringLiteral("Sign in again: the session is missing or expired."));
}

HttpServerResponse notAuthorizedReply() {
    return errorReply(403, "forbidden", QStringLiteral("This account may not use Tarnwick Ops."));
}
