/*
 * Shows short texts one at a time in a single label laid over a window's content. A text comes in
 * through showNotice or show and waits in two parallel lists, one for texts and one for durations;
 * showNext moves it to the label and starts the timer, whose time-out runs dismiss and so showNext
 * again until nothing waits. The running timer, not the label, is what marks a notice as current.
 */
#include "website-editor/shared-pages/controls/notice.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/announcements.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {
const int bottomMargin = 24;
}

void showNotice(QWidget* context, const QString& text) {
    if (!context)
        return;
    NoticeArea::of(context->window())->show(text);
}

NoticeArea* NoticeArea::of(QWidget* window) {
    // A dialog inside this window can have an area of its own, so the search stops at direct
    // children.
    if (auto* area = window->findChild<NoticeArea*>(QString(), Qt::FindDirectChildrenOnly))
        return area;
    return new NoticeArea(window);
}

NoticeArea::NoticeArea(QWidget* window) : QObject(window), m_window(window) {
    m_label = new QLabel(window);
    m_label->setObjectName(QStringLiteral("Notice"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFixedWidth(width);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAccessibleDescription(QStringLiteral("Notice"));
    m_label->hide();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(durationMs);
    connect(m_timer, &QTimer::timeout, this, &NoticeArea::dismiss);
    window->installEventFilter(this);
}

void NoticeArea::show(const QString& text, int duration) {
    m_waiting.append(text);
    m_waitingDurations.append(duration);
    if (!m_timer->isActive())
        showNext();
}

QString NoticeArea::current() const {
    return m_timer->isActive() ? m_label->accessibleName() : QString();
}

void NoticeArea::dismiss() {
    m_timer->stop();
    m_label->hide();
    // With a text still waiting, showNext reports that one instead, so listeners see no empty text
    // between two notices.
    if (m_waiting.isEmpty())
        emit currentChanged({});
    showNext();
}

void NoticeArea::showNext() {
    if (m_waiting.isEmpty())
        return;
    // The breaks that let a long run wrap are for the screen; its name is the text as written.
    const QString shown = boundedText(m_waiting.takeFirst());
    m_label->setText(wrappableText(shown));
    m_timer->setInterval(m_waitingDurations.takeFirst());
    m_label->setAccessibleName(shown);
    place();
    m_label->show();
    m_label->raise();
    m_timer->start();
    announceMessage(m_label);
    emit currentChanged(shown);
}

void NoticeArea::place() {
    if (!m_window)
        return;
    m_label->adjustSize();
    // heightForWidth is negative when the height does not depend on the width; the adjusted height
    // serves then. In a window of 1000 by 600, a label 40 high goes to x = (1000 - 480) / 2 = 260
    // and y = 600 - 40 - 24 = 536.
    const int height =
        m_label->heightForWidth(width) > 0 ? m_label->heightForWidth(width) : m_label->height();
    m_label->resize(width, height);
    m_label->move((m_window->width() - width) / 2, m_window->height() - height - bottomMargin);
}

bool NoticeArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize && m_label->isVisible())
        place();
    return QObject::eventFilter(watched, event);
}
