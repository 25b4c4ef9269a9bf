#include "website-editor/shared-pages/controls/choice-box.h"

#include "website-editor/shared-pages/controls/accessible-controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>
#include <QStylePainter>
#include <QWheelEvent>

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent) {
    installAccessibleControls(); // named by its label on the accessibility bus, not by its entry
    setFocusPolicy(Qt::StrongFocus); // not Qt::WheelFocus: the wheel never picks a drop-down
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    view()->setTextElideMode(Qt::ElideRight);
}

void ChoiceBox::wheelEvent(QWheelEvent* event) {
    if (hasFocus()) {
        QComboBox::wheelEvent(event);
        return;
    }
    // Handed to the widgets under the box, nearest first, until one takes it
    // (the page's scroll area); Qt would hand on only a wheel of the window system.
    event->accept();
    QPointF position = event->position();
    for (QWidget* widget = this; !widget->isWindow() && widget->parentWidget();) {
        position = widget->mapToParent(position);
        widget = widget->parentWidget();
        QWheelEvent passed(position, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                           event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                           event->source());
        passed.ignore();
        QApplication::sendEvent(widget, &passed);
        if (passed.isAccepted())
            return;
    }
}

void ChoiceBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int iconRoom = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - iconRoom - 2);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
