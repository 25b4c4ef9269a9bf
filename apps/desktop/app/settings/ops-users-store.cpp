/*
 * Talks to the Ops users endpoints and turns their replies into checked lists. Loading, adding and
 * removing each await one request and pass the reply through fromJson, so a list comes out only
 * when its envelope, the current e-mail and every row have passed. opsUserEmail works in both
 * directions: it normalises an address before it is sent and serves to prove that the addresses in
 * a reply are already normalised. Failures travel to the awaiting caller as exceptions.
 */
#include "settings/ops-users-store.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "ops-auth/ops-auth.h"

#include <QSet>
#include <QTimeZone>

namespace {

const char* const contractVersion = "tarnwick-ops-users-v1";
const QString usersPath = QStringLiteral("/auth/ops/users");

const QString invalidEmail = QStringLiteral("Enter a valid email address.");
const QString invalidResponse = QStringLiteral("The Ops users response was invalid.");
const QString invalidRow = QStringLiteral("An Ops user row was invalid.");
const QString invalidDate = QStringLiteral("An Ops user date was invalid.");

constexpr qsizetype maxEmailLength = 254;

// A text of the reply that is already a normalised e-mail; `failure` when it
// is a valid address in another form.
QString normalisedEmail(const Json& value, const QString& failure) {
    const QString email = opsUserEmail(value);
    if (email != textOf(value))
        throw FormatError(failure);
    return email;
}

// The instant of an ISO 8601 date or date-time text.
QDateTime isoDateTime(const Json& value) {
    const std::optional<IsoInstant> instant = parseIsoInstant(textOf(value));
    if (!instant)
        throw FormatError(invalidDate);
    return QDateTime::fromMSecsSinceEpoch(instant->msecsSinceEpoch, QTimeZone::utc());
}

OpsUserRow userRow(const Json& row, QSet<QString>& seen) {
    // The keys are checked before any lookup, so each row[...] below finds its entry.
    if (!hasExactKeys(row, {"email", "status", "created_at", "updated_at"}))
        throw FormatError(invalidRow);
    const Json& email = row["email"];
    if (!email.is_string())
        throw FormatError(invalidRow);
    const QString normalised = normalisedEmail(email, invalidRow);
    // `seen` is shared by all rows of one reply, so the same account listed twice refuses the
    // whole reply.
    if (seen.contains(normalised))
        throw FormatError(invalidRow);
    seen.insert(normalised);
    const Json& status = row["status"];
    // A third status is refused here; otherwise the comparison at the end would quietly read it as
    // disabled.
    if (status != "active" && status != "disabled")
        throw FormatError(invalidRow);
    const Json& createdAt = row["created_at"];
    const Json& updatedAt = row["updated_at"];
    if (!createdAt.is_string() || !updatedAt.is_string())
        throw FormatError(invalidRow);
    const QDateTime created = isoDateTime(createdAt);
    isoDateTime(updatedAt); // checked, not kept
    return OpsUserRow{normalised, status == "active", created};
}

} // namespace

QString opsUserEmail(const Json& value) {
    static const QString notSpace = QStringLiteral("[^") + ecmaSpaceCharacters() + QStringLiteral("@]+");
    static const QRegularExpression pattern =
        wholePattern(notSpace + QLatin1Char('@') + notSpace + QStringLiteral("\\.") + notSpace);
    if (!value.is_string())
        throw FormatError(invalidEmail);
    const QString email = trimText(textOf(value)).toLower();
    // The length is taken after trimming and lower-casing, so surrounding blanks do not count; 254
    // units pass and 255 are refused.
    if (utf16Length(email) > maxEmailLength || !pattern.match(email).hasMatch())
        throw FormatError(invalidEmail);
    return email;
}

OpsUsers OpsUsers::fromJson(const Json& reply) {
    if (!hasExactKeys(reply, {"contract_version", "users", "current_email"}) ||
        reply["contract_version"] != contractVersion || !reply["users"].is_array())
        throw FormatError(invalidResponse);
    OpsUsers users;
    users.currentEmail = normalisedEmail(reply["current_email"], invalidResponse);
    QSet<QString> seen;
    for (const Json& row : reply["users"])
        users.users.append(userRow(row, seen));
    return users;
}

OpsUsersStore::OpsUsersStore(QString token, Settings settings)
    : m_token(std::move(token)), m_settings(std::move(settings)) {}

QCoro::Task<OpsUsers> OpsUsersStore::load() const {
    return loadWith(m_token, m_settings);
}

QCoro::Task<OpsUsers> OpsUsersStore::add(QString email) const {
    return change(m_token, m_settings, usersPath, std::move(email));
}

QCoro::Task<OpsUsers> OpsUsersStore::remove(QString email) const {
    return change(m_token, m_settings, usersPath + QStringLiteral("/remove"), std::move(email));
}

// Static with parameters by value: the coroutine frame owns the token and settings, so nothing
// refers to the store once the call is suspended.
QCoro::Task<OpsUsers> OpsUsersStore::loadWith(QString token, Settings settings) {
    const Json reply = co_await OpsAuth(settings).request("GET", usersPath, std::nullopt, token);
    co_return OpsUsers::fromJson(reply);
}

// Shared by add and remove, which differ only in the path. The normalised address is sent, not the
// typed one, and the reply is the whole list again.
QCoro::Task<OpsUsers> OpsUsersStore::change(QString token, Settings settings, QString path, QString email) {
    // An invalid address never reaches the service.
    const QString normalised = opsUserEmail(jsonText(email));
    Json body = Json::object();
    body["contract_version"] = contractVersion;
    body["email"] = jsonText(normalised);
    const Json reply = co_await OpsAuth(settings).request("POST", path, std::move(body), token);
    co_return OpsUsers::fromJson(reply);
}
