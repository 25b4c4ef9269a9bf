/*
 * Finds the media library scope for a widget by climbing its parents, so that code deep inside a
 * screen needs no store passed down to it.
 */
#include "website-editor/shared-pages/editing/media-library-scope.h"

#include <QWidget>

MediaLibraryScope::MediaLibraryScope(MediaStoreGetter store, QWidget* screen,
                                     WebsiteMediaFolders folders)
    : QObject(screen), m_store(std::move(store)), m_folders(std::move(folders)) {
    setObjectName(QStringLiteral("MediaLibraryScope"));
}

MediaLibraryScope* MediaLibraryScope::of(QWidget* context) {
    for (QWidget* widget = context; widget; widget = widget->parentWidget()) {
        // Looks at direct children only, so a scope placed on some inner widget elsewhere in the
        // screen is not picked up.
        if (auto* scope = widget->findChild<MediaLibraryScope*>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
        // Tested after the search, so a scope on the window itself still counts.
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

WebsiteMediaFolders MediaLibraryScope::foldersOf(QWidget* context) {
    const MediaLibraryScope* scope = of(context);
    return scope ? scope->folders() : defaultWebsiteMediaFolders();
}
