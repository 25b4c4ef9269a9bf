#pragma once

#include <QString>

class BinaryMessenger;

// Serves the channel "tarnwick-ops/home-preview": the app library's local
// preview of the home page.
//
//   "open"  the complete page HTML, a text (empty allowed) -> null once the
//           browser has been started on it
//
// Each call copies the home page template ("homepage" in the asset folder)
// into a new owner-only folder "tarnwick-home-preview-<UUID>" of the temporary
// directory, on a worker thread, writes the page over its "index.html" and
// starts the browser on that file. Errors, in the order they are checked:
// "invalid-preview" (no text), "chrome-missing" (no browser on PATH),
// "assets-missing" (no asset folder), "preview-write-failed" (copy or write),
// "preview-open-failed" (the browser did not start). Every call is answered
// exactly once, on the main thread; the folders are never removed.
class HomePreviewHost {
  public:
    // The installed application assets: "assets" beside the program.
    static QString installedAssetFolder();
    static void registerChannel(BinaryMessenger* messenger, const QString& assetFolder = installedAssetFolder());
};
