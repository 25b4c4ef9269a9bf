#pragma once

#include "auth-state.h"
#include "support/http-server-core.h"

#include <optional>

// The session named by a request's bearer token, checked the same way by
// every service: a live session of an active Ops account.
struct SessionCheck {
    // 401 without a live session, 403 when its account is not active; none
    // when the request may go on.
    std::optional<HttpServerResponse> refusal;
    QString token;
    AuthState::Session session;
    const AuthState::Account* account = nullptr; // set when there is no refusal
};
SessionCheck checkSession(const HttpServerRequest& request, AuthState& state);

// 401: the session is missing or expired.
HttpServerResponse notSignedInReply();
// 403: the account may not use the console.
HttpServerResponse notAuthorizedReply();
