/*
 * Builds the static website by running the packaged scripts in child processes and handing them
 * their data as files. prepareWebsiteDeployment reduces the trips to the public ones, makes the
 * output folder, writes snapshot.json into a temporary work folder and awaits the render script.
 * Given a sandbox catalogue, it then writes catalog.json beside the snapshot and runs the
 * preparation script over the same output folder. That order is fixed, because the second script
 * is given both the rendered output and the snapshot left by the first step. Both runs share one
 * runtime and one time limit, which applies to each run separately.
 */
#include "website-editor/shared-pages/publishing/website-renderer.h"

#include "foundation/child-process.h"
#include "foundation/errors.h"
#include "foundation/regular-file.h"
#include "website-editor/shared-pages/website/trip-publication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// The bracket is left open on purpose: renderWebsiteOutput adds the exit code or "stopped by a
// signal", then closes it.
const char* const renderFailedPrefix = "Website rendering failed (";
// This is fixed text that names the default of WebsiteRendering::timeLimit, so a change of that
// default needs a change here too.
const char* const renderTooLong = "Website rendering took longer than 10 minutes and was stopped.";
const char* const preparationFailed = "Sandbox publication preparation failed. No public website was changed.";

// Runs the runtime with `arguments` to its end; past `limit` it is killed.
// A runtime that cannot start raises PlatformError with the platform's description.
QCoro::Task<ChildRun> runScript(QString runtime, QStringList arguments, QString workingDirectory,
                                QProcessEnvironment environment, std::chrono::milliseconds limit) {
    // The parameters are taken by value so that the coroutine's frame owns them.
    ChildProgram script;
    script.program = std::move(runtime);
    script.arguments = std::move(arguments);
    script.workingDirectory = std::move(workingDirectory);
    script.environment = std::move(environment);
    script.timeLimit = limit;
    co_return co_await runChildProgram(std::move(script));
}

// Starts from the console's own environment, so the scripts inherit its variables; an inserted
// name replaces an inherited one. The variable set here turns Astro's telemetry off.
QProcessEnvironment scriptEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASTRO_TELEMETRY_DISABLED"), QStringLiteral("1"));
    return environment;
}

// QFile buffers what it is given, so a full disk may show only at the flush. Checking the byte
// count and the flush keeps a script from being started on a file cut short.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw PlatformError(file.errorString());
}

// All five parameters have the same type, so the compiler cannot notice two that are swapped; keep
// the order trips, frame, home, listings, pages here and in renderWebsiteOutput.
Json websiteSnapshot(Json trips, Json frame, Json home, Json listings, Json pages) {
    Json snapshot = Json::object();
    snapshot["contract_version"] = "website-snapshot-v4";
    snapshot["frame"] = std::move(frame);
    snapshot["trips"] = std::move(trips);
    snapshot["pages"] = std::move(pages);
    snapshot["listings"] = std::move(listings);
    snapshot["home"] = std::move(home);
    return snapshot;
}

// Writes the snapshot into the work folder and runs the render script on it.
QCoro::Task<void> renderWebsiteOutput(QString workFolder, QString outputFolder, Json trips, Json frame, Json home,
                                      Json listings, Json pages, const WebsiteRendering& rendering) {
    // prepareWebsiteDeployment builds this path again for the preparation script, so the file name
    // must stay the same in both places.
    const QString snapshotFile = workFolder + QStringLiteral("/snapshot.json");
    writeFile(snapshotFile, encodeJson(websiteSnapshot(std::move(trips), std::move(frame), std::move(home),
                                                       std::move(listings), std::move(pages))));

    QProcessEnvironment environment = scriptEnvironment();
    environment.insert(QStringLiteral("TARNWICK_SITE_DESIGN"), QStringLiteral("approved"));
    environment.insert(QStringLiteral("TARNWICK_MEDIA_PATH"), rendering.mediaFolder);
    // `rendering` is a reference used across a suspension. It stays valid because the caller holds
    // the object in its own frame and awaits this call at once.
    const WebsitePackage& package = rendering.package;
    const QStringList arguments{package.renderScript, QStringLiteral("--input"), snapshotFile,
                                QStringLiteral("--output"), outputFolder};
    const ChildRun run =
        co_await runScript(package.runtime, arguments, package.rendererRoot, environment, rendering.timeLimit);
    // Each output is at most its last 64 KiB, marked when shortened.
    const QString outputs = run.errorOutput.text() + QLatin1Char('\n') + run.standardOutput.text();
    // Only an exit with code 0 gets past this switch. A script that exits with 2 gives "Website
    // rendering failed (2): ", then its error output, a line break and its standard output.
    switch (run.end) {
    case ChildRun::End::TimedOut:
        throw PlatformError(QString::fromUtf8(renderTooLong));
    case ChildRun::End::Crashed:
        throw PlatformError(QString::fromUtf8(renderFailedPrefix) + QStringLiteral("stopped by a signal): ") + outputs);
    case ChildRun::End::Exited:
        if (run.exitCode != 0)
            throw PlatformError(QString::fromUtf8(renderFailedPrefix) + QString::number(run.exitCode) +
                                QStringLiteral("): ") + outputs);
        break;
    }
}

} // namespace

