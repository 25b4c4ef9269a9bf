#pragma once

#include <QString>

class QLabel;

// A label that shows wrappableText(shown) (the breaks that let a long run
// wrap) still gives `shown` as written: its accessible name is `shown` (unless
// its owner named it otherwise), and a copy of a selection (the copy key, the
// context menu's "Copy", the X11 selection) gives the selected part without
// the breaks.
void keepShownTextPlain(QLabel* label, const QString& shown);
