/*
 * Supplies the build's settings, created from macros on the first call and shared afterwards, and
 * decides from an address's scheme and host whether it may carry credentials.
 */
#include "foundation/settings.h"

#include "build-settings.h"

#include <QHostAddress>

const Settings& Settings::build() {
    static const Settings settings{
        QUrl(QStringLiteral(TARNWICK_AUTH_BASE_URL)),
        QUrl(QStringLiteral(TARNWICK_API_BASE_URL)),
        QUrl(QStringLiteral(TARNWICK_PUBLIC_SITE_ORIGIN)),
        QUrl(QStringLiteral(TARNWICK_UPLOAD_ENDPOINT)),
        QStringLiteral(TARNWICK_KEYCHAIN_SERVICE),
        QStringLiteral(TARNWICK_GOOGLE_CLIENT_ID),
        QStringLiteral(TARNWICK_GOOGLE_CLIENT_SECRET),
        QUrl(QStringLiteral(TARNWICK_GOOGLE_AUTHORIZATION_URL)),
        QUrl(QStringLiteral(TARNWICK_GOOGLE_TOKEN_URL)),
    };
    return settings;
}

bool isSecureServiceUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // Compared by name because QHostAddress parses literal addresses and looks up no names.
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}
