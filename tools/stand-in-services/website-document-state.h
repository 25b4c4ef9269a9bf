#pragma once

#include "json-values.h"

#include <QString>
#include <optional>

// The saved website documents ("website-edit-v1"): the documents of the sample
// file, in their order, each with its content version and, once archived, the
// time of archiving. A save applies all its documents or none: every expected
// version must be the document's present one (0 for a document not saved yet).
// Nothing is written back to the sample.
class WebsiteDocumentState {
  public:
    static constexpr const char* fileName = "website-documents.json";

    // Reads website-documents.json from `sampleDir`: a list of saved documents.
    // Throws std::runtime_error with a sentence when the file is missing or malformed.
    static WebsiteDocumentState load(const QString& sampleDir);

    // Every saved document, archived ones included, in the order they were first
    // saved: also the form of website-documents.json, so that load() reads it back.
    const Json& documents() const { return m_documents; }

    enum class SaveOutcome { Saved, Invalid, Conflict };
    // Checks a save request ({"contract_version", "operation_id", "initialize",
    // "documents"}) and, when every version matches, stores each document as its
    // next content version. `saved` gets the stored documents, in request order.
    SaveOutcome save(const Json& request, Json& saved);

  private:
    std::optional<std::size_t> indexOf(const Json& documentId) const;
    // The content version of the document; 0 when it is not saved yet.
    qint64 version(const Json& documentId) const;

    Json m_documents = Json::array();
};
