#pragma once

#include "foundation/json.h"

// The sample website that the stand-in services are seeded with
// (tools/stand-in-services/sample/website-documents.json): a list of saved
// website documents, archived ones included.
Json sampleWebsiteDocuments();

// The saved snapshot of a list of saved documents, as the workspace hands it to
// the editor state: the contents of the live documents, "home" and "frame" as
// maps and "trips", "pages" and "listings" as lists in the order received.
Json savedSnapshot(const Json& documents);

// The saved document `documentId` (live or archived) of a list of saved documents.
Json& savedDocument(Json& documents, const char* documentId);

// The content of the sample's saved document `documentId`.
Json sampleContent(const char* documentId);
