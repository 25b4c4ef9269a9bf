#include "website-editor/shared-pages/controls/labels.h"

#include "website-editor/shared-pages/controls/bounded-label.h"

#include <QLabel>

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
