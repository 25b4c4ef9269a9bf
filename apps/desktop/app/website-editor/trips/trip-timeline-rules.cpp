/*
 * Derives what the timeline shows from the drafts' raw JSON: each event's date and title, the
 * sorted event list, and the days a date picker offers. Payments and emails store a count of days
 * before the trip's start, while forms and notes store a date of their own. For the list, missing
 * or unreadable values fall back to a default, so an event still gets a place; the payment
 * functions return none instead, so the editor can tell that no date is known.
 */
#include "website-editor/trips/trip-timeline-rules.h"

#include "foundation/contract.h"
#include "website-editor/trips/trip-timeline-drafts.h"

#include <algorithm>

namespace {

// The bounds for form and note dates; a payment's range depends on the trip's start instead.
const QDate firstPickerDay(2000, 1, 1);
const QDate lastPickerDay(2099, 12, 31);

// Further than any calendar day from another: such a count names no day.
constexpr qint64 longestDayCount = 1000000000;

// `days` calendar days before `start`; none when that leaves the calendar.
std::optional<QDate> daysBefore(const QDate& start, qint64 days) {
    // Checked before the subtraction, which also keeps `-days` from overflowing at the smallest
    // 64-bit value. A negative count within the limit lands after the start.
    if (days > longestDayCount || days < -longestDayCount)
        return std::nullopt;
    const QDate day = start.addDays(-days);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

// An invalid day becomes the earliest one, so the picker always has a day to open on.
QDate clamped(const QDate& day, const QDate& earliest, const QDate& latest) {
    if (!day.isValid() || day < earliest)
        return earliest;
    return day > latest ? latest : day;
}

bool countsBack(const QString& kind) {
    return kind == QLatin1String("payment") || kind == QLatin1String("email");
}

} // namespace

QDate timelineEventDate(const QString& kind, const Json& event, const QString& startDate) {
    if (countsBack(kind)) {
        // A missing count is taken as 0, which puts the event on the start date itself.
        const QDate start = tripDate(startDate).value_or(timelineFallbackDate);
        const qint64 days = timelineDayCount(member(event, "days_before_start")).value_or(0);
        return daysBefore(start, days).value_or(timelineFallbackDate);
    }
    const char* key = kind == QLatin1String("form") ? "due_date" : "date";
    return tripDate(textOf(member(event, key))).value_or(timelineFallbackDate);
}

QString timelineEventTitle(const QString& kind, const Json& event) {
    if (kind == QLatin1String("payment"))
        return QStringLiteral("Remaining balance due");
    const QString title = textOf(member(event, kind == QLatin1String("email") ? "subject" : "title"));
    // Trimming only decides whether the title is blank; a title with text is returned with its
    // spaces. An unknown kind is named by its raw key.
    if (!trimText(title).isEmpty())
        return title;
    const TimelineKind* named = timelineKind(kind);
    return QStringLiteral("Untitled ") + (named ? named->label : kind);
}

// Entries point into the drafts' JSON instead of copying it, so use the list before the drafts
// change. The payment is a single object and gets an empty id; the other kinds are arrays.
QList<TimelineEvent> timelineEvents(const TripTimelineDrafts& drafts) {
    QList<TimelineEvent> events;
    for (const TimelineKind& kind : timelineKinds()) {
        if (!drafts.isLoaded(kind.kind))
            continue;
        const Json& data = drafts.values(kind.kind);
        if (kind.kind == QLatin1String("payment")) {
            if (data.is_object())
                events.append({kind.kind, QString(), &data, timelineEventDate(kind.kind, data, drafts.startDate())});
            continue;
        }
        if (!data.is_array())
            continue;
        for (const Json& event : data)
            events.append({kind.kind, textOf(member(event, "id")), &event,
                           timelineEventDate(kind.kind, event, drafts.startDate())});
    }
    // Events on one day are ordered by "kind:id" compared as text, so "note:10" comes before
    // "note:2". Full ties keep their draft order.
    std::stable_sort(events.begin(), events.end(), [](const TimelineEvent& a, const TimelineEvent& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return QString(a.kind + QLatin1Char(':') + a.id) < QString(b.kind + QLatin1Char(':') + b.id);
    });
    return events;
}

std::optional<QDate> timelinePaymentDueDate(const QString& startDate, const Json& daysBeforeStart) {
    const std::optional<QDate> start = tripDate(startDate);
    const std::optional<qint64> days = timelineDayCount(daysBeforeStart);
    if (!start || !days)
        return std::nullopt;
    return daysBefore(*start, *days);
}

std::optional<TripDatePickerDays> timelinePaymentPickerDays(const QString& startDate, const Json& daysBeforeStart) {
    const std::optional<QDate> start = tripDate(startDate);
    if (!start)
        return std::nullopt;
    TripDatePickerDays days{start->addDays(-3650), *start, *start};
    // A count of 4000 would lie before the earliest day, so the picker opens on that day, 3650
    // days before the start; without a count it opens on the start.
    days.initial = clamped(timelinePaymentDueDate(startDate, daysBeforeStart).value_or(*start), days.earliest,
                           days.latest);
    return days;
}

// Reverses `daysBefore`: 1 June picked for a start on 30 June gives 29. A day after the start
// would give a negative count.
qint64 timelinePaymentDays(const QDate& picked, const QString& startDate) {
    const std::optional<QDate> start = tripDate(startDate);
    return start ? picked.daysTo(*start) : 0;
}

TripDatePickerDays timelineDatePickerDays(const QString& stored, const QString& startDate, const QDate& today) {
    // Prefers the stored date, then the trip's start, then today, and moves the result into the
    // picker's bounds.
    const QDate initial = tripDate(stored).value_or(tripDate(startDate).value_or(today));
    return {firstPickerDay, lastPickerDay, clamped(initial, firstPickerDay, lastPickerDay)};
}
