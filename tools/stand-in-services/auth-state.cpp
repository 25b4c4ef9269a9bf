/*
 * Keeps administrator accounts, Google identities and open sessions in memory. load fills the
 * first two from the sample files; the sign-in lookups return a pointer to an account, openSession
 * turns that account into a token, and session later turns the token back into an e-mail and an
 * expiry. Secrets are compared through their SHA-256 digests, and sessions are stored under the
 * digest of their token. Account pointers lead into m_accounts, so they must not be kept across a
 * setAccess call, which can add an account and move the list.
 */
#include "auth-state.h"

#include "sample-file.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

// The result is 32 bytes for a text of any length, which lets sameSecret compare equal sizes and
// gives m_sessions its keys.
QByteArray digest(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

// Compares two secrets in time that depends on neither: their digests are compared whole.
bool sameSecret(const QString& given, const QString& expected) {
    const QByteArray a = digest(given);
    const QByteArray b = digest(expected);
    unsigned char difference = 0;
    // Differing bits are gathered without an early exit: equal bytes add 0, while 0x41 against
    // 0x43 adds 0x02, which no later byte can clear.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

AuthState AuthState::load(const QString& sampleDir) {
    AuthState state;
    const SampleFile admins(sampleDir, "ops-admins.json");
    for (const Json& entry : admins.entries("accounts")) {
        // E-mails are trimmed and lowered here because account() compares them with a lowered one;
        // the password is taken exactly as written.
        Account account{admins.text(entry, "email").trimmed().toLower(), admins.text(entry, "password"),
                        admins.text(entry, "status"), admins.text(entry, "created_at"),
                        admins.text(entry, "updated_at")};
        if (account.status != QLatin1String("active") && account.status != QLatin1String("disabled"))
            throw admins.failure("has an account whose status is not \"active\" or \"disabled\"");
        state.m_accounts.append(account);
    }
    const SampleFile google(sampleDir, "google-identities.json");
    for (const Json& entry : google.entries("identities"))
        state.m_googleIdentities.append(
            {google.text(entry, "idToken"), google.text(entry, "email").trimmed().toLower()});
    return state;
}

const AuthState::Account* AuthState::account(const QString& email) const {
    // Case is evened out but spaces are not trimmed, so an e-mail with a leading space finds
    // nothing. With duplicate e-mails the first account wins.
    const QString wanted = email.toLower();
    for (const Account& account : m_accounts) {
        if (account.email == wanted)
            return &account;
    }
    return nullptr;
}

const AuthState::Account* AuthState::accountWithPassword(const QString& email,
                                                         const QString& password) const {
    const Account* found = account(email);
    // An unknown e-mail costs the same comparison as a known one.
    const bool matches =
        sameSecret(password, found ? found->password : QStringLiteral("\x01 no account \x01"));
    // The empty-password test is needed because an empty given password would equal the empty one
    // of an account added by setAccess. The status is not looked at; the caller has to check it.
    return found && matches && !found->password.isEmpty() ? found : nullptr;
}

const AuthState::Account* AuthState::accountWithGoogleToken(const QString& idToken) const {
    const Account* found = nullptr;
    for (const auto& [token, email] : m_googleIdentities) {
        // The comparison stands before the test of `found`, so the loop compares the token with
        // each identity even after a match. An identity whose e-mail has no account leaves `found`
        // null.
        if (sameSecret(idToken, token) && !found)
            found = account(email);
    }
    return found;
}

bool AuthState::setAccess(const QString& email, bool active) {
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QString status = active ? QStringLiteral("active") : QStringLiteral("disabled");
    for (Account& account : m_accounts) {
        // The e-mail is compared as given, so it must already be lower case. The stored password
        // stays, so an account given its access back can use it again.
        if (account.email == email) {
            account.status = status;
            account.updatedAt = now;
            return true;
        }
    }
    if (!active)
        return false;
    m_accounts.append(Account{email, QString(), status, now, now});
    return true;
}

QString AuthState::openSession(const Account& account) {
    QByteArray bytes(32, '\0');
    // The 32 bytes are filled as 8 numbers of 4 bytes; in Base64 without padding they make a token
    // of 43 characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString token =
        QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QDateTime expiresAt = QDateTime::currentDateTimeUtc().addSecs(
        std::chrono::duration_cast<std::chrono::seconds>(sessionLifetime).count());
    // The session holds the e-mail and not the account pointer, which a growing account list would
    // leave dangling.
    m_sessions.insert(digest(token), Session{account.email, expiresAt});
    return token;
}

std::optional<AuthState::Session> AuthState::session(const QString& token) {
    if (token.isEmpty())
        return std::nullopt;
    const auto it = m_sessions.find(digest(token));
    if (it == m_sessions.end())
        return std::nullopt;
    // A session is already over at the exact moment of its expiry. It is removed when its token is
    // looked up, so one that nobody asks for again stays in the table.
    if (it->expiresAt <= QDateTime::currentDateTimeUtc()) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    return *it;
}

void AuthState::closeSession(const QString& token) {
    m_sessions.remove(digest(token));
}
