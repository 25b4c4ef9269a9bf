#pragma once

#include "foundation/json.h"

#include <QString>

// The rules of a trip's payment schedule: when its final payments fall due
// (a number of days before the trip starts), how they are collected, and the
// reminder e-mails of each collection method. Each check raises StateError
// with the user-facing sentence of the first rule it breaks; the timeline
// runs them too before it saves.
//
// Schedule: null (none), or an object of exactly "days_before_start" (a whole
// number from 0 to 3650), "collection" ("automatic" or "payment_request") and
// "automated_emails" (an object of exactly "automatic" and "payment_request",
// each a list of at most 20 reminders). Reminder: exactly "id" (a record
// identity, unique within its own list), "days_before_due" (0 to 3650),
// "subject" (trimmed, 1 to 200 long, no line break) and "body" (trimmed, 1 to
// 10000). Lengths count UTF-16 code units.

// A schedule or null; the "automatic" reminders are checked in full before
// the "payment_request" ones.
void validatePaymentSchedule(const Json& schedule);
// A payment schedule reply for `tripId` ("tarnwick-trip-payment-schedule-v1",
// mode "sandbox", its "version" a whole number from 0 to 2^53 - 1, the trip's
// "start_date" as a day date, its "schedule"); yields it unchanged.
Json validateTripPaymentSchedule(Json reply, const QString& tripId);
