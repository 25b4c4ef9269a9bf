#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

// The plain makers every screen builds with: labels that never read markup,
// the console's buttons, a divider line, margin-free layouts and the panel of
// a screen not in this build.

// `text` as a button or tab shows it: "&" doubled, so that it is not taken for
// a shortcut mark. The accessible name keeps the text itself.
QString buttonText(const QString& text);

// `layout` without margins, its items `spacing` apart (the style's spacing
// when negative); returns `layout`, so that it reads as one expression.
template <typename Layout>
Layout* marginFree(Layout* layout, int spacing = -1) {
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    return layout;
}

// A label named `objectName` that shows `text` as plain text, never as HTML.
QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent);

// A push button of the style sheet's `variant` ("filled", "outlined", "text"):
// it shows buttonText(text), its accessible name is `text`, and Return in a
// field never presses it of its own accord.
QPushButton* actionButton(const QString& text, const QString& variant, QWidget* parent);

// The panel shown where a screen or a tab of the console is not part of this
// build yet: the title and "This screen is not available in this build yet.".
QWidget* unavailableScreen(const QString& title, QWidget* parent = nullptr);

// A thin horizontal line between groups of a panel.
QFrame* dividerLine(QWidget* parent);
