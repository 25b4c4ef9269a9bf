#pragma once

class QDialog;
class QWidget;

// Keeping in view what a press changed: a line it added, a dialog grown
// or shrunk with its content.

// Once the layouts have taken in the latest change, scrolls every scroll area
// above `widget` so that it is in view (a line just added, a button to press next).
void bringIntoView(QWidget* widget);

// Once the layouts have taken in the latest change, fits `dialog` to its
// content again (see addScrollingContent) and keeps it on its screen.
void refitDialog(QDialog* dialog);
