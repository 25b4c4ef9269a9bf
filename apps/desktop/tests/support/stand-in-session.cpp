/*
 * Points a console's settings at freshly started services and signs in; the derived start() then
 * puts the token into a session fixture built from those settings.
 */
#include "support/stand-in-session.h"

bool StandInSession::start(const QStringList& arguments) {
    if (!standIn.start(arguments))
        return false;
    settings.authBaseUrl = standIn.authUrl();
    settings.apiBaseUrl = standIn.apiUrl();
    settings.uploadEndpoint = QUrl(standIn.apiUrl().toString() + QStringLiteral("/hosting/assets-upload"));
    settings.publicSiteOrigin = standIn.siteUrl();
    token = standIn.signIn();
    return !token.isEmpty();
}

bool SignedInStandIn::start(const QStringList& arguments) {
    if (!StandInSession::start(arguments))
        return false;
    // On a second start the new fixture registers before the old one is destroyed, whose
    // destructor then leaves the new messenger alone.
    keychain = std::make_unique<SessionHostFixture>(settings);
    keychain->setToken(token);
    return true;
}
