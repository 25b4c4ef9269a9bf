/*
 * Declares the single entry point that fills a route table with the API's endpoints from state
 * objects the caller owns.
 */
#pragma once

// Forward declarations are enough, as the function takes these classes by reference; a file that
// creates them needs their own headers.
class AuthState;
class EmailTemplatesState;
class FormSubmissionsState;
class GoogleSenderState;
class MediaLibraryState;
class PublicationState;
class RouteTable;
class StateFolder;
class TripCatalogState;
class TripEmailState;
class TripFinanceState;
class TripRecordState;
class WebsiteDocumentState;

// The API service's endpoints: each service area adds its routes here.
void addApiRoutes(RouteTable& routes, AuthState& state, TripCatalogState& trips,
                  WebsiteDocumentState& website, const StateFolder& kept, MediaLibraryState& media,
                  PublicationState& publication, bool publishNeedsCredential, TripFinanceState& finances,
                  const FormSubmissionsState& submissions, TripRecordState& records,
                  EmailTemplatesState& emails, GoogleSenderState& sender, TripEmailState& tripEmails);
