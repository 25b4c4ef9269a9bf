#pragma once

#include <QLabel>
#include <QString>

class QLabel;
class QWidget;

// The labels of the console's dialogs and panels. Both show their text as
// plain text (a service's or a visitor's text is never read as markup) and
// carry `objectName`, which the style sheet sets their look by.

// A line that wraps at the width it is given, also inside a long run without
// white space; a text longer than boundedTextChars shows its start and "…",
// and the label opens the whole text (showBoundedText).
QLabel* wrappedLabel(const QString& text, const QString& objectName, QWidget* parent);
// The same, selectable by mouse and keyboard, for a text staff copy: a
// reference, an error. It is a Tab stop, read out as its text.
QLabel* selectableTextLabel(const QString& text, const QString& objectName, QWidget* parent);

// A one-line label that shows its text as plain text, cut with an ellipsis
// when it is too long for its width.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    ElidedLabel(const QString& text, const QString& objectName, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
