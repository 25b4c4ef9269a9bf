#include "website-editor/shared-pages/website/trip-dates.h"

#include "foundation/contract.h"

#include <array>
#include <cstring>

namespace {

const std::array<const char*, 12> monthWords = {"Jan.", "Feb.", "March", "April", "May",  "June",
                                                "July", "Aug.", "Sep.",  "Oct.",  "Nov.", "Dec."};
const std::array<const char*, 12> monthKeys = {"jan", "feb", "mar", "apr", "may", "jun",
                                               "jul", "aug", "sep", "oct", "nov", "dec"};

QString padded(int number, int width) {
    return QString::number(number).rightJustified(width, QLatin1Char('0'));
}

QString ordinalSuffix(int day) {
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
int monthNumber(QStringView word) {
    if (word.size() < 3)
        return 0;
    // The word's letters are ASCII: setting 0x20 makes them lower case.
    char key[3];
    for (int i = 0; i < 3; ++i)
        key[i] = char(word[i].unicode() | 0x20);
    for (int i = 0; i < 12; ++i) {
        if (std::memcmp(key, monthKeys[i], 3) == 0)
            return i + 1;
    }
    return 0;
}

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

// Reads a date label from the front, as the website's scripts read it: blanks
// are ECMAScript's white space, letters and digits ASCII only.
class LabelReader {
  public:
    explicit LabelReader(QStringView text) : m_text(text) {}

    // The reader of the rest of the text without its leading and trailing white space.
    LabelReader trimmed() const { return LabelReader(trimView(m_text.sliced(m_at))); }

    bool atEnd() const { return m_at == m_text.size(); }
    qsizetype at() const { return m_at; }
    void moveTo(qsizetype at) { m_at = at; }

    // Skips blanks; how many there were.
    qsizetype blanks() {
        const qsizetype from = m_at;
        while (m_at < m_text.size() && isBlank(m_text[m_at].unicode()))
            ++m_at;
        return m_at - from;
    }
    // Only blanks are left.
    bool blanksToEnd() {
        blanks();
        return atEnd();
    }
    bool character(char16_t c) {
        if (m_at == m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    // En dash, em dash or hyphen-minus.
    bool dash() { return character(u'\u2013') || character(u'\u2014') || character(u'-'); }
    // A run of letters (empty when there is none).
    QStringView letters() {
        const qsizetype from = m_at;
        while (m_at < m_text.size() && isLetter(m_text[m_at].unicode()))
            ++m_at;
        return m_text.sliced(from, m_at - from);
    }
    // How many digits follow, up to `most`.
    qsizetype digitsAhead(qsizetype most) const {
        qsizetype count = 0;
        while (count < most && m_at + count < m_text.size() && isDigit(m_text[m_at + count].unicode()))
            ++count;
        return count;
    }
    // The number of the next `count` characters, all digits.
    int number(qsizetype count) {
        int value = 0;
        for (qsizetype i = 0; i < count; ++i)
            value = value * 10 + (m_text[m_at++].unicode() - u'0');
        return value;
    }
    // "st", "nd", "rd" or "th".
    bool ordinal() {
        if (m_at + 2 > m_text.size())
            return false;
        const QStringView two = m_text.sliced(m_at, 2);
        if (two != u"st" && two != u"nd" && two != u"rd" && two != u"th")
            return false;
        m_at += 2;
        return true;
    }
    // The shape of an ISO day: four digits, a hyphen, two digits, a hyphen, two digits.
    QStringView isoDay() {
        const qsizetype from = m_at;
        const auto digits = [this](qsizetype count) {
            if (digitsAhead(count) != count)
                return false;
            m_at += count;
            return true;
        };
        if (digits(4) && character(u'-') && digits(2) && character(u'-') && digits(2))
            return m_text.sliced(from, 10);
        m_at = from;
        return {};
    }

  private:
    static bool isBlank(char16_t c) { return c != 0x0085 && isTrimSpace(c); }
    static bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    QStringView m_text;
    qsizetype m_at = 0;
};

// A month word, an optional full stop and blanks, as the label reads them.
std::optional<QStringView> monthWord(LabelReader& reader) {
    const QStringView word = reader.letters();
    if (word.isEmpty())
        return std::nullopt;
    reader.character(u'.');
    if (reader.blanks() == 0)
        return std::nullopt;
    return word;
}

// A label's year is absent.
constexpr int noYear = -1;

// The end of a label after its last day: an optional ordinal, then an
// optional year (after an optional comma and blanks, or straight after the
// day), then blanks only. The year, or noYear when there is none.
std::optional<int> labelEndYear(LabelReader reader) {
    reader.ordinal();
    const qsizetype beforeYear = reader.at();
    reader.character(u',');
    reader.blanks();
    if (reader.digitsAhead(5) == 4) {
        const int year = reader.number(4);
        if (reader.blanksToEnd())
            return year;
    }
    reader.moveTo(beforeYear);
    if (reader.blanksToEnd())
        return noYear;
    return std::nullopt;
}

// A text range in the style of tripDateRange: "March 1st – March 8th, 2025",
// "March 1 – 8, 2025", "Dec. 28 – Jan. 4, 2025".
std::optional<TripDatePair> textRange(LabelReader reader) {
    reader.blanks();
    const std::optional<QStringView> startWord = monthWord(reader);
    const qsizetype startDigits = reader.digitsAhead(3);
    if (!startWord || startDigits == 0 || startDigits > 2)
        return std::nullopt;
    const int startDay = reader.number(startDigits);
    reader.ordinal();
    int startYear = noYear;
    if (reader.character(u',')) {
        reader.blanks();
        if (reader.digitsAhead(5) != 4)
            return std::nullopt;
        startYear = reader.number(4);
    }
    reader.blanks();
    if (!reader.dash())
        return std::nullopt;
    reader.blanks();

    std::optional<QStringView> endWord = startWord;
    if (reader.digitsAhead(1) == 0) {
        endWord = monthWord(reader);
        if (!endWord)
            return std::nullopt;
    }
    // The end day has one or two digits; a year may follow it without a
    // separator ("8 2025", "82025"), so the shorter day is tried too.
    const qsizetype endDigits = reader.digitsAhead(2);
    for (qsizetype length = endDigits; length > 0; --length) {
        LabelReader rest = reader;
        const int endDay = rest.number(length);
        const std::optional<int> endYearRead = labelEndYear(rest);
        if (!endYearRead)
            continue;
        const int startMonth = monthNumber(*startWord);
        const int endMonth = monthNumber(*endWord);
        const int endYear = *endYearRead != noYear ? *endYearRead : startYear;
        if (startMonth == 0 || endMonth == 0 || endYear == noYear)
            return std::nullopt;
        if (startYear == noYear)
            startYear = endMonth < startMonth ? endYear - 1 : endYear;
        return orderedPair(labelDay(startYear, startMonth, startDay), labelDay(endYear, endMonth, endDay));
    }
    return std::nullopt;
}

} // namespace

std::optional<QDate> tripDate(const QString& text) {
    return dayOfText(text);
}

QString tripDateValue(const QDate& date) {
    const int year = date.year();
    if (year < 0 || year > 9999)
        return padded(year, 4) + QLatin1Char('-') + padded(date.month(), 2) + QLatin1Char('-') +
               padded(date.day(), 2);
    // The common case, written without the temporaries of the general one.
    char16_t text[10] = {};
    const auto put = [&text](int at, int number, int width) {
        for (int i = at + width - 1; i >= at; --i, number /= 10)
            text[i] = char16_t(u'0' + number % 10);
    };
    put(0, year, 4);
    text[4] = u'-';
    put(5, date.month(), 2);
    text[7] = u'-';
    put(8, date.day(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

int tripListingOrder(const QDate& start) {
    return start.month() * 100 + start.day();
}

QString tripDateRange(const QDate& start, const QDate& end) {
    QString label = labelEnd(start);
    if (start.year() != end.year())
        label += QStringLiteral(", ") + QString::number(start.year());
    label += QStringLiteral(" \u2013 ") + labelEnd(end) + QStringLiteral(", ") + QString::number(end.year());
    return label;
}

std::optional<TripDatePair> tripDatesFromLabel(const QString& label) {
    LabelReader whole(label);
    // Two ISO days joined by a dash with blanks on both sides, blanks around.
    LabelReader iso = whole.trimmed();
    const QStringView firstDay = iso.isoDay();
    if (!firstDay.isEmpty() && iso.blanks() > 0 && iso.dash() && iso.blanks() > 0) {
        const QStringView lastDay = iso.isoDay();
        if (!lastDay.isEmpty() && iso.atEnd())
            return orderedPair(dayOfText(firstDay), dayOfText(lastDay));
    }
    return textRange(whole);
}
