/*
 * Registers the one POST endpoint that adds or replaces a trip e-mail template. A request passes
 * the session check, the body check and the save in memory, and only then is the whole template
 * state written to the state folder. The handler captures references, so the auth state, the
 * template state and the folder must outlive the route table.
 */
#include "trip-email-routes.h"

#include "route-table.h"
#include "session-check.h"
#include "state-folder.h"
#include "trip-email-state.h"

namespace {

const char* const templatesContract = "tarnwick-trip-email-templates-v1";

} // namespace

void addTripEmailRoutes(RouteTable& routes, AuthState& auth, TripEmailState& emails, const StateFolder& kept) {
    routes.add("POST", QStringLiteral("/sandbox/trip-email-templates"),
               [&auth, &emails, &kept](const HttpServerRequest& request) {
                   if (const auto refused = checkSession(request, auth).refusal)
                       return *refused;
                   const std::optional<Json> body = jsonObjectBody(request);
                   // The key check runs first because the const lookups after it require the
                   // members to exist.
                   if (!body || !hasExactKeys(*body, {"contract_version", "mode", "template"}) ||
                       (*body)["contract_version"] != templatesContract || (*body)["mode"] != "sandbox" ||
                       !TripEmailState::isTemplate((*body)["template"]))
                       return errorReply(400, "invalid_template", QStringLiteral("Send a complete email template."));
                   const Json& emailTemplate = (*body)["template"];
                   if (!emails.saveTemplate(emailTemplate))
                       return errorReply(400, "library_full",
                                         QStringLiteral("The library holds 1000 email templates already."));
                   // The template is already changed in memory at this point, so after a failed
                   // write the client gets an error while this process goes on with the new
                   // template.
                   if (!kept.keep(TripEmailState::fileName, emails.fileForm()))
                       return stateNotKeptReply();
                   return jsonReply(200, Json{{"contract_version", templatesContract},
                                              {"mode", "sandbox"},
                                              {"templates", Json::array({emailTemplate})}});
               });
}
