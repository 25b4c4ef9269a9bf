#pragma once

#include "foundation/json.h"

#include <QString>

// What the console accepts from the API service about a trip's bookings: the
// booking plans of a trip ("tarnwick-booking-trip-plan-v1") and the result of a
// balance collection ("tarnwick-ops-booking-collection-v1"). Each check runs its
// rules in a fixed order and stops at the first broken one with a StateError
// carrying that rule's sentence; a reply that passes is handed on unchanged.
// Amounts are whole US cents: JSON integers (5.0 and 5e0 are not) of at most
// 9,007,199,254,740,991.

// The plan records of a trip-plan reply for `tripId`, in the reply's order,
// moved out of it unchanged.
Json validateTripParticipantPlans(Json reply, const QString& tripId);

// The collection reply itself, once it reports the booking `bookingId` of the
// trip `tripId` consistently (a success only with a verified date and nothing left to pay).
Json validateOpsBookingCollection(Json reply, const QString& tripId, const QString& bookingId);

// The identity forms of the trip finance endpoints, checked before an identity
// enters a request path and when a reply names one.
// One to 120 of A-Z, a-z, 0-9, "_" and "-".
bool isTripIdentity(const QString& text);
// A version 1 to 8 UUID in lower-case hexadecimal (bookings, and payments in the plans).
bool isLowerCaseIdentity(const QString& text);
// The same in either case (a payment named by the console or in a payment review).
bool isAnyCaseIdentity(const QString& text);
// "du_" followed by letters and digits.
bool isDisputeIdentity(const QString& text);
// A date-time as the lenient reader takes it (see parseLenientIsoInstant).
bool isFinanceTimestamp(const Json& value);
