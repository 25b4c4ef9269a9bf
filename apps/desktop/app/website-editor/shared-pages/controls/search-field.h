#pragma once

#include <QColor>
#include <QString>

class QLineEdit;

// Makes `field` a search field: `name` is its hint and its name for assistive
// technology, and a magnifier stands at its start. The magnifier is drawn
// only: a click on it reaches the field, it takes no Tab stop, and assistive
// technology, which lists it as a button, reads it as "Search", pressing it
// puts the keyboard in the field.
void makeSearchField(QLineEdit* field, const QString& name, const QColor& iconColor = QColor(0x3d, 0x4a, 0x55));
