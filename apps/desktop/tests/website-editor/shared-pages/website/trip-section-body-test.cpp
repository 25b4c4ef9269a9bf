/*
 * Runs the title dropping for trip section bodies against small JSON documents. Rows in the data
 * function hold nodes, section and expected result as JSON text; the test parses them, calls
 * tripSectionBodyNodes and compares what comes back. Two further tests read the text of a node
 * directly, one of them on a nest deep enough to overflow a recursive walk.
 */
#include "support/json-compare.h"
#include "website-editor/shared-pages/website/trip-section-body.h"

#include <QTest>

namespace {

Json parse(const QString& text) {
    return parseJson(text.toUtf8());
}

} // namespace

class TripSectionBodyTest : public QObject {
    Q_OBJECT
  private slots:
    void dropsRepeatedTitle_data() {
        QTest::addColumn<QString>("nodes");
        QTest::addColumn<QString>("section");
        // "[]" is a different answer from the empty text: the heading was dropped and no node is
        // left.
        QTest::addColumn<QString>("expected"); // empty: nothing dropped

        const QString itinerary = R"({"key": "itinerary", "label": "Itinerary", "mobile_label": null})";
        QTest::newRow("empty list") << "[]" << itinerary << "";
        QTest::newRow("blank paragraphs only")
            << R"([{"type": "paragraph"}, {"type": "paragraph", "content": [{"type": "text", "text": " \u00a0"}]}])"
            << itinerary << "";
        // A matching heading follows, but text before it ends the search, so the heading stays.
        QTest::newRow("paragraph first")
            << R"([{"type": "paragraph", "content": [{"type": "text", "text": "Day one"}]},
                  {"type": "heading", "content": [{"type": "text", "text": "Itinerary"}]}])"
            << itinerary << "";
        // An empty list still counts as content, unlike the blank paragraphs above.
        QTest::newRow("other node first") << R"([{"type": "bulletList", "content": []},
                  {"type": "heading", "content": [{"type": "text", "text": "Itinerary"}]}])"
                                          << itinerary << "";
        QTest::newRow("heading of another title")
            << R"([{"type": "heading", "content": [{"type": "text", "text": "Day one"}]}])" << itinerary
            << "";
        // Case and the closing colon do not count: "Itinerary:" equals "itinerary".
        QTest::newRow("heading with colon, label in lower case")
            << R"([{"type": "heading", "content": [{"type": "text", "text": "Itinerary:"}]},
                  {"type": "paragraph", "content": [{"type": "text", "text": "Day one"}]}])"
            << R"({"label": "itinerary"})"
            << R"([{"type": "paragraph", "content": [{"type": "text", "text": "Day one"}]}])";
        QTest::newRow("mobile label when there is no label")
            << R"([{"type": "heading", "content": [{"type": "text", "text": "Day by Day"}]}])"
            << R"({"mobile_label": "Day by day"})"
            << "[]";
        QTest::newRow("label that is no text is skipped")
            << R"([{"type": "heading", "content": [{"type": "text", "text": "Day by Day"}]}])"
            << R"({"label": 5, "mobile_label": "Day by day"})"
            << "[]";
        // The two text pieces join to "what's   included", which has to match the label despite
        // its curly apostrophe, capitals, colon and run of blanks.
        QTest::newRow("typographic apostrophe, blanks, empty paragraph kept")
            << R"([{"type": "paragraph"},
                  {"type": "heading", "attrs": {"level": 2},
                   "content": [{"type": "text", "text": "what\u0027s   "}, {"type": "text", "text": "included"}]},
                  {"type": "paragraph", "content": [{"type": "text", "text": "Meals"}]}])"
            << QString::fromUtf8(R"({"label": "What’s Included:"})")
            << R"([{"type": "paragraph"}, {"type": "paragraph", "content": [{"type": "text", "text": "Meals"}]}])";
        QTest::newRow("line break and no-break space in the heading")
            << R"([{"type": "heading", "content": [{"type": "text", "text": "Gear\u00a0&\nFAQs"}]}])"
            << R"({"label": "Gear & FAQs"})"
            << "[]";
        QTest::newRow("only the first heading")
            << R"([{"type": "heading", "content": [{"type": "text", "text": "Risks"}]},
                  {"type": "heading", "content": [{"type": "text", "text": "Risks"}]}])"
            << R"({"label": "Risks"})"
            << R"([{"type": "heading", "content": [{"type": "text", "text": "Risks"}]}])";
        // Heading and label are both empty here; two empty texts must not pass for a repeated
        // title.
        QTest::newRow("section without labels")
            << R"([{"type": "heading", "content": [{"type": "text", "text": ""}]}])"
            << R"({})"
            << "";
    }
    void dropsRepeatedTitle() {
        QFETCH(QString, nodes);
        QFETCH(QString, section);
        QFETCH(QString, expected);
        const Json given = parse(nodes);
        // This copy shows afterwards that the call left its input alone.
        const Json before = given;
        const auto result = tripSectionBodyNodes(given, parse(section));
        QCOMPARE_JSON(given, before);
        QCOMPARE(result.has_value(), !expected.isEmpty());
        if (result)
            QCOMPARE_JSON(*result, parse(expected));
    }

    // The line break and the text node without "text" add nothing, while marked and nested text is
    // joined in document order.
    void nodeText() {
        const Json node = parse(R"({"type": "heading", "content": [{"type": "text", "text": "A"},
            {"type": "hardBreak"}, {"type": "text", "marks": [{"type": "bold"}], "text": "B"},
            {"type": "paragraph", "content": [{"type": "text", "text": "C"}, {"type": "text"}]}]})");
        QCOMPARE(tripSectionNodeText(node), QStringLiteral("ABC"));
    }

    // A document nested far deeper than any stack allows is read all the same.
    void deeplyNestedBody() {
        Json node = {{"type", "text"}, {"text", "Itinerary"}};
        for (int depth = 0; depth < 500000; ++depth) {
            Json outer = {{"type", "blockquote"}, {"content", Json::array()}};
            // Moving keeps a step cheap; a copy would duplicate the whole nest built so far.
            outer["content"].push_back(std::move(node));
            node = std::move(outer);
        }
        QCOMPARE(tripSectionNodeText(node), QStringLiteral("Itinerary"));
        // Blank paragraphs are passed over in the rows above, so for a paragraph the answer hangs
        // on the text at the very bottom.
        node["type"] = "paragraph";
        QVERIFY(isMeaningfulSectionNode(node));
    }
};

QTEST_GUILESS_MAIN(TripSectionBodyTest)
#include "trip-section-body-test.moc"
