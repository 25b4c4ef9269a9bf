#pragma once

#include "foundation/http-exchange.h"
#include "foundation/json.h"
#include "foundation/settings.h"
#include "ops-auth/ops-session.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Where the Google identity for the authentication service comes from: yields
// {"idToken": the identity token}, or none when the user cancelled; a failure
// is thrown as OpsAuthException. The console's interactive Google sign-in is
// one (googleSignInCredential, beside the screens).
using GoogleCredential = std::function<QCoro::Task<std::optional<Json>>()>;

// The limits of one exchange with the authentication service: 15 seconds to
// connect, 25 seconds for the whole exchange, replies of at most 65,536 bytes.
HttpLimits opsAuthLimits();

// The sentence of a Google sign-in that could not complete.
QString googleSignInFailure();

// The client of the authentication service. It keeps the session token only in
// the keychain, through the host's session channel "tarnwick-ops/session", and
// holds no state itself: any number of instances may exist, and a task it
// started keeps running when the instance goes away.
//
// Every failure reaches the caller as OpsAuthException with a sentence for the
// user, except the session channel's own errors when reading or deleting the
// token and unexpected failures inside Google sign-in.
class OpsAuth {
  public:
    // Without `google`, signing in with Google fails with the Google sign-in
    // error, as when the build has no Google client.
    explicit OpsAuth(Settings settings = Settings::build(), GoogleCredential google = {},
                     HttpLimits limits = opsAuthLimits());

    // The stored session, checked with the service; none when no token is stored.
    QCoro::Task<std::optional<OpsSession>> restore() const;
    // GET "/auth/admin-session" with `token`, checked as a session.
    QCoro::Task<OpsSession> validate(QString token) const;
    // Signs in with the e-mail (trimmed) and the password (as typed); the new
    // session is checked again and then stored.
    QCoro::Task<OpsSession> signIn(QString email, QString password) const;
    // Signs in with Google; none when the user cancelled Google's sign-in.
    QCoro::Task<std::optional<OpsSession>> providerLogin() const;
    // Ends the session at the service, then forgets the stored token. When the
    // service cannot be told, the token stays and the failure passes on.
    QCoro::Task<> signOut(OpsSession session) const;

    // One exchange with the authentication service: `method` to `path` (which
    // replaces the base URL's path), with the JSON `body` and the bearer
    // `token` when given. Yields the reply's JSON object.
    QCoro::Task<Json> request(QByteArray method, QString path, std::optional<Json> body = std::nullopt,
                              QString token = {}) const;

  private:
    struct Config {
        Settings settings;
        GoogleCredential google;
        HttpLimits limits;
    };
    static QCoro::Task<Json> requestWith(Config config, QByteArray method, QString path,
                                         std::optional<Json> body, QString token);
    static QCoro::Task<OpsSession> validateWith(Config config, QString token);
    static QCoro::Task<OpsSession> completeLogin(Config config, OpsSession session);
    static QCoro::Task<std::optional<OpsSession>> restoreWith(Config config);
    static QCoro::Task<OpsSession> signInWith(Config config, QString email, QString password);
    static QCoro::Task<std::optional<OpsSession>> providerLoginWith(Config config);
    static QCoro::Task<> signOutWith(Config config, OpsSession session);

    Config m_config;
};
