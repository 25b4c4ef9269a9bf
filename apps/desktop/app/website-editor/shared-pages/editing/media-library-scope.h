#pragma once

#include "website-editor/shared-pages/media/media-store.h"
#include "website-editor/shared-pages/publishing/website-media.h"

#include <QObject>

class QWidget;

// Makes the shared media library and the folders its photos are read from
// reachable from everything on a screen: placed on the screen (as its child),
// it is found from any widget inside it, up to that widget's window. A widget
// in a window of its own (a dialog) finds none. Callers read `store` afresh
// each time they need a store.
class MediaLibraryScope : public QObject {
    Q_OBJECT
  public:
    MediaLibraryScope(MediaStoreGetter store, QWidget* screen,
                      WebsiteMediaFolders folders = defaultWebsiteMediaFolders());

    const MediaStoreGetter& store() const { return m_store; }
    const WebsiteMediaFolders& folders() const { return m_folders; }

    // The nearest scope on `context` or one of its parent widgets, stopping at
    // its window; null when there is none.
    static MediaLibraryScope* of(QWidget* context);
    // The folders of the scope of `context`; the default folders without one.
    static WebsiteMediaFolders foldersOf(QWidget* context);

  private:
    MediaStoreGetter m_store;
    WebsiteMediaFolders m_folders;
};
