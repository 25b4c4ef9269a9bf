#include "website-editor/shared-pages/controls/progress-strip.h"

#include "website-editor/shared-pages/controls/basic-controls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

ProgressStrip::ProgressStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ProgressStrip"));
    setFixedHeight(fixedHeight);
    setAccessibleName(QStringLiteral("Progress"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);
    m_text = plainLabel({}, QStringLiteral("ProgressText"), this);
    layout->addWidget(m_text, 1);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(200, 6);
    layout->addWidget(m_bar);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(redrawIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &ProgressStrip::drawPending);
    hide();
}

void ProgressStrip::report(const ProgressStep& step) {
    m_pending = step;
    if (!m_timer->isActive())
        drawPending();
}

void ProgressStrip::finish() {
    m_timer->stop();
    m_pending.reset();
    hide();
}

QString ProgressStrip::text() const {
    return m_text->text();
}

void ProgressStrip::drawPending() {
    if (!m_pending)
        return;
    const ProgressStep step = std::move(*m_pending);
    m_pending.reset();
    m_text->setText(step.text);
    if (step.total > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(1000 * std::clamp<qint64>(step.done, 0, step.total) / step.total));
    } else {
        m_bar->setRange(0, 0); // not counted: a busy bar
    }
    m_bar->setAccessibleName(step.text);
    show();
    m_timer->start();
}
