/*
 * Draws progress steps at a limited rate and holds a failure message in the same row of widgets.
 * report keeps just the newest step in m_pending and draws it at once if the timer is idle;
 * otherwise the time-out draws it. finish and showFailure both stop the timer and drop the waiting
 * step. Whether a failure is held is told by the text of m_failure being non-empty, which finish
 * and drawPending check.
 */
#include "website-editor/shared-pages/controls/progress-strip.h"

#include "website-editor/shared-pages/controls/announcements.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

ProgressStrip::ProgressStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ProgressStrip"));
    // A failure of several lines makes it taller.
    setMinimumHeight(fixedHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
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
    m_failure = plainLabel({}, QStringLiteral("ProgressFailure"), this);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_failure->hide();
    layout->addWidget(m_failure, 1);
    m_dismiss = actionButton(QStringLiteral("Dismiss"), QStringLiteral("text"), this);
    m_dismiss->setObjectName(QStringLiteral("DismissFailure"));
    m_dismiss->hide();
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        m_failure->clear();
        hide();
    });
    layout->addWidget(m_dismiss);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(redrawIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &ProgressStrip::drawPending);
    hide();
}

void ProgressStrip::report(const ProgressStep& step) {
    // A newer step replaces one still waiting: of three reports within one interval, the first is
    // drawn at once, the second is never drawn and the third appears at the time-out.
    m_pending = step;
    if (!m_timer->isActive())
        drawPending();
}

void ProgressStrip::finish() {
    // A time-out left running would draw the waiting step and show the strip again after the work
    // has ended.
    m_timer->stop();
    m_pending.reset();
    // A failure stays on screen after the run, until it is dismissed or a new step is drawn.
    if (m_failure->text().isEmpty())
        hide();
}

void ProgressStrip::showFailure(const QString& text) {
    // A step drawn after this would clear the failure, so none may be left waiting.
    m_timer->stop();
    m_pending.reset();
    m_text->hide();
    m_bar->hide();
    m_failure->show();
    m_dismiss->show();
    showBoundedText(m_failure, text);
    show();
    announceMessage(m_failure);
}

QString ProgressStrip::failure() const {
    return m_failure->text();
}

QString ProgressStrip::text() const {
    return m_text->text();
}

void ProgressStrip::drawPending() {
    // A time-out with nothing new ends here and does not restart the timer, so the next report is
    // drawn without delay.
    if (!m_pending)
        return;
    const ProgressStep step = std::move(*m_pending);
    // Moving the value out leaves the optional filled; the reset is what marks that nothing waits.
    m_pending.reset();
    if (!m_failure->text().isEmpty()) { // a new run: the last one's failure goes
        m_failure->clear();
        m_failure->hide();
        m_dismiss->hide();
        m_text->show();
        m_bar->show();
    }
    m_text->setText(step.text);
    if (step.total > 0) {
        m_bar->setRange(0, 1000);
        // Scaled to thousandths, so a 64-bit count fits the bar's int range. 3 of 8 gives 375; 12
        // of 8 is clamped to 8 and gives 1000.
        m_bar->setValue(int(1000 * std::clamp<qint64>(step.done, 0, step.total) / step.total));
    } else {
        m_bar->setRange(0, 0); // not counted: a busy bar
    }
    m_bar->setAccessibleName(step.text);
    show();
    m_timer->start();
}
