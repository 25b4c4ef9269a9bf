/*
 * Checks the conversions between trip dates and text: single days in year-month-day form, the
 * written label of a date range, and the reading of such labels in several spellings. Each table
 * has one row per rule or edge case, and an invalid QDate stands for "nothing is read". The last
 * test ties writer and reader together by making labels for many date pairs and reading them back.
 * A change to the wording on one side therefore needs the other side to follow.
 */
#include "website-editor/shared-pages/website/trip-dates.h"

#include <QTest>

class TripDatesTest : public QObject {
    Q_OBJECT
  private slots:
    // The accepted form is four, two and two ASCII digits joined by hyphens, with nothing around
    // them, and the day must exist in the calendar.
    void readsStrictDays_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // invalid: nothing

        QTest::newRow("plain") << "2025-03-01" << QDate(2025, 3, 1);
        QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
        // 2000 is divisible by 400 and has a leap day; 2100, two rows down, is divisible by 100
        // only and has none.
        QTest::newRow("leap day of a 400 year") << "2000-02-29" << QDate(2000, 2, 29);
        QTest::newRow("no leap day in a common year") << "2025-02-29" << QDate();
        QTest::newRow("no leap day in a 100 year") << "2100-02-29" << QDate();
        QTest::newRow("February 30") << "2025-02-30" << QDate();
        QTest::newRow("April 31") << "2025-04-31" << QDate();
        QTest::newRow("month 13") << "2025-13-01" << QDate();
        QTest::newRow("month 0") << "2025-00-10" << QDate();
        QTest::newRow("day 0") << "2025-01-00" << QDate();
        QTest::newRow("year before 2000") << "1999-12-31" << QDate(1999, 12, 31);
        // A year with a leading zero is fine here, whereas a written label with the year 0999 is
        // refused in readsLabels_data().
        QTest::newRow("year 0987") << "0987-03-05" << QDate(987, 3, 5);
        QTest::newRow("year 9999") << "9999-12-31" << QDate(9999, 12, 31);
        QTest::newRow("one-digit month") << "2025-2-03" << QDate();
        QTest::newRow("two-digit year") << "25-02-03" << QDate();
        QTest::newRow("five-digit year") << "20250-02-03" << QDate();
        QTest::newRow("leading blank") << " 2025-02-03" << QDate();
        // Worth a row of its own, because a "$" in a regular expression also matches just before a
        // final line break.
        QTest::newRow("trailing line break") << "2025-02-03\n" << QDate();
        QTest::newRow("trailing blank") << "2025-02-03 " << QDate();
        // Arabic-Indic digits spelling 2025: they are digits to Unicode, but only ASCII digits
        // count here.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0662\u0660\u0662\u0665-02-03") << QDate();
        QTest::newRow("slashes") << "2025/02/03" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void readsStrictDays() {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const auto date = tripDate(text);
        // An invalid expected date means that the text must be refused; the value is compared only
        // when there is one.
        QCOMPARE(date.has_value(), expected.isValid());
        if (date)
            QCOMPARE(*date, expected);
    }

