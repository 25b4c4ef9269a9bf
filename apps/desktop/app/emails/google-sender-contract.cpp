/*
 * Checks the replies about the Google sending account before other code reads them: the status,
 * the authorization link and the verification result. Each validate function compares the exact
 * set of keys first and the envelope of version and mode next, so that later lookups by name find
 * their key. The first broken rule ends the check through fail, which throws, so a caller gets
 * either a value that passed whole or an exception.
 */
#include "emails/google-sender-contract.h"

#include "foundation/contract.h"
#include "foundation/errors.h"

#include <QSet>
#include <QStringList>

namespace {

const char* const contractVersion = "tarnwick-google-sender-v2";
const char* const liveMode = "live";

constexpr qsizetype maxConnections = 20;
constexpr qsizetype maxEmailLength = 254;

// Being noreturn, it can end a function that returns a value, as in
// validateGoogleSenderVerification, where no return follows the last call.
[[noreturn]] void fail(const char* sentence) {
    throw FormatError(QString::fromUtf8(sentence));
}

bool isEnvelope(const Json& reply) {
    return hasEnvelope(reply, contractVersion, liveMode);
}

bool isGrantPolicy(const Json& value) {
    for (std::string_view policy : {"unverified", "testing", "production", "internal"}) {
        if (textEquals(value, policy))
            return true;
    }
    return false;
}

bool isSenderEmail(const Json& value) {
    static const QString part = QStringLiteral("[^") + ecmaSpaceCharacters() + QStringLiteral("<>,;@]+");
    static const QRegularExpression pattern =
        wholePattern(part + QLatin1Char('@') + part + QStringLiteral("\\.") + part);
    return value.is_string() && utf16Length(textOf(value)) <= maxEmailLength && matchesText(value, pattern);
}

// A timestamp: a text that starts with a date and "T" and reads as an ISO 8601 instant.
bool isTimestamp(const Json& value) {
    // Matches only the beginning, so a date alone or a blank in place of "T" is refused;
    // parseIsoInstant judges the text as a whole.
    static const QRegularExpression start(QStringLiteral("\\A[0-9]{4}-[0-9]{2}-[0-9]{2}T"));
    if (!value.is_string())
        return false;
    const QString text = textOf(value);
    return start.match(text).hasMatch() && parseIsoInstant(text).has_value();
}

// Adds the entry's id to `seen`, which serves twice: a repeated id fails here, and
// validateGoogleSenderStatus later looks up the selected id in the same set.
bool isConnection(const Json& entry, QSet<QString>& seen) {
    if (!hasExactKeys(entry, {"id", "email", "connected_at", "grant_policy", "refresh_expires_at",
                              "needs_reconnect"}) ||
        !isGoogleSenderId(entry["id"]))
        return false;
    const QString id = textOf(entry["id"]);
    if (seen.contains(id))
        return false;
    seen.insert(id);
    const Json& expires = entry["refresh_expires_at"];
    return isSenderEmail(entry["email"]) && isTimestamp(entry["connected_at"]) &&
           isGrantPolicy(entry["grant_policy"]) && (expires.is_null() || isTimestamp(expires)) &&
           entry["needs_reconnect"].is_boolean();
}

// The effective port of an http or https address.
int effectivePort(const QUrl& url) {
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// The query's one parameter `state`, decoded; nothing when the query holds
// anything else or names it more than once.
std::optional<QString> onlyState(const QUrl& link) {
    if (!link.hasQuery())
        return std::nullopt;
    std::optional<QString> state;
    const auto decoded = [](QString part) {
        // "+" becomes a blank before the percent decoding; the other way round, a plus sign
        // written as "%2B" would turn into a blank too. "a+b%2Bc" reads as "a b+c".
        return QUrl::fromPercentEncoding(part.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
    };
    for (const QString& pair : link.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // Without "=", `equals` is -1 and left(-1) yields the whole pair, so a bare "state" counts
        // as the parameter with an empty value, which the caller's 43-character pattern then
        // refuses.
        const QString name = decoded(pair.left(equals));
        if (name != QLatin1String("state") || state)
            return std::nullopt;
        state = equals < 0 ? QString() : decoded(pair.mid(equals + 1));
    }
    return state;
}

} // namespace

bool isGoogleSenderId(const Json& value) {
    static const QRegularExpression pattern =
        wholePattern(QStringLiteral("[a-f0-9]{8}-(?:[a-f0-9]{4}-){3}[a-f0-9]{12}"));
    return matchesText(value, pattern);
}

const Json& validateGoogleSenderStatus(const Json& reply) {
    if (!hasExactKeys(reply, {"contract_version", "mode", "configured", "grant_policy", "selected_sender_id",
                              "connections"}) ||
        !isEnvelope(reply) || !reply["configured"].is_boolean() || !isGrantPolicy(reply["grant_policy"]))
        fail("Invalid Google sender status.");
    const Json& selected = reply["selected_sender_id"];
    if (!selected.is_null() && !isGoogleSenderId(selected))
        fail("Invalid Google sender status.");
    const Json& connections = reply["connections"];
    if (!connections.is_array() || qsizetype(connections.size()) > maxConnections)
        fail("Invalid Google sender status.");
    QSet<QString> ids;
    for (const Json& entry : connections) {
        if (!isConnection(entry, ids))
            fail("Invalid Google sender account.");
    }
    // Has to follow the loop, since `ids` is complete only once every connection has passed. With
    // an empty list, only a null selection is accepted.
    if (!selected.is_null() && !ids.contains(textOf(selected)))
        fail("Selected Google sender is missing.");
    return reply;
}

QUrl validateGoogleSenderAuthorization(const Json& reply, const QUrl& apiBaseUrl) {
    if (!hasExactKeys(reply, {"contract_version", "mode", "authorization_url"}) || !isEnvelope(reply) ||
        !reply["authorization_url"].is_string())
        fail("Invalid Google authorization.");
    const QUrl link(textOf(reply["authorization_url"]), QUrl::StrictMode);
    if (!link.isValid() || link.isRelative())
        fail("The Google authorization link could not be read.");
    const QString scheme = link.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        fail("The Google authorization link is neither an http nor an https address.");
    const std::optional<QString> state = onlyState(link);
    static const QRegularExpression statePattern = wholePattern(QStringLiteral("[A-Za-z0-9_-]{43}"));
    // The path is compared in its encoded form, so "/email-sender%2Fauthorize" is not taken for
    // the expected path. `state` is tested for presence before it is dereferenced by the pattern
    // match.
    if (scheme != apiBaseUrl.scheme().toLower() || link.host() != apiBaseUrl.host() ||
        effectivePort(link) != effectivePort(apiBaseUrl) ||
        link.path(QUrl::FullyEncoded) != QLatin1String("/email-sender/authorize") || link.hasFragment() ||
        !state || !statePattern.match(*state).hasMatch())
        fail("Invalid Google authorization link.");
    return link;
}

QString validateGoogleSenderVerification(const Json& reply, const QString& requestId) {
    // The echoed id ties the answer to the question: a reply about another request fails even when
    // its status is a known one.
    if (!hasExactKeys(reply, {"contract_version", "mode", "request_id", "status"}) || !isEnvelope(reply) ||
        !reply["request_id"].is_string() || textOf(reply["request_id"]) != requestId)
        fail("Invalid email verification result.");
    const Json& status = reply["status"];
    for (std::string_view known : {"sending", "sent", "rejected", "unknown"}) {
        if (textEquals(status, known))
            return textOf(status);
    }
    fail("Invalid email verification result.");
}
