#include "foundation/errors.h"
#include "foundation/json.h"
#include "support/colliding-keys.h"
#include "support/json-compare.h"

#include <QTest>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

Q_DECLARE_METATYPE(Json)

namespace {

// Character traits that count the key comparisons a members index makes.
struct CountingTraits : std::char_traits<char> {
    static inline std::size_t comparisons = 0;
    static int compare(const char* a, const char* b, std::size_t count) {
        ++comparisons;
        return std::char_traits<char>::compare(a, b, count);
    }
};
using CountedKey = std::basic_string<char, CountingTraits>;
using CountedKeyView = std::basic_string_view<char, CountingTraits>;

} // namespace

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

    // Values built in code, not parsed, encode as the library's compact dump
    // writes them: escapes, kinds of numbers, keys that need escaping.
    void encodesAsTheLibraryDumps_data() {
        QTest::addColumn<Json>("value");
        QTest::newRow("control characters")
            << Json(std::string("tab\t nul") + '\0' + "\x1f \x7f end");
        QTest::newRow("quote and backslash in a key") << Json{{"a\"b\\c", 1}, {"plain", "x"}};
        QTest::newRow("non-ASCII key") << Json{{"caf\xc3\xa9", Json::array({1, -2})}};
        QTest::newRow("numbers") << Json::array({0, -1, std::uint64_t(18446744073709551615ULL),
                                                 std::int64_t(-9223372036854775807LL - 1), 0.1, 1e300,
                                                 -0.0, 2.0, std::numeric_limits<double>::quiet_NaN()});
        QTest::newRow("empty containers") << Json{{"o", Json::object()}, {"a", Json::array()}, {"n", nullptr}};
        QTest::newRow("booleans") << Json::array({true, false});
    }
    void encodesAsTheLibraryDumps() {
        QFETCH(Json, value);
        const std::string dumped = value.dump(-1, ' ', false, Json::error_handler_t::strict);
        QCOMPARE(encodeJson(value), QByteArray::fromStdString(dumped));
    }

    void invalidUtf8IsNotEncoded() {
        QVERIFY_THROWS_EXCEPTION(Json::exception, encodeJson(Json(std::string("bad \xff byte"))));
        QVERIFY_THROWS_EXCEPTION(Json::exception, encodeJson(Json{{std::string("bad \xc3"), 1}}));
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

    // Arrays and objects opened inside one another: 511 are read, 512 and more are
    // refused before anything is built, wherever the deep value sits.
    void nestingDepth_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        const auto arrays = [](int depth) { return QByteArray(depth, '[') + "1" + QByteArray(depth, ']'); };
        const auto objects = [](int depth) {
            QByteArray text;
            for (int i = 0; i < depth; ++i)
                text += "{\"a\":";
            return text + "1" + QByteArray(depth, '}');
        };
        for (const int depth : {511, 512, 100000}) {
            const bool accepted = depth < jsonNestingLimit;
            QTest::addRow("arrays %d", depth) << arrays(depth) << accepted;
            QTest::addRow("objects %d", depth) << objects(depth) << accepted;
            QTest::addRow("deep value then more keys %d", depth)
                << "{\"deep\":" + arrays(depth - 1) + ",\"b\":2,\"c\":[3]}" << accepted;
        }
        QTest::newRow("brackets inside texts")
            << "[\"" + QByteArray(1000, '[') + "\\\"" + QByteArray(1000, '{') + "\"]" << true;
        QTest::newRow("many shallow values")
            << QByteArray("[") + QByteArray("[1],").repeated(100000) + "[2]]" << true;
    }
    void nestingDepth() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        try {
            const Json value = parseJson(bytes);
            QVERIFY2(accepted, "a value nested too deep was read");
            QCOMPARE(encodeJson(value), bytes);
        } catch (const FormatError& error) {
            QVERIFY2(!accepted, qPrintable(error.displayText()));
            QVERIFY(error.displayText().startsWith(QStringLiteral("FormatException: ")));
        }
    }

    // Objects keep the order members were added in, however many they hold: a
    // repeated key keeps its first place and takes the later value, a removed
    // member leaves the others in order, and every member is still found.
    void objectsKeepInsertionOrder_data() {
        QTest::addColumn<int>("members");
        QTest::newRow("few") << 3;
        QTest::newRow("at the scan limit") << 8;
        QTest::newRow("indexed") << 9;
        QTest::newRow("many") << 200000;
    }
    void objectsKeepInsertionOrder() {
        QFETCH(int, members);
        QByteArray text = "{";
        for (int i = members; i > 0; --i)
            text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        text += "\"k" + QByteArray::number(members) + "\":0}"; // a repeated key: the later value wins
        Json object = parseJson(text);
        QCOMPARE(object.size(), std::size_t(members));
        QCOMPARE(object.begin().key(), "k" + std::to_string(members));
        QCOMPARE_JSON(object.begin().value(), 0);
        for (int i = 1; i < members; ++i)
            QCOMPARE_JSON(object.at("k" + std::to_string(i)), i);
        QVERIFY(!object.contains("k0"));

        object.erase("k" + std::to_string(members));
        object["new"] = true;
        QCOMPARE(object.size(), std::size_t(members));
        QCOMPARE(object.begin().key(), "k" + std::to_string(members - 1));
        QCOMPARE(std::prev(object.end()).key(), std::string("new"));
        for (int i = 1; i < members; ++i)
            QVERIFY(object.contains("k" + std::to_string(i)));
        QVERIFY(!object.contains("k" + std::to_string(members)));

        Json copy = object;
        copy["new"] = false;
        QCOMPARE_JSON(object["new"], true);
        QVERIFY(copy != object);
        copy["new"] = true;
        QVERIFY(copy == object);
    }

    // Keys prepared to share a slot under an unkeyed hash do not share one in
    // the members index, whose hash is seeded anew in each process: adding and
    // finding them compares about as many keys as there are members, where an
    // unkeyed index would compare each new key with every one before it
    // (about 8 million comparisons for these 4,000).
    void keysPreparedToCollideStayApart() {
        const int count = 4000;
        const std::size_t indexSlots = indexSlotsFor(count);
        const QList<QByteArray> keys = keysCollidingUnderStdHash(count, indexSlots);
        QCOMPARE(keys.size(), count);
        for (const QByteArray& key : keys) // the fixture: one cluster at the front of an unkeyed index
            QVERIFY(std::hash<std::string_view>{}(std::string_view(key.constData(), std::size_t(key.size()))) %
                        indexSlots < 32);

        InsertionOrderedMap<CountedKey, int> map;
        CountingTraits::comparisons = 0;
        for (int i = 0; i < count; ++i)
            map.emplace(CountedKey(keys[i].constData(), std::size_t(keys[i].size())), int(i));
        QVERIFY2(CountingTraits::comparisons < std::size_t(count) * 16,
                 qPrintable(QString::number(CountingTraits::comparisons)));
        CountingTraits::comparisons = 0;
        for (int i = 0; i < count; ++i)
            QCOMPARE(map.at(CountedKeyView(keys[i].constData(), std::size_t(keys[i].size()))), i);
        QVERIFY2(CountingTraits::comparisons < std::size_t(count) * 16,
                 qPrintable(QString::number(CountingTraits::comparisons)));

        // The same keys as a document: every member read, in order, found again.
        const Json object = parseJson(objectOfKeys(keys));
        QCOMPARE(object.size(), std::size_t(count));
        int at = 0;
        for (const auto& [key, value] : object.items())
            QCOMPARE(QByteArray::fromStdString(key), keys[at++]);
        for (const QByteArray& key : keys)
            QVERIFY(object.contains(std::string_view(key.constData(), std::size_t(key.size()))));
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
        // Byte order marks are characters of the text, at the start too.
        for (const QString& marked : {QStringLiteral("\uFEFFHello"), QStringLiteral("\uFEFF\uFEFFHi\uFEFF"),
                                      QStringLiteral("\uFEFF")})
            QCOMPARE(textOf(parseJson(encodeJson(jsonText(marked)))), marked);
    }

    void membersOfObjectsOnly() {
        const Json object = parseJson(R"({"a":{"b":1}})");
        QCOMPARE(encodeJson(member(object, "a")), QByteArray(R"({"b":1})"));
        QVERIFY(member(object, "missing").is_null());
        QVERIFY(member(parseJson("[1]"), "a").is_null());
        QVERIFY(member(Json(), "a").is_null());
    }

    // Asking ahead for the members of a list's items, at every place of it,
    // leaves every item as it was: objects small and large (with an index of
    // their members), empty ones and items that are not objects.
    void prefetchingLeavesItemsAsTheyWere() {
        QByteArray large = "{";
        for (int i = 0; i < 300; ++i)
            large += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
        large += "}";
        const QByteArray text = "[{\"a\":1},{}," + large + R"(,[1,2],"text",null,3,{"b":{"c":[true]}}])";
        const Json items = parseJson(text);
        const auto& list = items.get_ref<const Json::array_t&>();
        for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(2), list.size()}) {
            for (std::size_t at = 0; at < count; ++at)
                prefetchAhead(list.data(), count, at);
        }
        QCOMPARE(encodeJson(items), text);
        QVERIFY(member(items[2], "k299") == 299);
    }
};

QTEST_GUILESS_MAIN(JsonTest)
#include "json-test.moc"
