#pragma once

class AuthState;
class RouteTable;
class StateFolder;
class TripCatalogState;
class TripEmailState;
class TripRecordState;

// The records each trip of the sandbox catalogue keeps beside its
// configuration, answered by one dispatcher for every kind of record
// (TripRecordState::kinds), all in mode "sandbox":
//   GET /sandbox/trips/<trip id>/<kind>: {"contract_version", "mode", "trip_id",
//       "version", the data} ("start_date" from the catalogue before the data
//       where the kind says so); version 0 and empty data until first saved;
//   PUT the same with {"contract_version", "mode", "expected_version", the
//       data}: the next version, 409 when the expected one is stale, 400 when
//       the body breaks its contract;
//   404 for a trip that is not in the catalogue or a kind there is not;
//   an e-mail save of a trip that `emails` marks as not to be scheduled keeps
//   the list under its present version and answers 503
//   "emails_saved_scheduling_needs_attention", once.
// And the shared intake template library ("tarnwick-intake-templates-v1"):
//   GET /sandbox/intake-templates: {"contract_version", "mode", "templates"};
//   POST {"contract_version", "mode", "template"}: replaces the template of its
//       id or adds it, and answers a library holding only that template.
// Each change is kept in `kept`.
void addTripRecordRoutes(RouteTable& routes, AuthState& auth, const TripCatalogState& trips,
                         TripRecordState& records, TripEmailState& emails, const StateFolder& kept);
