/*
 * The wrapping labels are plain QLabels set up by one function, which the selectable kind builds
 * on, while the one-line label replaces QLabel's painting with its own.
 */
#include "website-editor/shared-pages/controls/labels.h"

#include "website-editor/shared-pages/controls/bounded-label.h"

#include <QLabel>
#include <QPainter>

QLabel* wrappedLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Dialogs show a service's texts (a customer's name, a reason) this way: bounded.
    showBoundedText(label, text);
    return label;
}

QLabel* selectableTextLabel(const QString& text, const QString& objectName, QWidget* parent) {
    QLabel* label = wrappedLabel(text, objectName, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

ElidedLabel::ElidedLabel(const QString& text, const QString& objectName, QWidget* parent) : QLabel(text, parent) {
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    // Ignored keeps the width of the full text out of the layout's reckoning, so a long text can't
    // push its row or dialog wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    // The cut is worked out at each paint from the current width; text() stays whole, so a widened
    // label shows more again.
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}
