#pragma once

class AuthState;
class FormSubmissionsState;
class RouteTable;

// The form submissions ("website-forms-v1"), for a live session of an active
// Ops account: GET /website/submissions with the optional query pairs
// `before` (a cursor the listing gave; any other gets 400), `scope` ("forms"
// or "waitlist") and `trip_id` (with the waitlist scope), answering a page
// {"contract_version", "submissions", "next_before"} newest first; and GET
// /website/submissions/<id>/files/<file id> with an attachment's bytes (404
// for an unknown one).
void addFormSubmissionsRoutes(RouteTable& routes, AuthState& auth, const FormSubmissionsState& submissions);
