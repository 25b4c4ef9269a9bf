/*
 * Shows one photo in a fixed square box. A changed reference clears the box, is resolved to a
 * local file and starts a preview request, whose callback puts either the picture or a placeholder
 * text into the label.
 */
#include "website-editor/shared-pages/editing/photo-preview.h"

#include "website-editor/shared-pages/editing/media-library-scope.h"

#include <QPixmap>
#include <QStyle>

PhotoPreview::PhotoPreview(PreviewFit fit, QWidget* parent) : QLabel(parent), m_fit(fit) {
    setObjectName(QStringLiteral("PhotoPreview"));
    setFixedSize(side, side);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // m_reference is still unset here, so even an empty reference counts as a change and starts a
    // request.
    setReference(QString());
}

void PhotoPreview::setReference(const QString& reference) {
    if (m_reference == reference)
        return;
    m_reference = reference;
    // Until a large photo is decoded the box stays empty.
    setPixmap(QPixmap());
    setText(QString());
    setAccessibleName(QStringLiteral("Loading photo preview"));
    const QString file =
        reference.isEmpty() ? QString() : websiteMediaFile(reference, MediaLibraryScope::foldersOf(this));
    const PreviewShape shape{QSize(side, side), m_fit, qMax<qreal>(1.0, devicePixelRatioF())};
    requestPreview(file, shape, this, [this, reference](const QPixmap& pixmap) {
        // An answer for an earlier reference can arrive after a newer one was set; it is dropped.
        if (m_reference == reference)
            showPicture(pixmap);
    });
}

void PhotoPreview::showPicture(const QPixmap& pixmap) {
    m_unavailable = pixmap.isNull();
    setProperty("unavailable", m_unavailable);
    // Style rules that depend on the property take effect only when the widget is polished again.
    style()->unpolish(this);
    style()->polish(this);
    if (m_unavailable) {
        setPixmap(QPixmap());
        setText(QStringLiteral("Photo unavailable"));
        setAccessibleName(QStringLiteral("Photo unavailable"));
        return;
    }
    setText(QString());
    setPixmap(pixmap);
    setAccessibleName(QStringLiteral("Photo preview"));
}
