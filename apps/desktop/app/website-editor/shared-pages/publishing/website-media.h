#pragma once

#include "website-editor/shared-pages/media/photo-converter.h"
#include "website-editor/shared-pages/media/working-media.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Where the console finds the local file of an image that website content
// references: media live in the working-media folder under their media name,
// site assets in the website renderer project's public folder.

// The two folders website images are read from. A value, so that tests (which
// share one HOME and run in parallel) pass folders of their own.
struct WebsiteMediaFolders {
    // The working-media folder: one file per media name ("<sha-256>.jpg").
    QString workingMedia;
    // The website renderer project's public folder (the project's own site assets).
    QString rendererPublic;
};

// The public folder of the renderer project shipped beside the program.
QString defaultRendererPublicFolder();
// The folders above (the working-media folder is websiteWorkingMedia), read once.
const WebsiteMediaFolders& defaultWebsiteMediaFolders();

// The local file that shows a referenced image, which need not exist:
// - "/media/uploads/<media name>" gives that name's file in the working-media folder;
// - any other path gives the file at that path under the renderer's public folder.
// Empty (the caller shows its placeholder) when a media reference's last segment
// is not a media name, or when a site path leaves the public folder, by ".."
// segments or through a link found on the way.
QString websiteMediaFile(const QString& reference,
                         const WebsiteMediaFolders& folders = defaultWebsiteMediaFolders());

// The extensions of the photos the import takes, lower-case (the file group "Photos").
const QStringList& importablePhotoExtensions();

// Asks the user for one photo file: its path, or none when the user cancelled.
using PhotoFileChooser = std::function<QCoro::Task<std::optional<QString>>()>;

// Imports a photo from this computer into the working-media folder `workingMedia`
// without uploading it: the file `chooser` gives (at most 31,457,280 bytes; jpg,
// jpeg, png, webp, gif, avif, or heic and heif, which become JPEG) is stored
// under its media name unless a file of that name is there already. Yields the
// photo's media reference, or none when the user cancelled. Failures are
// StateError with a sentence for the user; those of the file system PlatformError.
// photoFileDialog's importWebsitePhoto asks with the system's file dialog.
QCoro::Task<std::optional<QString>> importWebsitePhoto(PhotoFileChooser chooser,
                                                       QString workingMedia = websiteWorkingMedia(),
                                                       PhotoConverter converter = {});
