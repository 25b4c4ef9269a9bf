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
