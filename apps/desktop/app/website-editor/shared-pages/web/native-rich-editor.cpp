/*
 * Takes one editor page view through opening, reuse and closing, and passes the page's answers to
 * the owner's callback. The first show event leads to open(), directly or after the loading line
 * has been painted, and open() gets a view from the engine with the callbacks that handlers()
 * makes. Page messages then reach receive(), which parses them before calling the owner; failures
 * of opening, parsing or the owner's callback end in setError(). A further document goes through
 * release() and then showAnother(), both of which need a view made by open().
 */
#include "website-editor/shared-pages/web/native-rich-editor.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/web/rich-editor-engine.h"
#include "website-editor/shared-pages/web/rich-text-editor.h"
#include "website-editor/shared-pages/web/web-views-plugin.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

NativeRichEditor::NativeRichEditor(Json document, bool inlineEditing,
                                   std::function<void(std::optional<Json>)> onAnswer, QWidget* parent)
    : QWidget(parent), m_document(std::move(document)), m_inline(inlineEditing),
      m_onAnswer(std::move(onAnswer)), m_errorLine(new QLabel(this)),
      m_loading(plainLabel(QStringLiteral("Loading editor…"), QStringLiteral("EditorLoading"), this)),
      m_layout(new QVBoxLayout(this)) {
    m_errorLine->setObjectName(QStringLiteral("editorError"));
    // Error texts can quote file paths or foreign messages, so markup in them is shown as written.
    m_errorLine->setTextFormat(Qt::PlainText);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_errorLine->setWordWrap(true);
    m_errorLine->hide();
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->hide();

    marginFree(m_layout, 8);
    m_layout->addWidget(m_errorLine);
    m_layout->addWidget(m_loading, 1);
}

// The plugin check comes before richEditorEngine(), which would otherwise load the plugin, and
// might throw, inside a destructor.
NativeRichEditor::~NativeRichEditor() {
    // The page is kept for the next editor (before this widget's children go).
    if (m_view && webViewsPluginLoaded())
        richEditorEngine().closeView(m_view);
}

void NativeRichEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_opened)
        return;
    // Set before open() runs, so a failed opening is not tried again when the widget is hidden and
    // shown once more.
    m_opened = true;
    // A kept page is handed over at once; anything else waits until
    // "Loading editor…" is on the screen, so that the window shows its
    // editor's frame before the web engine (which starts on this thread) runs.
    if (webViewsPluginLoaded() && richEditorEngine().hasKeptView()) {
        open();
        return;
    }
    m_loading->show();
    m_loading->installEventFilter(this);
}

bool NativeRichEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_loading && event->type() == QEvent::Paint) {
        // One paint is enough: with the filter left on, a later repaint would queue a second
        // open(). The filter runs before the label handles its paint event, so open() is queued
        // instead of called here.
        m_loading->removeEventFilter(this);
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, &NativeRichEditor::open);
    }
    return QWidget::eventFilter(watched, event);
}

RichEditorEngine::Handlers NativeRichEditor::handlers() {
    // The callbacks hold a guarded pointer, so one that is called after this editor is destroyed
    // does nothing.
    QPointer<NativeRichEditor> self(this);
    return {[self](const QString& message) {
                if (self)
                    self->receive(message);
            },
            [self](const QString& reason) {
                if (self)
                    self->setError(reason);
            },
            [self] {
                if (!self)
                    return;
                self->m_loading->hide();
                emit self->documentShown();
            }};
}

void NativeRichEditor::open() {
    try {
        RichEditorEngine& engine = richEditorEngine();
        const Json& document = m_document;
        const bool inlineEditing = m_inline;
        // The page text is passed as a function, so richEditorHtml reads the file when the engine
        // asks for it. If this call throws, m_view stays null and release() and showAnother()
        // return false.
        m_view = engine.openView([&document, inlineEditing] { return richEditorHtml(document, inlineEditing); },
                                 richEditorPageJson(m_document), m_inline, handlers(), this);
        // Named on the accessibility bus as the page is titled; its controls are the page's own.
        m_view->setAccessibleName(QStringLiteral("Edit website content"));
        m_layout->addWidget(m_view, 1);
        // "Loading editor…" stays, as a line above the page, until the page shows the document.
        m_layout->setStretchFactor(m_loading, 0);
        m_view->show();
    } catch (...) {
        m_loading->hide();
        setError(errorText(std::current_exception()));
    }
}

bool NativeRichEditor::release() {
    return m_view && webViewsPluginLoaded() && richEditorEngine().releaseView(m_view);
}

bool NativeRichEditor::showAnother(Json document) {
    if (!m_view || !webViewsPluginLoaded())
        return false;
    m_document = std::move(document);
    m_error.clear();
    m_errorLine->clear();
    m_errorLine->hide();
    // New handlers are passed because release() ended the earlier ones; answers still go to the
    // same m_onAnswer.
    return richEditorEngine().reuseView(m_view, richEditorPageJson(m_document), m_inline, handlers());
}

void NativeRichEditor::receive(const QString& message) {
    std::optional<Json> result;
    try {
        result = richEditorResult(message);
    } catch (...) {
        setError(errorText(std::current_exception()));
        // Without this return the empty result would reach the owner as a cancellation, and the
        // dialog would close on a malformed message.
        return;
    }
    // An exception from the owner's callback is shown like a refused answer and does not travel
    // back into the engine that delivered the message.
    try {
        m_onAnswer(std::move(result));
    } catch (...) {
        setError(errorText(std::current_exception()));
    }
}

void NativeRichEditor::setError(const QString& text) {
    m_error = text;
    showBoundedText(m_errorLine, QStringLiteral("Editor error: ") + text);
    m_errorLine->show();
}
