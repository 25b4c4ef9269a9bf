#include "foundation/plain-text.h"

#include <QStringView>

namespace {

// A run this long without white space is broken every kBreakEvery characters.
constexpr qsizetype kLongestRun = 60;
constexpr qsizetype kBreakEvery = 30;

} // namespace

QString boundedText(const QString& text, qsizetype chars) {
    if (text.size() <= chars)
        return text;
    qsizetype end = chars;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QStringLiteral("…");
}

QString wrappableText(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / kBreakEvery);
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        if (end - at <= kLongestRun) {
            out += QStringView(text).sliced(at, end - at);
        } else {
            for (qsizetype piece = at; piece < end;) {
                qsizetype next = qMin(piece + kBreakEvery, end);
                if (next < end && text.at(next - 1).isHighSurrogate())
                    ++next;
                out += QStringView(text).sliced(piece, next - piece);
                if (next < end)
                    out += QChar(0x200B);
                piece = next;
            }
        }
        while (end < text.size() && text.at(end).isSpace())
            out += text.at(end++);
        at = end;
    }
    return out;
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return text;
    QString escaped = wrappableText(boundedText(text, toolTipChars)).toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<p style=\"white-space: pre-wrap\">") + escaped + QStringLiteral("</p>");
}
