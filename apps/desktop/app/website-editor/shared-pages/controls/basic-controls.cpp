/*
 * Small factories that build widgets with the settings screens would otherwise repeat; the parent
 * passed in owns the result.
 */
#include "website-editor/shared-pages/controls/basic-controls.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString buttonText(const QString& text) {
    // Works on a copy because replace() changes its string in place. "R&D" becomes "R&&D", which a
    // button draws as "R&D".
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // QLabel's default is to guess the format, so a text that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* actionButton(const QString& text, const QString& variant, QWidget* parent) {
    auto* button = new QPushButton(buttonText(text), parent);
    button->setProperty("variant", variant);
    button->setAccessibleName(text);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Return would press
    // one.
    button->setAutoDefault(false);
    return button;
}

QWidget* unavailableScreen(const QString& title, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 28, 32, 28);
    auto* panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("Unavailable"));
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(24, 24, 24, 24);
    inner->setSpacing(6);
    inner->addWidget(plainLabel(title, QStringLiteral("UnavailableTitle"), panel));
    auto* text = plainLabel(QStringLiteral("This screen is not available in this build yet."),
                            QStringLiteral("UnavailableText"), panel);
    text->setWordWrap(true);
    inner->addWidget(text);
    layout->addWidget(panel);
    // Takes up the spare height, so the panel stays at the top.
    layout->addStretch(1);
    page->setAccessibleName(title);
    return page;
}

QFrame* dividerLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("Divider"));
    line->setFixedHeight(1);
    return line;
}
