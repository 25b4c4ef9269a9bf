#include "support/sample-website.h"

#include <QFile>
#include <stdexcept>

Json sampleWebsiteDocuments() {
    QFile file(QStringLiteral(TARNWICK_SOURCE_DIR "/tools/stand-in-services/sample/website-documents.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the sample website documents");
    return parseJson(file.readAll());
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
    throw std::runtime_error(std::string("no sample document ") + documentId);
}
