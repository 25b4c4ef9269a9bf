#pragma once

#include <QString>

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

// "TarnwickOps/WebsiteMedia" under the user's generic data folder. Not created here.
QString defaultWebsiteWorkingMedia();
// The public folder of the renderer project shipped beside the program.
QString defaultRendererPublicFolder();
// The folders above, read once.
const WebsiteMediaFolders& defaultWebsiteMediaFolders();

// True for a media name: 64 lower-case hexadecimal digits, a point and one of
// the media extensions (jpg, jpeg, png, webp, gif, avif, mp4, webm).
bool isMediaName(const QString& name);

// The local file that shows a referenced image, which need not exist:
// - "/media/uploads/<media name>" gives that name's file in the working-media folder;
// - any other path gives the file at that path under the renderer's public folder.
// Empty (the caller shows its placeholder) when a media reference's last segment
// is not a media name, or when a site path leaves the public folder, by ".."
// segments or through a link found on the way.
QString websiteMediaFile(const QString& reference,
                         const WebsiteMediaFolders& folders = defaultWebsiteMediaFolders());
