#pragma once

#include <QPushButton>
#include <QString>

// What assistive technology hears of the console's own controls where a
// push button or a drop-down alone would mislead it: a tab of a row of tabs
// says it is a tab and whether it is the chosen one, a button busy with its
// operation says so, and a drop-down is named by its label, its entry being
// its value. Their look stays the style sheet's.

// A tab of a row of tabs: the tabs of a screen, the places of the sidebar, the
// section chips of a trip's page. On the accessibility bus it is a page tab,
// selected while it is the chosen one; the style sheet marks the chosen one by
// the property "selected". It shows buttonText(text); its accessible name is
// `text`, and Return in a field never presses it.
class TabButton : public QPushButton {
    Q_OBJECT
  public:
    explicit TabButton(const QString& text, QWidget* parent = nullptr);

    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }

  private:
    bool m_chosen = false;
};

// A button that stays with the operation its press started: while busy it
// keeps the keyboard focus (it is not disabled, so the focus does not wander
// off), looks disabled (the style property "busy") and reads as busy and
// unavailable on the accessibility bus. Its presses meanwhile are the
// caller's to ignore.
class BusyButton : public QPushButton {
    Q_OBJECT
  public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

  private:
    bool m_busy = false;
};

// Lets the console's drop-downs (ChoiceBox) read on the accessibility bus as
// named by their label (their accessible name, else their buddy label's text)
// with the entry shown as their value: Qt's own reading names a drop-down on
// Linux by its entry. Installs once; later calls do nothing.
void installAccessibleControls();
