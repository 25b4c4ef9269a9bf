#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "ops-auth/ops-auth.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Google sign-in for the console: the authorization-code flow with PKCE in the
// user's browser (opened through the browser launcher) and a redirect to a
// one-time listener on 127.0.0.1, scope "openid email". The identity token of
// the token reply is what the authentication service accepts.
//
// The client id (and, where Google issues one for desktop clients, the
// secret) and the two endpoints are settings of the build. The set-up is
// checked once per instance; the process shares one instance (shared()), so a
// failed set-up keeps failing until the app is restarted.
class GoogleSignIn : public QObject {
    Q_OBJECT
  public:
    explicit GoogleSignIn(Settings settings = Settings::build(), QObject* parent = nullptr);
    ~GoogleSignIn() override;

    // The process's Google sign-in, made from the build's settings.
    static GoogleSignIn& shared();

    // Runs one interactive sign-in: opens Google's page in the browser and
    // shows "Waiting for Google…" with Cancel until the redirect comes back.
    // Yields the token reply's JSON object; none when the user cancelled (Cancel, or
    // Google reports access_denied). Throws GoogleSignInError otherwise.
    QCoro::Task<std::optional<Json>> authenticate();

    // The set-up, checked on first use and kept: throws GoogleSignInError when
    // the build has no client id or unusable endpoints.
    void initialise();

  private:
    Settings m_settings;
    std::optional<bool> m_initialised;
};

// A failure inside Google sign-in, other than the user cancelling.
class GoogleSignInError : public std::exception {
  public:
    explicit GoogleSignInError(QString description);
    const QString& description() const { return m_description; }
    const char* what() const noexcept override;

  private:
    QString m_description;
    std::string m_what;
};

// The Google identity for the authentication service: {"idToken": the identity
// token}, or none when the user cancelled. A Google sign-in failure becomes
// OpsAuthException "Google sign-in could not complete. Check the macOS OAuth
// registration and signing configuration."; a reply without an identity token
// becomes OpsAuthException "Google did not return a usable identity token.".
QCoro::Task<std::optional<Json>> googleCredential(GoogleSignIn& google = GoogleSignIn::shared());

// googleCredential of `google` for the authentication client; without one, of
// the process's Google sign-in, made when it is first asked for.
GoogleCredential googleSignInCredential(GoogleSignIn* google = nullptr);
