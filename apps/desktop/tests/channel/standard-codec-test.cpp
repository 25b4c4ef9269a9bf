/*
 * Pins the byte format of StandardCodec by comparing hand-written hex with what the codec writes
 * and reads. Paired `_data` slots fill tables of rows, and the slot of the same name runs once for
 * each row, fetching the columns by name. Plain values go through encoding, decoding and encoding
 * again, while malformed input has to end in a CodecError. Method calls and envelopes are built
 * from the same tagged values, so their tests concentrate on framing and on alignment counted from
 * the first byte of the message.
 */
#include "channel/standard-codec.h"

#include <QDate>
#include <QTest>
#include <limits>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the literals only
// group tag, size, padding and payload.
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// `depth` lists, each holding the next, around a null.
QByteArray nested(int depth) {
    // Each level adds two bytes, the list tag 0c and the count 01, so nested(2) is 0c 01 0c 01 00.
    QByteArray bytes;
    for (int i = 0; i < depth; ++i)
        bytes += hex("0c01");
    return bytes + hex("00");
}

} // namespace

class StandardCodecTest : public QObject {
    Q_OBJECT
  private:
    // `decoded` is separate from `value` because some inputs come back as another type, such as a
    // float that returns as a double.
    static void row(const char* name, const QVariant& value, const QByteArray& bytes,
                    const QVariant& decoded) {
        QTest::newRow(name) << value << bytes << decoded;
    }
    // For values that must come back with the type they went in with.
    static void row(const char* name, const QVariant& value, const QByteArray& bytes) {
        row(name, value, bytes, value);
    }

  private slots:
    void values_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariant>("decoded");

