#include "api-routes.h"

#include "auth-state.h"
#include "route-table.h"

void addApiRoutes(RouteTable& routes, AuthState& state) {
    // No endpoint yet: the route table answers every request with 404 JSON.
    Q_UNUSED(routes);
    Q_UNUSED(state);
}
