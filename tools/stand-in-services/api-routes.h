#pragma once

#include "support/http-server-core.h"

#include <optional>

class AuthState;
class RouteTable;
class TripCatalogState;
class WebsiteDocumentState;

// The API service's endpoints: each service area adds its routes here.
void addApiRoutes(RouteTable& routes, AuthState& state, TripCatalogState& trips,
                  WebsiteDocumentState& website);

// The refusal of a request without a live session of an active Ops account: 401 or
// 403 as JSON; nothing when the request may go on.
std::optional<HttpServerResponse> apiAccessRefused(const HttpServerRequest& request, AuthState& state);