// Only joins text and looks at nothing on disk, so a missing runtime shows when a script is
// started. rendererRoot has to be set before the three paths built from it. The two steps up in
// preparationScript lead from "website-renderer/web/tarnwick-website" to "website-renderer", where
// "services" stands beside "web".
WebsitePackage WebsitePackage::inContents(const QString& contents) {
    WebsitePackage package;
    package.contents = contents;
    package.runtime = contents + QStringLiteral("/Helpers/tarnwick-node");
    package.rendererRoot = contents + QStringLiteral("/Resources/website-renderer/web/tarnwick-website");
    package.renderScript = package.rendererRoot + QStringLiteral("/src/content/render-publication.mjs");
    package.preparationScript =
        package.rendererRoot + QStringLiteral("/../../services/tarnwick-website-sandbox/prepare.mjs");
    package.publicFolder = package.rendererRoot + QStringLiteral("/public");
    return package;
}

// The application object must exist before the first call, since Qt takes the program's folder
// from it. A program in "/opt/console/bin" gets "/opt/console" as its contents folder, because
// cleanPath resolves the "/.." in the text.
const WebsitePackage& WebsitePackage::installed() {
    static const WebsitePackage package =
        inContents(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")));
    return package;
}

QCoro::Task<QString> prepareWebsiteDeployment(Json trips, QString outputFolder, Json frame, Json home, Json listings,
                                              Json pages, TripCatalog catalog, std::optional<Json> sandboxCatalog,
                                              WebsiteRendering rendering) {
    Json publicTrips = publicWebsiteTrips(trips, catalog);
    // Made here, before anything is rendered, so that a folder that cannot be
    // written is reported with the system's reason (a read-only disk, no
    // permission) rather than the runtime's.
    makeFolder(outputFolder);

    // Removed with its contents when this call ends, a failure included.
    QTemporaryDir workFolder(QDir::tempPath() + QStringLiteral("/tarnwick-prepare-XXXXXX"));
    // Qt replaces the X's with random characters, so publications running side by side get
    // separate folders. As a local of the coroutine, the folder lasts through both script runs.
    if (!workFolder.isValid())
        throw PlatformError(workFolder.errorString());

    // The documents are moved from here on and must not be read again below; the preparation step
    // reads the snapshot file instead.
    co_await renderWebsiteOutput(workFolder.path(), outputFolder, std::move(publicTrips), std::move(frame),
                                 std::move(home), std::move(listings), std::move(pages), rendering);

    // Without a catalogue the call ends with the plain render in the output folder.
    if (sandboxCatalog) {
        const QString catalogFile = workFolder.filePath(QStringLiteral("catalog.json"));
        writeFile(catalogFile, encodeJson(*sandboxCatalog));
        // The preparation script takes its arguments by position: site folder, snapshot,
        // catalogue. Its environment is built afresh, so it does not carry the design and media
        // variables that were set for the render.
        const QStringList arguments{rendering.package.preparationScript, outputFolder,
                                    workFolder.filePath(QStringLiteral("snapshot.json")), catalogFile};
        const ChildRun run = co_await runScript(rendering.package.runtime, arguments, QString(), scriptEnvironment(),
                                                 rendering.timeLimit);
        // Whatever the cause, the user gets this one sentence and the script's own output is
        // dropped. The rendered files stay in the output folder, as only the work folder is
        // removed here.
        if (!run.succeeded())
            throw PlatformError(QString::fromUtf8(preparationFailed));
    }
    co_return outputFolder;
}

// The catalogue decides which trips appear: a version whose trip id is not in it adds nothing. An
// empty catalogue still gives "trips" as an empty list, not null.
Json sandboxTripCatalog(const TripCatalog& catalog, const Json& versions) {
    Json trips = Json::array();
    for (const auto& [tripId, configuration] : catalog.items())
        trips.push_back(TripCatalogStore::catalogRecord(configuration, member(versions, tripId.c_str())));
    Json result = Json::object();
    result["contract_version"] = "tarnwick-trips-v1";
    result["mode"] = "sandbox";
    result["trips"] = std::move(trips);
    return result;
}
