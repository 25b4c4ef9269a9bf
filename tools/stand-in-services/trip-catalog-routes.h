#pragma once

class AuthState;
class RouteTable;
class StateFolder;
class TripCatalogState;

// The sandbox trip catalogue ("tarnwick-trips-v1", mode "sandbox"): GET /sandbox/trips
// and PUT /sandbox/trips/<trip id> with the expected version (409 when it is stale); a path
// with a further segment is not the catalogue's (404).
// Each saved trip is kept in `kept`.
void addTripCatalogRoutes(RouteTable& routes, AuthState& auth, TripCatalogState& trips,
                          const StateFolder& kept);
