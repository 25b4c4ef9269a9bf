#include "ops-auth/ops-session.h"

#include "foundation/contract.h"
#include "foundation/errors.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

const QString notAuthorized = QStringLiteral("This account is not authorized for Tarnwick Ops.");
const QString invalidSession = QStringLiteral("Ops returned an invalid or expired session.");

bool isTrue(const Json& value) {
    return value.is_boolean() && value.get<bool>();
}

bool isText(const Json& value, const char* text) {
    return value.is_string() && value.get<std::string>() == text;
}

} // namespace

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
    if (!expiry || expiry->msecsSinceEpoch < nowMs ||
        (expiry->msecsSinceEpoch == nowMs && expiry->subMillisecondNanos == 0))
        throw OpsAuthException(invalidSession);
    return OpsSession(tokenText, textOf(email));
}

std::optional<IsoInstant> parseIsoInstant(const QString& text) {
    // Date, optional time (with "T" or a space) and optional zone, in the
    // extended or the basic form; digits are ASCII only.
    static const QRegularExpression pattern = wholePattern(
        QStringLiteral("([0-9]{4})(-?)([0-9]{2})\\2([0-9]{2})"
                       "(?:[Tt ]([0-9]{2})(?:(:?)([0-9]{2})(?:\\6([0-9]{2})(?:[.,]([0-9]{1,9}))?)?)?"
                       "(?:([Zz])|([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int minute = match.captured(7).isEmpty() ? 0 : match.captured(7).toInt();
    const int second = match.captured(8).isEmpty() ? 0 : match.captured(8).toInt();
    const QString fraction = match.captured(9).leftJustified(9, QLatin1Char('0'));
    const int nanos = fraction.toInt();
    const QTime time(hour, minute, second, nanos / 1000000);
    if (!time.isValid())
        return std::nullopt;

    QDateTime instant;
    if (!match.captured(10).isEmpty()) {
        instant = QDateTime(date, time, QTimeZone::utc());
    } else if (!match.captured(11).isEmpty()) {
        const int offsetHours = match.captured(12).toInt();
        const int offsetMinutes = match.captured(13).isEmpty() ? 0 : match.captured(13).toInt();
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        const int sign = match.captured(11) == QLatin1String("-") ? -1 : 1;
        instant = QDateTime(date, time, QTimeZone(sign * (offsetHours * 3600 + offsetMinutes * 60)));
    } else {
        instant = QDateTime(date, time, Qt::LocalTime);
    }
    if (!instant.isValid())
        return std::nullopt;
    return IsoInstant{instant.toMSecsSinceEpoch(), nanos % 1000000};
}
