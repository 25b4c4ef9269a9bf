#pragma once

#include "foundation/json.h"

#include <QString>
#include <string_view>

// The identity forms of the trip finance endpoints, shared by the client,
// which checks an identity before it enters a request path, and by the
// contracts of the plans, the payment review and the receipts, which check
// the identities a reply names.

// One to 120 of A-Z, a-z, 0-9, "_" and "-".
bool isTripIdentity(const QString& text);
// A version 1 to 8 UUID in lower-case hexadecimal (bookings, and payments in the plans).
bool isLowerCaseIdentity(const QString& text);
bool isLowerCaseIdentity(std::string_view utf8);
// The same for a JSON value: a text of that form.
bool isLowerCaseIdentity(const Json& value);
// The same in either case (a payment named by the console or in a payment review).
bool isAnyCaseIdentity(const QString& text);
// "du_" followed by letters and digits.
bool isDisputeIdentity(const QString& text);
// A date-time as the lenient reader takes it (see parseLenientIsoInstant).
bool isFinanceTimestamp(const Json& value);
