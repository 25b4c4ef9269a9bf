/*
 * Builds the fixed pieces of a page in their constructors: each names itself for style rules and
 * lookups, lays out its children and keeps no pointer to them, since Qt's parent links own them.
 * Note and ImageBlock share iconLabel for their pictures. Texts are set once, so a piece with
 * other content is a new widget.
 */
#include "website-editor/shared-pages/controls/panels.h"

#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/editor-icons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Draws the icon at the parent's pixel ratio: size 18 at ratio 2 asks for 36 by 36 pixels, while
// the label stays 18 wide in layout units. The ratio is read once, here, and `parent` must not be
// null.
QLabel* iconLabel(OpsIcon icon, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(opsIcon(icon, color).pixmap(QSize(size, size), parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

Panel::Panel(QWidget* child, int padding, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel"));
    // The property stays when a screen changes the object name, so a style rule that selects by it
    // still matches.
    setProperty("panel", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // The layout makes the child a child of the panel, which then deletes it. Without one the
    // panel is an empty padded box.
    if (child)
        layout->addWidget(child);
}

Note::Note(const QString& text, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Note"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    // Aligned to the top, the icon stays beside the first line when the text wraps; the text's
    // stretch of 1 gives it the remaining width.
    layout->addWidget(iconLabel(OpsIcon::Info, 18, QColor(0x1f, 0x5f, 0x8b), this), 0, Qt::AlignTop);
    auto* label = plainLabel(text, QStringLiteral("NoteText"), this);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
}

Eyebrow::Eyebrow(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("Eyebrow"));
    // QLabel otherwise guesses the format, and a caption that looks like markup would be drawn as
    // such.
    setTextFormat(Qt::PlainText);
    // The words stay as written (a screen reader reads "Trip", not "TRIP"); the font draws them in capitals.
    QFont small = font();
    small.setPixelSize(10);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    small.setCapitalization(QFont::AllUppercase);
    // font() gave a copy, so the changes above count only once it is set back.
    setFont(small);
}

PageHeading::PageHeading(const QString& title, const QString& subtitle, QWidget* action, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PageHeading"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 24);
    layout->setSpacing(16);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* titleLabel = plainLabel(title, QStringLiteral("PageHeadingTitle"), this);
    titleLabel->setWordWrap(true);
    titleLabel->setAccessibleName(title);
    auto* subtitleLabel = plainLabel(subtitle, QStringLiteral("PageHeadingSubtitle"), this);
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    // The heading takes over the action and deletes it with itself. The texts' stretch pushes it
    // to the right edge.
    if (action) {
        action->setParent(this);
        layout->addWidget(action, 0, Qt::AlignTop);
    }
}

ImageBlock::ImageBlock(const QString& label, int height, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ImageBlock"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    // This stretch and the equal one at the end share the spare height, which centres the icon and
    // label vertically.
    layout->addStretch(1);
    layout->addWidget(iconLabel(OpsIcon::Landscape, 28, QColor(0x8a, 0x94, 0x9c), this), 0, Qt::AlignHCenter);
    auto* text = plainLabel(label, QStringLiteral("ImageBlockLabel"), this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch(1);
    setAccessibleName(label);
}
