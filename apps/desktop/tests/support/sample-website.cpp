/*
 * Derives test data from the list of saved website documents: a snapshot grouped by type, one
 * document to change in place, or the content of one.
 */
#include "support/sample-website.h"

#include "support/stand-in-sample.h"

#include <stdexcept>

Json sampleWebsiteDocuments() {
    return standInSampleFile(QStringLiteral("website-documents.json"));
}

Json savedSnapshot(const Json& documents) {
    Json snapshot = {{"home", nullptr},
                     {"frame", nullptr},
                     {"trips", Json::array()},
                     {"pages", Json::array()},
                     {"listings", Json::array()}};
    for (const Json& document : documents) {
        if (!member(document, "archived_at").is_null())
            continue;
        // "home" and "frame" fill their own key, a later document replacing an earlier one; "trip"
        // is appended under "trips", so list keys must be the type plus "s". Other types are left
        // out.
        const std::string type = document.at("document_type").get<std::string>();
        if (type == "home" || type == "frame")
            snapshot[type] = document.at("content");
        else if (type == "trip" || type == "page" || type == "listing")
            snapshot[type + "s"].push_back(document.at("content"));
    }
    return snapshot;
}

Json& savedDocument(Json& documents, const char* documentId) {
    for (Json& document : documents) {
        if (document.at("document_id") == documentId)
            return document;
    }
    // The result is a reference, so a missing id has to throw.
    throw std::runtime_error(std::string("no sample document ") + documentId);
}

Json sampleContent(const char* documentId) {
    Json documents = sampleWebsiteDocuments();
    // Returned by value, because the reference points into the local list.
    return savedDocument(documents, documentId).at("content");
}
