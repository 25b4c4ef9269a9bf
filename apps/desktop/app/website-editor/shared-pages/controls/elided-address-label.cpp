/*
 * The full address stays in m_address, and the text shown is only a cut of it made for the present
 * width. A resize, a font change or a new address leads to fit(), which cuts afresh from the full
 * address.
 */
#include "website-editor/shared-pages/controls/elided-address-label.h"

#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/plain-tool-tip.h"

#include <QEvent>
#include <QToolTip>

ElidedAddressLabel::ElidedAddressLabel(const QString& address, const QString& objectName, QWidget* parent)
    : QLabel(parent), m_address(address) {
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); // shrinks to its minimum, then cuts
    setText(address);
}

void ElidedAddressLabel::setAddress(const QString& address) {
    if (address == m_address && !text().isEmpty())
        return;
    m_address = address;
    updateGeometry();
    fit();
}

// Measured from the full address, since a label asking for the width of its cut text would not
// grow back when room appears.
QSize ElidedAddressLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(m_address) + 2, QLabel::sizeHint().height()};
}

QSize ElidedAddressLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("a…z")), QLabel::minimumSizeHint().height()};
}

void ElidedAddressLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void ElidedAddressLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void ElidedAddressLabel::fit() {
    const QString shown = fontMetrics().elidedText(m_address, Qt::ElideMiddle, width());
    // Setting the text asks for a new layout, so an unchanged cut is left alone.
    if (shown != text())
        setText(shown);
    setPlainToolTip(this, shown == m_address ? QString() : m_address);
}
