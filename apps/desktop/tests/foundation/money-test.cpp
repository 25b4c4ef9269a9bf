/*
 * Checks the dollar text made from an amount in whole cents: two decimals, commas between groups
 * of three digits, and the minus sign ahead of the dollar sign. Each named row becomes one run of
 * the comparison.
 */
#include "foundation/money.h"

#include <QTest>

class MoneyTest : public QObject {
    Q_OBJECT
private slots:
    void text_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "$0.00";
        QTest::newRow("five cents") << qint64(5) << "$0.05";
        QTest::newRow("ninety-nine cents") << qint64(99) << "$0.99";
        QTest::newRow("one dollar") << qint64(100) << "$1.00";
        QTest::newRow("three digits") << qint64(99999) << "$999.99";
        QTest::newRow("first group") << qint64(100000) << "$1,000.00";
        QTest::newRow("grouped") << qint64(123456) << "$1,234.56";
        QTest::newRow("millions") << qint64(123456789) << "$1,234,567.89";
        QTest::newRow("negative") << qint64(-123456) << "-$1,234.56";
        // The lowest qint64 has no positive counterpart, so plain negation would overflow; the row
        // requires all 19 digits.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-$92,233,720,368,547,758.08";
    }
    void text() {
        QFETCH(qint64, cents);
        QFETCH(QString, expected);
        QCOMPARE(moneyText(cents), expected);
    }
};

QTEST_GUILESS_MAIN(MoneyTest)
#include "money-test.moc"