    void writesDays_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded month and day") << QDate(2025, 3, 1) << "2025-03-01";
        // The year is padded to four digits, so that the result can be read back by tripDate().
        QTest::newRow("padded year") << QDate(987, 3, 5) << "0987-03-05";
        QTest::newRow("end of year") << QDate(2099, 12, 31) << "2099-12-31";
    }
    void writesDays() {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(tripDateValue(date), expected);
    }

    // The year is written once when both days share it and after each day when they differ. March,
    // April, May, June and July are spelled out; the other months in the rows are shortened with a
    // full stop.
    void labelsRanges_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same month") << QDate(2025, 3, 1) << QDate(2025, 3, 8)
                                    << QString::fromUtf8("March 1st \u2013 March 8th, 2025");
        QTest::newRow("over New Year") << QDate(2024, 12, 28) << QDate(2025, 1, 4)
                                       << QString::fromUtf8("Dec. 28th, 2024 \u2013 Jan. 4th, 2025");
        // 11, 12 and 13 take "th" in spite of their last digit, while 21, 22, 23 and 31 follow it.
        // The rows below cover each of these.
        QTest::newRow("11th and 22nd") << QDate(2025, 6, 11) << QDate(2025, 6, 22)
                                       << QString::fromUtf8("June 11th \u2013 June 22nd, 2025");
        // A single day is still written as a range with both ends.
        QTest::newRow("one day") << QDate(2025, 1, 1) << QDate(2025, 1, 1)
                                 << QString::fromUtf8("Jan. 1st \u2013 Jan. 1st, 2025");
        QTest::newRow("13th and 31st") << QDate(2025, 5, 13) << QDate(2025, 5, 31)
                                       << QString::fromUtf8("May 13th \u2013 May 31st, 2025");
        QTest::newRow("2nd, 3rd") << QDate(2025, 2, 2) << QDate(2025, 4, 3)
                                  << QString::fromUtf8("Feb. 2nd \u2013 April 3rd, 2025");
        QTest::newRow("4th, 12th") << QDate(2025, 7, 4) << QDate(2025, 8, 12)
                                   << QString::fromUtf8("July 4th \u2013 Aug. 12th, 2025");
        QTest::newRow("21st, 23rd") << QDate(2025, 9, 21) << QDate(2025, 10, 23)
                                    << QString::fromUtf8("Sep. 21st \u2013 Oct. 23rd, 2025");
        QTest::newRow("Nov. to Dec.") << QDate(2025, 11, 30) << QDate(2025, 12, 1)
                                      << QString::fromUtf8("Nov. 30th \u2013 Dec. 1st, 2025");
        // The writer takes the days as they come, but the reader refuses such a label, so a caller
        // has to check the order itself.
        QTest::newRow("order not checked") << QDate(2025, 3, 8) << QDate(2025, 3, 1)
                                           << QString::fromUtf8("March 8th \u2013 March 1st, 2025");
    }
    void labelsRanges() {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, expected);
        QCOMPARE(tripDateRange(start, end), expected);
    }

    // Covers two families of labels: pairs of numeric days first, then month names with days and a
    // year.
    void readsLabels_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QDate>("start"); // invalid: nothing
        QTest::addColumn<QDate>("end");

        const QDate march1(2025, 3, 1);
        const QDate march8(2025, 3, 8);
        QTest::newRow("ISO, en dash")
            << QString::fromUtf8("2025-03-01 \u2013 2025-03-08") << march1 << march8;
        QTest::newRow("ISO, em dash")
            << QString::fromUtf8("2025-03-01 \u2014 2025-03-08") << march1 << march8;
        QTest::newRow("ISO, hyphen, blanks around") << "  2025-03-01 - 2025-03-08 \n" << march1 << march8;
        QTest::newRow("ISO, same day") << "2025-03-01 - 2025-03-01" << march1 << march1;
        // The days contain hyphens themselves, so the separating dash is recognised only with a
        // blank on both sides.
        QTest::newRow("ISO, hyphen without blanks") << "2025-03-01-2025-03-08" << QDate() << QDate();
        QTest::newRow("ISO, blank on one side")
            << QString::fromUtf8("2025-03-01 \u20132025-03-08") << QDate() << QDate();
        // An end before the start gives nothing, while the same day twice is a valid range.
        QTest::newRow("ISO, reversed") << "2025-03-08 - 2025-03-01" << QDate() << QDate();
        QTest::newRow("ISO, February 30") << "2025-02-30 - 2025-03-08" << QDate() << QDate();
        QTest::newRow("ISO, year 1999")
            << "1999-03-01 - 1999-03-08" << QDate(1999, 3, 1) << QDate(1999, 3, 8);

        QTest::newRow("label") << QString::fromUtf8("March 1st \u2013 March 8th, 2025") << march1 << march8;
        // An end without a month takes the month of the start.
        QTest::newRow("end day only") << QString::fromUtf8("March 1 \u2013 8, 2025") << march1 << march8;
        QTest::newRow("end day only, no comma") << "March 1 - 8 2025" << march1 << march8;
        // The last four digits are the year, so "82025" splits into day 8 and 2025. In the next
        // row "12025" gives day 1, which makes a range of one day.
        QTest::newRow("year straight after the end day") << "March 1 - 82025" << march1 << march8;
        QTest::newRow("year straight after a one-digit end day") << "March 1 - 12025" << march1 << march1;
        QTest::newRow("end month without a blank") << "March 1 - March8, 2025" << QDate() << QDate();
        QTest::newRow("blanks around") << QString::fromUtf8("  March 1 \u2014 8, 2025  ") << march1 << march8;
        // A single year may also follow the start, and it then holds for both days.
        QTest::newRow("year after the start")
            << QString::fromUtf8("Mar. 1st, 2025 \u2013 8th") << march1 << march8;
        QTest::newRow("no year") << QString::fromUtf8("March 1st \u2013 March 8th") << QDate() << QDate();
        // Two letters are too few for a month; "Marc" further down shows that a longer beginning
        // of the name is enough.
        QTest::newRow("two-letter month") << QString::fromUtf8("Ma 1 \u2013 8, 2025") << QDate() << QDate();
        QTest::newRow("unknown month") << "Foo 1 - 8, 2025" << QDate() << QDate();
        QTest::newRow("Sept. and September")
            << "Sept. 3 - September 9, 2025" << QDate(2025, 9, 3) << QDate(2025, 9, 9);
        QTest::newRow("Marc") << "Marc 1 - 8, 2025" << march1 << march8;
        // Ordinal endings are matched in lower case only.
        QTest::newRow("upper-case suffix") << "March 1ST - 8, 2025" << QDate() << QDate();
        // One year is given and it belongs to the end. December comes after January, so the start
        // falls in the year before: 2024.
        QTest::newRow("over New Year")
            << QString::fromUtf8("Dec. 28 \u2013 Jan. 4, 2025") << QDate(2024, 12, 28) << QDate(2025, 1, 4);
        QTest::newRow("over New Year, both years")
            << QString::fromUtf8("Dec. 28th, 2024 \u2013 Jan. 4th, 2025") << QDate(2024, 12, 28)
            << QDate(2025, 1, 4);
        // Both days are in March, so this is not taken for a range over New Year but refused as
        // reversed.
        QTest::newRow("reversed") << QString::fromUtf8("March 8th \u2013 March 1st, 2025") << QDate()
                                  << QDate();
        QTest::newRow("February 30") << QString::fromUtf8("Feb. 30th \u2013 March 2nd, 2025") << QDate()
                                     << QDate();
        QTest::newRow("leap day") << QString::fromUtf8("Feb. 29th \u2013 March 2nd, 2024")
                                  << QDate(2024, 2, 29) << QDate(2024, 3, 2);
        QTest::newRow("year 1999") << QString::fromUtf8("March 1st \u2013 March 8th, 1999")
                                   << QDate(1999, 3, 1) << QDate(1999, 3, 8);
        QTest::newRow("year 0999") << "March 1 - 8, 0999" << QDate() << QDate();
        // The start would fall in the year 999, below the smallest year a label may have. One year
        // later, in the next row, it falls in 1000 and is accepted.
        QTest::newRow("over New Year into 1000") << "Dec. 28 - Jan. 4, 1000" << QDate() << QDate();
        QTest::newRow("over New Year into 1001")
            << "Dec. 28 - Jan. 4, 1001" << QDate(1000, 12, 28) << QDate(1001, 1, 4);
        QTest::newRow("day 0") << "March 0 - 8, 2025" << QDate() << QDate();
        QTest::newRow("season") << "Spring 2025" << QDate() << QDate();
        QTest::newRow("empty") << "" << QDate() << QDate();
    }
    void readsLabels() {
        QFETCH(QString, label);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        const auto pair = tripDatesFromLabel(label);
        // The start alone tells whether a result is expected, so a row for a refused label needs
        // no meaningful end.
        QCOMPARE(pair.has_value(), start.isValid());
        if (pair) {
            QCOMPARE(pair->start, start);
            QCOMPARE(pair->end, end);
        }
    }

    // Every label made for two days reads back to the same two days.
    void labelsReadBack() {
        // Two full years of start days, the first with a leap day. The lengths cover a single day,
        // a short trip, one that always ends in another month and one that always ends in another
        // year.
        for (QDate start(2024, 1, 1); start <= QDate(2025, 12, 31); start = start.addDays(1)) {
            for (int length : {0, 6, 40, 400}) {
                const QDate end = start.addDays(length);
                const QString label = tripDateRange(start, end);
                const auto pair = tripDatesFromLabel(label);
                // Checks the pair before its days, so that a refused label fails cleanly, with the
                // label as the message.
                QVERIFY2(pair && pair->start == start && pair->end == end, qPrintable(label));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TripDatesTest)
#include "trip-dates-test.moc"
