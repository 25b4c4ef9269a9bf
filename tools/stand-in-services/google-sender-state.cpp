/*
 * Keeps the connected sending accounts, the selected one, the authorizations under way and the
 * count of verification requests, all in memory. Requests are checked for their exact keys and
 * envelope before anything changes. Selecting and verifying also carry the sender the client
 * believes is selected, and a mismatch gives a 409. connect() issues a random state that
 * confirmAuthorization() later exchanges for a new or renewed connection. Connecting does not
 * change the selection; that takes a separate select().
 */
#include "google-sender-state.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

namespace {

const char* const contractVersion = "tarnwick-google-sender-v2";
const char* const liveMode = "live";

Json envelope() {
    return Json{{"contract_version", contractVersion}, {"mode", liveMode}};
}

bool hasEnvelope(const Json& request) {
    return request.is_object() && request.value("contract_version", Json()) == contractVersion &&
           request.value("mode", Json()) == liveMode;
}

// Accepts lowercase digits only, so one request id has a single spelling as a key of
// m_verifications.
bool isUuid(const Json& value) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A[a-f0-9]{8}-(?:[a-f0-9]{4}-){3}[a-f0-9]{12}\\z"));
    return value.is_string() && pattern.match(jsonString(value)).hasMatch();
}

std::string utcNow(qint64 addSeconds = 0) {
    return QDateTime::currentDateTimeUtc().addSecs(addSeconds).toString(Qt::ISODateWithMs).toStdString();
}

// Gives the seeded and the newly confirmed connections the same members. A null `expires` means
// that no expiry is reported.
Json connectionOf(const char* id, const char* email, const char* connectedAt, const char* policy,
                  Json expires, bool needsReconnect) {
    return Json{{"id", id},
                {"email", email},
                {"connected_at", connectedAt},
                {"grant_policy", policy},
                {"refresh_expires_at", std::move(expires)},
                {"needs_reconnect", needsReconnect}};
}

} // namespace

// Seeds three cases: a production grant without expiry, a testing grant with one, and a grant that
// needs reconnecting. The selection must name one of these ids, because verify() looks it up
// without a null check.
GoogleSenderState::GoogleSenderState() {
    m_connections.push_back(connectionOf("3f6c2a1e-8b4d-4c7a-9e21-5d0b7f3a6c18", "office@tarnwick.example",
                                         "2026-03-02T09:15:00Z", "production", nullptr, false));
    m_connections.push_back(connectionOf("9a1d7e42-0c3b-4f85-a6d9-2e8b1c7f4a03", "trips@tarnwick.example",
                                         "2026-05-18T14:40:12Z", "testing", "2026-12-24T14:40:12.123456Z",
                                         false));
    m_connections.push_back(connectionOf("c47b0e19-5a2f-4d6e-8b13-7f9a2d4c6e85", "old-desk@tarnwick.example",
                                         "2025-11-07T08:00:00Z", "testing", "2025-11-14T08:00:00Z", true));
    m_selected = QStringLiteral("3f6c2a1e-8b4d-4c7a-9e21-5d0b7f3a6c18");
}

Json GoogleSenderState::status() const {
    Json reply = envelope();
    reply["configured"] = m_configured;
    reply["grant_policy"] = m_grantPolicy.toStdString();
    // No selection is sent as null, the same form in which select() expects it back.
    reply["selected_sender_id"] = m_selected ? Json(m_selected->toStdString()) : Json();
    reply["connections"] = m_connections;
    return reply;
}

// The pointer leads into m_connections and may dangle once an entry is added, so use it at once
// and do not store it.
Json* GoogleSenderState::connection(const QString& id) {
    for (Json& entry : m_connections) {
        if (jsonString(entry["id"]) == id)
            return &entry;
    }
    return nullptr;
}

std::optional<GoogleSenderState::Refusal> GoogleSenderState::connect(const Json& request, Json& reply) {
    if (!hasExactKeys(request, {"contract_version", "mode"}) || !hasEnvelope(request))
        return Refusal{400, QStringLiteral("The request is not a connect request of this contract.")};
    QByteArray random(32, Qt::Uninitialized);
    // Fills the 32 bytes as eight 32-bit numbers from the system's generator. The state is the
    // browser's only proof, so it must not be predictable.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    // 32 bytes give 43 characters of letters, digits, "-" and "_", which can stand in the link
    // without percent encoding.
    const QString state =
        QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Each call adds a state and leaves earlier ones pending, so several links can be open at
    // once.
    m_pendingStates.insert(state);
    reply = envelope();
    reply["authorization_url"] =
        (apiOrigin + QStringLiteral("/email-sender/authorize?state=") + state).toStdString();
    return std::nullopt;
}

