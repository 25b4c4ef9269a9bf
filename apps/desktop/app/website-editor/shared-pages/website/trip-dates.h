#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Trip dates: calendar days without time of day or zone, written YYYY-MM-DD in
// every document, and the date label shown on the website ("March 1st – March 8th, 2025").

// A start and an end day, the end not before the start.
struct TripDatePair {
    QDate start;
    QDate end;
};

// The day named by a strict "YYYY-MM-DD" text (four-digit year, ASCII digits, nothing
// around it) that names a real calendar day; nothing otherwise. Never fails.
std::optional<QDate> tripDate(const QString& text);

// The "YYYY-MM-DD" text of a day: year, month and day zero-padded to 4, 2 and 2 characters.
QString tripDateValue(const QDate& date);

// The days a date picker offers and opens on (the trip's dates, the timeline's events).
struct TripDatePickerDays {
    QDate earliest;
    QDate latest;
    QDate initial;
};

// A dated trip's position among the trips of its start year on the website's
// listings: the start's month times 100 plus its day (March 1st is 301).
int tripListingOrder(const QDate& start);

// The display label of two days, such as "Dec. 28th, 2024 – Jan. 4th, 2025". The order
// of the two days is not checked.
QString tripDateRange(const QDate& start, const QDate& end);

// Reads a label back into its two days: either two ISO days joined by a spaced dash, or a
// text range in the style of tripDateRange ("March 1 – 8, 2025", "Dec. 28 – Jan. 4, 2025").
// Nothing when the label has another form, names no real day or ends before it starts.
std::optional<TripDatePair> tripDatesFromLabel(const QString& label);
