#include "api-routes.h"

#include "media-library-routes.h"
#include "route-table.h"
#include "trip-catalog-routes.h"
#include "website-document-routes.h"

void addApiRoutes(RouteTable& routes, AuthState& state, TripCatalogState& trips,
                  WebsiteDocumentState& website, const StateFolder& kept, MediaLibraryState& media) {
    addTripCatalogRoutes(routes, state, trips, kept);
    addWebsiteDocumentRoutes(routes, state, website, kept);
    addMediaLibraryRoutes(routes, state, media);
}
