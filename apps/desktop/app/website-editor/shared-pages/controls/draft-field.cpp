/*
 * Builds a labelled text input around a draft value and passes edits between the user and the
 * owner's handler. Typing goes through edited and report to the handler; values from the owner
 * come in through setValue, which never calls the handler. A picked photo takes both steps, since
 * setValue alone would leave the owner uninformed. One of the two input pointers is set in the
 * constructor and the other stays null for the field's life, so the methods branch on m_line. The
 * photo button's visibility is worked out again after each change of text.
 */
#include "website-editor/shared-pages/controls/draft-field.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/photo-choice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QVBoxLayout>

DraftFieldFrame draftFieldFrame(QWidget* field, const QString& label) {
    field->setObjectName(QStringLiteral("DraftField"));
    // The fixed vertical policy keeps a tall page from stretching the field; its height stays what
    // its layout asks for.
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(6);
    auto* caption = plainLabel(label, QStringLiteral("DraftFieldLabel"), field);
    layout->addWidget(caption);
    return {layout, caption};
}

bool DraftField::offersPhotoChoice(const QString& label, const QString& value) {
    // Compiled once and shared by the fields. The label needs one of the words with "url"
    // somewhere after it, in either case: "Background image URL" matches, while "Image caption"
    // does not and counts only when its value starts with "/media/".
    static const QRegularExpression photoLabel(QStringLiteral("(photo|image|artwork|background|logo).*url"),
                                               QRegularExpression::CaseInsensitiveOption);
    return value.startsWith(QStringLiteral("/media/")) || photoLabel.match(label).hasMatch();
}

DraftField::DraftField(const QString& label, const QString& value, ChangeHandler onChanged, int lines,
                       const QString& hint, const QString& help, QWidget* parent)
    : QWidget(parent), m_label(label), m_onChanged(std::move(onChanged)) {
    const auto [layout, caption] = draftFieldFrame(this, label);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    if (lines <= 1) {
        m_line = new QLineEdit(value, this);
        m_line->setPlaceholderText(hint);
        m_line->setAccessibleName(label);
        // Shows the beginning of a value longer than the field instead of its end.
        m_line->setCursorPosition(0);
        caption->setBuddy(m_line);
        // textEdited fires for the user's edits only, so setText in setValue does not report back
        // to the owner.
        connect(m_line, &QLineEdit::textEdited, this, &DraftField::edited);
        row->addWidget(m_line, 1);
    } else {
        m_lines = new QPlainTextEdit(this);
        m_lines->setPlainText(value);
        m_lines->setPlaceholderText(hint);
        m_lines->setAccessibleName(label);
        m_lines->setTabChangesFocus(true);
        const QFontMetrics metrics(m_lines->font());
        const int frame = 2 * (m_lines->frameWidth() + 6);
        // Room for the asked number of lines without scrolling. With 4 lines, a line spacing of
        // 17, a frame width of 1 and a document margin of 4 this gives 68 + 14 + 8 = 90 pixels.
        m_lines->setFixedHeight(lines * metrics.lineSpacing() + frame +
                                int(m_lines->document()->documentMargin() * 2));
        caption->setBuddy(m_lines);
        // textChanged also fires for setPlainText, so setValue raises m_settingText to tell its
        // own change from typing.
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_settingText)
                edited(m_lines->toPlainText());
        });
        row->addWidget(m_lines, 1);
    }

    m_choosePhoto = actionButton(QStringLiteral("Choose photo"), QStringLiteral("text"), this);
    m_choosePhoto->setObjectName(QStringLiteral("ChoosePhoto"));
    m_choosePhoto->setAccessibleName(QStringLiteral("Choose photo for ") + label); // which of the screen's photos
    m_choosePhoto->setIcon(opsIcon(OpsIcon::AddPhoto, QColor(0x1f, 0x5f, 0x8b)));
    connect(m_choosePhoto, &QPushButton::clicked, this, [this] { choosePhoto(this); });
    row->addWidget(m_choosePhoto, 0, lines <= 1 ? Qt::AlignVCenter : Qt::AlignTop);
    layout->addLayout(row);

    if (!help.isEmpty()) {
        auto* helpLabel = plainLabel(help, QStringLiteral("DraftFieldHelp"), this);
        helpLabel->setWordWrap(true);
        layout->addWidget(helpLabel);
    }
    // Comes last because it reads the input through text() and touches m_choosePhoto; both must
    // exist by now.
    updatePhotoButton();
}

QString DraftField::text() const {
    return m_line ? m_line->text() : m_lines->toPlainText();
}

QWidget* DraftField::editor() const {
    if (m_line)
        return m_line;
    return m_lines;
}

void DraftField::setValue(const QString& value) {
    if (value == text())
        return; // the echo of the user's own typing: caret and selection stay
    m_settingText = true;
    if (m_line)
        m_line->setText(value);
    else
        m_lines->setPlainText(value);
    m_settingText = false;
    updatePhotoButton();
}

void DraftField::edited(const QString& text) {
    try {
        report(text);
    } catch (const std::exception& error) {
        showNotice(this, errorText(error));
    }
}

void DraftField::report(const QString& text) {
    // Runs before the handler, so the button fits the new text even when the handler throws.
    updatePhotoButton();
    if (m_onChanged)
        m_onChanged(text);
}

void DraftField::updatePhotoButton() {
    m_choosePhoto->setVisible(offersPhotoChoice(m_label, text()));
}

// The guarded pointer is held by the coroutine, so it turns null if the field is destroyed while
// the selection is pending. It must be checked after the wait before the field is touched.
QCoro::Task<> DraftField::choosePhoto(QPointer<DraftField> self) {
    try {
        const std::optional<QString> reference = co_await selectWebsitePhoto(self.data());
        if (!self || !reference)
            co_return;
        self->setValue(*reference);
        // Calls report rather than edited, so a failing handler lands in the catch below and its
        // notice carries the photo wording.
        self->report(*reference);
    } catch (const std::exception& error) {
        if (self)
            showNotice(self, QStringLiteral("Could not import photo: ") + errorText(error));
    }
}
