/*
 * Finds the chooser that serves a widget and runs its selector as a coroutine. The search climbs
 * from the widget through its parents and looks at the direct children of each, so a chooser on an
 * inner widget wins over one on the window.
 */
#include "website-editor/shared-pages/controls/photo-choice.h"

#include "foundation/errors.h"

#include <QWidget>

PhotoChooser::PhotoChooser(WebsitePhotoSelector select, QWidget* owner)
    : QObject(owner), m_select(std::move(select)) {
    setObjectName(QStringLiteral("PhotoChooser"));
}

PhotoChooser* PhotoChooser::of(QWidget* context) {
    for (QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (auto* chooser = widget->findChild<PhotoChooser*>(QString(), Qt::FindDirectChildrenOnly))
            return chooser;
    }
    return nullptr;
}

QCoro::Task<std::optional<QString>> selectWebsitePhoto(QWidget* context) {
    const PhotoChooser* chooser = PhotoChooser::of(context);
    // Copied, so the function outlives a chooser deleted during the wait. An empty function counts
    // as no chooser.
    const WebsitePhotoSelector selector = chooser ? chooser->select() : WebsitePhotoSelector();
    if (!selector)
        throw PlatformError(QStringLiteral("Photo selection is not available in this build yet."));
    co_return co_await selector(context);
}
