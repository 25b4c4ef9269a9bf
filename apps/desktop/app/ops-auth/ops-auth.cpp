/*
 * Signs users in to the authentication service and keeps their session token in the host's store.
 * The public methods hand a copy of the configuration to static coroutines, and these make their
 * service calls through requestWith, which turns replies and failures into JSON or user-facing
 * sentences. Both ways of signing in end in completeLogin, which validates the new session and
 * only then writes its token. Restoring reads the token and validates it again, while signing out
 * tells the service before deleting it.
 */
#include "ops-auth/ops-auth.h"

#include "channel/method-channel.h"
#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/host-channels.h"
#include "foundation/service-request.h"

namespace {

const QString sessionChannel = QStringLiteral("tarnwick-ops/session");

const QString oversized = QStringLiteral("Ops returned an oversized response.");
const QString unauthorised =
    QStringLiteral("Sign-in failed or the session expired. Check your Ops credentials.");
const QString forbidden = QStringLiteral("This account is not authorized for Tarnwick Ops.");
const QString invalidResponse = QStringLiteral("Ops returned an invalid response.");
const QString timedOut = QStringLiteral("Ops sign-in timed out. No automatic retry was made.");
const QString unreachable =
    QStringLiteral("Could not reach Ops authentication. No automatic retry was made.");
const QString notSaved =
    QStringLiteral("Could not save the Ops session in macOS Keychain. Sign-in was not completed.");

QString failedStatus(int status) {
    return QStringLiteral("Ops authentication failed (HTTP %1). Please try again when ready.").arg(status);
}

// Built afresh for each call, so no channel object has to be kept between them.
MethodChannel channel() {
    return MethodChannel(hostMessenger(), sessionChannel);
}

// The stored token, or none. A channel error passes as it is.
QCoro::Task<std::optional<QString>> readToken() {
    const QVariant stored = co_await channel().invokeMethod(QStringLiteral("read"));
    // A null reply is the normal answer when nothing is stored; a value of another type than text
    // is an error instead.
    if (stored.isNull())
        co_return std::nullopt;
    if (stored.typeId() != QMetaType::QString)
        throw PlatformError(QStringLiteral("The session channel returned an unexpected value."));
    const QString token = stored.toString();
    // The host never stores an empty token; one would be no session at all.
    if (token.isEmpty())
        co_return std::nullopt;
    co_return token;
}

QCoro::Task<> writeToken(QString token) {
    co_await channel().invokeMethod(QStringLiteral("write"), token);
}

QCoro::Task<> deleteToken() {
    co_await channel().invokeMethod(QStringLiteral("delete"));
}

} // namespace

QString googleSignInFailure() {
    return QStringLiteral(
        "Google sign-in could not complete. Check the macOS OAuth registration and signing configuration.");
}

HttpLimits opsAuthLimits() {
    return HttpLimits{std::chrono::seconds(15), std::chrono::seconds(25), 65536};
}

OpsAuth::OpsAuth(Settings settings, GoogleCredential google, HttpLimits limits)
    : m_config{std::move(settings), std::move(google), limits} {}

// This and the public methods below are not coroutines themselves. They pass m_config by value to
// a static one, so the running task holds its own copy and never touches `this` after a
// suspension.
QCoro::Task<std::optional<OpsSession>> OpsAuth::restore() const {
    return restoreWith(m_config);
}

QCoro::Task<OpsSession> OpsAuth::validate(QString token) const {
    return validateWith(m_config, std::move(token));
}

QCoro::Task<OpsSession> OpsAuth::signIn(QString email, QString password) const {
    return signInWith(m_config, std::move(email), std::move(password));
}

QCoro::Task<std::optional<OpsSession>> OpsAuth::providerLogin() const {
    return providerLoginWith(m_config);
}

QCoro::Task<> OpsAuth::signOut(OpsSession session) const {
    return signOutWith(m_config, std::move(session));
}

QCoro::Task<Json> OpsAuth::request(QByteArray method, QString path, std::optional<Json> body,
                                   QString token) const {
    return requestWith(m_config, std::move(method), std::move(path), std::move(body), std::move(token));
}

