#pragma once

#include "emails/google-sender-contract.h"
#include "foundation/http-exchange.h"
#include "foundation/json.h"
#include "foundation/settings.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The client of the API service's sending account: reads which Google
// accounts are connected and which one sends, has the service hand out a
// Google authorization link and opens it in the browser, chooses the sending
// account, and asks for a verification e-mail. It holds only its token; every
// call is one exchange of its own at "/email-sender" on the API service's
// origin, never retried. Failures: OpsAuthException "An active Ops connection
// is required." on 401 and 403; StateError for a 409 (the selected sender
// changed elsewhere), any other status, an oversize reply and a browser that
// does not start; FormatError for a reply that is not UTF-8 JSON or breaks
// the contract; PlatformError for a lost connection or a time-out.
class GoogleSenderStore {
  public:
    explicit GoogleSenderStore(QString token, Settings settings = Settings::build());

    const QString& token() const { return m_token; }

    // GET /email-sender: the validated status.
    QCoro::Task<GoogleSenderStatus> load() const;
    // POST /email-sender/connect, then the validated authorization link opened
    // in the browser. The console does not learn how the authorization ends.
    QCoro::Task<> connect() const;
    // POST /email-sender/select with `sender_id` and `expected_sender_id` (the
    // selected id last seen, or null): the validated status after the change.
    QCoro::Task<GoogleSenderStatus> select(QString senderId, std::optional<QString> expectedSenderId) const;
    // POST /email-sender/test with `request_id` and `expected_sender_id`: the
    // verification's status ("sending", "sent", "rejected" or "unknown").
    QCoro::Task<QString> verify(QString requestId, QString expectedSenderId) const;

    // One exchange at "/email-sender" + `path` (a GET without a body, a POST
    // with the envelope and `body`'s entries): the decoded reply of a 200.
    static QCoro::Task<Json> request(QString token, Settings settings, QString path,
                                     std::optional<Json> body);

  private:
    static QCoro::Task<GoogleSenderStatus> loadWith(QString token, Settings settings);
    static QCoro::Task<> connectWith(QString token, Settings settings);
    static QCoro::Task<GoogleSenderStatus> selectWith(QString token, Settings settings, Json body);
    static QCoro::Task<QString> verifyWith(QString token, Settings settings, QString requestId, Json body);

    QString m_token;
    Settings m_settings;
};
