/*
 * Turns each account operation into one HTTP exchange. The public members build the JSON body, if
 * there is one, and pass it with copies of the token and settings to a static coroutine. That
 * coroutine awaits request(), which sends the call and maps the HTTP status to a decoded reply or
 * an exception, and then checks the reply against the contract before its content is used. The
 * operations share no state that changes, so they need no order among themselves.
 */
#include "emails/google-sender-store.h"

#include "foundation/browser-launcher.h"
#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/service-request.h"

namespace {

// Travels in the envelope of every POST together with the mode below; a GET has no body and so
// carries neither.
const char* const contractVersion = "tarnwick-google-sender-v2";
const char* const liveMode = "live";
const QString senderPath = QStringLiteral("/email-sender");

// Reads no reply but a 200.
StoreRecipe senderRecipe() {
    // Connecting may use up to 20 of the 45 seconds allowed overall, and the reply may hold at
    // most 32768 bytes (32 KiB).
    return {HttpLimits{.connectTimeout = std::chrono::seconds(20), .overallTimeout = std::chrono::seconds(45),
                       .replyCap = 32768},
            {QStringLiteral("The Google sender service address is not secure, so the session was not sent."),
             QStringLiteral("Google sender response exceeds the size limit.")},
            {200},
            QStringLiteral("An active Ops connection is required.")};
}

// An absent text becomes an explicit JSON null, so the key is still sent.
Json optionalText(const std::optional<QString>& text) {
    return text ? jsonText(*text) : Json();
}

} // namespace

GoogleSenderStore::GoogleSenderStore(QString token, Settings settings)
    : m_token(std::move(token)), m_settings(std::move(settings)) {}

// Not a coroutine itself: token and settings are copied into loadWith's own parameters, so the
// exchange does not depend on this store staying alive. The other three operations work the same
// way.
QCoro::Task<GoogleSenderStatus> GoogleSenderStore::load() const {
    return loadWith(m_token, m_settings);
}

QCoro::Task<> GoogleSenderStore::connect() const {
    return connectWith(m_token, m_settings);
}

QCoro::Task<GoogleSenderStatus> GoogleSenderStore::select(QString senderId,
                                                          std::optional<QString> expectedSenderId) const {
    Json body = Json::object();
    body["sender_id"] = jsonText(senderId);
    // The selection the caller last saw goes along with the new one; request() reports the
    // service's 409 as a selection that changed elsewhere.
    body["expected_sender_id"] = optionalText(expectedSenderId);
    return selectWith(m_token, m_settings, std::move(body));
}

QCoro::Task<QString> GoogleSenderStore::verify(QString requestId, QString expectedSenderId) const {
    Json body = Json::object();
    body["request_id"] = jsonText(requestId);
    body["expected_sender_id"] = jsonText(expectedSenderId);
    // The id is needed twice: it is already copied into the body above, and is moved on only now
    // so that verifyWith can check the reply against it.
    return verifyWith(m_token, m_settings, std::move(requestId), std::move(body));
}

QCoro::Task<GoogleSenderStatus> GoogleSenderStore::loadWith(QString token, Settings settings) {
    QCoro::Task<Json> exchange = request(std::move(token), std::move(settings), QString(), std::nullopt);
    const Json reply = co_await std::move(exchange);
    co_return validateGoogleSenderStatus(reply);
}

QCoro::Task<> GoogleSenderStore::connectWith(QString token, Settings settings) {
    // Taken before `settings` is moved away below, because the link in the reply is checked
    // against this address.
    const QUrl base = settings.apiBaseUrl;
    QCoro::Task<Json> exchange =
        request(std::move(token), std::move(settings), QStringLiteral("/connect"), Json::object());
    const Json reply = co_await std::move(exchange);
    // Only a link that passed the whole check reaches the browser.
    const QUrl link = validateGoogleSenderAuthorization(reply, base);
    // False covers a refused address, no browser on PATH and a failed start. Returning normally
    // means only that the browser was started, not that an account was connected.
    if (!openInChrome(link))
        throw StateError(QStringLiteral("Google Chrome could not open. No sending account was changed."));
}

QCoro::Task<GoogleSenderStatus> GoogleSenderStore::selectWith(QString token, Settings settings, Json body) {
    QCoro::Task<Json> exchange =
        request(std::move(token), std::move(settings), QStringLiteral("/select"), std::move(body));
    const Json reply = co_await std::move(exchange);
    // The reply to a selection is a whole status, held to the same contract as the one load()
    // reads.
    co_return validateGoogleSenderStatus(reply);
}

QCoro::Task<QString> GoogleSenderStore::verifyWith(QString token, Settings settings, QString requestId,
                                                   Json body) {
    QCoro::Task<Json> exchange =
        request(std::move(token), std::move(settings), QStringLiteral("/test"), std::move(body));
    const Json reply = co_await std::move(exchange);
    co_return validateGoogleSenderVerification(reply, requestId);
}

QCoro::Task<Json> GoogleSenderStore::request(QString token, Settings settings, QString path,
                                             std::optional<Json> body) {
    // The presence of a body alone decides the method, so an empty object, as connectWith passes,
    // still makes a POST.
    ServiceRequest request{body ? QByteArray("POST") : QByteArray("GET"), settings.apiBaseUrl,
                           senderPath + path, std::move(token)};
    // The console sends no user-agent of its own here.
    request.userAgent = QByteArray();
    // Moves the entries out, so `body` must not be read after this.
    if (body)
        request.body = envelopedBody(contractVersion, liveMode, std::move(*body));
    QCoro::Task<HttpReply> exchange = storeExchange(std::move(request), senderRecipe());
    const HttpReply reply = co_await std::move(exchange);
    // A 401 or 403 has its own exception and message, the recipe's last text. Other statuses
    // without a case end in the default, which puts the number in the message: a 503 reads "could
    // not be completed (503)".
    switch (reply.status) {
    case 200:
        co_return parseJson(reply.body);
    case 409:
        throw StateError(QStringLiteral(
            "The selected sender changed elsewhere. Refresh the accounts before selecting again."));
    default:
        throw StateError(QStringLiteral("Google sender connection could not be completed (%1). Existing "
                                        "credentials are retained.")
                             .arg(reply.status));
    }
}
