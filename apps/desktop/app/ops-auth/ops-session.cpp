/*
 * Turns the service's session reply into an OpsSession, or throws OpsAuthException. fromJson first
 * checks that the account may use the console, then that token, e-mail and expiry are usable, so
 * authorisation failures take precedence over malformed sessions.
 */
#include "ops-auth/ops-session.h"

#include "foundation/contract.h"
#include "foundation/errors.h"


namespace {

const QString notAuthorized = QStringLiteral("This account is not authorized for Tarnwick Ops.");
const QString invalidSession = QStringLiteral("Ops returned an invalid or expired session.");

// Strict on type: the text "true" or the number 1 does not count as true.
bool isTrue(const Json& value) {
    return value.is_boolean() && value.get<bool>();
}

bool isText(const Json& value, const char* text) {
    return value.is_string() && value.get<std::string>() == text;
}

} // namespace

// Refuses control characters, such as a line feed (0x0a), which could end the header early. An
// empty token passes, so fromJson tests for that separately.
bool isHeaderSafeToken(const QString& token) {
    for (const QChar c : token) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

OpsSession::OpsSession(QString token, QString primaryEmail)
    : m_token(std::move(token)), m_primaryEmail(std::move(primaryEmail)) {}

OpsSession OpsSession::fromJson(const Json& reply, const QDateTime& now) {
    const Json& session = member(reply, "session");
    const Json& user = member(reply, "user");
    const Json& account = member(reply, "account");
    const Json& permissions = member(reply, "permissions");

    // The order matters: && stops at the first failure, so permissions and account are known to be
    // objects before their members are read.
    const bool authorised =
        isTrue(member(reply, "authenticated")) && session.is_object() && user.is_object() &&
        account.is_object() && permissions.is_object() && isTrue(member(permissions, "isOpsAdmin")) &&
        isText(member(account, "accountType"), "admin") && isText(member(account, "status"), "active") &&
        isText(member(user, "status"), "active");
    if (!authorised)
        throw OpsAuthException(notAuthorized);

    const Json& token = member(session, "token");
    const Json& email = member(user, "primaryEmail");
    const Json& expiresAt = member(session, "expiresAt");
    if (!token.is_string() || token.get<std::string>().empty() || !email.is_string() ||
        email.get<std::string>().empty() || !expiresAt.is_string())
        throw OpsAuthException(invalidSession);
    const QString tokenText = textOf(token);
    if (!isHeaderSafeToken(tokenText))
        throw OpsAuthException(invalidSession);
    const std::optional<IsoInstant> expiry = parseIsoInstant(textOf(expiresAt));
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // The clock has whole milliseconds, the expiry may be finer. With now at 1000 ms, an expiry of
    // exactly 1000 ms is over, while 1000 ms plus 1 ns still counts as valid.
    if (!expiry || expiry->msecsSinceEpoch < nowMs ||
        (expiry->msecsSinceEpoch == nowMs && expiry->subMillisecondNanos == 0))
        throw OpsAuthException(invalidSession);
    return OpsSession(tokenText, textOf(email));
}
