#pragma once

#include "foundation/json.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/publishing/website-renderer.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

// What a publication of the saved website runs with; tests replace any of it.
struct PublicationRun {
    Settings settings = Settings::build();
    // The renderer, and the working-media folder that the media are brought into.
    WebsiteRendering rendering = {};
    ProgressSink progress = {};
};

// Publishes the saved website, never the drafts on screen: reads back the saved
// documents (with a store of its own) and the saved trip catalogue, brings every
// medium the live documents reference into the working-media folder and
// verifies it, renders and prepares the site in a temporary folder
// "tarnwick-publish-…" (removed when the call ends, whatever the outcome) and
// publishes it with publishSandboxWebsite. Yields the commit receipt. The
// documents must hold exactly one live home and one live frame ("No element",
// "Too many elements"), checked before anything is rendered; the failures of
// the stores, the media, the renderer and the publication are passed on.
QCoro::Task<Json> publishSavedSandboxWebsite(QString token, PublicationRun run = {});

// Publishes a rendered and prepared site folder through the API service's
// sandbox publish command and the hosting service's asset-upload endpoint:
// checks the prepared folder (its revision file and host file), lists every
// file (hidden ones included; any link fails before anything is sent), hashes
// each one off the user-interface thread, announces the manifest, uploads the
// contents the service asks for in the groups it asks for, and commits. Yields
// the commit receipt, whose "url" is the public site origin.
//
// Each exchange opens its own connection: 20 s to connect, no reply cap, and no
// overall limit but two minutes without a byte in either direction. Nothing is
// retried. Failures: StateError with the sentence for the user, PlatformError
// for a lost connection, a time-out or an unreadable file, FormatError for a
// reply that is not UTF-8 JSON.
QCoro::Task<Json> publishSandboxWebsite(QString siteFolder, QString token, Settings settings = Settings::build(),
                                        ProgressSink progress = {});

// The content type of a site file's upload part, by the extension of its name
// ("application/octet-stream" for any other and for a name without one).
QByteArray siteFileType(const QString& fileName);
