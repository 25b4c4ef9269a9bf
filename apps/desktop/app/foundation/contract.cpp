#include "foundation/contract.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <limits>
#include <string_view>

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

// The offset of the local clock from UTC at `instant`, in milliseconds.
qint64 localOffsetAt(qint64 instant) {
    return qint64(QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime).offsetFromUtc()) * 1000;
}

// The instant at which the local clock shows `wall` (milliseconds since the
// epoch as if the clock were UTC). Where the clock is set back and shows the
// time twice, the earlier instant; where it skips the time (the gap of a
// change to summer time), the time is read with the offset in force before
// the change, so it lands as far after the gap's start as it was written
// after it: moved forward by the gap, as the common date libraries do.
qint64 localInstant(qint64 wall) {
    // A day before and after the time the clock runs with the offsets either side of any change.
    const qint64 before = localOffsetAt(wall - msecsPerDay);
    const qint64 after = localOffsetAt(wall + msecsPerDay);
    std::optional<qint64> found;
    for (const qint64 offset : {before, after}) {
        const qint64 candidate = wall - offset;
        if (localOffsetAt(candidate) == offset && (!found || candidate < *found))
            found = candidate;
        if (before == after)
            break;
    }
    return found.value_or(wall - before);
}

// The instant the fields name, every field carried over into the next; local
// time goes through the system's time zone (see localInstant).
std::optional<IsoInstant> instantOf(const InstantFields& fields) {
    const qint64 days = daysToMonth(fields.year, fields.month) + fields.day - 1;
    if (days > largestMsecs / msecsPerDay + 1 || days < -largestMsecs / msecsPerDay - 1)
        return std::nullopt;
    qint64 msecs = days * msecsPerDay +
                   ((fields.hour * 60 + fields.minute) * 60 + fields.second) * 1000 + fields.nanos / 1000000;
    if (fields.offsetMinutes)
        msecs -= *fields.offsetMinutes * 60000;
    else
        msecs = localInstant(msecs);
    if (msecs > largestMsecs || msecs < -largestMsecs)
        return std::nullopt;
    return IsoInstant{msecs, int(fields.nanos % 1000000)};
}

// Reads a date-time left to right, one field at a time, without backtracking:
// every optional part begins with a character that the part after it cannot
// begin with, so the first reading that fits is the only one.
class InstantScanner {
public:
    explicit InstantScanner(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_at == m_text.size(); }
    bool next(char16_t c) const { return m_at < m_text.size() && m_text[m_at] == c; }
    bool take(char16_t c) {
        if (!next(c))
            return false;
        ++m_at;
        return true;
    }
    bool takeAny(std::u16string_view choices) {
        if (m_at >= m_text.size() || choices.find(m_text[m_at].unicode()) == std::u16string_view::npos)
            return false;
        ++m_at;
        return true;
    }
    // The number of ASCII digits from here.
    qsizetype digitsAhead(qsizetype from = 0) const {
        qsizetype count = 0;
        while (m_at + from + count < m_text.size() && isDigit(m_text[m_at + from + count]))
            ++count;
        return count;
    }
    // Exactly `count` ASCII digits as a number, or nothing (and nothing read).
    std::optional<qint64> number(qsizetype count) {
        if (digitsAhead() < count)
            return std::nullopt;
        qint64 value = 0;
        for (qsizetype i = 0; i < count; ++i)
            value = value * 10 + (m_text[m_at + i].unicode() - u'0');
        m_at += count;
        return value;
    }
    // `count` digits when they follow an optional colon; nothing read otherwise.
    std::optional<qint64> afterOptionalColon(qsizetype count) {
        const qsizetype colon = next(u':') ? 1 : 0;
        if (digitsAhead(colon) < count)
            return std::nullopt;
        m_at += colon;
        return number(count);
    }
    // A fraction's digits, up to `kept` of them as nanoseconds; the rest are read and dropped.
    std::optional<qint64> fraction(qsizetype least, qsizetype most, qsizetype kept) {
        const qsizetype count = digitsAhead();
        if (count < least || count > most)
            return std::nullopt;
        qint64 nanos = 0;
        for (qsizetype i = 0; i < 9; ++i)
            nanos = nanos * 10 + (i < kept && i < count ? m_text[m_at + i].unicode() - u'0' : 0);
        m_at += count;
        return nanos;
    }

private:
    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
    QStringView m_text;
    qsizetype m_at = 0;
};

