#pragma once

class AuthState;
class RouteTable;

// The API service's endpoints. Each service area adds its routes here; until
// then every path answers 404 as JSON.
void addApiRoutes(RouteTable& routes, AuthState& state);
