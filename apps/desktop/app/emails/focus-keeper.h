#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Keeps the keyboard focus in its screen while the control that has it is
// disabled for a moment (a busy operation): Qt would pass the focus along the
// window's chain, out of the screen. `hold` parks the focus on the screen's
// own widget before the controls are disabled; `release` gives it back to
// the same control once it can take it again, unless the user has moved on.
class FocusKeeper {
  public:
    explicit FocusKeeper(QWidget* screen) : m_screen(screen) {}

    // When one of `controls` has the focus, the screen itself takes it.
    void hold(const QList<QWidget*>& controls);
    // The control held takes the focus back when the screen still has it and
    // the control is enabled and shown.
    void release();

  private:
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_held;
};
