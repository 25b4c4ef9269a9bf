/*
 * Parks the keyboard focus on the screen while controls are disabled: hold must run before the
 * disabling, release after the enabling.
 */
#include "emails/focus-keeper.h"

void FocusKeeper::hold(const QList<QWidget*>& controls) {
    if (!m_screen)
        return;
    QWidget* focus = m_screen->window()->focusWidget();
    for (QWidget* control : controls) {
        if (control && focus && (focus == control || control->isAncestorOf(focus))) {
            m_held = control;
            m_screen->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void FocusKeeper::release() {
    // Forgotten whether or not it can take the focus, so a second release does nothing.
    QPointer<QWidget> held = m_held;
    m_held = nullptr;
    if (!m_screen || !held)
        return;
    QWidget* focus = m_screen->window()->focusWidget();
    if ((focus == m_screen || !focus) && held->isEnabled() && held->isVisible())
        held->setFocus(Qt::OtherFocusReason);
}
