#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

// What a page of the console is laid out with: a bordered panel, an
// information note, a caption above a group, the page's heading and the
// placeholder of a photo that cannot be shown.

// `child` inside a white box with a thin light border and rounded corners,
// `padding` on all four sides (24, or 0 when the content brings its own spacing).
// A screen may give it an object name of its own; it keeps the look.
class Panel : public QFrame {
    Q_OBJECT
  public:
    explicit Panel(QWidget* child, int padding = 24, QWidget* parent = nullptr);
};

// A tinted information box: an information icon beside the text in small type.
class Note : public QFrame {
    Q_OBJECT
  public:
    explicit Note(const QString& text, QWidget* parent = nullptr);
};

// A small caption above a group of fields or a table column: small, bold,
// grey and widely spaced, drawn in capitals by its font while its text (what
// assistive technology reads) keeps the words as written.
class Eyebrow : public QLabel {
    Q_OBJECT
  public:
    explicit Eyebrow(const QString& text, QWidget* parent = nullptr);
};

// A page's title (large, bold) with a grey subtitle under it and an optional
// action at the top right, followed by a gap before the page content.
class PageHeading : public QWidget {
    Q_OBJECT
  public:
    PageHeading(const QString& title, const QString& subtitle, QWidget* action = nullptr,
                QWidget* parent = nullptr);
};

// A full-width placeholder of `height` where a photo is expected but cannot be
// shown: a light tinted box with a landscape icon and the label under it.
class ImageBlock : public QFrame {
    Q_OBJECT
  public:
    ImageBlock(const QString& label, int height, QWidget* parent = nullptr);
};
