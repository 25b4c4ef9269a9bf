#pragma once

#include <QString>

// Texts that a service, a website document or a visitor wrote are shown as
// they are written, never as markup, and only as much of them as a screen can
// lay out without stalling: a legal reply may carry a megabyte in one text,
// or thousands of lines. Widget-free, for the models too; bounded-label.h
// shows such a text in a label, plain-tool-tip.h as a control's tooltip.

// How many characters and lines of a free text a label shows before "…".
inline constexpr qsizetype boundedTextChars = 300;
inline constexpr int boundedTextLines = 8;
// How many characters and lines of a text a tooltip shows before "…".
inline constexpr qsizetype toolTipChars = 1000;
inline constexpr int toolTipLines = 20;

// The length of the line end that starts at `at` in `text`: 2 for CR LF, 1 for
// a lone LF or CR, VT, FF, NEL, U+2028 or U+2029, 0 for any other character.
// Every one of them starts a new line where a text is shown.
qsizetype lineEndAt(const QString& text, qsizetype at);

// `text` as a tooltip shows it, word for word: Qt takes a tooltip that looks
// like markup for rich text (an <img> in it would show a picture), so the text
// is handed over as rich text of its escaped words, its line breaks kept, cut
// after toolTipChars characters or toolTipLines lines with "…" and wrappable
// (wrappableText). An empty text stays empty (no tooltip).
QString plainToolTip(const QString& text);

// What the tooltip plainToolTip(text) says, as plain text: the words it
// shows, without markup and without the breaks that only help it wrap. A
// control with that tooltip gives this as its accessible description.
QString toolTipWords(const QString& text);

// The first `chars` characters and `lines` lines of `text` followed by "…"
// (line ends just before the cut left out), or `text` itself when it is not
// longer; a character made of two UTF-16 units is never split.
QString boundedText(const QString& text, qsizetype chars = boundedTextChars, int lines = boundedTextLines);

// `text` with a zero-width space every 30 characters of each run of more than
// 60 characters without white space, so that a label, which wraps at word
// boundaries only, wraps it too; other texts come back unchanged. The breaks
// are for the screen only: names, descriptions and copies give `text`.
QString wrappableText(const QString& text);

// The characters of `text` that the part of wrappableText(text) starting at
// `from`, `length` characters long, shows: a selection of the wrappable text
// as the text was written, without the breaks added to it.
QString unwrappedText(const QString& text, qsizetype from, qsizetype length);
