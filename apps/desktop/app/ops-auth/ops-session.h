#pragma once

#include "foundation/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

// A validated Ops session: the bearer token of every authenticated request
// and the account's primary e-mail address. Both are never empty.
class OpsSession {
  public:
    OpsSession(QString token, QString primaryEmail);

    const QString& token() const { return m_token; }
    const QString& primaryEmail() const { return m_primaryEmail; }

    // Checks a session reply of the authentication service and keeps its token
    // and primary e-mail. Throws OpsAuthException "This account is not authorized
    // for Tarnwick Ops." when the account may not use the console, and "Ops
    // returned an invalid or expired session." when the token, the e-mail or the
    // expiry (strictly after `now`) is missing or wrong.
    static OpsSession fromJson(const Json& reply, const QDateTime& now = QDateTime::currentDateTimeUtc());

  private:
    QString m_token;
    QString m_primaryEmail;
};

// True when `token` can go into a request header: no control characters.
bool isHeaderSafeToken(const QString& token);
