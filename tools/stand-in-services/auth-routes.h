#pragma once

class AuthState;
class RouteTable;

// The authentication service's sessions: GET /auth/admin-session,
// POST /auth/ops/email/password, POST /auth/ops/google, POST /auth/logout.
void addAuthRoutes(RouteTable& routes, AuthState& state);
