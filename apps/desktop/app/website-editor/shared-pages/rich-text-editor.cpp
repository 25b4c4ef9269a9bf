/*
 * Fills the editor page with a document on the way in and checks the page's answer on the way out.
 * richEditorHtml replaces fixed texts in the page asset, so the asset and the literals here must
 * change together. richEditorResult accepts two exact message shapes and refuses the rest.
 */
#include "website-editor/shared-pages/rich-text-editor.h"

#include "foundation/assets.h"
#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/http-exchange.h"

#include <QFile>

namespace {

const char* const kFormat = "tiptap-v1";

// A JSON text that can stand inside an inline script element: no "<" or ">"
// can end the element, and no line or paragraph separator can end a line.
QString pageJson(const Json& value) {
    QString text = QString::fromUtf8(encodeJson(value));
    text.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    text.replace(QLatin1Char('>'), QLatin1String("\\u003e"));
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

// Later occurrences stay as they are, and a missing placeholder is passed over without an error.
void replaceFirst(QString& text, const QString& placeholder, const QString& value) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

} // namespace

QString richEditorHtml(const Json& document, bool inlineEditing) {
    const QString path = assetPath(QStringLiteral("rich-text-editor.html"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(
            QStringLiteral("Cannot read the editor page %1: %2").arg(path, file.errorString()));
    const std::optional<QString> text = decodeUtf8(file.readAll());
    if (!text)
        throw FormatError(QStringLiteral("The editor page %1 is not UTF-8 text.").arg(path));

    QString html = *text;
    replaceFirst(html, QStringLiteral("window.inlineEditing=false;"),
                 inlineEditing ? QStringLiteral("window.inlineEditing=true;")
                               : QStringLiteral("window.inlineEditing=false;"));
    // This inserts the quoted string "null", not the JSON value null.
    replaceFirst(html, QStringLiteral("__TARNWICK_ORIGIN__"), pageJson(Json("null")));
    // The document goes in last, so that no text inside it is taken for a placeholder.
    replaceFirst(html, QStringLiteral("__TARNWICK_CONTENT__"), pageJson(document));
    return html;
}

std::optional<Json> richEditorResult(const QString& message) {
    const Json answer = parseJson(message.toUtf8());
    if (!answer.is_object())
        throw FormatError(QStringLiteral("Invalid rich editor response."));
    const Json& action = member(answer, "action");
    // A cancellation with a further key is not accepted; it falls through to the exception at the
    // end.
    if (action == "cancel" && answer.size() == 1)
        return std::nullopt;
    if (action == "apply" && hasExactKeys(answer, {"action", "content"})) {
        // The document only has to be an object; its tree is not examined. The result keeps the
        // wrapper with "format".
        const Json& content = member(answer, "content");
        if (hasExactKeys(content, {"format", "document"}) && member(content, "format") == kFormat &&
            member(content, "document").is_object())
            return content;
    }
    throw FormatError(QStringLiteral("Invalid rich document response."));
}
