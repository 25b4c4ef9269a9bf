#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// The e-mail of an Ops user as the authentication service keeps it: `value`
// must be a text; it is trimmed and turned to lower case, and must then be at
// most 254 UTF-16 units long and read as "local@domain.tld" without white
// space. Throws FormatError "Enter a valid email address." otherwise.
QString opsUserEmail(const Json& value);

// One account of the Ops users list.
struct OpsUserRow {
    QString email;      // normalised
    bool active = false; // status "active"; false for "disabled"
    QDateTime createdAt;
};

// One reply of the Ops users endpoints: the whole list, in reply order, and the
// signed-in account's e-mail.
struct OpsUsers {
    QString currentEmail;
    QList<OpsUserRow> users;

    // Checks a users reply of "tarnwick-ops-users-v1" and keeps it; a reply that
    // breaks the contract is refused whole with a FormatError.
    static OpsUsers fromJson(const Json& reply);
};

// The client of the Ops users endpoints of the authentication service. Every
// call goes through OpsAuth::request with the session token, so its failures
// are OpsAuthExceptions with that routine's sentences; the reply checks raise
// FormatErrors. A call keeps running when the store goes away.
class OpsUsersStore {
  public:
    explicit OpsUsersStore(QString token, Settings settings = Settings::build());

    const QString& token() const { return m_token; }

    // GET "/auth/ops/users".
    QCoro::Task<OpsUsers> load() const;
    // Adds the account of `email`, or restores its access: POST "/auth/ops/users".
    QCoro::Task<OpsUsers> add(QString email) const;
    // Removes the access of `email`: POST "/auth/ops/users/remove".
    QCoro::Task<OpsUsers> remove(QString email) const;

  private:
    static QCoro::Task<OpsUsers> loadWith(QString token, Settings settings);
    static QCoro::Task<OpsUsers> change(QString token, Settings settings, QString path, QString email);

    QString m_token;
    Settings m_settings;
};
