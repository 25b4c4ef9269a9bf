#include "main.h"

#include "foundation/host-channels.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget* createTarnwickOps(BinaryMessenger* messenger, QWidget* parent) {
    setHostMessenger(messenger);
    auto* root = new QWidget(parent);
    root->setObjectName(QStringLiteral("TarnwickOps"));
    auto* layout = new QVBoxLayout(root);
    auto* label = new QLabel(QStringLiteral("Tarnwick Ops"), root);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return root;
}
