#pragma once

class AuthState;
class GoogleSenderState;
class RouteTable;

// The sending account ("tarnwick-google-sender-v2", mode "live"): GET
// /email-sender and POST /email-sender/connect, /select and /test for a
// signed-in Ops account, and the authorization page a browser opens without a
// session at GET /email-sender/authorize?state=…, whose form (POST to the same
// path) connects the account chosen there.
void addGoogleSenderRoutes(RouteTable& routes, AuthState& auth, GoogleSenderState& sender);
