#pragma once

#include <QString>
#include <QVariant>

class QWidget;

// The application style sheet and the properties its rules key on: the look of
// every screen comes from the sheet, by object name and by dynamic properties.

// The application style sheet of the console.
QString opsStyleSheet();

// Its start, up to the rules of the console's screens: what the sign-in gate
// draws with. The first window applies it alone, as it parses in a fraction of
// the time; the whole sheet draws the gate alike.
QString signInStyleSheet();

// Sets a style property and lets the style sheet see the change (the widget is
// polished again only when the value differs).
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);
