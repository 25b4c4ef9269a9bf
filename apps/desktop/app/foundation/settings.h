#pragma once

#include <QString>
#include <QUrl>

// The console's settings: fixed values of the build (see cmake/settings.cmake),
// never read at run time. Classes take a Settings in their constructor,
// defaulting to the build's, so tests can point them at their own services.
struct Settings {
    QUrl authBaseUrl;
    QUrl apiBaseUrl;
    QUrl publicSiteOrigin;
    QUrl uploadEndpoint;
    QString keychainService;
    QString googleClientId;
    QString googleClientSecret;
    QUrl googleAuthorizationUrl;
    QUrl googleTokenUrl;

    // The values this build was made with.
    static const Settings& build();
};

// True when `url` may carry a password or token: https, or plain http to a
// loopback host.
bool isSecureServiceUrl(const QUrl& url);