// The one place where replies are judged. It yields a JSON object or throws; there is no retry, so
// a request that may have reached the service is not repeated here.
QCoro::Task<Json> OpsAuth::requestWith(Config config, QByteArray method, QString path,
                                       std::optional<Json> body, QString token) {
    HttpReply reply;
    try {
        // Checked before the request is built, because the token goes into a header. An empty
        // token passes, which the sign-in requests rely on: they have no session yet.
        if (!isHeaderSafeToken(token))
            throw OpsAuthException(unreachable);
        ServiceRequest request{std::move(method), config.settings.authBaseUrl, std::move(path),
                               std::move(token), std::move(body)};
        reply = co_await serviceExchange(std::move(request), config.limits);
    } catch (const OpsAuthException&) {
        // Already worded for the user; passing it on first keeps the handlers below from replacing
        // its sentence.
        throw;
    } catch (const HttpFailure& failure) {
        switch (failure.kind()) {
        case HttpFailure::Kind::Oversize:
            throw OpsAuthException(oversized);
        case HttpFailure::Kind::TimedOut:
            throw OpsAuthException(timedOut);
        // These kinds share the general sentence after the switch. With no default label, a
        // compiler can warn when a new kind is added and not handled.
        case HttpFailure::Kind::ConnectTimedOut:
        case HttpFailure::Kind::Network:
        case HttpFailure::Kind::Insecure:
            break;
        }
        throw OpsAuthException(unreachable);
    } catch (const std::exception&) {
        throw OpsAuthException(unreachable);
    }

    // The status is judged before the body is parsed, so a 401 with an HTML page still gives the
    // sign-in sentence. 401 means the credentials or session were refused, 403 that the account
    // lacks access; a 500 gives "(HTTP 500)".
    if (reply.status < 200 || reply.status > 299) {
        if (reply.status == 401)
            throw OpsAuthException(unauthorised);
        if (reply.status == 403)
            throw OpsAuthException(forbidden);
        throw OpsAuthException(failedStatus(reply.status));
    }
    Json value;
    try {
        value = parseJson(reply.body);
    } catch (const std::exception&) {
        throw OpsAuthException(unreachable);
    }
    // A body such as [1] is readable JSON but is refused, since callers look up members by name.
    if (!value.is_object())
        throw OpsAuthException(invalidResponse);
    co_return value;
}

// A 2xx reply is not enough: fromJson also checks the account's rights and the expiry, and throws
// if either fails.
QCoro::Task<OpsSession> OpsAuth::validateWith(Config config, QString token) {
    const Json reply = co_await requestWith(config, "GET", QStringLiteral("/auth/admin-session"),
                                            std::nullopt, std::move(token));
    co_return OpsSession::fromJson(reply);
}

QCoro::Task<OpsSession> OpsAuth::completeLogin(Config config, OpsSession session) {
    // The sign-in reply is checked once more by the session endpoint before
    // anything is stored; its e-mail is the one shown.
    OpsSession validated = co_await validateWith(config, session.token());
    try {
        // The token stored is the one in the validation reply, which need not be the one the
        // sign-in returned.
        co_await writeToken(validated.token());
    } catch (const ChannelError&) {
        // A session that cannot be stored counts as a failed sign-in, so the caller does not get
        // one that would be gone at the next start.
        throw OpsAuthException(notSaved);
    }
    co_return validated;
}

// No stored token gives none without asking the service. When validation throws, the token is left
// in the store, so a temporary network failure does not sign the user out.
QCoro::Task<std::optional<OpsSession>> OpsAuth::restoreWith(Config config) {
    const std::optional<QString> token = co_await readToken();
    if (!token)
        co_return std::nullopt;
    co_return co_await validateWith(config, *token);
}

QCoro::Task<OpsSession> OpsAuth::signInWith(Config config, QString email, QString password) {
    Json body = Json::object();
    // Spaces around an e-mail are typing slips, while in a password they may be meant, so only the
    // e-mail is trimmed.
    body["email"] = jsonText(trimText(email));
    body["password"] = jsonText(password);
    password.clear();
    const Json reply =
        co_await requestWith(config, "POST", QStringLiteral("/auth/ops/email/password"), std::move(body), {});
    co_return co_await completeLogin(config, OpsSession::fromJson(reply));
}

QCoro::Task<std::optional<OpsSession>> OpsAuth::providerLoginWith(Config config) {
    // Calling an empty std::function would throw std::bad_function_call, so a missing Google
    // source is reported in the user's terms first.
    if (!config.google)
        throw OpsAuthException(googleSignInFailure());
    QCoro::Task<std::optional<Json>> asked = config.google();
    const std::optional<Json> credential = co_await std::move(asked);
    // Cancelled by the user: nothing is sent to the service and a stored token is left as it was.
    if (!credential)
        co_return std::nullopt;
    Json body = Json::object();
    body["idToken"] = member(*credential, "idToken");
    const Json reply =
        co_await requestWith(config, "POST", QStringLiteral("/auth/ops/google"), std::move(body), {});
    co_return co_await completeLogin(config, OpsSession::fromJson(reply));
}

QCoro::Task<> OpsAuth::signOutWith(Config config, OpsSession session) {
    co_await requestWith(config, "POST", QStringLiteral("/auth/logout"), std::nullopt, session.token());
    co_await deleteToken();
}
