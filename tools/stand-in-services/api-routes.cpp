#include "api-routes.h"

#include "auth-state.h"
#include "route-table.h"
#include "trip-catalog-routes.h"
#include "website-document-routes.h"

void addApiRoutes(RouteTable& routes, AuthState& state, TripCatalogState& trips,
                  WebsiteDocumentState& website) {
    addTripCatalogRoutes(routes, state, trips);
    addWebsiteDocumentRoutes(routes, state, website);
}

std::optional<HttpServerResponse> apiAccessRefused(const HttpServerRequest& request, AuthState& state) {
    const std::optional<AuthState::Session> session = state.session(bearerToken(request));
    if (!session)
        return errorReply(401, "unauthorized",
                          QStringLiteral("Sign in again: the session is missing or expired."));
    const AuthState::Account* account = state.account(session->email);
    if (!account || account->status != QLatin1String("active"))
        return errorReply(403, "forbidden", QStringLiteral("This account may not use Tarnwick Ops."));
    return std::nullopt;
}
