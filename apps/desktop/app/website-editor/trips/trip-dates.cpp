/*
 * Converts trip dates between QDate, the stored year-month-day text and the range labels people
 * read. tripDateValue and tripDateRange write; tripDate and tripDatesFromLabel read. The label
 * reader tries a pair of numeric dates first, then month words, and passes both ends through
 * orderedPair, so a result is never reversed. Failed parsing is reported as an empty optional.
 */
#include "website-editor/trips/trip-dates.h"

#include "foundation/contract.h"

#include <QRegularExpression>
#include <array>

namespace {

// The white space of the label patterns.
const QString space = ecmaSpaceClass();
// En dash, em dash or hyphen-minus.
const QString dash = QStringLiteral("[\\x{2013}\\x{2014}-]");

const std::array<const char*, 12> monthWords = {"Jan.", "Feb.", "March", "April", "May",  "June",
                                                "July", "Aug.", "Sep.",  "Oct.",  "Nov.", "Dec."};
// Both month tables run from January to December, so index + 1 is the month number.
const std::array<const char*, 12> monthKeys = {"jan", "feb", "mar", "apr", "may", "jun",
                                               "jul", "aug", "sep", "oct", "nov", "dec"};

QString padded(int number, int width) {
    return QString::number(number).rightJustified(width, QLatin1Char('0'));
}

QString ordinalSuffix(int day) {
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3; 21, 22 and 23 fall through to the
    // switch and get "st", "nd" and "rd".
    const int r = day % 100;
    if (r == 11 || r == 12 || r == 13)
        return QStringLiteral("th");
    switch (day % 10) {
    case 1:
        return QStringLiteral("st");
    case 2:
        return QStringLiteral("nd");
    case 3:
        return QStringLiteral("rd");
    default:
        return QStringLiteral("th");
    }
}

QString labelEnd(const QDate& date) {
    const int month = date.month();
    const QString word = month >= 1 && month <= 12 ? QString::fromLatin1(monthWords[month - 1]) : QString();
    return word + QLatin1Char(' ') + QString::number(date.day()) + ordinalSuffix(date.day());
}

// 1 to 12 for a month word whose first three letters are a month key; 0 otherwise.
int monthNumber(const QString& word) {
    if (word.size() < 3)
        return 0;
    // Only three letters count, so "Sep", "Sept" and "September" all give 9, in upper or lower
    // case.
    const QString key = word.left(3).toLower();
    for (int i = 0; i < 12; ++i) {
        if (key == QLatin1String(monthKeys[i]))
            return i + 1;
    }
    return 0;
}

// Equal days pass, so a one-day trip is a valid pair.
std::optional<TripDatePair> orderedPair(const std::optional<QDate>& start, const std::optional<QDate>& end) {
    if (!start || !end || *end < *start)
        return std::nullopt;
    return TripDatePair{*start, *end};
}

// The day of a label's numbers, when it is a day of the calendar in a four-digit year.
std::optional<QDate> labelDay(int year, int month, int day) {
    if (year < 1000 || year > 9999)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<QDate> tripDate(const QString& text) {
    return dayOfText(text);
}

// Expects a valid date: an invalid QDate reports 0 for year, month and day and would come out as
// "0000-00-00".
QString tripDateValue(const QDate& date) {
    const int year = date.year();
    if (year < 0 || year > 9999)
        return padded(year, 4) + QLatin1Char('-') + padded(date.month(), 2) + QLatin1Char('-') +
               padded(date.day(), 2);
    // The common case, written without the temporaries of the general one.
    char16_t text[10] = {};
    const auto put = [&text](int at, int number, int width) {
        // Digits are written from the right, and the leading places become zeros. Month 6 in width
        // 2 puts '6' at index 6 and '0' at index 5.
        for (int i = at + width - 1; i >= at; --i, number /= 10)
            text[i] = char16_t(u'0' + number % 10);
    };
    put(0, year, 4);
    text[4] = u'-';
    put(5, date.month(), 2);
    text[7] = u'-';
    put(8, date.day(), 2);
    // The buffer has no terminating zero, so the length has to be given.
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

int tripListingOrder(const QDate& start) {
    // The year is left out: 5 March gives 305 and 31 December 1231. A day stays below 100, so the
    // month decides first.
    return start.month() * 100 + start.day();
}

QString tripDateRange(const QDate& start, const QDate& end) {
    QString label = labelEnd(start);
    // The start's year is written only when it differs: "June 3rd – June 10th, 2025", but "Dec.
    // 28th, 2024 – Jan. 3rd, 2025".
    if (start.year() != end.year())
        label += QStringLiteral(", ") + QString::number(start.year());
    label += QStringLiteral(" \u2013 ") + labelEnd(end) + QStringLiteral(", ") + QString::number(end.year());
    return label;
}

std::optional<TripDatePair> tripDatesFromLabel(const QString& label) {
    static const QString isoDay = QStringLiteral("([0-9]{4}-[0-9]{2}-[0-9]{2})");
    static const QRegularExpression isoPair =
        wholePattern(isoDay + space + QLatin1Char('+') + dash + space + QLatin1Char('+') + isoDay);
    const QRegularExpressionMatch iso = isoPair.match(trimText(label));
    // Once the numeric form matches, its outcome is final. A day that doesn't exist gives no
    // result rather than a second try with month words.
    if (iso.hasMatch())
        return orderedPair(tripDate(iso.captured(1)), tripDate(iso.captured(2)));

    static const QString ordinal = QStringLiteral("(?:st|nd|rd|th)?");
    // The groups are start month, day and year (1 to 3), then end month, day and year (4 to 6).
    // Both years and the end month may be absent, so "June 3-10, 2025" fills 1, 2, 5 and 6.
    // Changing the groups means changing the numbers used below.
    static const QRegularExpression textRange = wholePattern(
        space + QStringLiteral("*([A-Za-z]+)\\.?") + space + QStringLiteral("+([0-9]{1,2})") + ordinal +
        QStringLiteral("(?:,") + space + QStringLiteral("*([0-9]{4}))?") + space + QLatin1Char('*') + dash +
        space + QStringLiteral("*(?:([A-Za-z]+)\\.?") + space + QStringLiteral("+)?([0-9]{1,2})") + ordinal +
        QStringLiteral("(?:,?") + space + QStringLiteral("*([0-9]{4}))?") + space + QLatin1Char('*'));
    const QRegularExpressionMatch range = textRange.match(label);
    if (!range.hasMatch())
        return std::nullopt;

    const QString startWord = range.captured(1);
    const QString endWord = range.hasCaptured(4) ? range.captured(4) : startWord;
    const int startMonth = monthNumber(startWord);
    const int endMonth = monthNumber(endWord);
    // A label with a year only at its start lends that year to the end. With no year at all there
    // is no result.
    const QString endYearText = range.hasCaptured(6) ? range.captured(6) : range.captured(3);
    if (startMonth == 0 || endMonth == 0 || endYearText.isEmpty())
        return std::nullopt;

    const int endYear = endYearText.toInt();
    // An end month before the start month means the range crosses New Year: "Dec. 28 - Jan. 3,
    // 2025" starts in 2024. A year written at the start overrides this.
    int startYear = endMonth < startMonth ? endYear - 1 : endYear;
    if (range.hasCaptured(3))
        startYear = range.captured(3).toInt();

    return orderedPair(labelDay(startYear, startMonth, range.captured(2).toInt()),
                       labelDay(endYear, endMonth, range.captured(5).toInt()));
}
