#pragma once

#include "foundation/json.h"

#include <QString>
#include <QUrl>

// The sending account of the API service (contract
// "tarnwick-google-sender-v2", mode "live"): whether the server is set up for
// Google sending, the grant policy in force, the connected Google accounts (at
// most 20) and the one that sends. The screens read a status as it is, once
// validateGoogleSenderStatus has passed it: `configured`, `grant_policy`,
// `selected_sender_id` (null or a sender id) and `connections`, each with
// `id`, `email`, `connected_at`, `grant_policy`, `refresh_expires_at` (null
// or a timestamp) and `needs_reconnect`.
using GoogleSenderStatus = Json;

// The contract's checks. Each failure is a FormatError with the sentence given.

// `reply` unchanged when it is a whole status of the contract; otherwise
// "Invalid Google sender status." (the envelope, the policy, the selected id,
// the list), "Invalid Google sender account." (the first connection that
// breaks a rule) or "Selected Google sender is missing.", checked in that order.
const Json& validateGoogleSenderStatus(const Json& reply);

// The authorization link of a connect reply, parsed. The reply holds exactly
// the envelope and `authorization_url` ("Invalid Google authorization."); the
// link is on the API service's own origin (`apiBaseUrl`'s scheme, host and
// effective port) at "/email-sender/authorize" exactly, without a fragment,
// its query one parameter `state` given once with 43 characters of the
// URL-safe Base64 alphabet ("Invalid Google authorization link."). A text
// that is no link, or a link that is neither http nor https, fails with a
// sentence of its own.
QUrl validateGoogleSenderAuthorization(const Json& reply, const QUrl& apiBaseUrl);

// The `status` of a verification reply ("sending", "sent", "rejected" or
// "unknown") that echoes `requestId`; otherwise "Invalid email verification result.".
QString validateGoogleSenderVerification(const Json& reply, const QString& requestId);

// A sender id: a text of lower-case hexadecimal digits in groups of 8-4-4-4-12.
bool isGoogleSenderId(const Json& value);
