#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <functional>

class QStackedWidget;
class QWidget;

// The keyboard stays in its screen, and Tab follows the screen.
//
// A screen (a workspace page, a dialog, a panel that works on its own) is a
// focus scope. When the control with the focus is disabled, hidden, retired by
// KeyedBlock(s) or deleted, Qt would pass the focus along its chain, which
// wraps to whatever comes next in the window (the account bar's "Sign out").
// Instead the focus goes to the nearest control of the same screen: the one
// Tab would reach next from it (so a removed card's neighbour, or the "Add …"
// button after the last card), else the one before it (for a control deleted
// outright, the nearest by its place on screen); with none, the screen itself
// holds the focus, and the first control that comes back there takes it. A
// control that loses the focus by being disabled (a button busy with its
// operation) gets it back when it is enabled again, unless the user has moved
// the focus meanwhile.
//
// Tab goes through a screen in reading order (top to bottom, left to right in
// a row) as the screen's layouts place its controls, whatever the order they
// were made in, and assistive technology lists them in that order. A scroll
// area whose content holds controls is no Tab stop of its own. Whatever gives
// a control the focus but a click (Tab from outside its scroll area, a
// shortcut, the rules above), it is scrolled into view in every scroll area
// around it.
//
// The rules are kept by one application-wide guard (installFocusGuard), which
// the app's root installs once.

// Marks `screen` as a focus scope.
void markFocusScope(QWidget* screen);
// The focus scope of `widget`: its nearest ancestor (itself included) marked as one, else its window.
QWidget* focusScopeOf(QWidget* widget);

// Where the focus goes from a control inside `part` that goes (hidden, retired
// or deleted, alone, with the block or editor holding it, or with `part`):
// the control `successor` returns when Tab can reach it then (a list after
// its editor closes, the button that reloads what went), else the nearest
// control as for any other. The innermost such part of the control counts; a
// control only disabled keeps the rule above. `successor` is asked only while
// `part` exists; a null one removes it.
void setFocusSuccessor(QWidget* part, std::function<QWidget*()> successor);

// Whether Tab can reach `widget` now: it takes Tab, it is shown and enabled, and it passes its focus to no other.
bool isTabStop(const QWidget* widget);

// Whether `a` comes before `b` in reading order: a row above, or the same row (their middles level within
// half the lower one's height) and further left.
bool readsBefore(const QRect& a, const QRect& b);

// Puts the Tab chain of the focus scope of `widget`, and the order in which assistive technology lists
// its controls, in the order its layouts place them.
void followLayoutOrder(QWidget* widget);
// The same, once the present change is done (once for all the calls made meanwhile); KeyedBlock(s) call it
// when blocks come, go or move, and the guard when a screen is shown. A Tab pressed meanwhile finds the
// order made first.
void followLayoutOrderSoon(QWidget* widget);

// Keeps the focus off `control` (a button of the account bar) unless the user
// moves it there: a click, a shortcut, or the user's own Tab or Shift+Tab
// reaches it; nothing else does (a control that goes or is disabled, a page a
// stack turns, a window that becomes active pass the focus on to other
// controls, never to it).
void takeFocusOnlyFromUser(QWidget* control);

// Gives the focus to the first control of `screen` in Tab order, as a screen
// just shown takes it. While it has none that Tab can reach (it is still
// loading, its controls are disabled), `screen` holds the focus and its first
// control takes it as soon as there is one, unless the user moves the focus
// meanwhile.
void focusFirstControl(QWidget* screen);

// Turns `stack` to `page`. When the focus was on the page it leaves (or on
// the stack, on what holds the stack while nothing else has it, or nowhere in
// the window), the first control of `page` takes it (focusFirstControl);
// otherwise, or while the stack is not shown, the focus stays where it is.
void turnStackTo(QStackedWidget* stack, QWidget* page);

// The control the user has put the focus on: the focus widget, or, while its
// screen holds the focus for a control busy with what it started, that
// control. What a dialog gives the focus back to (returnFocusTo).
QWidget* focusedControl();

// Gives the focus back to `control`, the control that opened a dialog that has
// just closed, once its window is the active one again: at once when Tab can
// reach it; while it is disabled (busy with what the dialog started), its
// screen holds the focus and it takes it back as soon as it is enabled; when
// it has gone, nothing is done.
void returnFocusTo(QWidget* control);

// Installs the application-wide guard of these rules; later calls do nothing.
void installFocusGuard();
