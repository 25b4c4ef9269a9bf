/*
 * Serves the saved website documents for reading and saving, both behind the session check. A save
 * is decided by `WebsiteDocumentState::save`, whose outcome is turned into a status here; on
 * success the full document list is kept before the reply goes out.
 */
#include "website-document-routes.h"

#include "route-table.h"
#include "session-check.h"
#include "state-folder.h"
#include "website-document-state.h"

namespace {

const char* const contractVersion = "website-edit-v1";

// Wraps either every document, for a read, or just the ones stored by a save.
Json documentsReply(const Json& documents) {
    return Json{{"contract_version", contractVersion}, {"documents", documents}};
}

} // namespace

void addWebsiteDocumentRoutes(RouteTable& routes, AuthState& auth, WebsiteDocumentState& website,
                              const StateFolder& kept) {
    const QString path = QStringLiteral("/website/documents");

    routes.add("GET", path, [&auth, &website](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        return jsonReply(200, documentsReply(website.documents()));
    });

    routes.add("POST", path, [&auth, &website, &kept](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        const std::optional<Json> body = jsonObjectBody(request);
        Json saved;
        // A request without a JSON object as its body counts as invalid and never reaches `save`,
        // so one 400 reply covers both cases.
        switch (body ? website.save(*body, saved) : WebsiteDocumentState::SaveOutcome::Invalid) {
        case WebsiteDocumentState::SaveOutcome::Saved:
            // The whole list is kept, while the reply holds only the documents of this request.
            if (!kept.keep(WebsiteDocumentState::fileName, website.documents()))
                return stateNotKeptReply();
            return jsonReply(200, documentsReply(saved));
        case WebsiteDocumentState::SaveOutcome::Conflict:
            return versionConflictReply(QStringLiteral("A document"));
        case WebsiteDocumentState::SaveOutcome::Invalid:
            break;
        }
        return errorReply(400, "invalid_documents",
                          QStringLiteral("Send the website documents with their expected versions."));
    });
}
