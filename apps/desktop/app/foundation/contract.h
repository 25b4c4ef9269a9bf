#pragma once

#include "foundation/json.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringView>
#include <QString>
#include <initializer_list>
#include <optional>
#include <string_view>

// Helpers for the contract checks of remote replies and saved documents.
// Texts are measured in UTF-16 code units; "trimmed" means no leading or
// trailing Unicode White_Space or U+FEFF; patterns match the whole text.

// True for the characters that trimming removes: Unicode White_Space and U+FEFF.
bool isTrimSpace(char32_t c);
// `text` without leading and trailing white space (see isTrimSpace).
QString trimText(const QString& text);
// The same, as a view into `text`.
QStringView trimView(QStringView text);
// A view into a temporary would outlive it: keep the string in a variable first.
QStringView trimView(QString&& text) = delete;
bool isTrimmed(const QString& text);
// Only ASCII bytes (so each is one UTF-16 code unit).
bool isAscii(std::string_view utf8);
// Length in UTF-16 code units.
inline qsizetype utf16Length(const QString& text) { return text.size(); }

// An object with exactly these keys, in any order.
bool hasExactKeys(const Json& object, std::initializer_list<const char*> keys);
// An object holding at least these keys.
bool hasKeys(const Json& object, std::initializer_list<const char*> keys);

// The envelope of a live or sandbox service's contract: a request body with
// `contract_version` and `mode` first, then `entries` in their order ...
Json envelopedBody(const char* contractVersion, const char* mode, Json entries);
// ... and a reply whose `contract_version` and `mode` are these texts.
bool hasEnvelope(const Json& reply, std::string_view contractVersion, std::string_view mode);

// 2^53 - 1: the largest whole number the services send (a record version,
// an amount of cents, a count), the largest integer a JSON number holds exactly.
inline constexpr qint64 largestWholeNumber = 9007199254740991;
// The largest record version the services send.
inline constexpr qint64 largestRecordVersion = largestWholeNumber;

// A JSON integer (3.0 is not one).
bool isWholeNumber(const Json& value);
// A JSON integer within [min, max].
bool isWholeNumberIn(const Json& value, qint64 min, qint64 max);
// A JSON text equal to one of `texts`.
bool isOneOf(const Json& value, std::initializer_list<std::string_view> texts);
// A JSON text that is trimmed and whose length lies within [minLength, maxLength].
bool isTrimmedText(const Json& value, qsizetype minLength, qsizetype maxLength);

// A pattern that must match the whole text (write digits as [0-9], never \d).
QRegularExpression wholePattern(const QString& body);
// A JSON text matched whole by `pattern` (made by wholePattern).
bool matchesText(const Json& value, const QRegularExpression& pattern);
// The white space of ECMAScript's "\s" as a pattern character class, for patterns
// that read texts as the website's scripts do: isTrimSpace's characters but U+0085.
QString ecmaSpaceClass();
// The characters of ecmaSpaceClass without the brackets, to build a negated
// class such as "[^" + ecmaSpaceCharacters() + "@]".
QString ecmaSpaceCharacters();

// The day a "YYYY-MM-DD" text of ASCII digits names, when it is a day of the calendar.
std::optional<QDate> dayOfText(QStringView text);
// A record identity of the API service (a trip, a form, a question, a note, ...):
// one to 120 of A-Z, a-z, 0-9, "_" and "-".
bool isRecordIdentity(std::string_view utf8);
// The same for a JSON value: a text of that form.
bool isRecordIdentity(const Json& value);

// A day date "20YY-MM-DD" that names a real calendar date (2025-02-30 fails).
bool isDayDate(const QString& text);
bool isDayDate(const Json& value);

// An ISO 8601 date or date-time ("2025-06-01", "2025-06-01T09:30:00Z",
// "2025-06-01 09:30:00.123456+02:00", basic forms such as "20250601T093000Z"),
// as milliseconds since the epoch with the rest of the fraction in
// nanoseconds. A value without "Z" or an offset is local time. Nothing when
// the text is not such a date or names no real calendar day or time.
// Local times are always read, whatever the computer's zone, so that whether a
// reply is accepted never depends on it: a time the clock skips (where summer
// time begins) is moved forward by the gap, one it shows twice is the earlier.
struct IsoInstant {
    qint64 msecsSinceEpoch = 0;
    int subMillisecondNanos = 0;
};
std::optional<IsoInstant> parseIsoInstant(const QString& text);

// The lenient reading of a date-time that the trip finance replies get: a date
// YYYY-MM-DD or YYYYMMDD whose year has four to six digits and may carry a sign;
// then optionally "T" or a blank and the hours, hours and minutes, or hours,
// minutes and seconds (each colon optional) with a fraction after a point or a
// comma; then optionally, after an optional blank, "Z", "z", ±HH, ±HH:MM or
// ±HHMM. A field out of its range carries over into the next one (2025-02-30
// is March 2, 24:00 the next midnight). Fractions are kept to the microsecond
// (further digits are dropped). Nothing when the text has another form or the
// instant lies more than 100,000,000 days from the epoch. Local times are read
// as by parseIsoInstant. Both readers go through the text once, by hand.
std::optional<IsoInstant> parseLenientIsoInstant(const QString& text);

// `instant` as a date and time in the computer's local time zone,
// "YYYY-MM-DD HH:MM:SS.mmm", then its microseconds in three digits when they
// are not zero. An empty text for an instant that QDateTime cannot hold.
QString localDateTimeText(const IsoInstant& instant);
