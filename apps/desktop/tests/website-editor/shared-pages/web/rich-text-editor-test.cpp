/*
 * Checks both directions of the exchange with the rich text editor page. On the way out,
 * richEditorHtml fills the built template with the document and the editing mode, and the result
 * is compared with the template read from the same assets. On the way back, richEditorResult turns
 * the page's message into a document, a cancellation or a FormatError. Documents are compared as
 * encoded bytes, so key order and number forms count as well.
 */
#include "foundation/assets.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "website-editor/shared-pages/web/rich-text-editor.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// These two opening tags must match the template letter for letter, as dataBlock finds its blocks
// by them.
const QString kContentOpen = QStringLiteral("<script id=\"tarnwick-content\" type=\"application/json\">");
const QString kOriginOpen = QStringLiteral("<script id=\"tarnwick-origin\" type=\"application/json\">");

// Gives empty text when the page cannot be opened; pageIsFilledIn tests for that first, since its
// length and prefix checks would mean nothing without a template.
QString pageTemplate() {
    QFile file(assetPath(QStringLiteral("rich-text-editor.html")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The text of the data block that opens with `open`.
QString dataBlock(const QString& html, const QString& open) {
    // A missing block gives a marker that no expected block equals, so it cannot be mistaken for
    // an empty one. The block ends at the first closing script tag, as in a browser, so an
    // unescaped one inside the document would cut the text short and fail the comparison.
    const qsizetype start = html.indexOf(open);
    if (start < 0)
        return QStringLiteral("<missing>");
    const qsizetype from = start + open.size();
    return html.mid(from, html.indexOf(QStringLiteral("</script>"), from) - from);
}

Json paragraphDocument(const QString& text) {
    // The order of the keys here is the order in the expected blocks of the table. The text is set
    // afterwards, as it has to be converted from a QString.
    Json paragraph = {{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", ""}}})}};
    paragraph["content"][0]["text"] = jsonText(text);
    return {{"format", "tiptap-v1"}, {"document", {{"type", "doc"}, {"content", Json::array({paragraph})}}}};
}

QByteArray json(const Json& value) {
    return encodeJson(value);
}

} // namespace

class RichTextEditorTest : public QObject {
    Q_OBJECT
  private slots:
    void pageIsFilledIn_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("inlineEditing");
        QTest::addColumn<QString>("contentBlock");

        QTest::newRow("no document, dialog") << QByteArray("null") << false << "null";
        QTest::newRow("inline")
            << json(paragraphDocument(QStringLiteral("Day one"))) << true
            << R"({"format":"tiptap-v1","document":{"type":"doc","content":[{"type":"paragraph",)"
               R"("content":[{"type":"text","text":"Day one"}]}]}})";
        QTest::newRow("angle brackets cannot end the script")
            << json(paragraphDocument(QStringLiteral("</script><script>alert(1)</script> <!-- a > b")))
            << false
            << R"({"format":"tiptap-v1","document":{"type":"doc","content":[{"type":"paragraph","content":[{"type":)"
               R"("text","text":"\u003c/script\u003e\u003cscript\u003ealert(1)\u003c/script\u003e \u003c!-- a \u003e b"}]}]}})";
        // The input is an ordinary string, so it holds the real separators; the expected text is
        // raw, so it holds their escapes. The accented letter passes through unescaped.
        QTest::newRow("line and paragraph separators")
            << json(paragraphDocument(QString::fromUtf16(u"one\u2028two\u2029three é"))) << false
            << QString::fromUtf16(
                   uR"({"format":"tiptap-v1","document":{"type":"doc","content":[{"type":"paragraph",)"
                   uR"("content":[{"type":"text","text":"one\u2028two\u2029three é"}]}]}})");
        // If the placeholders were replaced one after another over the whole page, text that came
        // in with the document could be replaced as well.
        QTest::newRow("placeholders inside the document stay text")
            << json(paragraphDocument(
                   QStringLiteral("__TARNWICK_CONTENT__ window.inlineEditing=false; __TARNWICK_ORIGIN__")))
            << true
            << R"({"format":"tiptap-v1","document":{"type":"doc","content":[{"type":"paragraph","content":[{"type":)"
               R"("text","text":"__TARNWICK_CONTENT__ window.inlineEditing=false; __TARNWICK_ORIGIN__"}]}]}})";
    }

    void pageIsFilledIn() {
        QFETCH(QByteArray, document);
        QFETCH(bool, inlineEditing);
        QFETCH(QString, contentBlock);

        const QString page = pageTemplate();
        QVERIFY2(!page.isEmpty(), "the built editor page is missing beside the program");
        const QString html = richEditorHtml(parseJson(document), inlineEditing);

        QCOMPARE(dataBlock(html, kContentOpen), contentBlock);
        // The origin is filled in as the JSON text "null", six characters with its quotation
        // marks, which is the 6 in the length below.
        QCOMPARE(dataBlock(html, kOriginOpen), QStringLiteral("\"null\""));
        const QString mode = inlineEditing ? QStringLiteral("<script>window.inlineEditing=true;</script>")
                                           : QStringLiteral("<script>window.inlineEditing=false;</script>");
        // The tags are part of the search, so the similar words inside one row's document are not
        // counted. The mode must be set before the content block.
        QCOMPARE(html.count(mode), 1);
        QVERIFY(html.indexOf(mode) < html.indexOf(kContentOpen));
        // Each placeholder is replaced once, and nothing else changes.
        const qsizetype modeGrowth = inlineEditing ? -1 : 0; // "true" is one shorter than "false"
        // The origin placeholder has 19 characters and the content placeholder 20. For the row
        // without a document the page changes by -19 + 6 - 20 + 4 + 0, so it is 29 shorter than
        // the template.
        QCOMPARE(html.size(), page.size() - qsizetype(strlen("__TARNWICK_ORIGIN__")) + 6 -
                                  qsizetype(strlen("__TARNWICK_CONTENT__")) + contentBlock.size() +
                                  modeGrowth);
        QVERIFY(html.startsWith(page.left(page.indexOf(QStringLiteral("<script>window.inlineEditing")))));
        // 20 is the length of the content placeholder, so this compares all that follows it.
        QVERIFY(html.endsWith(page.mid(page.indexOf(QStringLiteral("__TARNWICK_CONTENT__")) + 20)));
        // The block reads back as the very document.
        QCOMPARE(encodeJson(parseJson(contentBlock.toUtf8())), document);
    }

    void answers_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("document"); // the applied document; empty for a cancellation
        QTest::addColumn<QString>("error");       // the display text of the refusal, or empty

        // An object of the wrong shape gets this refusal; a message that is valid JSON but no
        // object gets the next one.
        const QString refused = QStringLiteral("FormatException: Invalid rich document response.");
        const QString notObject = QStringLiteral("FormatException: Invalid rich editor response.");
        // A document without any content is still an applied document and must not be taken for a
        // cancellation.
        const QByteArray empty = R"({"format":"tiptap-v1","document":{"type":"doc","content":[]}})";

        QTest::newRow("cancel") << R"({"action":"cancel"})" << QByteArray() << QString();
        QTest::newRow("apply")
            << R"({"action":"apply","content":{"format":"tiptap-v1","document":{"type":"doc","content":[]}}})"
            << empty << QString();
        // The unknown node type and the number 1.0 must come back as they were sent, so the tree
        // is neither checked nor rewritten.
        QTest::newRow("apply, keys in either order, the tree untouched")
            << R"({"content":{"document":{"type":"doc","content":[{"type":"callout","x":1.0}]},"format":"tiptap-v1"},"action":"apply"})"
            << QByteArray(
                   R"({"document":{"type":"doc","content":[{"type":"callout","x":1.0}]},"format":"tiptap-v1"})")
            << QString();
        // The keys must match exactly: a cancellation carries the action alone, an application
        // only its content besides, and the content only the format and the document.
        QTest::newRow("cancel with content")
            << R"({"action":"cancel","content":{}})" << QByteArray() << refused;
        QTest::newRow("apply with an extra key")
            << R"({"action":"apply","content":{"format":"tiptap-v1","document":{}},"extra":1})"
            << QByteArray() << refused;
        QTest::newRow("content with an extra key")
            << R"({"action":"apply","content":{"format":"tiptap-v1","document":{},"html":""}})"
            << QByteArray() << refused;
        QTest::newRow("apply without content") << R"({"action":"apply"})" << QByteArray() << refused;
        QTest::newRow("another format")
            << R"({"action":"apply","content":{"format":"tiptap-v2","document":{}}})" << QByteArray()
            << refused;
        QTest::newRow("document is a list")
            << R"({"action":"apply","content":{"format":"tiptap-v1","document":[]}})" << QByteArray()
            << refused;
        QTest::newRow("content is a text")
            << R"({"action":"apply","content":"<p>x</p>"})" << QByteArray() << refused;
        QTest::newRow("unknown action") << R"({"action":"save"})" << QByteArray() << refused;
        QTest::newRow("no action") << R"({})" << QByteArray() << refused;
        QTest::newRow("array") << R"([{"action":"cancel"}])" << QByteArray() << notObject;
        QTest::newRow("text") << R"("cancel")" << QByteArray() << notObject;
        QTest::newRow("null") << "null" << QByteArray() << notObject;
        // The word "decoder" is a mark for the test and not an expected text: the wording of the
        // JSON parser is left open.
        QTest::newRow("not JSON") << R"({"action":"cancel")" << QByteArray() << "decoder";
    }

    void answers() {
        QFETCH(QString, message);
        QFETCH(QByteArray, document);
        QFETCH(QString, error);

        try {
            const std::optional<Json> result = richEditorResult(message);
            // Getting here with an expected refusal is a failure. In the other direction, an
            // unexpected refusal is compared with the empty error below and fails there.
            QVERIFY2(error.isEmpty(), "the answer was accepted");
            if (document.isEmpty())
                QVERIFY(!result.has_value());
            else
                QCOMPARE(encodeJson(result.value()), document);
        } catch (const FormatError& e) {
            if (error == QLatin1String("decoder")) {
                // A parser error must still show as a FormatException, but without the words of
                // the two refusals, so that broken JSON can be told from a wrong shape.
                QVERIFY(e.displayText().startsWith(QStringLiteral("FormatException: ")));
                QVERIFY(!e.displayText().contains(QStringLiteral("Invalid rich")));
            } else {
                QCOMPARE(e.displayText(), error);
            }
        }
    }
};

QTEST_GUILESS_MAIN(RichTextEditorTest)
#include "rich-text-editor-test.moc"
