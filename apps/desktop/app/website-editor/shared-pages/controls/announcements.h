#pragma once

#include <functional>

class QWidget;

// Messages that a press adds (an error, "Saved", a receipt, a notice) are
// said by assistive technology as they appear, as an alert: screens show such
// a line and call this, and the line's text (its accessible name) is read.
// The alert goes out once the present change is done, and only when the line
// is shown then with a text; a line shown again with the same text says
// nothing new unless the screen calls again.
void announceMessage(QWidget* line);

// Calls `heard` with each line as its alert goes out, beside the platform's
// accessibility bridge, which Qt tells only while an assistive technology
// listens; an empty function stops. One listener at a time: what tests hear.
void listenToAnnouncements(std::function<void(QWidget* line)> heard);
