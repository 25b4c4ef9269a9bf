#pragma once

class AuthState;
class RouteTable;

// The Ops users list of the authentication service ("tarnwick-ops-users-v1"):
// GET /auth/ops/users, POST /auth/ops/users (add or restore an account) and
// POST /auth/ops/users/remove, for a live session of an active Ops account.
// Each answers with the whole list and the caller's e-mail. The list lives
// in memory only.
void addOpsUsersRoutes(RouteTable& routes, AuthState& state);
