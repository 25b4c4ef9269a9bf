/*
 * Makes a whole scroll area act as one button. A left press arms it if setOpens(true) was called,
 * and a release inside the viewport calls `opened` with the cell.
 */
#include "website-editor/trips/participants-tasks-cell.h"

#include <QMouseEvent>

ParticipantsTasksCell::ParticipantsTasksCell(std::function<void(ParticipantsTasksCell*)> opened, QWidget* parent)
    : QScrollArea(parent), m_opened(std::move(opened)) {
    setObjectName(QStringLiteral("ParticipantTasks"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setProperty("rowControl", 0);
}

void ParticipantsTasksCell::setOpens(bool opens) {
    m_opens = opens;
    if (opens)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    // An invalid QVariant removes the property, so a cell that opens nothing carries no control
    // number.
    setProperty("rowControl", opens ? QVariant(0) : QVariant());
}

void ParticipantsTasksCell::mousePressEvent(QMouseEvent* event) {
    m_pressed = m_opens && event->button() == Qt::LeftButton;
    // An ignored event goes on to the parent widget, so a cell without tasks does not swallow the
    // press.
    event->setAccepted(m_pressed);
}

void ParticipantsTasksCell::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the viewport cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       viewport()->rect().contains(viewport()->mapFrom(this, event->position().toPoint()));
    m_pressed = false;
    event->setAccepted(click);
    if (click && m_opened)
        m_opened(this);
}
