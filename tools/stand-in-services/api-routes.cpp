/*
 * Builds the API's route table by handing it to one add function per service area, together with
 * the sign-in state and the state objects that area works on. No route is defined here: paths,
 * methods and replies belong to the add functions, and this one just decides which objects they
 * share.
 */
#include "api-routes.h"

#include "email-templates-routes.h"
#include "form-submissions-routes.h"
#include "google-sender-routes.h"
#include "media-library-routes.h"
#include "publication-routes.h"
#include "route-table.h"
#include "trip-catalog-routes.h"
#include "trip-email-routes.h"
#include "trip-finance-routes.h"
#include "trip-record-routes.h"
#include "website-document-routes.h"

// The trip catalogue goes to the catalogue, record and finance routes, and the trip e-mail state
// to the record and e-mail routes, so these work on the same objects. Handlers may hold these
// references, as the e-mail template handlers do, so the objects have to outlive the table.
void addApiRoutes(RouteTable& routes, AuthState& state, TripCatalogState& trips,
                  WebsiteDocumentState& website, const StateFolder& kept, MediaLibraryState& media,
                  PublicationState& publication, bool publishNeedsCredential, TripFinanceState& finances,
                  const FormSubmissionsState& submissions, TripRecordState& records,
                  EmailTemplatesState& emails, GoogleSenderState& sender, TripEmailState& tripEmails) {
    addTripCatalogRoutes(routes, state, trips, kept);
    addTripRecordRoutes(routes, state, trips, records, tripEmails, kept);
    addTripEmailRoutes(routes, state, tripEmails, kept);
    addTripFinanceRoutes(routes, state, trips, finances, kept);
    addWebsiteDocumentRoutes(routes, state, website, kept);
    addMediaLibraryRoutes(routes, state, media);
    addPublicationRoutes(routes, state, publication, publishNeedsCredential);
    addFormSubmissionsRoutes(routes, state, submissions);
    addEmailTemplateRoutes(routes, state, emails, kept);
    addGoogleSenderRoutes(routes, state, sender);
}
