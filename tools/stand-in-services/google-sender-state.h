#pragma once

#include "json-values.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// The sending account ("tarnwick-google-sender-v2", mode "live"): whether
// Google sending is set up, the grant policy, the connected Google accounts
// and the one that sends, the authorization links handed out and the
// verification e-mails asked for. It starts from a seed (set up, "testing"
// consent, a selected account, one that needs reconnecting, one whose grant
// runs out at a time with microseconds) and lives only while the services run.
class GoogleSenderState {
  public:
    GoogleSenderState();

    // The API service's origin ("http://127.0.0.1:47802"), where the links it hands out point.
    QString apiOrigin;

    // The account that the authorization page offers to connect.
    static constexpr const char* sampleAccount = "bookings@tarnwick.example";

    // The status as the service sends it, envelope and all.
    Json status() const;

    // A refused request: its status and the reply's `error` text.
    struct Refusal {
        int status;
        QString error;
    };

    // A connect request: the reply with a new authorization link, whose
    // `state` (43 URL-safe Base64 characters of 32 random bytes) the
    // authorization page then takes once.
    std::optional<Refusal> connect(const Json& request, Json& reply);
    // A select request: 409 when `expected_sender_id` is not the selected
    // sender, 400 when `sender_id` names no connection.
    std::optional<Refusal> select(const Json& request);
    // A verification request for the selected sender: "sending" the first
    // time a request id is asked about, "sent" after that, "rejected" while
    // the account needs reconnecting; 409 when `expected_sender_id` is not the
    // selected sender.
    std::optional<Refusal> verify(const Json& request, Json& reply);

    // True when `state` is a link's state not taken yet.
    bool isPendingAuthorization(const QString& state) const;
    // The accounts the authorization page offers: those that need reconnecting
    // and the sample account unless it is connected.
    QStringList offeredAccounts() const;
    // Takes a pending state and connects `email` (one of offeredAccounts()):
    // a new connection, or the existing one reconnected. False when the state
    // is not pending or the account is not offered.
    bool confirmAuthorization(const QString& state, const QString& email);

  private:
    Json* connection(const QString& id);

    bool m_configured = true;
    QString m_grantPolicy = QStringLiteral("testing");
    std::optional<QString> m_selected;
    Json m_connections = Json::array();
    QSet<QString> m_pendingStates;
    // Request id -> the times it was asked about.
    QHash<QString, int> m_verifications;
};
