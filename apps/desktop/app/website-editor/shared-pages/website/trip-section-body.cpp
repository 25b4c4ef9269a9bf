/*
 * Finds out whether a rich-text body opens by repeating its section's label, and if so builds a
 * copy without that heading. tripSectionBodyNodes takes the first node that
 * isMeaningfulSectionNode accepts, gathers its text with tripSectionNodeText and compares it with
 * the labels, both sides passed through normalisedTitle.
 */
#include "website-editor/shared-pages/website/trip-section-body.h"

#include "foundation/contract.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {

// Typographic apostrophes become "'", runs of white space one blank; then trimmed, one
// final ":" removed, trimmed again and lower-cased.
QString normalisedTitle(QString text) {
    // It includes the no-break spaces and line breaks.
    static const QRegularExpression spaces(ecmaSpaceClass() + QLatin1Char('+'));
    text.replace(QChar(0x2019), QLatin1Char('\''));
    text.replace(QChar(0x2018), QLatin1Char('\''));
    text.replace(spaces, QStringLiteral(" "));
    text = trimText(text);
    // The trim before this makes the colon the last character, and the one after removes a blank
    // that stood before it: "Day 1 : " becomes "day 1". Only one colon goes, so "Notes::" becomes
    // "notes:".
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return trimText(text).toLower();
}

} // namespace

QString tripSectionNodeText(const Json& node) {
    // Depth first without recursion, so a deeply nested document cannot exhaust the stack.
    QString text;
    std::vector<const Json*> pending{&node};
    while (!pending.empty()) {
        const Json& current = *pending.back();
        pending.pop_back();
        if (textOf(member(current, "type")) == QLatin1String("text")) {
            text += textOf(member(current, "text"));
            continue;
        }
        const Json& content = member(current, "content");
        if (content.is_array()) {
            // The stack hands back the last node pushed, so children go on in reverse: a, b, c are
            // pushed as c, b, a and read as a, b, c.
            for (auto child = content.rbegin(); child != content.rend(); ++child)
                pending.push_back(&*child);
        }
    }
    return text;
}

bool isMeaningfulSectionNode(const Json& node) {
    // A node of another type counts even without text, such as an image or an empty heading.
    return textOf(member(node, "type")) != QLatin1String("paragraph") ||
           !trimText(tripSectionNodeText(node)).isEmpty();
}

std::optional<Json> tripSectionBodyNodes(const Json& nodes, const Json& section) {
    if (!nodes.is_array())
        return std::nullopt;
    const auto first = std::find_if(nodes.begin(), nodes.end(), isMeaningfulSectionNode);
    // Any other meaningful node ahead of the heading is found first, and the body is then left as
    // it is.
    if (first == nodes.end() || textOf(member(*first, "type")) != QLatin1String("heading"))
        return std::nullopt;

    const QString heading = normalisedTitle(tripSectionNodeText(*first));
    bool repeatsLabel = false;
    for (const char* key : {"label", "mobile_label"}) {
        const Json& value = member(section, key);
        if (value.is_string() && normalisedTitle(textOf(value)) == heading) {
            repeatsLabel = true;
            break;
        }
    }
    if (!repeatsLabel)
        return std::nullopt;

    Json kept = Json::array();
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        // The heading is left out by position, not by its text, so a later heading with the same
        // words stays.
        if (it != first)
            kept.push_back(*it);
    }
    return kept;
}
