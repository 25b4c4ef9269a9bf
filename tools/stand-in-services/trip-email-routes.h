#pragma once

class AuthState;
class RouteTable;
class StateFolder;
class TripEmailState;

// The trip e-mail templates ("tarnwick-trip-email-templates-v1", mode "sandbox"):
//   POST /sandbox/trip-email-templates {"contract_version", "mode", "template"}:
//       replaces the template of its id or adds it, and answers
//       {"contract_version", "mode", "templates"} holding only that template;
//       400 for a body that breaks the contract or a library that is full.
// Each change is kept in `kept`. A trip's e-mails themselves are a kind of trip
// record, answered with the others (trip-record-routes).
void addTripEmailRoutes(RouteTable& routes, AuthState& auth, TripEmailState& emails, const StateFolder& kept);
