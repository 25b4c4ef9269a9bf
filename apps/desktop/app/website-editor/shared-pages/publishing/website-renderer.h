#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/media/working-media.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// Where the console finds the website renderer inside the application package.
// In the build folder the package is staged by the build: the programs run from
// bin/, so the build folder is the contents folder.
struct WebsitePackage {
    QString contents;          // the parent of the running program's folder
    QString runtime;           // contents + "/Helpers/tarnwick-node"
    QString rendererRoot;      // contents + "/Resources/website-renderer/web/tarnwick-website"
    QString renderScript;      // rendererRoot + "/src/content/render-publication.mjs"
    QString preparationScript; // rendererRoot + "/../../services/tarnwick-website-sandbox/prepare.mjs", steps kept
    QString publicFolder;      // rendererRoot + "/public"

    // The package paths under `contents`.
    static WebsitePackage inContents(const QString& contents);
    // The running program's package, computed once on first use.
    static const WebsitePackage& installed();
};

// What a render runs with; tests replace any of it.
struct WebsiteRendering {
    WebsitePackage package = WebsitePackage::installed();
    // The working-media folder: TARNWICK_MEDIA_PATH of the render.
    QString mediaFolder = websiteWorkingMedia();
    // Each script's longest run; past it the script is killed and the call fails.
    std::chrono::milliseconds timeLimit = std::chrono::minutes(10);
};

// Renders a website into `outputFolder` and returns that folder. The trips are
// first replaced by the public ones (publicWebsiteTrips, whose failures end the
// call before anything is written); the snapshot goes to a work folder
// "tarnwick-prepare-…" in the system's temporary folder, removed in every path;
// the render script runs in the renderer project with the media folder in its
// environment. With a sandbox catalogue the preparation script runs after it.
//
// The output folder is made (with its parents) before the render starts.
//
// Failures: PlatformError "Website rendering failed (<exit code>): <error output>\n<standard
// output>" (each output at most its last 64 KiB, a first line saying so when it was
// shortened), "Website rendering took longer than 10 minutes and was stopped.", "Sandbox
// publication preparation failed. No public website was changed.", "Cannot create the
// folder <output folder>: <the system's reason>.", or the platform's own description when
// a file cannot be written or the runtime cannot start (reported as soon as it fails).
QCoro::Task<QString> prepareWebsiteDeployment(Json trips, QString outputFolder, Json frame, Json home, Json listings,
                                              Json pages, TripCatalog catalog,
                                              std::optional<Json> sandboxCatalog = std::nullopt,
                                              WebsiteRendering rendering = {});

// The sandbox catalogue a publication hands to the preparation: contract_version,
// mode "sandbox" and every trip of `catalog` in order as its catalogue record, with
// its version from `versions` (trip id → version, TripCatalogStore::versions()).
Json sandboxTripCatalog(const TripCatalog& catalog, const Json& versions);
