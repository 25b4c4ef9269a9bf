/*
 * Tables of accepted and refused values for the helpers that judge text, JSON keys, whole numbers,
 * patterns, day dates and ISO instants. Most checks are a pair of slots: the _data slot adds one
 * row for each case, and its partner fetches the columns and compares the helper's answer.
 * Instants have two readers, parseIsoInstant and parseLenientIsoInstant, and the same text may be
 * taken by one and refused by the other, so each has its own table. Text without a zone is local
 * time, so its expected instants are computed in the zone the tests run in.
 */
#include "foundation/contract.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <QTest>

// Lets a test column hold either an instant or nothing. It has to stand outside the namespaces,
// because it specialises a Qt template.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Rows are written as code points, and a character above U+FFFF becomes two UTF-16 units here,
// which the length checks depend on.
QString fromUcs4(std::u32string_view text) {
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

Json parsed(const char* text) {
    return Json::parse(text);
}

// 2026-03-29 02:30 local time as both readers take it: where the clock skips
// that hour (central Europe; the tests run there as well as in UTC), moved
// forward by the gap to 03:30 local time, elsewhere as it stands.
qint64 skippedHourRead() {
    // An invalid QDateTime has no usable instant, so 03:30 is then spelled out; in central Europe
    // that is 01:30 UTC.
    const QDateTime asWritten(QDate(2026, 3, 29), QTime(2, 30));
    return asWritten.isValid() ? asWritten.toMSecsSinceEpoch()
                               : QDateTime(QDate(2026, 3, 29), QTime(3, 30)).toMSecsSinceEpoch();
}

// 2026-10-25 02:30 local time as both readers take it: where the clock shows
// that hour twice (central Europe), the earlier, still in summer time.
qint64 repeatedHourRead() {
    // 02:30 in summer time is 00:30 UTC, the later one would be 01:30 UTC. Writing it in UTC keeps
    // the expectation independent of which of the two QDateTime picks. Only this exact TZ value is
    // recognised; other zones take the plain path.
    if (qgetenv("TZ") == "Europe/Berlin")
        return QDateTime(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc()).toMSecsSinceEpoch();
    return QDateTime(QDate(2026, 10, 25), QTime(2, 30)).toMSecsSinceEpoch();
}

} // namespace

class ContractTest : public QObject {
    Q_OBJECT
  private slots:
    // Exactly the Unicode White_Space characters and U+FEFF are trimmed, nothing else.
    void trimSpacesAreWhiteSpaceAndByteOrderMark() {
        const QSet<char32_t> expected{0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
                                      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                      0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
        QSet<char32_t> found;
        // Walks all 1,114,112 code points, so the comparison of the sets fails for an extra
        // character as well as for a missing one.
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (isTrimSpace(c))
                found.insert(c);
        }
        QCOMPARE(found, expected);
    }

