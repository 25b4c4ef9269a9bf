/*
 * Checks that request ids have the shape of version 4 UUIDs and are built from 16 random bytes. A
 * byte source passed in makes the expected id exact, while calls without one are checked for shape
 * and for repeats.
 */
#include "foundation/errors.h"
#include "foundation/request-id.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

RandomBytes fixedBytes(QByteArray bytes, QList<int>* counts = nullptr) {
    // The bytes are copied into the source, but `counts` is only pointed to, so the caller's list
    // must outlive it.
    return [bytes, counts](int count) {
        if (counts)
            counts->append(count);
        // A short array gives fewer bytes than asked for, which is how the 15-byte case arises.
        return bytes.left(count);
    };
}

} // namespace

class RequestIdTest : public QObject {
    Q_OBJECT
  private slots:
    // Byte 6 carries version 4 in its high half, byte 8 the variant bits 10.
    void versionAndVariantFromFixedBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("id");
        QTest::newRow("counting") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
                                  << QStringLiteral("00010203-0405-4607-8809-0a0b0c0d0e0f");
        QTest::newRow("all zero") << QByteArray(16, '\0')
                                  << QStringLiteral("00000000-0000-4000-8000-000000000000");
        QTest::newRow("all ones") << QByteArray(16, '\xff')
                                  << QStringLiteral("ffffffff-ffff-4fff-bfff-ffffffffffff");
        // Byte 6 goes from cd to 4d, and byte 8 from fe to be: only the top four and top two bits
        // change.
        QTest::newRow("version and variant replaced")
            << QByteArray::fromHex("0123456789abcdef"
                                   "fedcba9876543210")
            << QStringLiteral("01234567-89ab-4def-bedc-ba9876543210");
    }
    void versionAndVariantFromFixedBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, id);
        QList<int> counts;
        QCOMPARE(newRequestId(fixedBytes(bytes, &counts)), id);
        // The bytes must be asked for once, all 16 together.
        QCOMPARE(counts, QList<int>{16});
    }

    void tooFewRandomBytesIsAnError() {
        QVERIFY_THROWS_EXCEPTION(StateError, newRequestId(fixedBytes(QByteArray(15, '\x11'))));
    }

    void secureIdsAreVersion4AndDistinct() {
        const QRegularExpression shape(QRegularExpression::anchoredPattern(
            QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = newRequestId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 2000);
    }

    void secureRandomBytesOfAnyCount() {
        // Covers nothing at all and sizes that are not a multiple of four.
        for (int count : {0, 1, 5, 16, 33}) {
            const QByteArray bytes = secureRandomBytes(count);
            QCOMPARE(bytes.size(), count);
        }
        QVERIFY(secureRandomBytes(32) != secureRandomBytes(32));
    }
};

QTEST_GUILESS_MAIN(RequestIdTest)
#include "request-id-test.moc"
