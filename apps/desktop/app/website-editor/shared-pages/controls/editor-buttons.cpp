/*
 * Makes the editors' outlined and icon-only buttons by taking an actionButton and adding an icon
 * in a fixed size. The caller connects the clicks, except for the move pair, whose buttons are
 * wired to the given step function here.
 */
#include "website-editor/shared-pages/controls/editor-buttons.h"

#include "website-editor/shared-pages/controls/basic-controls.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

QPushButton* previewButton(const QString& text, QWidget* parent) {
    // actionButton sets the variant property and the accessible name, so only the icon is left to
    // add.
    auto* button = actionButton(text, QStringLiteral("outlined"), parent);
    button->setIcon(opsIcon(OpsIcon::OpenInNew, QColor(0x1f, 0x29, 0x33)));
    button->setIconSize(QSize(16, 16));
    return button;
}

std::pair<QPushButton*, QPushButton*> addMoveButtons(QVBoxLayout* layout, QWidget* parent, const QString& up,
                                                     const QString& down, const std::function<void(int step)>& move) {
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    QPushButton* upButton = iconTextButton(up, OpsIcon::ArrowUp, parent);
    QPushButton* downButton = iconTextButton(down, OpsIcon::ArrowDown, parent);
    // Each connection holds its own copy of `move`, so the caller's function object may go away.
    // What it captures by reference must live as long as the buttons. With `parent` as context,
    // the connections end when it is destroyed.
    QObject::connect(upButton, &QPushButton::clicked, parent, [move] { move(-1); });
    QObject::connect(downButton, &QPushButton::clicked, parent, [move] { move(1); });
    row->addWidget(upButton);
    row->addWidget(downButton);
    // Takes the spare width, so the two buttons stay together at the left.
    row->addStretch(1);
    layout->addLayout(row);
    return {upButton, downButton};
}

QPushButton* iconTextButton(const QString& text, OpsIcon icon, QWidget* parent) {
    auto* button = actionButton(text, QStringLiteral("outlined"), parent);
    button->setIcon(opsIcon(icon, QColor(0x1f, 0x29, 0x33)));
    button->setIconSize(QSize(16, 16));
    return button;
}

QPushButton* iconButton(OpsIcon icon, const QString& name, QWidget* parent) {
    auto* button = actionButton(name, QStringLiteral("icon"), parent);
    // Clears only the visible text; the accessible name that actionButton set from `name` remains
    // for screen readers.
    button->setText(QString());
    button->setIcon(opsIcon(icon));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(name);
    return button;
}