    // The ECMAScript white space: the trimmed characters but U+0085.
    void ecmaSpaceClassIsScriptWhiteSpace() {
        // The class is only a piece of a pattern; wholePattern makes it match a string of exactly
        // one such character.
        const QRegularExpression space = wholePattern(ecmaSpaceClass());
        // One UTF-16 unit is enough, since the trimmed characters all lie below U+10000.
        // Surrogates are skipped because one alone is not valid text to match against.
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const bool expected = isTrimSpace(c) && c != 0x0085;
            QVERIFY2(space.match(QString(QChar(char16_t(c)))).hasMatch() == expected,
                     qPrintable(QString::number(quint32(c), 16)));
        }
    }

    void trimText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        // A null QString compares equal to an empty one, so the table does not tell the two apart.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only spaces") << QStringLiteral(" \t\r\n ") << QString();
        QTest::newRow("ascii around") << QStringLiteral("  Ops \n") << QStringLiteral("Ops");
        QTest::newRow("inner kept") << QStringLiteral(" a  b ") << QStringLiteral("a  b");
        QTest::newRow("no-break space") << fromUcs4(U"\u00A0Trip\u00A0") << QStringLiteral("Trip");
        QTest::newRow("byte order mark") << fromUcs4(U"\uFEFFname\uFEFF") << QStringLiteral("name");
        QTest::newRow("line separator") << fromUcs4(U"\u2028x\u2029") << QStringLiteral("x");
        QTest::newRow("ideographic space") << fromUcs4(U"\u3000\u65C5\u3000") << fromUcs4(U"\u65C5");
        QTest::newRow("next line and ogham") << fromUcs4(U"\u0085\u1680y\u205F\u202F") << QStringLiteral("y");
        // The characters in this row and the next two show nothing on screen but are not
        // White_Space, so trimming stops at them: " U+2060 " loses its two blanks and keeps
        // U+2060.
        QTest::newRow("zero width space is text") << fromUcs4(U"\u200Bz\u200B") << fromUcs4(U"\u200Bz\u200B");
        QTest::newRow("mongolian vowel separator is text") << fromUcs4(U"\u180Ez") << fromUcs4(U"\u180Ez");
        QTest::newRow("word joiner is text") << fromUcs4(U" \u2060 ") << fromUcs4(U"\u2060");
        QTest::newRow("emoji at the edges")
            << fromUcs4(U" \U0001F30D a \U0001F30D\u3000") << fromUcs4(U"\U0001F30D a \U0001F30D");
    }
    void trimText() {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        // The leading :: is needed because this slot has the same name and hides the free function
        // inside the class.
        QCOMPARE(::trimText(text), trimmed);
        // isTrimmed must say yes exactly when trimming would change nothing, and so must accept
        // whatever trimText returns.
        QCOMPARE(isTrimmed(text), text == trimmed);
        QVERIFY(isTrimmed(trimmed));
    }

    void exactKeys_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("atLeast");
        QTest::newRow("same keys") << QByteArray(R"({"id":1,"name":"a"})") << true << true;
        QTest::newRow("other order") << QByteArray(R"({"name":"a","id":1})") << true << true;
        // A key counts as present whatever its value, null included.
        QTest::newRow("null value counts") << QByteArray(R"({"id":null,"name":null})") << true << true;
        // The one row where the two answers differ: an extra key breaks the exact match but not
        // the minimum.
        QTest::newRow("one more key") << QByteArray(R"({"id":1,"name":"a","x":0})") << false << true;
        QTest::newRow("one missing") << QByteArray(R"({"id":1})") << false << false;
        // The number of keys is right, but names are compared with their case, so "Name" does not
        // stand in for "name".
        QTest::newRow("missing, another instead") << QByteArray(R"({"id":1,"Name":"a"})") << false << false;
        QTest::newRow("array") << QByteArray(R"(["id","name"])") << false << false;
        QTest::newRow("text") << QByteArray(R"("id")") << false << false;
    }
    void exactKeys() {
        QFETCH(QByteArray, json);
        QFETCH(bool, exact);
        QFETCH(bool, atLeast);
        const Json value = parsed(json.constData());
        QCOMPARE(hasExactKeys(value, {"id", "name"}), exact);
        QCOMPARE(hasKeys(value, {"id", "name"}), atLeast);
    }

    void emptyKeySets() {
        QVERIFY(hasExactKeys(parsed("{}"), {}));
        QVERIFY(!hasExactKeys(parsed(R"({"a":1})"), {}));
        QVERIFY(hasKeys(parsed(R"({"a":1})"), {}));
        // Even with no key required the value has to be an object, so an empty array is refused.
        QVERIFY(!hasKeys(parsed("[]"), {}));
    }

    void wholeNumbers_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("inRange"); // within [-5, 10]
        QTest::newRow("3") << QByteArray("3") << true << true;
        // The way the number is written decides, not its value: 3.0 and 3e0 equal 3 and are still
        // refused.
        QTest::newRow("3.0") << QByteArray("3.0") << false << false;
        QTest::newRow("3e0") << QByteArray("3e0") << false << false;
        QTest::newRow("text 3") << QByteArray(R"("3")") << false << false;
        QTest::newRow("true") << QByteArray("true") << false << false;
        QTest::newRow("null") << QByteArray("null") << false << false;
        QTest::newRow("zero") << QByteArray("0") << true << true;
        QTest::newRow("lowest") << QByteArray("-5") << true << true;
        QTest::newRow("below") << QByteArray("-6") << true << false;
        QTest::newRow("highest") << QByteArray("10") << true << true;
        QTest::newRow("above") << QByteArray("11") << true << false;
        // This is 2^64 - 1, the largest that fits an unsigned 64-bit integer. Converted to signed
        // it would become -1 and fall within [-5, 10], so the range check has to treat it as
        // unsigned.
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << true << false;
        // One more no longer fits 64 bits, so it does not count as a whole number at all.
        QTest::newRow("past 64 bits") << QByteArray("18446744073709551616") << false << false;
        QTest::newRow("smallest signed") << QByteArray("-9223372036854775808") << true << false;
    }
    void wholeNumbers() {
        QFETCH(QByteArray, json);
        QFETCH(bool, whole);
        QFETCH(bool, inRange);
        const Json value = parsed(json.constData());
        QCOMPARE(isWholeNumber(value), whole);
        QCOMPARE(isWholeNumberIn(value, -5, 10), inRange);
    }

    void wholeNumberRangesAtTheEdges() {
        const Json largest = parsed("9223372036854775807");
        // 2^63, one past the largest qint64. It must be refused even when the range reaches up to
        // that maximum.
        const Json unsignedPast = parsed("9223372036854775808");
        QVERIFY(isWholeNumberIn(largest, 0, std::numeric_limits<qint64>::max()));
        QVERIFY(!isWholeNumberIn(unsignedPast, 0, std::numeric_limits<qint64>::max()));
        QVERIFY(!isWholeNumberIn(parsed("5"), -10, -1));
        // Both ends belong to the range: 5 is within 5 to 5, and 4 is not.
        QVERIFY(isWholeNumberIn(parsed("5"), 5, 5));
        QVERIFY(!isWholeNumberIn(parsed("4"), 5, 5));
    }

    // Lengths are UTF-16 code units; the text must already be trimmed.
    void trimmedTexts_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("fits") << jsonText(QStringLiteral("abc")) << true;
        QTest::newRow("too short") << jsonText(QStringLiteral("a")) << false;
        QTest::newRow("too long") << jsonText(QStringLiteral("abcde")) << false;
        // The globe takes two units, so two of them just reach the upper limit of 4, although a
        // reader sees two characters.
        QTest::newRow("two emoji are four units") << jsonText(fromUcs4(U"\U0001F30D\U0001F30D")) << true;
        QTest::newRow("three emoji are six units")
            << jsonText(fromUcs4(U"\U0001F30D\U0001F30D\U0001F30D")) << false;
        // Three units would fit, so the no-break space at the end is the only reason to refuse.
        QTest::newRow("untrimmed") << jsonText(fromUcs4(U"ab\u00A0")) << false;
        // As text, "123" would have a fitting length; the number is refused for its type and is
        // not converted.
        QTest::newRow("number") << Json(123) << false;
        QTest::newRow("null") << Json() << false;
    }
    void trimmedTexts() {
        QFETCH(Json, value);
        QFETCH(bool, ok);
        QCOMPARE(isTrimmedText(value, 2, 4), ok);
    }

    void patternsMatchWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("digits") << QStringLiteral("2025") << true;
        // A plain $ in a regular expression also matches before a final newline, so this row fails
        // if the pattern is anchored that way.
        QTest::newRow("trailing newline") << QStringLiteral("2025\n") << false;
        QTest::newRow("leading text") << QStringLiteral("x2025") << false;
        QTest::newRow("trailing text") << QStringLiteral("2025x") << false;
        // Only the ASCII digits count, not the digits of other scripts that Unicode also classes
        // as digits.
        QTest::newRow("arabic-indic digits") << fromUcs4(U"\u0662\u0660\u0662\u0665") << false;
        QTest::newRow("fullwidth digits") << fromUcs4(U"\uFF12\uFF10") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void patternsMatchWhole() {
        QFETCH(QString, text);
        QFETCH(bool, matches);
        // The alternation tests the grouping. If the anchors were put around it without a group, ^
        // would bind only to the first branch, and "2025x" would match through its leading digits.
        const QRegularExpression pattern = wholePattern(QStringLiteral("[0-9]+|[0-9]+-[0-9]+"));
        QCOMPARE(matchesText(jsonText(text), pattern), matches);
        // The digits would match as text, but a JSON number is not text.
        QVERIFY(!matchesText(Json(2025), pattern));
    }

    void dayDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ordinary") << QStringLiteral("2025-06-14") << true;
        QTest::newRow("leap day") << QStringLiteral("2024-02-29") << true;
        // The day is checked against the real calendar: 2024 has a 29 February and 2025 has none.
        QTest::newRow("no leap day in 2025") << QStringLiteral("2025-02-29") << false;
        QTest::newRow("30 February") << QStringLiteral("2025-02-30") << false;
        QTest::newRow("31 April") << QStringLiteral("2025-04-31") << false;
        QTest::newRow("month 13") << QStringLiteral("2025-13-01") << false;
        QTest::newRow("month 0") << QStringLiteral("2025-00-10") << false;
        QTest::newRow("day 0") << QStringLiteral("2025-01-00") << false;
        // Dates are accepted from 2000-01-01 to 2099-12-31, both included. The two rows after
        // these limits are real dates and are refused all the same.
        QTest::newRow("first") << QStringLiteral("2000-01-01") << true;
        QTest::newRow("last") << QStringLiteral("2099-12-31") << true;
        QTest::newRow("last century") << QStringLiteral("1999-12-31") << false;
        QTest::newRow("next century") << QStringLiteral("2100-01-01") << false;
        QTest::newRow("one-digit month") << QStringLiteral("2025-1-01") << false;
        QTest::newRow("one-digit day") << QStringLiteral("2025-01-1") << false;
        QTest::newRow("trailing newline") << QStringLiteral("2025-01-01\n") << false;
        QTest::newRow("leading space") << QStringLiteral(" 2025-01-01") << false;
        QTest::newRow("with time") << QStringLiteral("2025-01-01T00:00:00Z") << false;
        QTest::newRow("slashes") << QStringLiteral("2025/01/01") << false;
        QTest::newRow("arabic-indic digits")
            << fromUcs4(U"\u0662\u0660\u0662\u0665-\u0660\u0661-\u0660\u0661") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void dayDates() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // The overloads for plain text and for a JSON value have to agree on each row.
        QCOMPARE(isDayDate(text), ok);
        QCOMPARE(isDayDate(jsonText(text)), ok);
    }

    void dayDateOnlyFromText() {
        // The digits of a valid day given as a number are refused, as is a valid date wrapped in
        // an array.
        QVERIFY(!isDayDate(Json(20250101)));
        QVERIFY(!isDayDate(Json()));
        QVERIFY(!isDayDate(parsed(R"(["2025-01-01"])")));
    }

    // The run in central Europe meets the gap: 02:30 local is 01:30 UTC and shows as 03:30.
    void skippedHourInCentralEurope() {
        const std::optional<IsoInstant> instant = parseLenientIsoInstant(QStringLiteral("2026-03-29T02:30:00"));
        QVERIFY(instant);
        // Without TZ set to Europe/Berlin the time is expected to stand as written, and the test
        // ends here.
        if (qgetenv("TZ") != "Europe/Berlin") {
            QCOMPARE(localDateTimeText(*instant), QStringLiteral("2026-03-29 02:30:00.000"));
            return;
        }
        QCOMPARE(instant->msecsSinceEpoch,
                 QDateTime(QDate(2026, 3, 29), QTime(1, 30), QTimeZone::utc()).toMSecsSinceEpoch());
        QCOMPARE(localDateTimeText(*instant), QStringLiteral("2026-03-29 03:30:00.000"));
        // Both readers must place the skipped time on the same instant.
        QCOMPARE(parseIsoInstant(QStringLiteral("2026-03-29T02:30:00"))->msecsSinceEpoch, instant->msecsSinceEpoch);
    }

    // ISO 8601 dates and date-times as instants; zone-less values are local time.
    void isoInstants_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("msecs"); // -1: refused
        const qint64 noon = QDateTime(QDate(2025, 1, 5), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        const qint64 localMidnight = QDateTime(QDate(2025, 1, 5), QTime(0, 0)).toMSecsSinceEpoch();
        QTest::newRow("date alone, local") << QStringLiteral("2025-01-05") << localMidnight;
        QTest::newRow("date-time in UTC") << QStringLiteral("2025-01-05T12:00:00Z") << noon;
        // The offset is taken off the written time: 14:30 less 2:30 is 12:00 UTC.
        QTest::newRow("with an offset") << QStringLiteral("2025-01-05T14:30:00+02:30") << noon;
        QTest::newRow("space and fraction") << QStringLiteral("2025-01-05 12:00:00.250Z") << noon + 250;
        QTest::newRow("basic form") << QStringLiteral("20250105T120000Z") << noon;
        QTest::newRow("empty") << QString() << qint64(-1);
        QTest::newRow("not a date") << QStringLiteral("yesterday") << qint64(-1);
        QTest::newRow("no such day") << QStringLiteral("2025-02-30") << qint64(-1);
        // Fields out of range are refused by this reader. The lenient one carries 24:00 over to
        // the next day.
        QTest::newRow("no such hour") << QStringLiteral("2025-01-05T24:00:00Z") << qint64(-1);
        QTest::newRow("offset out of range") << QStringLiteral("2025-01-05T12:00:00+24:00") << qint64(-1);
        QTest::newRow("mixed forms") << QStringLiteral("2025-0105") << qint64(-1);
        QTest::newRow("trailing text") << QStringLiteral("2025-01-05Z!") << qint64(-1);
        // Neither reader accepts everything the other does: the lower-case t passes here and fails
        // in the lenient table, and the mixed colons two rows down are the other way round.
        QTest::newRow("lower-case t") << QStringLiteral("2025-01-05t12:00:00Z") << noon;
        QTest::newRow("hours alone") << QStringLiteral("2025-01-05T12Z") << noon;
        QTest::newRow("colons mixed") << QStringLiteral("2025-01-05T12:0000Z") << qint64(-1);
        // Nine fraction digits are the limit; a tenth is refused, even when it is a zero.
        QTest::newRow("nine fraction digits") << QStringLiteral("2025-01-05T12:00:00.250000000Z") << noon + 250;
        QTest::newRow("ten fraction digits") << QStringLiteral("2025-01-05T12:00:00.2500000000Z") << qint64(-1);
        QTest::newRow("blank before the zone") << QStringLiteral("2025-01-05T12:00:00 Z") << qint64(-1);
        QTest::newRow("signed year") << QStringLiteral("+2025-01-05") << qint64(-1);
        QTest::newRow("year zero") << QStringLiteral("0000-01-05T12:00:00Z") << qint64(-1);
        // Local times the clock skips or repeats where summer time begins or ends are read,
        // whatever the computer's zone: a reply's acceptance never depends on it.
        QTest::newRow("skipped local hour") << QStringLiteral("2026-03-29T02:30:00") << skippedHourRead();
        QTest::newRow("repeated local hour") << QStringLiteral("2026-10-25T02:30:00") << repeatedHourRead();
    }
    void isoInstants() {
        QFETCH(QString, text);
        QFETCH(qint64, msecs);
        const std::optional<IsoInstant> instant = parseIsoInstant(text);
        // A negative value stands for a refusal, so this table cannot hold an accepted instant
        // before 1970.
        QCOMPARE(instant.has_value(), msecs >= 0);
        if (instant)
            QCOMPARE(instant->msecsSinceEpoch, msecs);
    }

    // The lenient reading: every date, time and zone form, fields carried over
    // into the next, fractions kept to the microsecond.
    void lenientIsoInstants_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("msecs"); // none: refused
        QTest::addColumn<int>("subMillisecondNanos");
        const auto utc = [](int year, int month, int day, int hour = 0, int minute = 0) {
            return std::optional(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch());
        };
        const auto local = [](int year, int month, int day, int hour = 0) {
            return std::optional(QDateTime(QDate(year, month, day), QTime(hour, 0)).toMSecsSinceEpoch());
        };
        const std::optional<qint64> noon = utc(2025, 1, 5, 12);
        // An empty optional marks a refusal here, because instants before 1970 are expected below
        // and are negative themselves.
        const std::optional<qint64> refused;
        // Written as a number because QDate has no year 0.
        const qint64 yearZero = -62167219200000; // 0000-01-01T00:00:00Z
        // Exactly 100,000,000 days of 86,400,000 ms. The readable range goes this far on either
        // side of 1970, with both ends included.
        const qint64 lastInstant = 8640000000000000;
        // Dates and years.
        QTest::newRow("date alone, local") << "2025-01-05" << local(2025, 1, 5) << 0;
        QTest::newRow("basic date, local") << "20250105" << local(2025, 1, 5) << 0;
        QTest::newRow("mixed date forms") << "2025-0105" << refused << 0;
        QTest::newRow("plus sign") << "+2025-01-05T12:00:00Z" << noon << 0;
        QTest::newRow("six-digit year") << "+002025-01-05T12:00:00Z" << noon << 0;
        // Without separators the last four digits are month and day, so 020250105 splits into
        // 02025, 01 and 05.
        QTest::newRow("five-digit basic") << "020250105T12Z" << noon << 0;
        QTest::newRow("year zero") << "0000-01-01T00:00:00Z" << std::optional(yearZero) << 0;
        // Year -1 comes directly before year 0, so its last day starts 86,400,000 ms before
        // yearZero.
        QTest::newRow("minus sign") << "-000001-12-31T00:00Z" << std::optional(yearZero - 86400000) << 0;
        QTest::newRow("three-digit year") << "202-01-05" << refused << 0;
        QTest::newRow("seven-digit year") << "2025000-01-05" << refused << 0;
        QTest::newRow("last instant") << "+275760-09-13T00:00:00Z" << std::optional(lastInstant) << 0;
        // One millisecond past the limit is enough to be refused, so the range is checked after
        // the fraction is added.
        QTest::newRow("past the last instant") << "+275760-09-13T00:00:00.001Z" << refused << 0;
        QTest::newRow("first instant") << "-271821-04-20T00:00:00Z" << std::optional(-lastInstant) << 0;
        QTest::newRow("before the first instant") << "-271821-04-19T23:59:59Z" << refused << 0;
        // Times.
        QTest::newRow("T, hours") << "2025-01-05T12Z" << noon << 0;
        QTest::newRow("blank, hours and minutes") << "2025-01-05 12:00Z" << noon << 0;
        QTest::newRow("minutes without colon") << "2025-01-05T1200Z" << noon << 0;
        QTest::newRow("colons mixed") << "2025-01-05T12:0000Z" << noon << 0;
        QTest::newRow("basic time") << "20250105T120000Z" << noon << 0;
        QTest::newRow("local time") << "2025-01-05T12:00" << local(2025, 1, 5, 12) << 0;
        QTest::newRow("lower-case t") << "2025-01-05t12:00Z" << refused << 0;
        QTest::newRow("one hour digit") << "2025-01-05T1Z" << refused << 0;
        QTest::newRow("trailing blank") << "2025-01-05 " << refused << 0;
        QTest::newRow("trailing text") << "2025-01-05T12:00:00Z!" << refused << 0;
        QTest::newRow("non-ASCII digits") << QStringLiteral("\uFF12025-01-05") << refused << 0;
        QTest::newRow("empty") << "" << refused << 0;
        // Fractions.
        QTest::newRow("point, milliseconds") << "2025-01-05T12:00:00.250Z" << std::optional(*noon + 250) << 0;
        // Fraction digits count from the left, so a single 5 is half a second, 500 ms, and not 5
        // ms.
        QTest::newRow("comma, one digit") << "2025-01-05T12:00:00,5Z" << std::optional(*noon + 500) << 0;
        // The fraction is split in two: .123456 gives 123 ms in the instant and 456 microseconds,
        // 456000 ns, in the second field.
        QTest::newRow("microseconds kept") << "2025-01-05T12:00:00.123456Z" << std::optional(*noon + 123) << 456000;
        // Digits after the sixth are cut, not rounded: .0000019 leaves one microsecond, 1000 ns,
        // and not 2000.
        QTest::newRow("further digits dropped") << "2025-01-05T12:00:00.0000019Z" << noon << 1000;
        QTest::newRow("fraction without seconds") << "2025-01-05T12:00.5Z" << refused << 0;
        // Zones.
        QTest::newRow("z") << "2025-01-05T12:00:00z" << noon << 0;
        // One blank may stand before the zone, and a second one is refused further down. The
        // strict reader refuses even the first.
        QTest::newRow("blank before Z") << "2025-01-05T12:00:00 Z" << noon << 0;
        QTest::newRow("+HH:MM") << "2025-01-05T14:30:00+02:30" << noon << 0;
        QTest::newRow("+HHMM") << "2025-01-05T14:30+0230" << noon << 0;
        // A negative offset is added back: 07:00 plus 5 hours is 12:00 UTC.
        QTest::newRow("-HH") << "2025-01-05T07:00:00-05" << noon << 0;
        QTest::newRow("blank before an offset") << "2025-01-05T14:30:00 +02:30" << noon << 0;
        QTest::newRow("two blanks") << "2025-01-05T12:00:00  Z" << refused << 0;
        QTest::newRow("one offset digit") << "2025-01-05T12:00:00+2" << refused << 0;
        QTest::newRow("zone without time") << "2025-01-05Z" << refused << 0;
        // Fields carried over.
        QTest::newRow("February 30") << "2025-02-30T00:00Z" << utc(2025, 3, 2) << 0;
        QTest::newRow("February 29 of a common year") << "2023-02-29" << local(2023, 3, 1) << 0;
        QTest::newRow("month 13") << "2025-13-01T00:00Z" << utc(2026, 1, 1) << 0;
        // Counting goes backwards as well: month 0 is December of the year before, and day 0 is
        // the last day of the month before.
        QTest::newRow("month 0") << "2025-00-10T00:00Z" << utc(2024, 12, 10) << 0;
        QTest::newRow("day 0") << "2025-01-00T00Z" << utc(2024, 12, 31) << 0;
        QTest::newRow("hour 24") << "2025-01-05T24:00:00Z" << utc(2025, 1, 6) << 0;
        QTest::newRow("second 60") << "2025-01-05T23:59:60Z" << utc(2025, 1, 6) << 0;
        // 99 minutes are one hour and 39 minutes, so 12:99 becomes 13:39.
        QTest::newRow("minute 99") << "2025-01-05T12:99Z" << utc(2025, 1, 5, 13, 39) << 0;
        // An offset of a full day moves the date: 12:00 on the 6th less 24 hours is noon on the
        // 5th.
        QTest::newRow("offset +24:00") << "2025-01-06T12:00:00+24:00" << noon << 0;
        QTest::newRow("offset minutes 60") << "2025-01-05T13:00+00:60" << noon << 0;
        // Local times the clock skips or repeats where summer time begins or ends.
        QTest::newRow("skipped local hour") << "2026-03-29T02:30:00" << std::optional(skippedHourRead()) << 0;
        QTest::newRow("skipped hour, basic") << "20260329T0230" << std::optional(skippedHourRead()) << 0;
        QTest::newRow("repeated local hour") << "2026-10-25T02:30:00" << std::optional(repeatedHourRead()) << 0;
    }
    void lenientIsoInstants() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, msecs);
        QFETCH(int, subMillisecondNanos);
        const std::optional<IsoInstant> instant = parseLenientIsoInstant(text);
        // Acceptance is compared first, so the optionals are read only when both hold a value. For
        // a refused row the 0 in the last column is never looked at.
        QCOMPARE(instant.has_value(), msecs.has_value());
        if (instant) {
            QCOMPARE(instant->msecsSinceEpoch, *msecs);
            QCOMPARE(instant->subMillisecondNanos, subMillisecondNanos);
        }
    }
};

QTEST_GUILESS_MAIN(ContractTest)
#include "contract-test.moc"
