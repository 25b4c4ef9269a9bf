#include "website-editor/shared-pages/website/website-store.h"

#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "foundation/service-request.h"

#include <cmath>
#include <limits>

namespace {

const char* const contractVersion = "website-edit-v1";

StoreRecipe websiteRecipe() {
    return {HttpLimits{.connectTimeout = std::chrono::seconds(20), .overallTimeout = std::chrono::seconds(45),
                       .replyCap = 16777216}, // 16 MiB is still read, one byte more is refused
            {QStringLiteral("The website service address is not secure, so the session was not sent."),
             QStringLiteral("The saved website response is too large.")},
            {},
            QStringLiteral("An active Ops administrator session is required to save the website.")};
}

[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

[[noreturn]] void failInvalidResponse() {
    fail("The website service returned an invalid response.");
}

// A content version as an integer: a fraction is truncated; a value beyond
// 64 bits makes the reply invalid.
qint64 versionOf(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto version = value.get<std::uint64_t>();
        if (version > std::uint64_t(std::numeric_limits<qint64>::max()))
            failInvalidResponse();
        return qint64(version);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    const double version = std::trunc(value.get<double>());
    if (!(version >= -9223372036854775808.0 && version < 9223372036854775808.0))
        failInvalidResponse();
    return qint64(version);
}

// Document id → content version of every saved document of a reply, a later
// entry of the same id winning. The whole list is checked before anything is
// taken over: an entry that is not a map with a text "document_id" and a
// numeric "content_version" makes the reply invalid.
QHash<QString, qint64> versionsOf(const Json& documents) {
    QHash<QString, qint64> versions;
    versions.reserve(qsizetype(documents.size()));
    const std::size_t count = documents.size();
    for (std::size_t at = 0; at < count; ++at) {
        prefetchAhead(documents.get_ref<const Json::array_t&>().data(), count, at);
        const Json& document = documents[at];
        const Json& id = member(document, "document_id");
        const Json& version = member(document, "content_version");
        if (!id.is_string() || !version.is_number())
            failInvalidResponse();
        versions.insert(textOf(id), versionOf(version));
    }
    return versions;
}

} // namespace

WebsiteStore::WebsiteStore(Settings settings, RandomBytes random)
    : m_settings(std::move(settings)), m_random(std::move(random)) {}

QCoro::Task<QList<Json>> WebsiteStore::load(QString token) {
    Json reply = co_await request(token, "GET", std::nullopt);
    Json& documents = reply["documents"];
    QHash<QString, qint64> versions = versionsOf(documents);
    m_versions = std::move(versions);
    m_loaded = true;
    // The documents move out of the reply: the only copy of them is the one parsed.
    QList<Json> loaded;
    loaded.reserve(qsizetype(documents.size()));
    for (Json& document : documents)
        loaded.append(std::move(document));
    co_return loaded;
}

QCoro::Task<void> WebsiteStore::save(QString token, QList<Json> records) {
    if (!m_loaded) {
        // A first save without a load may only start a website that does not exist yet.
        const QList<Json> existing = co_await load(token);
        if (!existing.isEmpty())
            fail("A saved website already exists. Use Load saved website before making a new save.");
    }

    Json documents = Json::array();
    for (Json& record : records) {
        const qint64 expected = m_versions.value(textOf(member(record, "document_id")), 0);
        record.erase("expected_version");
        record["expected_version"] = expected;
        documents.push_back(std::move(record));
    }
    Json body = Json::object();
    body["contract_version"] = contractVersion;
    body["operation_id"] = jsonText(newRequestId(m_random));
    body["initialize"] = m_versions.isEmpty();
    body["documents"] = std::move(documents);

    const Json reply = co_await request(token, "POST", std::move(body));
    const QHash<QString, qint64> saved = versionsOf(reply["documents"]);
    for (auto it = saved.begin(); it != saved.end(); ++it)
        m_versions.insert(it.key(), it.value());
}

QCoro::Task<Json> WebsiteStore::request(QString token, QByteArray method, std::optional<Json> body) {
    ServiceRequest request{method, m_settings.apiBaseUrl, QStringLiteral("/website/documents"),
                           std::move(token), std::move(body)};
    QCoro::Task<HttpReply> exchange = storeExchange(std::move(request), websiteRecipe());
    HttpReply reply = co_await std::move(exchange);

    if (reply.status == 409)
        fail("A newer website draft was saved elsewhere. Load the saved website before saving your changes.");
    if (reply.status < 200 || reply.status > 299) {
        const QString sentence =
            method == "GET" ? QStringLiteral("Website loading failed (%1). Your current edits have not "
                                             "been discarded.")
                            : QStringLiteral("Website saving failed (%1). Your current edits have not "
                                             "been discarded.");
        throw StateError(sentence.arg(reply.status));
    }
    // A reply may hold 16 MiB of documents: it is decoded and checked on a
    // worker thread, so the window never waits on it.
    auto decode = [body = std::move(reply.body)] {
        Json result = parseJson(body);
        if (!result.is_object() || member(result, "contract_version") != contractVersion ||
            !member(result, "documents").is_array())
            failInvalidResponse();
        return result;
    };
    QCoro::Task<Json> decoding = offThread(std::move(decode));
    co_return co_await std::move(decoding);
}