        row("null", QVariant(), hex("00"));
        row("true", true, hex("01"));
        row("false", false, hex("02"));
        row("int32 zero", 0, hex("03 00000000"));
        // Numbers are little-endian: 2147483647 is 7fffffff in hex and is written ff ff ff 7f.
        row("int32 max", std::numeric_limits<qint32>::max(), hex("03 ffffff7f"));
        row("int32 min", std::numeric_limits<qint32>::min(), hex("03 00000080"));
        // One more than the int32 maximum no longer fits four bytes, so the tag changes from 03 to
        // 04 and eight bytes follow.
        row("int64 just above int32", qlonglong(2147483648LL), hex("04 0000008000000000"));
        row("int64 just below int32", qlonglong(-2147483649LL), hex("04 ffffff7fffffffff"));
        row("int64 max", std::numeric_limits<qlonglong>::max(), hex("04 ffffffffffffff7f"));
        // The value decides the width, not the C++ type: 5 fits int32, so it comes back as an int
        // and its 64-bit type is lost.
        row("small int64 goes as int32", qlonglong(5), hex("03 05000000"), 5);
        row("unsigned above int32", uint(4294967295u), hex("04 ffffffff00000000"), qlonglong(4294967295LL));
        // The tag takes offset 0, so seven zero bytes bring the double to offset 8.
        row("double padded to 8", 1.5, hex("06 00000000000000 000000000000f83f"));
        row("float goes as double", 1.5f, hex("06 00000000000000 000000000000f83f"), 1.5);
        // List tag, count and the int take offsets 0 to 6 and the double's tag offset 7, so its
        // payload already starts at 8.
        row("double after int needs no padding", QVariantList{1, 0.5},
            hex("0c 02 03 01000000 06 000000000000e03f"));
        // Here the double's tag is at offset 3, so four bytes of padding lead to offset 8.
        row("double after bool padded", QVariantList{true, 0.5},
            hex("0c 02 01 06 00000000 000000000000e03f"));
        row("empty string", QString(""), hex("07 00"));
        row("ascii string", QStringLiteral("hello"), hex("07 05 68656c6c6f"));
        // The size counts UTF-8 bytes, not characters: 2 + 3 + 4 = 9 for these three.
        row("non-ascii string", QStringLiteral("\u00e9\u20ac\U0001F600"), hex("07 09 c3a9 e282ac f09f9880"));
        row("leading byte-order mark kept", QStringLiteral("\ufefftok"), hex("07 06 efbbbf 746f6b"));
        // Up to 253 the size is its own byte. The next rows cross to fe with a two-byte size and,
        // from 65536, to ff with a four-byte size.
        row("253 bytes: one-byte size", QString(253, u'a'), hex("07 fd") + QByteArray(253, 'a'));
        row("254 bytes: two-byte size", QString(254, u'a'), hex("07 fe fe00") + QByteArray(254, 'a'));
        row("65535 bytes: two-byte size", QString(65535, u'a'), hex("07 fe ffff") + QByteArray(65535, 'a'));
        row("65536 bytes: four-byte size", QString(65536, u'a'),
            hex("07 ff 00000100") + QByteArray(65536, 'a'));
        row("byte list, no padding", QVariantList{true, QByteArray("\x01\x02\xff")},
            hex("0c 02 01 08 03 0102ff"));
        row("empty byte list", QByteArray(), hex("08 00"));
        // Tag and count end at offset 2, and two zero bytes align the first element to 4. Elements
        // then follow without gaps.
        row("int32 list padded to 4", QVariant::fromValue(QList<qint32>{1, -1}),
            hex("09 02 0000 01000000 ffffffff"));
        // The inner list's count is at offset 4, so three bytes of padding put the 7 at offset 8.
        row("int32 list after bool", QVariantList{true, QVariant::fromValue(QList<qint32>{7})},
            hex("0c 02 01 09 01 000000 07000000"));
        row("int64 list padded to 8", QVariant::fromValue(QList<qint64>{1}),
            hex("0a 01 000000000000 0100000000000000"));
        row("double list padded to 8", QVariantList{QVariant::fromValue(QList<double>{0.5})},
            hex("0c 01 0b 01 00000000 000000000000e03f"));
        // The two letters bring the inner list's count to offset 7, so the double starts at 8 with
        // no padding.
        row("double list already aligned",
            QVariantList{QStringLiteral("ab"), QVariant::fromValue(QList<double>{0.5})},
            hex("0c 02 07 02 6162 0b 01 000000000000e03f"));
        row("nested list", QVariantList{QVariantList{}, QStringLiteral("a"), QVariant(), QVariantList{1}},
            hex("0c 04 0c 00 07 01 61 00 0c 01 03 01000000"));
        row("string list goes as list", QStringList{QStringLiteral("x")}, hex("0c 01 07 01 78"),
            QVariantList{QStringLiteral("x")});
        // Key "b" stays ahead of key 2, and 2 stays an int. A QVariantMap could hold neither, as
        // it sorts its keys and allows only strings.
        row("map keeps its order and key types",
            QVariant::fromValue(ChannelMap{{QStringLiteral("b"), 1}, {2, QVariantList{true}}}),
            hex("0d 02 07 01 62 03 01000000 03 02000000 0c 01 01"));
        // The double's tag is at offset 26, so five zero bytes lead to offset 32. Counting from
        // the inner map's own start would give a different padding.
        row("map inside a map, double aligned from the message start",
            QVariant::fromValue(ChannelMap{
                {QStringLiteral("outer"),
                 QVariant::fromValue(ChannelMap{{QStringLiteral("inner"), 1}, {QStringLiteral("x"), 1.5}})}}),
            hex("0d 01 07 05 6f75746572 0d 02 07 05 696e6e6572 03 01000000 07 01 78 06 0000000000 "
                "000000000000f83f"));
        // QVariantMap iterates in key order, so "a" is written before "b" although it is listed
        // second here.
        row("variant map goes as map",
            QVariantMap{{QStringLiteral("b"), false}, {QStringLiteral("a"), QVariant()}},
            hex("0d 02 07 01 61 00 07 01 62 02"),
            QVariant::fromValue(ChannelMap{{QStringLiteral("a"), QVariant()}, {QStringLiteral("b"), false}}));
    }
    void values() {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, decoded);
        QCOMPARE(StandardCodec::encodeMessage(value).toHex(' '), bytes.toHex(' '));
        const QVariant back = StandardCodec::decodeMessage(bytes);
        // QVariant's equality converts between number types, so an int 5 would equal a 64-bit 5.
        // Comparing the types first catches a wrong width.
        QCOMPARE(back.metaType(), decoded.metaType());
        QCOMPARE(back, decoded);
        // Encoding the decoded value has to give the same bytes, also for rows whose type changed
        // on the way.
        QCOMPARE(StandardCodec::encodeMessage(back), bytes);
    }

    // Tag 0e has a decoding test only: its four-byte floats widen to a QList<double>, which the
    // encoder writes under tag 0b.
    void decodesFloat32List() {
        QCOMPARE(StandardCodec::decodeMessage(hex("0e 02 0000 0000c03f 0000803f")),
                 QVariant::fromValue(QList<double>{1.5, 1.0}));
    }

    void rejectsUnsupportedValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("date") << QVariant(QDate(2024, 1, 1));
        QTest::newRow("unsigned 64 beyond int64") << QVariant(std::numeric_limits<qulonglong>::max());
        // An unsupported element has to fail the whole message, even after a valid element before
        // it.
        QTest::newRow("inside a list") << QVariant(QVariantList{1, QDate(2024, 1, 1)});
    }
    void rejectsUnsupportedValues() {
        QFETCH(QVariant, value);
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardCodec::encodeMessage(value));
    }

    void rejectsMalformedBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unknown tag") << hex("10");
        QTest::newRow("trailing byte") << hex("00 00");
        QTest::newRow("int32 cut short") << hex("03 0000");
        QTest::newRow("int64 cut short") << hex("04 00000000");
        // Seven of the eight bytes after the tag are taken as padding, which leaves one byte for
        // the double.
        QTest::newRow("double without padding") << hex("06 000000000000f83f");
        QTest::newRow("double cut short") << hex("06 00000000000000 0000");
        QTest::newRow("string longer than message") << hex("07 05 6162");
        QTest::newRow("two-byte size cut short") << hex("07 fe 01");
        QTest::newRow("four-byte size cut short") << hex("07 ff 0000");
        // c3 opens a two-byte sequence, but 28 is not a continuation byte. The next rows spell "/"
        // in two bytes, encode the surrogate U+D800 and stop after two of three bytes.
        QTest::newRow("invalid utf-8") << hex("07 02 c328");
        QTest::newRow("overlong utf-8") << hex("07 02 c0af");
        QTest::newRow("encoded surrogate") << hex("07 03 eda080");
        QTest::newRow("truncated utf-8 sequence") << hex("07 02 e282");
        QTest::newRow("byte list cut short") << hex("08 04 0102");
        QTest::newRow("int32 list cut short") << hex("09 02 0000 01000000");
        QTest::newRow("int64 list padding missing") << hex("0a 01");
        QTest::newRow("list shorter than its count") << hex("0c 03 00 00");
        // The count claims 4294967295 elements with one byte left. Only a CodecError passes, so
        // running out of memory while making room for them would fail the row.
        QTest::newRow("huge list count") << hex("0c ff ffffffff 00");
        // Eight bytes for each of 4294967295 elements come to 34359738360, which does not fit 32
        // bits, so a length check in 32-bit arithmetic would wrap.
        QTest::newRow("huge double list") << hex("0b ff ffffffff 00000000 00");
        QTest::newRow("map key without value") << hex("0d 01 00");
        QTest::newRow("huge map count") << hex("0d ff ffffffff 00");
        // Well formed apart from its depth. Together with the 200 levels accepted below, it places
        // the limit between the two.
        QTest::newRow("nested too deeply") << nested(300);
    }
    void rejectsMalformedBytes() {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardCodec::decodeMessage(bytes));
    }

    void acceptsDeepButBoundedNesting() {
        QVariant value = StandardCodec::decodeMessage(nested(200));
        // Each pass unwraps one list. If a level were empty, the valid string "missing" would take
        // its place and the final check would fail.
        for (int i = 0; i < 200; ++i)
            value = value.toList().value(0, QStringLiteral("missing"));
        QVERIFY(!value.isValid());
    }

    // A call is the method name and the arguments as two values back to back, with no count or
    // outer tag.
    void methodCall() {
        const QByteArray bytes = hex("07 05 7772697465 07 04 74c3b66b");
        QCOMPARE(StandardCodec::encodeMethodCall({QStringLiteral("write"), QStringLiteral("t\u00f6k")}),
                 bytes);
        const MethodCall call = StandardCodec::decodeMethodCall(bytes);
        QCOMPARE(call.method, QStringLiteral("write"));
        QCOMPARE(call.arguments, QVariant(QStringLiteral("t\u00f6k")));

        // The alignment of a double counts from the start of the whole call.
        QCOMPARE(StandardCodec::encodeMethodCall({QStringLiteral("ab"), 0.5}),
                 hex("07 02 6162 06 000000 000000000000e03f"));
        // Null arguments still take their 00 byte and decode to an invalid QVariant. Leaving the
        // byte out is an error, as a row below shows.
        QCOMPARE(StandardCodec::decodeMethodCall(hex("07 04 72656164 00")).arguments, QVariant());
    }

    void rejectsMalformedMethodCalls_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // Both values are well formed, an int and a null, so only the rule that the name is a
        // string can refuse them.
        QTest::newRow("method is not a string") << hex("03 01000000 00");
        QTest::newRow("arguments missing") << hex("07 01 61");
        QTest::newRow("trailing bytes") << hex("07 01 61 00 00");
        QTest::newRow("invalid utf-8 method") << hex("07 01 ff 00");
    }
    void rejectsMalformedMethodCalls() {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardCodec::decodeMethodCall(bytes));
    }

    // The first byte tells the two kinds apart: 00 is followed by one result, 01 by code, message
    // and details.
    void envelopes() {
        QCOMPARE(StandardCodec::encodeSuccessEnvelope(QVariant()), hex("00 00"));
        // The flag byte counts for alignment: flag and tag take two bytes, so six bytes of padding
        // lead to offset 8.
        QCOMPARE(StandardCodec::encodeSuccessEnvelope(1.5), hex("00 06 000000000000 000000000000f83f"));
        const QByteArray error = hex("01 07 0c 6f70732d6b6579636861696e 07 01 6d 00");
        QCOMPARE(StandardCodec::encodeErrorEnvelope(QStringLiteral("ops-keychain"), QStringLiteral("m"), {}),
                 error);

        StandardCodec::Envelope success = StandardCodec::decodeEnvelope(hex("00 07 02 6f6b"));
        QVERIFY(!success.isError);
        QCOMPARE(success.result, QVariant(QStringLiteral("ok")));

        StandardCodec::Envelope failure = StandardCodec::decodeEnvelope(error);
        QVERIFY(failure.isError);
        QCOMPARE(failure.code, QStringLiteral("ops-keychain"));
        QCOMPARE(failure.message, QStringLiteral("m"));
        QVERIFY(!failure.details.isValid());

        const QVariant details = QVariant::fromValue(ChannelMap{{QStringLiteral("n"), 1}});
        failure = StandardCodec::decodeEnvelope(
            StandardCodec::encodeErrorEnvelope(QStringLiteral("c"), QString(), details));
        QCOMPARE(failure.code, QStringLiteral("c"));
        // Checks for emptiness only, so the test leaves open whether the null QString comes back
        // null or merely empty.
        QVERIFY(failure.message.isEmpty());
        QCOMPARE(failure.details, details);
    }

    void rejectsMalformedEnvelopes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown flag") << hex("02 00");
        QTest::newRow("success without result") << hex("00");
        QTest::newRow("success with trailing bytes") << hex("00 00 00");
        QTest::newRow("code is not a string") << hex("01 00 00 00");
        QTest::newRow("message is not a string") << hex("01 07 01 63 03 01000000 00");
        // A string code and one null follow the flag, so the third value is absent.
        QTest::newRow("details missing") << hex("01 07 01 63 00");
        QTest::newRow("error with trailing bytes") << hex("01 07 01 63 00 00 00");
        QTest::newRow("invalid utf-8 code") << hex("01 07 01 ff 00 00");
    }
    void rejectsMalformedEnvelopes() {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardCodec::decodeEnvelope(bytes));
    }
};

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(StandardCodecTest)
#include "standard-codec-test.moc"
