/*
 * Sets a widget's tooltip and accessible description together from one text, so the two agree.
 */
#include "website-editor/shared-pages/controls/plain-tool-tip.h"

#include "foundation/plain-text.h"

#include <QWidget>

void setPlainToolTip(QWidget* widget, const QString& text) {
    widget->setToolTip(plainToolTip(text));
    widget->setAccessibleDescription(text.isEmpty() ? QString() : toolTipWords(text));
}
