/*
 * Shows where a reviewed command stands and passes clicks on as signals; it sends nothing itself.
 * The owner must call showStage() at the start and after each change of stage, because the
 * confirmation has no text until then.
 */
#include "website-editor/trips/reviewed-command-buttons.h"

#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/trips/trip-payment-commands.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

ReviewedCommandButtons::ReviewedCommandButtons(const QString& confirmName, const QString& backText,
                                               QWidget* parent)
    : QWidget(parent) {
    auto* row = marginFree(new QHBoxLayout(this), 8);
    m_confirm = actionButton(QString(), QStringLiteral("filled"), this);
    m_confirm->setObjectName(confirmName);
    connect(m_confirm, &QPushButton::clicked, this, &ReviewedCommandButtons::sendRequested);
    row->addWidget(m_confirm);
    m_back = actionButton(backText, QStringLiteral("text"), this);
    connect(m_back, &QPushButton::clicked, this, &ReviewedCommandButtons::backRequested);
    row->addWidget(m_back);
    row->addStretch(1);
}

void ReviewedCommandButtons::showStage(const ReviewedCommand& command, const Words& words) {
    const bool busy = command.stage() == ReviewedCommand::Stage::Sending;
    // A running send comes first, so a second attempt shows `sending` and not `retry`.
    const QString& confirm = busy ? words.sending : command.wasSent() ? words.retry : words.send;
    m_confirm->setText(buttonText(confirm));
    m_confirm->setAccessibleName(confirm);
    m_confirm->setEnabled(!busy);
    // Depends on wasSent() rather than on `busy`, so the way back stays hidden while a retry is
    // offered.
    m_back->setVisible(!command.wasSent());
}
