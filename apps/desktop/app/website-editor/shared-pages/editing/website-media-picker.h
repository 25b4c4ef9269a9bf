#pragma once

#include "media/media-library.h"
#include "website-editor/shared-pages/controls/editor-controls.h"
#include "website-editor/shared-pages/publishing/website-media.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// Makes the shared media library and the folders its photos are read from
// reachable from everything on a screen: placed on the screen (as its child),
// it is found from any widget inside it, up to that widget's window. A widget
// in a window of its own (a dialog) finds none. Callers read `store` afresh
// each time they need a store.
class MediaLibraryScope : public QObject {
    Q_OBJECT
  public:
    MediaLibraryScope(MediaLibrary::StoreGetter store, QWidget* screen,
                      WebsiteMediaFolders folders = defaultWebsiteMediaFolders());

    const MediaLibrary::StoreGetter& store() const { return m_store; }
    const WebsiteMediaFolders& folders() const { return m_folders; }

    // The nearest scope on `context` or one of its parent widgets, stopping at
    // its window; null when there is none.
    static MediaLibraryScope* of(QWidget* context);
    // The folders of the scope of `context`; the default folders without one.
    static WebsiteMediaFolders foldersOf(QWidget* context);

  private:
    MediaLibrary::StoreGetter m_store;
    WebsiteMediaFolders m_folders;
};

// The photo dialog: a modal dialog of 1000 by 700 above `context`'s window
// holding a photos-only MediaLibrary of `store`. "Use photo" closes it with the
// photo's reference (its file already in the working-media cache); its close
// button or Escape gives none.
QCoro::Task<std::optional<QString>> choosePhotoFromLibrary(QWidget* context, MediaLibrary::StoreGetter store,
                                                           MediaLibraryDialogs dialogs = {});

// What the console's photo chooser uses; tests replace the dialogs, the import's
// file chooser and the working-media folder.
struct WebsitePhotoPickerParts {
    MediaLibraryDialogs libraryDialogs;
    // The file dialog of the import from disk, above the given widget (photoFileDialog when empty).
    std::function<PhotoFileChooser(QWidget* parent)> importChooser;
    QString workingMedia = websiteWorkingMedia();
};

// The console's photo chooser, installed with setWebsitePhotoSelector: with a
// MediaLibraryScope above the caller, the photo dialog on the scope's store;
// otherwise importWebsitePhoto from a file on disk.
WebsitePhotoSelector websitePhotoPicker(WebsitePhotoPickerParts parts = {});
