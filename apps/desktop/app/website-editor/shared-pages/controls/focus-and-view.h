#pragma once

class QDialog;
class QWidget;

// Keeping the keyboard user's place when a screen changes under them: the
// focus stays in the screen when its control goes busy, Tab follows the
// screen's reading order, and a line that a press adds is brought into view.

// Enables or disables `control`. When disabling takes the focus from it, the
// focus waits on `holder` (a widget of the same screen, such as its dialog)
// instead of moving along the chain, which may leave the screen; when
// `control` is enabled again while the focus still waits there, it comes
// back to `control`.
void setEnabledKeepingFocus(QWidget* control, bool enabled, QWidget* holder);

// Makes Tab visit the controls below `root` in the order of the widget tree,
// which the screens build top to bottom and left to right: the order a
// reader meets them, also for parts made later than the ones below them.
void tabInReadingOrder(QWidget* root);

// Once the layouts have taken in the latest change, scrolls every scroll area
// above `widget` so that it is in view (a line just added, a button to press next).
void bringIntoView(QWidget* widget);

// Once the layouts have taken in the latest change, fits `dialog` to its
// content again (see addScrollingContent) and keeps it on its screen.
void refitDialog(QDialog* dialog);
