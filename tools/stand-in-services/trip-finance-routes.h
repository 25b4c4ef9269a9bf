#pragma once

class AuthState;
class RouteTable;
class StateFolder;
class TripCatalogState;
class TripFinanceState;

// The trip finance endpoints of the sandbox under "/sandbox/ops/trips/<trip id>/",
// read by one dispatcher from the path's trip, payment, dispute and booking segments:
//   GET  trip-plans, tasks, payments/<payment>/review
//   POST payments/<payment>/refunds, payments/<payment>/disputes/<dispute>/evidence,
//        bookings/<booking>/collect-final-payment
// Every trip of the catalogue answers (one without bookings has none); each
// change is kept in `kept`.
void addTripFinanceRoutes(RouteTable& routes, AuthState& auth, const TripCatalogState& trips,
                          TripFinanceState& finances, const StateFolder& kept);
