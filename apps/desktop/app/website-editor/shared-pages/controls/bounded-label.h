#pragma once

#include <QString>

class QLabel;
class QWidget;

// Free texts of a service or a visitor in labels (see plain-text.h).

// `label` shows `text` as plain text, wrapping its lines, also inside a run of
// characters without white space (wrappableText); its name and what a copy
// of it gives are the text as written (keepShownTextPlain). A text longer than
// boundedTextChars characters or boundedTextLines lines shows its start and
// "…" (boundedText), and the label then opens the whole text (showWholeText)
// when it is clicked, or when it has the focus and Return or Space is
// pressed; its tooltip says so. The label's text
// is the shown text; its property "wholeText" holds the whole text while cut.
void showBoundedText(QLabel* label, const QString& text);

// Opens a dialog above `parent`'s window with the whole of `text` in a
// WholeTextView (read-only, selectable, wrapping and scrolling; a long text is
// made ready on a worker while the dialog is already open), and "Close".
void showWholeText(QWidget* parent, const QString& text);
