#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/website/trip-dates.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class TripTimelineDrafts;

// What the timeline screen shows of a trip's events, as pure rules: when each
// event falls, how the list is ordered and titled, and the days its date
// pickers offer.

// The day of an unreadable date: events without one sort last.
inline const QDate timelineFallbackDate{2099, 1, 1};

// The calendar day of an event of `kind` ("payment", "form", "email", "note"):
// a payment or e-mail falls its day count (timelineDayCount; 0 when it holds
// none) calendar days before the trip's start date (2099-01-01 when
// `startDate` is no valid date); a form on its "due_date", a note on its
// "date", each 2099-01-01 when that is no valid date. A day count that would
// leave the calendar gives 2099-01-01 too.
QDate timelineEventDate(const QString& kind, const Json& event, const QString& startDate);

// The event's title in the list: "Remaining balance due" for the payment
// date, else the e-mail's subject or the form's or note's title as stored,
// or "Untitled " + the kind's label when that is blank.
QString timelineEventTitle(const QString& kind, const Json& event);

// One event of the list: its kind, its id (empty for the payment date), its
// map in the drafts (valid until the drafts next change) and its day.
struct TimelineEvent {
    QString kind;
    QString id;
    const Json* event = nullptr;
    QDate date;
};

// The events of the loaded kinds (the payment schedule when there is one,
// every element of the other kinds' lists), ordered by day, then by kind + ":"
// + id compared character by character (an e-mail, a form, a note, then the
// payment date on one day).
QList<TimelineEvent> timelineEvents(const TripTimelineDrafts& drafts);

// The payment due date: the valid start date less the day count, when the
// day count is a whole number; none otherwise.
std::optional<QDate> timelinePaymentDueDate(const QString& startDate, const Json& daysBeforeStart);
// The payment date's picker: with a valid start date, the 3650 days before it
// up to it, opened on the due date (or the start date without one), kept in
// range; none without a valid start date.
std::optional<TripDatePickerDays> timelinePaymentPickerDays(const QString& startDate, const Json& daysBeforeStart);
// The day count a picked payment date stores: the calendar days from it to the start date.
qint64 timelinePaymentDays(const QDate& picked, const QString& startDate);
// A form deadline's or a note date's picker: 2000-01-01 to 2099-12-31, opened
// on the stored date, else the start date, else `today`, kept in range.
TripDatePickerDays timelineDatePickerDays(const QString& stored, const QString& startDate, const QDate& today);