// The zone after a time: "Z", "z" or an offset ±HH, ±HH:MM, ±HHMM; the offset's
// hours and minutes as written go to `hours` and `minutes`.
bool readZone(InstantScanner& scanner, InstantFields& fields, qint64& hours, qint64& minutes) {
    if (scanner.takeAny(u"Zz")) {
        fields.offsetMinutes = 0;
        return true;
    }
    const bool minus = scanner.next(u'-');
    if (!scanner.takeAny(u"+-"))
        return false;
    const std::optional<qint64> h = scanner.number(2);
    if (!h)
        return false;
    hours = *h;
    minutes = scanner.afterOptionalColon(2).value_or(0);
    fields.offsetMinutes = (minus ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

// The fields of a date-time of either form; nothing when the text has another form.
std::optional<InstantFields> scanInstant(QStringView text, bool strict) {
    InstantScanner scanner(text);
    InstantFields fields;
    // The date: a signed year of four to six digits for the lenient form, four for the strict one.
    const bool minus = !strict && scanner.next(u'-');
    if (!strict)
        scanner.takeAny(u"+-");
    const qsizetype run = scanner.digitsAhead();
    const qsizetype leastYear = 4;
    const qsizetype mostYear = strict ? 4 : 6;
    bool extended = false;
    if (run >= leastYear && run <= mostYear) {
        fields.year = *scanner.number(run);
        extended = scanner.take(u'-');
        if (!extended)
            return std::nullopt;
    } else if (run >= leastYear + 4 && run <= mostYear + 4) {
        fields.year = *scanner.number(run - 4);
    } else {
        return std::nullopt;
    }
    if (minus)
        fields.year = -fields.year;
    const std::optional<qint64> month = scanner.number(2);
    if (!month || (extended && !scanner.take(u'-')))
        return std::nullopt;
    const std::optional<qint64> day = scanner.number(2);
    if (!day)
        return std::nullopt;
    fields.month = *month;
    fields.day = *day;
    if (scanner.atEnd())
        return fields;
    // The time: hours, then minutes and seconds, each after a colon or none
    // (the strict form writes both colons or neither).
    if (!scanner.takeAny(strict ? std::u16string_view(u"Tt ") : std::u16string_view(u"T ")))
        return std::nullopt;
    const std::optional<qint64> hour = scanner.number(2);
    if (!hour)
        return std::nullopt;
    fields.hour = *hour;
    const bool colon = scanner.next(u':');
    if (const std::optional<qint64> minute = scanner.afterOptionalColon(2)) {
        fields.minute = *minute;
        const bool secondsFollow = strict ? (colon ? scanner.next(u':') && scanner.digitsAhead(1) >= 2
                                                   : scanner.digitsAhead() >= 2)
                                          : true;
        const std::optional<qint64> second = secondsFollow ? scanner.afterOptionalColon(2) : std::nullopt;
        if (second) {
            fields.second = *second;
            if (scanner.takeAny(u".,")) {
                const std::optional<qint64> nanos =
                    strict ? scanner.fraction(1, 9, 9) : scanner.fraction(1, std::numeric_limits<qsizetype>::max(), 6);
                if (!nanos)
                    return std::nullopt;
                fields.nanos = *nanos;
            }
        }
    }
    if (scanner.atEnd())
        return fields;
    // The zone: the lenient form allows one blank before it.
    if (!strict)
        scanner.take(u' ');
    qint64 offsetHours = 0;
    qint64 offsetMinutes = 0;
    if (!readZone(scanner, fields, offsetHours, offsetMinutes) || !scanner.atEnd())
        return std::nullopt;
    // The strict form names a real offset.
    if (strict && (offsetHours > 23 || offsetMinutes > 59))
        return std::nullopt;
    return fields;
}

} // namespace

std::optional<IsoInstant> parseIsoInstant(const QString& text) {
    const std::optional<InstantFields> fields = scanInstant(text, true);
    // Every field must name a real day and time: nothing carries over.
    if (!fields || !QDate(int(fields->year), int(fields->month), int(fields->day)).isValid() ||
        !QTime(int(fields->hour), int(fields->minute), int(fields->second)).isValid())
        return std::nullopt;
    return instantOf(*fields);
}

std::optional<IsoInstant> parseLenientIsoInstant(const QString& text) {
    const std::optional<InstantFields> fields = scanInstant(text, false);
    if (!fields)
        return std::nullopt;
    return instantOf(*fields);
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
