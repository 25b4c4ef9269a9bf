/*
 * Exposes EmailTemplatesState over HTTP: reading the catalogue, saving one template and previewing
 * a draft. Each handler checks the session first, then lets the state object judge the body and
 * turns its refusal into a reply. The handlers hold references to the sign-in state, the templates
 * and the folder, which must outlive the route table.
 */
#include "email-templates-routes.h"

#include "email-templates-state.h"
#include "route-table.h"
#include "session-check.h"
#include "state-folder.h"

namespace {

// The state object picks the status, 400 or 409, and the sentence; this just wraps them.
HttpServerResponse refusalReply(const EmailTemplatesState::Refusal& refusal) {
    return jsonReply(refusal.status, Json{{"error", refusal.error.toStdString()}});
}

// The request's JSON body, or null when it is not a JSON object.
Json bodyOf(const HttpServerRequest& request) {
    // A null body needs no check of its own in the handlers, as save and preview refuse whatever
    // is not an object with 400.
    return jsonObjectBody(request).value_or(Json());
}

} // namespace

void addEmailTemplateRoutes(RouteTable& routes, AuthState& auth, EmailTemplatesState& templates,
                            const StateFolder& kept) {
    const QString catalogue = QStringLiteral("/email-templates");

    routes.add("GET", catalogue, [&auth, &templates](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        return jsonReply(200, templates.catalogue());
    });

    routes.add("PUT", catalogue, [&auth, &templates, &kept](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        if (const auto refusal = templates.save(bodyOf(request)))
            return refusalReply(*refusal);
        // Keeping follows the save because fileForm must already hold the new template; a refused
        // save has returned before and writes nothing.
        if (!kept.keep(EmailTemplatesState::fileName, templates.fileForm()))
            return stateNotKeptReply();
        return jsonReply(200, templates.catalogue());
    });

    routes.add("POST", catalogue + QStringLiteral("/preview"),
               [&auth, &templates](const HttpServerRequest& request) {
                   if (const auto refused = checkSession(request, auth).refusal)
                       return *refused;
                   // preview fills this just before it succeeds, so it is read after the refusal
                   // test.
                   Json rendered;
                   if (const auto refusal = templates.preview(bodyOf(request), rendered))
                       return refusalReply(*refusal);
                   return jsonReply(200, rendered);
               });
}
