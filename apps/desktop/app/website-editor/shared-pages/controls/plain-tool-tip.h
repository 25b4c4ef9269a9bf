#pragma once

#include <QString>

class QWidget;

// `widget`'s tooltip shows `text` word for word (plainToolTip), and its
// accessible description is those words as plain text (toolTipWords): Qt
// would otherwise hand assistive technology the tooltip's markup. An empty
// text takes both away.
void setPlainToolTip(QWidget* widget, const QString& text);
