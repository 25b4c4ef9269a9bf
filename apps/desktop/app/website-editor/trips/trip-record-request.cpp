/*
 * Carries trip records to and from the API service. A store's save wraps the data with
 * tripRecordSaveBody and goes through request, as a load does; tripRecordCall then builds the
 * path, awaits tripRecordRequest for the decoded reply and runs the record's own check on it.
 * Parsing and checking happen on worker threads, and failures travel as exceptions through the
 * awaited tasks.
 */
#include "website-editor/trips/trip-record-request.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "foundation/service-request.h"

QString tripRecordPath(const QString& tripId, const QString& record) {
    if (!isRecordIdentity(jsonText(tripId)))
        throw StateError(QStringLiteral("Invalid trip identity."));
    return QStringLiteral("/sandbox/trips/") + tripId + QLatin1Char('/') + record;
}

QCoro::Task<Json> tripRecordRequest(Settings settings, QString token, QByteArray method, QString path,
                                    std::optional<Json> body, TripRecordSentences sentences) {
    ServiceRequest request{std::move(method), settings.apiBaseUrl, std::move(path), std::move(token)};
    if (body) {
        QByteArray bytes = encodeJson(*body);
        // A body of exactly 4,194,304 bytes still goes out; one byte more is refused.
        if (sentences.bodyTooLarge && bytes.size() > tripRecordMessageCap)
            throw StateError(*sentences.bodyTooLarge);
        request.rawBody = std::move(bytes); // sent with the JSON content type
    }
    request.userAgent.clear();
    // Only the body of a 200 is read.
    StoreRecipe recipe{HttpLimits{.connectTimeout = std::chrono::seconds(20),
                                  .overallTimeout = std::chrono::seconds(45),
                                  .replyCap = tripRecordMessageCap},
                       {sentences.insecure, sentences.replyTooLarge},
                       {200},
                       QStringLiteral("An active Ops connection is required.")};
    QCoro::Task<HttpReply> exchange = storeExchange(std::move(request), std::move(recipe));
    const HttpReply reply = co_await std::move(exchange);
    switch (reply.status) {
    case 200: {
        // A record may be as large as the cap: decoded on a worker thread.
        auto decode = [body = reply.body] { return parseJson(body); };
        QCoro::Task<Json> decoding = offThread(std::move(decode));
        co_return co_await std::move(decoding);
    }
    case 404:
        throw StateError(sentences.notInCatalog);
    case 409:
        throw StateError(sentences.changedElsewhere);
    default:
        throw StateError(sentences.failed.arg(reply.status));
    }
}

QCoro::Task<Json> tripRecordCall(Settings settings, QString token, QString tripId, QString record,
                                 std::optional<Json> body, TripRecordSentences sentences, TripRecordCheck check) {
    // Comes first so that a bad trip id ends the call before a request is built. As this is a
    // coroutine, the error reaches the caller when the task is awaited.
    QString path = tripRecordPath(tripId, record);
    // Read before `body` is moved away below. A body that holds JSON null still counts as one and
    // gives PUT.
    const QByteArray method = body ? "PUT" : "GET";
    QCoro::Task<Json> sent = tripRecordRequest(std::move(settings), std::move(token), method, std::move(path),
                                               std::move(body), std::move(sentences));
    // Checked on a worker thread too, for the same reason.
    Json reply = co_await std::move(sent);
    // The closure owns the reply and a copy of the trip id. `mutable` lets it move the reply into
    // the check, so it can be run only once.
    auto checkReply = [reply = std::move(reply), check, tripId]() mutable {
        return check(std::move(reply), tripId);
    };
    QCoro::Task<Json> checked = offThread(std::move(checkReply));
    co_return co_await std::move(checked);
}

Json tripRecordSaveBody(const char* contract, qint64 expectedVersion, const char* key, Json data) {
    Json body = Json::object();
    body["contract_version"] = contract;
    body["mode"] = "sandbox";
    // A caller that loaded version 3 sends 3; a 409 in answer becomes the changedElsewhere
    // sentence.
    body["expected_version"] = expectedVersion;
    body[key] = std::move(data);
    return body;
}

TripRecordStore::TripRecordStore(QString token, Settings settings, Kind kind)
    : m_token(std::move(token)), m_settings(std::move(settings)), m_kind(std::move(kind)) {}

// Settings and token are copied into the coroutine's parameters, so a running exchange does not
// need this store to stay alive.
QCoro::Task<Json> TripRecordStore::request(QString tripId, std::optional<Json> body) const {
    return tripRecordCall(m_settings, m_token, std::move(tripId), m_kind.record, std::move(body),
                          m_kind.sentences(), m_kind.check);
}

QCoro::Task<Json> TripRecordStore::save(QString tripId, qint64 expectedVersion, Json data) const {
    return request(std::move(tripId),
                   tripRecordSaveBody(m_kind.contract, expectedVersion, m_kind.dataKey, std::move(data)));
}
