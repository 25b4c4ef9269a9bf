#include "foundation/contract.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

bool isTrimSpace(char32_t c) {
    switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
    case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004: case 0x2005:
    case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return false;
    }
}

QStringView trimView(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every trimmed character lies in the Basic Multilingual Plane, so code units suffice.
    while (begin < end && isTrimSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isTrimSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QString trimText(const QString& text) {
    const QStringView trimmed = trimView(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

bool isTrimmed(const QString& text) { return trimView(text).size() == text.size(); }

bool isAscii(std::string_view utf8) {
    return std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool hasExactKeys(const Json& object, std::initializer_list<const char*> keys) {
    if (!object.is_object() || object.size() != keys.size())
        return false;
    // Members in the order of `keys`, as the services write them, match without a lookup.
    const Json::object_t& members = object.get_ref<const Json::object_t&>();
    if (std::equal(members.begin(), members.end(), keys.begin(),
                   [](const auto& member, const char* key) { return member.first == key; }))
        return true;
    return hasKeys(object, keys);
}

bool hasKeys(const Json& object, std::initializer_list<const char*> keys) {
    if (!object.is_object())
        return false;
    for (const char* key : keys) {
        if (!object.contains(key))
            return false;
    }
    return true;
}

Json envelopedBody(const char* contractVersion, const char* mode, Json entries) {
    Json body = Json::object();
    body["contract_version"] = contractVersion;
    body["mode"] = mode;
    for (auto& [key, value] : entries.items())
        body[key] = std::move(value);
    return body;
}

bool hasEnvelope(const Json& reply, std::string_view contractVersion, std::string_view mode) {
    return textEquals(member(reply, "contract_version"), contractVersion) && textEquals(member(reply, "mode"), mode);
}

bool isWholeNumber(const Json& value) { return value.is_number_integer(); }

bool isWholeNumberIn(const Json& value, qint64 min, qint64 max) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return max >= 0 && v <= std::uint64_t(max) && (min <= 0 || v >= std::uint64_t(min));
    }
    if (!value.is_number_integer())
        return false;
    const auto v = value.get<std::int64_t>();
    return v >= min && v <= max;
}

bool isOneOf(const Json& value, std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
        if (textEquals(value, text))
            return true;
    }
    return false;
}

bool isTrimmedText(const Json& value, qsizetype minLength, qsizetype maxLength) {
    if (!value.is_string())
        return false;
    const std::string& utf8 = value.get_ref<const std::string&>();
    if (isAscii(utf8)) {
        // One code unit a byte: measured and trimmed on the bytes themselves.
        const auto size = qsizetype(utf8.size());
        return size >= minLength && size <= maxLength &&
               (utf8.empty() || (!isTrimSpace(char32_t(utf8.front())) && !isTrimSpace(char32_t(utf8.back()))));
    }
    const QString text = toQString(utf8);
    return isTrimmed(text) && text.size() >= minLength && text.size() <= maxLength;
}

bool matchesText(const Json& value, const QRegularExpression& pattern) {
    return value.is_string() && pattern.match(textOf(value)).hasMatch();
}

QString ecmaSpaceCharacters() {
    return QStringLiteral(
        "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
        "\\x{205F}\\x{3000}\\x{FEFF}");
}

QString ecmaSpaceClass() {
    return QLatin1Char('[') + ecmaSpaceCharacters() + QLatin1Char(']');
}

QRegularExpression wholePattern(const QString& body) {
    return QRegularExpression(QRegularExpression::anchoredPattern(body));
}

std::optional<QDate> dayOfText(QStringView text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    // The digits at `from`, `count` of them, or -1 when one is not an ASCII digit.
    const auto number = [text](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    // A day outside the calendar (2025-02-30, 2025-13-01) is refused, never rolled over.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

namespace {

bool isDayDateView(QStringView text) {
    return text.startsWith(u"20") && dayOfText(text).has_value();
}

} // namespace

bool isRecordIdentity(std::string_view id) {
    return !id.empty() && id.size() <= 120 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

bool isRecordIdentity(const Json& value) {
    return value.is_string() && isRecordIdentity(std::string_view(value.get_ref<const std::string&>()));
}

bool isDayDate(const QString& text) { return isDayDateView(text); }

bool isDayDate(const Json& value) {
    if (!value.is_string())
        return false;
    // A day date is ten ASCII characters; other bytes can only fail.
    const std::string& utf8 = value.get_ref<const std::string&>();
    if (utf8.size() != 10 || !isAscii(utf8))
        return false;
    char16_t text[10];
    std::copy(utf8.begin(), utf8.end(), text);
    return isDayDateView(QStringView(text, 10));
}

namespace {

// The fields of a date-time as written; the zone offset in minutes, none for local time.
struct InstantFields {
    qint64 year = 0;
    qint64 month = 1;
    qint64 day = 1;
    qint64 hour = 0;
    qint64 minute = 0;
    qint64 second = 0;
    qint64 nanos = 0;
    std::optional<qint64> offsetMinutes;
};

constexpr qint64 msecsPerDay = 86400000;
// The farthest instant from the epoch either way: 100,000,000 days.
constexpr qint64 largestMsecs = 100000000 * msecsPerDay;

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days from 1970-01-01 to the first of the month in the proleptic Gregorian
// calendar (year 0 is 1 BC); a month outside 1 to 12 carries into the year.
qint64 daysToMonth(qint64 year, qint64 month) {
    year += floorDiv(month - 1, 12);
    month -= 12 * floorDiv(month - 1, 12);
    year -= month <= 2;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The instant the fields name, every field carried over into the next; local
// time goes through the system's time zone.
std::optional<IsoInstant> instantOf(const InstantFields& fields) {
    const qint64 days = daysToMonth(fields.year, fields.month) + fields.day - 1;
    if (days > largestMsecs / msecsPerDay + 1 || days < -largestMsecs / msecsPerDay - 1)
        return std::nullopt;
    qint64 msecs = days * msecsPerDay +
                   ((fields.hour * 60 + fields.minute) * 60 + fields.second) * 1000 + fields.nanos / 1000000;
    if (fields.offsetMinutes) {
        msecs -= *fields.offsetMinutes * 60000;
    } else {
        const qint64 localDays = floorDiv(msecs, msecsPerDay);
        const QDate date = QDate::fromJulianDay(localDays + 2440588);
        const QDateTime local(date, QTime::fromMSecsSinceStartOfDay(int(msecs - localDays * msecsPerDay)),
                              Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        msecs = local.toMSecsSinceEpoch();
    }
    if (msecs > largestMsecs || msecs < -largestMsecs)
        return std::nullopt;
    return IsoInstant{msecs, int(fields.nanos % 1000000)};
}

qint64 numberOf(const QRegularExpressionMatch& match, const char* name, qint64 absent = 0) {
    const QStringView text = match.capturedView(QString::fromLatin1(name));
    return text.isEmpty() ? absent : text.toLongLong();
}

// Year, month, day, hours, minutes, seconds and fraction of a match whose groups carry these names.
InstantFields fieldsOf(const QRegularExpressionMatch& match, int fractionDigits) {
    InstantFields fields;
    fields.year = numberOf(match, "year");
    fields.month = numberOf(match, "month");
    fields.day = numberOf(match, "day");
    fields.hour = numberOf(match, "hour");
    fields.minute = numberOf(match, "minute");
    fields.second = numberOf(match, "second");
    const QString fraction =
        match.captured(QStringLiteral("fraction")).left(fractionDigits).leftJustified(9, QLatin1Char('0'));
    fields.nanos = fraction.toLongLong();
    if (!match.capturedView(QStringLiteral("utc")).isEmpty()) {
        fields.offsetMinutes = 0;
    } else if (!match.capturedView(QStringLiteral("sign")).isEmpty()) {
        const qint64 minutes = numberOf(match, "offsetHours") * 60 + numberOf(match, "offsetMinutes");
        fields.offsetMinutes = match.capturedView(QStringLiteral("sign")) == u'-' ? -minutes : minutes;
    }
    return fields;
}

} // namespace

std::optional<IsoInstant> parseIsoInstant(const QString& text) {
    // Date, optional time (with "T" or a space) and optional zone, in the
    // extended or the basic form; digits are ASCII only.
    static const QRegularExpression pattern = wholePattern(
        QStringLiteral("(?<year>[0-9]{4})(?<dateSeparator>-?)(?<month>[0-9]{2})\\k<dateSeparator>(?<day>[0-9]{2})"
                       "(?:[Tt ](?<hour>[0-9]{2})(?:(?<timeSeparator>:?)(?<minute>[0-9]{2})"
                       "(?:\\k<timeSeparator>(?<second>[0-9]{2})(?:[.,](?<fraction>[0-9]{1,9}))?)?)?"
                       "(?:(?<utc>[Zz])|(?<sign>[+-])(?<offsetHours>[0-9]{2})(?::?(?<offsetMinutes>[0-9]{2}))?)?)?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const InstantFields fields = fieldsOf(match, 9);
    // Every field must name a real day, time and offset: nothing carries over.
    if (!QDate(int(fields.year), int(fields.month), int(fields.day)).isValid() ||
        !QTime(int(fields.hour), int(fields.minute), int(fields.second)).isValid())
        return std::nullopt;
    if (fields.offsetMinutes &&
        (numberOf(match, "offsetHours") > 23 || numberOf(match, "offsetMinutes") > 59))
        return std::nullopt;
    return instantOf(fields);
}

std::optional<IsoInstant> parseLenientIsoInstant(const QString& text) {
    static const QRegularExpression pattern = wholePattern(
        QStringLiteral("(?<year>[+-]?[0-9]{4,6})(?<dateSeparator>-?)(?<month>[0-9]{2})\\k<dateSeparator>"
                       "(?<day>[0-9]{2})"
                       "(?:[T ](?<hour>[0-9]{2})(?::?(?<minute>[0-9]{2})(?::?(?<second>[0-9]{2})"
                       "(?:[.,](?<fraction>[0-9]+))?)?)?"
                       "(?: ?(?:(?<utc>[Zz])|(?<sign>[+-])(?<offsetHours>[0-9]{2})(?::?(?<offsetMinutes>[0-9]{2}))?))?)?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return instantOf(fieldsOf(match, 6));
}

QString localDateTimeText(const IsoInstant& instant) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant.msecsSinceEpoch, Qt::LocalTime);
    if (!local.isValid())
        return {};
    const QDate day = local.date();
    const QTime time = local.time();
    QString text = QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                       .arg(day.year(), 4, 10, QLatin1Char('0'))
                       .arg(day.month(), 2, 10, QLatin1Char('0'))
                       .arg(day.day(), 2, 10, QLatin1Char('0'))
                       .arg(time.hour(), 2, 10, QLatin1Char('0'))
                       .arg(time.minute(), 2, 10, QLatin1Char('0'))
                       .arg(time.second(), 2, 10, QLatin1Char('0'))
                       .arg(time.msec(), 3, 10, QLatin1Char('0'));
    const int microseconds = instant.subMillisecondNanos / 1000;
    if (microseconds != 0)
        text += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    return text;
}
