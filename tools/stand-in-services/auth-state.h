#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// The authentication service's state: the Ops administrator accounts and the
// Google identities of the sample files, and the sessions opened since start.
// Nothing is written back; a restart begins again from the sample.
class AuthState {
  public:
    struct Account {
        QString email; // lower case
        QString password; // empty for an account added through the Ops users list: no password sign-in
        QString status; // "active" or "disabled"
        QString createdAt;
        QString updatedAt;
    };
    struct Session {
        QString email;
        QDateTime expiresAt; // UTC
    };

    static constexpr std::chrono::hours sessionLifetime{12};

    // Reads ops-admins.json and google-identities.json from `sampleDir`; throws
    // std::runtime_error with a sentence when a file is missing or malformed.
    static AuthState load(const QString& sampleDir);

    const QList<Account>& accounts() const { return m_accounts; }
    // The account of this e-mail (any case) whose password matches; both compared in constant time.
    // An account without a password never matches.
    const Account* accountWithPassword(const QString& email, const QString& password) const;
    // The account of the sample Google identity with this identity token.
    const Account* accountWithGoogleToken(const QString& idToken) const;
    const Account* account(const QString& email) const;
    // Gives the account of `email` (lower case) its access, or takes it away:
    // status "active" or "disabled" and `updated_at` now. An unknown e-mail
    // becomes a new account without a password when `active`; false when it is
    // unknown and not `active`.
    bool setAccess(const QString& email, bool active);

    // Opens a session for `account` and returns its new random token.
    QString openSession(const Account& account);
    // The live session of `token`; expired sessions are forgotten.
    std::optional<Session> session(const QString& token);
    void closeSession(const QString& token);

  private:
    QList<Account> m_accounts;
    QList<QPair<QString, QString>> m_googleIdentities; // identity token, e-mail
    QHash<QByteArray, Session> m_sessions;             // by SHA-256 of the token
};
