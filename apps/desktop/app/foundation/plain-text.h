#pragma once

#include <QString>

// Texts that a service, a website document or a visitor wrote are shown as
// they are written, never as markup, and only as much of them as a screen can
// lay out without stalling: a legal reply may carry a megabyte in one text.
// Widget-free, for the models too; bounded-label.h shows such a text in a label.

// How many characters of a free text a label shows before "…".
inline constexpr qsizetype boundedTextChars = 300;
// How many characters of a text a tooltip shows before "…".
inline constexpr qsizetype toolTipChars = 1000;

// `text` as a tooltip shows it, word for word: Qt takes a tooltip that looks
// like markup for rich text (an <img> in it would show a picture), so the text
// is handed over as rich text of its escaped words, its line breaks kept, cut
// after toolTipChars characters with "…" and wrappable (wrappableText). An
// empty text stays empty (no tooltip).
QString plainToolTip(const QString& text);

// The first `chars` characters of `text` followed by "…", or `text` itself
// when it is not longer; a character made of two UTF-16 units is never split.
QString boundedText(const QString& text, qsizetype chars = boundedTextChars);

// `text` with a zero-width space every 30 characters of each run of more than
// 60 characters without white space, so that a label, which wraps at word
// boundaries only, wraps it too; other texts come back unchanged.
QString wrappableText(const QString& text);
