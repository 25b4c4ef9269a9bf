#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// A session reply of the authentication service for an active Ops admin,
// valid until 2099.
inline QByteArray sessionReply(const QString& token, const QString& email) {
    Json reply = Json::object();
    reply["authenticated"] = true;
    reply["session"] = {{"token", token.toStdString()}, {"expiresAt", "2099-01-01T00:00:00Z"}};
    reply["user"] = {{"id", "user-1"}, {"status", "active"}, {"primaryEmail", email.toStdString()}};
    reply["account"] = {{"accountType", "admin"}, {"status", "active"}};
    reply["permissions"] = {{"isOpsAdmin", true}};
    return encodeJson(reply);
}

// The build's settings with the authentication service at `authBaseUrl`.
inline Settings settingsWithAuth(const QUrl& authBaseUrl) {
    Settings settings = Settings::build();
    settings.authBaseUrl = authBaseUrl;
    return settings;
}