std::optional<GoogleSenderState::Refusal> GoogleSenderState::select(const Json& request) {
    if (!hasExactKeys(request, {"contract_version", "mode", "sender_id", "expected_sender_id"}) ||
        !hasEnvelope(request) || !request["sender_id"].is_string() ||
        !(request["expected_sender_id"].is_null() || request["expected_sender_id"].is_string()))
        return Refusal{400, QStringLiteral("The request is not a select request of this contract.")};
    const Json& expected = request["expected_sender_id"];
    // Null stands for "nothing selected" and is kept apart from an empty string, which would be an
    // id that matches nothing.
    const std::optional<QString> expectedId =
        expected.is_null() ? std::nullopt : std::optional<QString>(jsonString(expected));
    // Tested before the new id is looked up, so a stale request gets the 409 even when its sender
    // id is unknown too.
    if (expectedId != m_selected)
        return Refusal{409, QStringLiteral("The selected sender changed since the expected one.")};
    const QString id = jsonString(request["sender_id"]);
    if (!connection(id))
        return Refusal{400, QStringLiteral("No connected account has the id ") + id + QLatin1Char('.')};
    m_selected = id;
    return std::nullopt;
}

std::optional<GoogleSenderState::Refusal> GoogleSenderState::verify(const Json& request, Json& reply) {
    if (!hasExactKeys(request, {"contract_version", "mode", "request_id", "expected_sender_id"}) ||
        !hasEnvelope(request) || !isUuid(request["request_id"]) || !request["expected_sender_id"].is_string())
        return Refusal{400, QStringLiteral("The request is not a verification request of this contract.")};
    if (!m_selected || jsonString(request["expected_sender_id"]) != *m_selected)
        return Refusal{409, QStringLiteral("The selected sender changed since the expected one.")};
    const QString requestId = jsonString(request["request_id"]);
    // An id not seen before has the count 0, so the first request gives 1 and "sending", and a
    // repeat with the same id gives 2 and "sent". Rejected requests are counted as well.
    const int asked = m_verifications.value(requestId) + 1;
    m_verifications.insert(requestId, asked);
    // Relies on the selection naming a listed connection: select() stores only ids it has found,
    // and nothing here removes a connection. Code that removes one must also clear the selection.
    const bool needsReconnect = connection(*m_selected)->value("needs_reconnect", false);
    reply = envelope();
    reply["request_id"] = requestId.toStdString();
    reply["status"] = needsReconnect ? "rejected" : asked == 1 ? "sending" : "sent";
    return std::nullopt;
}

bool GoogleSenderState::isPendingAuthorization(const QString& state) const {
    return m_pendingStates.contains(state);
}

// Offers the sample account until it is connected, placed first, and the accounts that need
// reconnecting. Healthy connections are left out.
QStringList GoogleSenderState::offeredAccounts() const {
    QStringList offered;
    bool sampleConnected = false;
    for (const Json& entry : m_connections) {
        const QString email = jsonString(entry["email"]);
        if (email == QLatin1String(sampleAccount))
            sampleConnected = true;
        if (entry["needs_reconnect"] == true)
            offered << email;
    }
    if (!sampleConnected)
        offered.prepend(QString::fromLatin1(sampleAccount));
    return offered;
}

bool GoogleSenderState::confirmAuthorization(const QString& state, const QString& email) {
    // The offer is worked out afresh, so an account renewed through another link meanwhile is
    // refused. A refusal leaves the state pending, and the user can still choose again.
    if (!m_pendingStates.contains(state) || !offeredAccounts().contains(email))
        return false;
    m_pendingStates.remove(state);
    // A testing grant lasts 7 * 24 * 3600 = 604800 seconds, seven days from now; under another
    // policy the expiry is null.
    const Json expires = m_grantPolicy == QLatin1String("testing") ? Json(utcNow(7 * 24 * 3600)) : Json();
    for (Json& entry : m_connections) {
        // Renewing keeps the entry and its id, so a selection of this account stays valid and its
        // next verification is no longer rejected.
        if (jsonString(entry["email"]) == email) {
            entry["needs_reconnect"] = false;
            entry["connected_at"] = utcNow();
            entry["grant_policy"] = m_grantPolicy.toStdString();
            entry["refresh_expires_at"] = expires;
            return true;
        }
    }
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // The temporary strings live until this statement ends, and connectionOf() has copied them
    // into the Json by then.
    m_connections.push_back(connectionOf(id.c_str(), email.toUtf8().constData(), utcNow().c_str(),
                                         qPrintable(m_grantPolicy), expires, false));
    return true;
}
