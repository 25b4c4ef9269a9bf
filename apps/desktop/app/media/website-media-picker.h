#pragma once

#include "media/media-library.h"
#include "website-editor/shared-pages/controls/photo-choice.h"
#include "website-editor/shared-pages/editing/media-library-scope.h"
#include "website-editor/shared-pages/publishing/website-media.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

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

// The console's photo chooser, placed on its window as a PhotoChooser: with a
// MediaLibraryScope above the caller, the photo dialog on the scope's store;
// otherwise importWebsitePhoto from a file on disk.
WebsitePhotoSelector websitePhotoPicker(WebsitePhotoPickerParts parts = {});
