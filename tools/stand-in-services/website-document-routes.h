#pragma once

class AuthState;
class RouteTable;
class StateFolder;
class WebsiteDocumentState;

// The saved website documents ("website-edit-v1"): GET /website/documents gives
// every document, POST /website/documents saves documents with their expected
// versions (409 when one is stale, or when a new website would replace one).
// Each save is kept in `kept`.
void addWebsiteDocumentRoutes(RouteTable& routes, AuthState& auth, WebsiteDocumentState& website,
                              const StateFolder& kept);
