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

std::optional<IsoInstant> parseIsoInstant(const QString& text) {
    // Date, optional time (with "T" or a space) and optional zone, in the
    // extended or the basic form; digits are ASCII only.
    static const QRegularExpression pattern = wholePattern(
        QStringLiteral("([0-9]{4})(-?)([0-9]{2})\\2([0-9]{2})"
                       "(?:[Tt ]([0-9]{2})(?:(:?)([0-9]{2})(?:\\6([0-9]{2})(?:[.,]([0-9]{1,9}))?)?)?"
                       "(?:([Zz])|([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int minute = match.captured(7).isEmpty() ? 0 : match.captured(7).toInt();
    const int second = match.captured(8).isEmpty() ? 0 : match.captured(8).toInt();
    const QString fraction = match.captured(9).leftJustified(9, QLatin1Char('0'));
    const int nanos = fraction.toInt();
    const QTime time(hour, minute, second, nanos / 1000000);
    if (!time.isValid())
        return std::nullopt;

    QDateTime instant;
    if (!match.captured(10).isEmpty()) {
        instant = QDateTime(date, time, QTimeZone::utc());
    } else if (!match.captured(11).isEmpty()) {
        const int offsetHours = match.captured(12).toInt();
        const int offsetMinutes = match.captured(13).isEmpty() ? 0 : match.captured(13).toInt();
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        const int sign = match.captured(11) == QLatin1String("-") ? -1 : 1;
        instant = QDateTime(date, time, QTimeZone(sign * (offsetHours * 3600 + offsetMinutes * 60)));
    } else {
        instant = QDateTime(date, time, Qt::LocalTime);
    }
    if (!instant.isValid())
        return std::nullopt;
    return IsoInstant{instant.toMSecsSinceEpoch(), nanos % 1000000};
}
