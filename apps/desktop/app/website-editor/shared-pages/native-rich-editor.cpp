/*
 * A widget that hosts a rich text view and hands its answer to a callback. The view is made at the
 * first show, not in the constructor; its messages pass through receive, which decodes them and
 * calls the callback. Errors from these steps end in setError, which shows them above the view.
 */
#include "website-editor/shared-pages/native-rich-editor.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/editor-controls.h"
#include "website-editor/shared-pages/rich-editor-engine.h"
#include "website-editor/shared-pages/rich-text-editor.h"
#include "website-editor/shared-pages/web-engine-plugin.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

NativeRichEditor::NativeRichEditor(Json document, bool inlineEditing,
                                   std::function<void(std::optional<Json>)> onAnswer, QWidget* parent)
    : QWidget(parent), m_document(std::move(document)), m_inline(inlineEditing),
      m_onAnswer(std::move(onAnswer)), m_errorLine(new QLabel(this)), m_layout(new QVBoxLayout(this)) {
    m_errorLine->setObjectName(QStringLiteral("editorError"));
    m_errorLine->setTextFormat(Qt::PlainText);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_errorLine->setWordWrap(true);
    m_errorLine->hide();

    marginFree(m_layout, 8);
    m_layout->addWidget(m_errorLine);
}

void NativeRichEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Set before opening, so a failed attempt is not repeated and a later show never adds a second
    // view.
    if (!m_opened) {
        m_opened = true;
        open();
    }
}

void NativeRichEditor::open() {
    try {
        RichEditorEngine& engine = richEditorEngine();
        const QString html = richEditorHtml(m_document, m_inline);
        // The pointer turns null when the widget is destroyed, so a handler called after that does
        // nothing.
        QPointer<NativeRichEditor> self(this);
        RichEditorEngine::Handlers handlers{
            [self](const QString& message) {
                if (self)
                    self->receive(message);
            },
            [self](const QString& reason) {
                if (self)
                    self->setError(reason);
            }};
        m_layout->addWidget(engine.createView(html, m_inline, std::move(handlers), this), 1);
    } catch (...) {
        setError(errorText(std::current_exception()));
    }
}

void NativeRichEditor::receive(const QString& message) {
    std::optional<Json> result;
    try {
        // Decoding has its own try block: an unreadable message is shown and the callback is not
        // called, while an exception from the callback itself is shown by the second block.
        result = richEditorResult(message);
    } catch (...) {
        setError(errorText(std::current_exception()));
        return;
    }
    try {
        m_onAnswer(std::move(result));
    } catch (...) {
        setError(errorText(std::current_exception()));
    }
}

void NativeRichEditor::setError(const QString& text) {
    m_error = text;
    m_errorLine->setText(QStringLiteral("Editor error: ") + text);
    m_errorLine->show();
}
