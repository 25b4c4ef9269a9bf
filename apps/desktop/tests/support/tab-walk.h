#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// Going through a screen with the keyboard, as a user would, and hearing it
// as a screen reader does.

// What one walk with Tab through a screen found.
struct TabWalk {
    // Where the focus was after each press, the start first.
    QList<QPointer<QWidget>> visited;
    // Where the focus went when it left the screen; null when it came back to the start.
    QPointer<QWidget> leftFor;
    // What is wrong, one sentence each; empty when nothing is.
    QStringList problems;
};

// Gives the focus to `start` (the first control of `screen` in reading order
// when null) and presses Tab until the focus comes back there (or to another
// control it reached) or leaves `screen`. Finds wrong: the focus going back to
// a control reached before other than the start (a trap that Tab cannot leave
// forwards); the focus leaving the screen before every control of
// it was reached (and where it went, e.g. "Sign out"); a control reached after
// one that it stands before on screen (top to bottom, then left to right
// within a row, panel by panel: where the ways of two controls part, the part
// above or on the left comes first; the content of a scroll area as if
// unrolled); a control reached out of view (a scroll area around it hides
// some of it that it could show); a control reached that has no name on the
// accessibility bus; and a control never reached. A table is one control: the
// widgets of its rows count as the table, and a web view is one control
// however many its page has. `settled`, when given, is called after each
// press and returns once what the press set off has ended (a web page
// moving its focus).
TabWalk walkTab(QWidget* screen, QWidget* start = nullptr, const std::function<void()>& settled = {});

// The first control of `screen` as it shows them: where a walk starts, and
// where the focus goes when the screen is shown in place of another.
QWidget* firstStop(QWidget* screen);

// The controls shown below `screen` that the accessibility bus lists (buttons,
// check boxes, fields, lists, tables, tabs…) with no name, one description each.
QStringList unnamedControls(QWidget* screen);

// Presses `control` from the keyboard (Space, with the focus on it), lets the
// screen settle (posted events, deferred deletions) and returns the widget that
// has the focus then; null when none has.
QWidget* pressFromKeyboard(QWidget* control);
// Lets the screen settle as after a press.
void settleScreen();

// `widget` in a message: its name on the accessibility bus, else its class and object name.
QString describeWidget(const QWidget* widget);

// A window like the console's: an account bar with "Sign out" above the
// screen, made before it. The focus guard is installed and the screen is a
// focus scope, as the workspace's content area is.
class AccountBarWindow : public QWidget {
  public:
    explicit AccountBarWindow(QSize size = QSize(1280, 860));
    // Places `screen` below the bar and shows the window; returns the screen.
    QWidget* place(QWidget* screen);
    QPushButton* signOut() const { return m_signOut; }

  private:
    QPushButton* m_signOut = nullptr;
};
