#include "website-editor/shared-pages/controls/labels.h"

#include <QLabel>

QLabel* wrappedLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* selectableTextLabel(const QString& text, const QString& objectName, QWidget* parent) {
    QLabel* label = wrappedLabel(text, objectName, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}
