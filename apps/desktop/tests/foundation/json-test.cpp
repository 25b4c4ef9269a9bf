#include "foundation/errors.h"
#include "foundation/json.h"

#include <QTest>

class JsonTest : public QObject {
    Q_OBJECT
  private slots:
    // Parsing and encoding again gives the same text: key order, 3 versus 3.0,
    // escapes and non-ASCII text all survive.
    void roundTrip_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("key order") << QByteArray(R"({"zeta":1,"alpha":2,"mid":{"b":true,"a":null}})");
        QTest::newRow("whole and fractional") << QByteArray(R"({"n":3,"f":3.0,"g":0.5,"neg":-7})");
        QTest::newRow("non-ascii as is")
            << QByteArray("{\"name\":\"Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8c\x8d\"}");
        // (a plain literal: moc misreads a backslash before a quote in a raw string)
        QTest::newRow("escapes") << QByteArray("[\"a\\\"b\",\"back\\\\slash\",\"line\\nbreak\",\"\\u0001\"]");
        QTest::newRow("nested arrays") << QByteArray(R"([[],[{}],[1,[2,[3]]]])");
        QTest::newRow("large whole") << QByteArray(R"([18446744073709551615,-9223372036854775808])");
    }
    void roundTrip() {
        QFETCH(QByteArray, text);
        QCOMPARE(encodeJson(parseJson(text)), text);
    }

    void wholeAndFractionalStayApart() {
        const Json value = parseJson(R"({"a":3,"b":3.0})");
        QVERIFY(value["a"].is_number_integer());
        QVERIFY(value["b"].is_number_float());
        QVERIFY(value["a"] == value["b"]); // equal as numbers, still two kinds
        QCOMPARE(encodeJson(value["b"]), QByteArray("3.0"));
    }

    void invalidInputRaisesFormatError_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only space") << QByteArray("  \n");
        QTest::newRow("unclosed object") << QByteArray("{\"a\":1");
        QTest::newRow("trailing comma") << QByteArray("{\"a\":1,}");
        QTest::newRow("text after value") << QByteArray("{} {}");
        QTest::newRow("single quotes") << QByteArray("{'a':1}");
        QTest::newRow("comment") << QByteArray("/* note */ {}");
        QTest::newRow("NaN") << QByteArray("NaN");
        QTest::newRow("leading zero") << QByteArray("012");
        QTest::newRow("raw control character") << QByteArray("\"a\tb\"");
        QTest::newRow("invalid UTF-8 in text") << QByteArray("\"caf\xe9\"");
        QTest::newRow("overlong UTF-8") << QByteArray("\"\xc0\xaf\"");
        QTest::newRow("encoded surrogate") << QByteArray("\"\xed\xa0\x80\"");
        QTest::newRow("truncated UTF-8") << QByteArray("\"\xe2\x82\"");
        QTest::newRow("lone surrogate escape") << QByteArray(R"("\ud800")");
        QTest::newRow("reversed surrogate escapes") << QByteArray(R"("\udc00\ud800")");
        QTest::newRow("byte outside text") << QByteArray("[1,\xff]");
    }
    void invalidInputRaisesFormatError() {
        QFETCH(QByteArray, bytes);
        try {
            parseJson(bytes);
            QFAIL("no FormatError");
        } catch (const FormatError& error) {
            QVERIFY(error.displayText().startsWith(QStringLiteral("FormatException: ")));
            QVERIFY(!error.message().isEmpty());
        }
    }

    void copiesAreDeep() {
        const Json original = parseJson(R"({"trip":{"dates":["2025-01-01"],"title":"A"}})");
        Json copy = original;
        copy["trip"]["dates"].push_back("2025-02-01");
        copy["trip"]["title"] = "B";
        QCOMPARE(encodeJson(original), QByteArray(R"({"trip":{"dates":["2025-01-01"],"title":"A"}})"));
        QCOMPARE(copy["trip"]["dates"].size(), size_t(2));
    }

    void textConversions() {
        const QString text = QString::fromUcs4(U"Gr\u00FC\u00DFe \U0001F30D");
        const Json value = jsonText(text);
        QVERIFY(value.is_string());
        QCOMPARE(textOf(value), text);
        QCOMPARE(encodeJson(value), QByteArray("\"Gr\xc3\xbc\xc3\x9f"
                                               "e \xf0\x9f\x8c\x8d\""));
        QCOMPARE(textOf(Json(3)), QString());
        QCOMPARE(textOf(Json()), QString());
    }

    void membersOfObjectsOnly() {
        const Json object = parseJson(R"({"a":{"b":1}})");
        QCOMPARE(encodeJson(member(object, "a")), QByteArray(R"({"b":1})"));
        QVERIFY(member(object, "missing").is_null());
        QVERIFY(member(parseJson("[1]"), "a").is_null());
        QVERIFY(member(Json(), "a").is_null());
    }
};

QTEST_GUILESS_MAIN(JsonTest)
#include "json-test.moc"
