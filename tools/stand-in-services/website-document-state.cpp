/*
 * Keeps the website documents in one ordered list and applies save requests to it. A save runs in
 * two phases: the form, the ids and the versions of all records are checked first, and only then
 * is anything stored, so a refused request leaves the list untouched. Loading enforces unique
 * document ids, and saving preserves them, which lets `indexOf` identify a document by its first
 * match.
 */
#include "website-document-state.h"

#include "sample-file.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

namespace {

bool isDocumentType(const Json& value) {
    return value == "home" || value == "frame" || value == "listing" || value == "page" || value == "trip";
}

bool isDocumentId(const Json& value) {
    return value.is_string() && !value.get_ref<const std::string&>().empty();
}

// Accepts a version 4 UUID in lower-case letters only. The `\z` anchor also refuses a trailing
// line break, which `$` would let through.
bool isOperationId(const Json& value) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"));
    return value.is_string() && pattern.match(jsonString(value)).hasMatch();
}

// One document of a save request: exactly its five keys, of their kinds.
bool isSaveRecord(const Json& record) {
    return hasExactKeys(record,
                        {"document_id", "document_type", "content", "archived", "expected_version"}) &&
           isDocumentId(record["document_id"]) && isDocumentType(record["document_type"]) &&
           record["content"].is_object() && record["archived"].is_boolean() &&
           isWholeNumber(record["expected_version"], 0);
}

} // namespace

WebsiteDocumentState WebsiteDocumentState::load(const QString& sampleDir) {
    const SampleFile sample(sampleDir, fileName);
    if (!sample.json().is_array())
        throw sample.failure("is not a list of saved documents");

    WebsiteDocumentState state;
    for (const Json& document : sample.json()) {
        // Missing keys read as null and so fail their type tests, except `archived_at`, which may
        // be absent or null. Indexing it directly is reached only when its value is not null, so
        // the key exists by then.
        if (!document.is_object() || !isDocumentId(document.value("document_id", Json())) ||
            !isDocumentType(document.value("document_type", Json())) ||
            !document.value("content", Json()).is_object() ||
            !isWholeNumber(document.value("content_version", Json()), 1) ||
            !(document.value("archived_at", Json()).is_null() || document["archived_at"].is_string()))
            throw sample.failure("has a malformed document");
        if (state.indexOf(document["document_id"]))
            throw sample.failure("has a document id twice");
        state.m_documents.push_back(document);
    }
    return state;
}

std::optional<std::size_t> WebsiteDocumentState::indexOf(const Json& documentId) const {
    for (std::size_t i = 0; i < m_documents.size(); ++i) {
        if (m_documents[i]["document_id"] == documentId)
            return i;
    }
    return std::nullopt;
}

// The 0 for an unknown document lets a first save pass the same version comparison as a later one.
qint64 WebsiteDocumentState::version(const Json& documentId) const {
    const std::optional<std::size_t> index = indexOf(documentId);
    return index ? m_documents[*index]["content_version"].get<qint64>() : 0;
}

WebsiteDocumentState::SaveOutcome WebsiteDocumentState::save(const Json& request, Json& saved) {
    if (!request.is_object() || request.value("contract_version", Json()) != "website-edit-v1" ||
        !isOperationId(request.value("operation_id", Json())) ||
        !request.value("initialize", Json()).is_boolean() || !request.value("documents", Json()).is_array())
        return SaveOutcome::Invalid;
    const Json& records = request["documents"];
    // An id may occur once per request. All versions are compared before anything is stored, so
    // two records for one document at version 3 would both pass and move it to 5.
    QSet<QString> ids;
    for (const Json& record : records) {
        if (!isSaveRecord(record))
            return SaveOutcome::Invalid;
        const QString id = jsonString(record["document_id"]);
        if (ids.contains(id))
            return SaveOutcome::Invalid;
        ids.insert(id);
    }

    // A new website may only start where there is none; every version must be the present one.
    if (request["initialize"] == true && !m_documents.empty())
        return SaveOutcome::Conflict;
    // This loop must finish before the storing loop starts: if the second of two records is stale,
    // the first must not have been stored.
    for (const Json& record : records) {
        if (record["expected_version"].get<qint64>() != version(record["document_id"]))
            return SaveOutcome::Conflict;
    }

    // Taken once, so all documents newly archived by one request share the same time.
    const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    // `saved` is touched only once the request is accepted; after a refusal it holds whatever the
    // caller put there.
    saved = Json::array();
    for (const Json& record : records) {
        const std::optional<std::size_t> index = indexOf(record["document_id"]);
        Json document = Json::object();
        document["document_id"] = record["document_id"];
        document["document_type"] = record["document_type"];
        document["content"] = record["content"];
        // The versions have matched, so this is the expected version plus one: 3 becomes 4, and a
        // new document, expected at 0, starts at 1.
        document["content_version"] = index ? m_documents[*index]["content_version"].get<qint64>() + 1 : 1;
        // Saving an already archived document again keeps its first archiving time. Saving it with
        // `archived` false clears the time, so archiving it later sets a new one.
        if (record["archived"] == true)
            document["archived_at"] = index && m_documents[*index]["archived_at"].is_string()
                                          ? m_documents[*index]["archived_at"]
                                          : Json(now);
        else
            document["archived_at"] = nullptr;
        // Replacing in place keeps the document's position; only new ones go to the end.
        if (index)
            m_documents[*index] = document;
        else
            m_documents.push_back(document);
        // The move comes last because the list above needs its own copy first.
        saved.push_back(std::move(document));
    }
    return SaveOutcome::Saved;
}
