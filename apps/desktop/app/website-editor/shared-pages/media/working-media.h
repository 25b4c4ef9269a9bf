#pragma once

#include <QRegularExpression>
#include <QString>

// Where the console keeps media and what it calls them: the working-media
// folder holds one file per media name, the lower-case hexadecimal SHA-256 of
// the file's bytes, a point and its extension.

// The working-media folder, the local cache of the shared media library:
// "TarnwickOps/WebsiteMedia" under the user's generic data folder; made with its
// parents at the first write, not here. The one default of every working-media
// folder value: the media store's, the export's and publication's
// (WebsiteRendering::mediaFolder), the previews' (WebsiteMediaFolders) and the
// photo import's. The workspace hands its own value (its rendering's media
// folder) to the stores and screens it makes, so a test that moves it moves all.
QString websiteWorkingMedia();

// Media names: 64 lower-case hexadecimal digits, a point and one of the media
// extensions (jpg, jpeg, png, webp, gif, avif, mp4, webm), matched whole.
const QRegularExpression& mediaNamePattern();
// True for a media name.
bool isMediaName(const QString& name);
