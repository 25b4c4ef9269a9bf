/*
 * Prepares untrusted-length text for display in two independent ways: boundedText cuts it by
 * characters and lines, and wrappableText adds zero-width spaces inside long runs. plainToolTip
 * applies both, then escapes the result and turns line ends into markup. wrapBreaks is the single
 * source of break positions, expressed as indices into the original text; unwrappedText recomputes
 * them to map a selection back, so it must be given the same original text that was made
 * wrappable.
 */
#include "foundation/plain-text.h"

#include <QList>
#include <QStringView>
#include <algorithm>

namespace {

// A run this long without white space is broken every kBreakEvery characters.
constexpr qsizetype kLongestRun = 60;
constexpr qsizetype kBreakEvery = 30;
constexpr QChar kZeroWidthSpace(0x200B);

bool isLineEndCharacter(QChar ch) {
    switch (ch.unicode()) {
    case u'\n':
    case u'\r':
    case 0x000B: // VT
    case 0x000C: // FF
    case 0x0085: // NEL
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// The indices of `text` before which wrappableText puts a zero-width space, in order.
QList<qsizetype> wrapBreaks(const QString& text) {
    QList<qsizetype> breaks;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        // A run of exactly 60 stays whole; one of 61 gets breaks at 30 and 60.
        if (end - at > kLongestRun) {
            for (qsizetype piece = at; piece < end;) {
                qsizetype next = qMin(piece + kBreakEvery, end);
                // A break here would part a surrogate pair, so the piece takes one unit more.
                if (next < end && text.at(next - 1).isHighSurrogate())
                    ++next;
                if (next < end)
                    breaks.append(next);
                piece = next;
            }
        }
        while (end < text.size() && text.at(end).isSpace())
            ++end;
        at = end;
    }
    return breaks;
}

} // namespace

qsizetype lineEndAt(const QString& text, qsizetype at) {
    if (at < 0 || at >= text.size() || !isLineEndCharacter(text.at(at)))
        return 0;
    return text.at(at) == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n' ? 2 : 1;
}

QString boundedText(const QString& text, qsizetype chars, int lines) {
    // Only the part that can show is looked at: the first lines, up to the limit of characters.
    const qsizetype limit = std::min(text.size(), chars);
    qsizetype end = 0;
    int line = 1;
    while (end < limit) {
        const qsizetype ending = lineEndAt(text, end);
        // The line end that would open one line too many stops the scan, and end stays in front of
        // it.
        if (ending > 0 && ++line > lines)
            break;
        // CR LF is stepped over whole and counts as one line, so end may land one past limit.
        end += ending > 0 ? ending : 1;
    }
    if (end >= text.size())
        return text;
    // Never half of a surrogate pair.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    while (end > 0 && isLineEndCharacter(text.at(end - 1)))
        --end;
    return text.left(end) + QStringLiteral("…");
}

QString wrappableText(const QString& text) {
    const QList<qsizetype> breaks = wrapBreaks(text);
    if (breaks.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + breaks.size());
    qsizetype at = 0;
    for (const qsizetype next : breaks) {
        out += QStringView(text).sliced(at, next - at);
        out += kZeroWidthSpace;
        at = next;
    }
    out += QStringView(text).sliced(at);
    return out;
}

QString unwrappedText(const QString& text, qsizetype from, qsizetype length) {
    const QList<qsizetype> breaks = wrapBreaks(text);
    // The first character of `text` shown at or after `shown`: break k stands at breaks[k] + k.
    const auto original = [&](qsizetype shown) {
        qsizetype before = 0;
        // With breaks 30 and 60, the added spaces stand at 30 and 61 in the shown text. Shown
        // positions 30 and 31 both map to 30, so selecting only an added space gives an empty
        // text.
        while (before < breaks.size() && breaks[before] + before < shown)
            ++before;
        return std::clamp<qsizetype>(shown - before, 0, text.size());
    };
    const qsizetype start = original(std::max<qsizetype>(from, 0));
    return text.mid(start, original(std::max<qsizetype>(from, 0) + std::max<qsizetype>(length, 0)) - start);
}

QString toolTipWords(const QString& text) { return boundedText(text, toolTipChars, toolTipLines); }

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return text;
    // Escaping comes last: an entity such as &lt; then counts as one character towards the limit
    // and cannot be split by the cut or by a zero-width space.
    const QString escaped = wrappableText(toolTipWords(text)).toHtmlEscaped();
    QString html = QStringLiteral("<p style=\"white-space: pre-wrap\">");
    html.reserve(html.size() + escaped.size() + 8);
    for (qsizetype at = 0; at < escaped.size();) {
        if (const qsizetype ending = lineEndAt(escaped, at)) {
            html += QLatin1String("<br>");
            at += ending;
        } else {
            html += escaped.at(at++);
        }
    }
    return html + QStringLiteral("</p>");
}
