/*
 * Puts off all web engine work until the widget is first shown: until then setHtml() only stores
 * the text, and start() then makes the view and loads the latest one. Errors from making the view,
 * from loading and from the view's own callback all end in fail(), which swaps the view for the
 * label. Nothing clears that error, so later loads do not bring the view back.
 */
#include "emails/html-preview.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/web/email-preview-engine.h"
#include "website-editor/shared-pages/web/web-views-plugin.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

EmailHtmlPreview::EmailHtmlPreview(QString html, QWidget* parent) : QWidget(parent), m_html(std::move(html)) {
    setObjectName(QStringLiteral("EmailHtmlPreview"));
    auto* layout = marginFree(new QVBoxLayout(this), 0);
    m_errorLabel = plainLabel(QString(), QStringLiteral("EmailPreviewError"), this);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel, 1);
}

void EmailHtmlPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again after each hide. The flag is set before start(), so a failed start is
    // not tried again either.
    if (!m_started) {
        m_started = true;
        start();
    }
}

void EmailHtmlPreview::setHtml(const QString& html) {
    if (html == m_html)
        return;
    m_html = html;
    // Without a view the text just waits in m_html for start() to load it.
    if (m_view)
        load();
}

void EmailHtmlPreview::start() {
    try {
        QPointer<EmailHtmlPreview> self(this);
        m_view = emailPreviewEngine().createPreviewView(
            [self](const QString& description) {
                // A report that arrives after the preview is destroyed finds a null pointer and is
                // dropped.
                if (self)
                    self->fail(description);
            },
            this);
        m_view->setAccessibleName(QStringLiteral("Email preview"));
        static_cast<QVBoxLayout*>(layout())->addWidget(m_view, 1);
        // The callback may already have run while the view was being made, when m_view was still
        // null and fail() could not hide it.
        m_view->setVisible(!m_error);
        load();
    } catch (...) {
        fail(errorText(std::current_exception()));
    }
}

void EmailHtmlPreview::load() {
    try {
        emailPreviewEngine().loadPreview(m_view, m_html);
    } catch (...) {
        fail(errorText(std::current_exception()));
    }
}

void EmailHtmlPreview::fail(const QString& text) {
    m_error = text;
    showBoundedText(m_errorLabel, text);
    m_errorLabel->show();
    // There is no view to hide when making it is what failed.
    if (m_view)
        m_view->hide();
}
