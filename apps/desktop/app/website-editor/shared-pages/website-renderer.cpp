/*
 * Turns website content into a rendered site by running packaged scripts in a child process.
 * prepareWebsiteDeployment filters the trips, writes one JSON snapshot into a temporary folder and
 * runs the render script on it; given a sandbox catalogue, it then runs the preparation script
 * over the output and the same snapshot. The runs are awaited in turn and a failed one raises
 * PlatformError, so the second script starts only after a successful render.
 */
#include "website-editor/shared-pages/website-renderer.h"

#include "foundation/errors.h"
#include "website-editor/trips/trip-publication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <qcoro/qcoroprocess.h>

namespace {

const char* const renderFailedPrefix = "Website rendering failed (";
const char* const renderTooLong = "Website rendering took longer than 10 minutes and was stopped.";
const char* const preparationFailed = "Sandbox publication preparation failed. No public website was changed.";

// How a script run ended.
struct ScriptRun {
    enum class End { Exited, Crashed, TimedOut } end = End::Exited;
    int exitCode = 0;
    QString standardOutput;
    QString errorOutput;

    // A crashed or stopped run also leaves a number in exitCode, so the code counts only together
    // with Exited.
    bool succeeded() const { return end == End::Exited && exitCode == 0; }
};

// Runs the runtime with `arguments` and waits for its end without blocking the
// event loop; past `limit` the process is killed. A runtime that cannot start
// raises PlatformError with the platform's description.
QCoro::Task<ScriptRun> runScript(QString runtime, QStringList arguments, QString workingDirectory,
                                 QProcessEnvironment environment, std::chrono::milliseconds limit) {
    // The process and the by-value parameters live in the coroutine's frame, so they survive every
    // co_await below whatever the caller does with its own copies.
    QProcess process;
    // Empty leaves the child in the console's own working directory, as the preparation run does.
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setProcessEnvironment(environment);
    const bool started = co_await qCoro(process).start(runtime, arguments, QIODevice::ReadOnly);
    if (!started)
        throw PlatformError(process.errorString());

    ScriptRun run;
    const bool finished = co_await qCoro(process).waitForFinished(limit);
    // The wait can also give false because the process has already ended, so the state decides:
    // only one still running counts as timed out.
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        // kill does not wait for the end; this second, bounded wait lets the process go before its
        // output is read and the QProcess is destroyed.
        co_await qCoro(process).waitForFinished(std::chrono::seconds(10));
        run.end = ScriptRun::End::TimedOut;
    } else if (process.exitStatus() == QProcess::CrashExit) {
        run.end = ScriptRun::End::Crashed;
    }
    run.exitCode = process.exitCode();
    run.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    run.errorOutput = QString::fromUtf8(process.readAllStandardError());
    co_return run;
}

// Every call builds a fresh copy, so the variables the render adds to its own do not reach the
// preparation run.
QProcessEnvironment scriptEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASTRO_TELEMETRY_DISABLED"), QStringLiteral("1"));
    return environment;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure, and the flush brings out errors that the close in the
    // destructor would swallow, which would leave the script a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw PlatformError(file.errorString());
}

// All five parameters have one type, so a swapped pair still compiles; keep the order the same as
// in renderWebsiteOutput.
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
    // prepareWebsiteDeployment names this same file again for the preparation script, so the two
    // names must change together.
    const QString snapshotFile = workFolder + QStringLiteral("/snapshot.json");
    writeFile(snapshotFile, encodeJson(websiteSnapshot(std::move(trips), std::move(frame), std::move(home),
                                                       std::move(listings), std::move(pages))));

    QProcessEnvironment environment = scriptEnvironment();
    environment.insert(QStringLiteral("TARNWICK_SITE_DESIGN"), QStringLiteral("approved"));
    environment.insert(QStringLiteral("TARNWICK_MEDIA_PATH"), rendering.mediaFolder);
    // Held by reference across the co_await below: the caller must keep its WebsiteRendering alive
    // until this task ends, which prepareWebsiteDeployment does by awaiting it.
    const WebsitePackage& package = rendering.package;
    const QStringList arguments{package.renderScript, QStringLiteral("--input"), snapshotFile,
                                QStringLiteral("--output"), outputFolder};
    const ScriptRun run =
        co_await runScript(package.runtime, arguments, package.rendererRoot, environment, rendering.timeLimit);
    switch (run.end) {
    case ScriptRun::End::TimedOut:
        throw PlatformError(QString::fromUtf8(renderTooLong));
    case ScriptRun::End::Crashed:
        throw PlatformError(QString::fromUtf8(renderFailedPrefix) + QStringLiteral("stopped by a signal): ") +
                            run.errorOutput + QLatin1Char('\n') + run.standardOutput);
    case ScriptRun::End::Exited:
        if (run.exitCode != 0) {
            // Exit code 2, for example, gives "Website rendering failed (2): ", then the error
            // output, a line break and the standard output.
            throw PlatformError(QString::fromUtf8(renderFailedPrefix) + QString::number(run.exitCode) +
                                QStringLiteral("): ") + run.errorOutput + QLatin1Char('\n') + run.standardOutput);
        }
        break;
    }
}

} // namespace

// Only joins paths and checks nothing on disk. The "/../.." climbs from web/tarnwick-website to
// website-renderer, so contents "/opt/ops" puts the preparation script under
// "/opt/ops/Resources/website-renderer/services".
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

const WebsitePackage& WebsitePackage::installed() {
    // Worked out at the first call and kept, so the application object must exist by then. A
    // program in "/opt/ops/bin" gives the contents folder "/opt/ops".
    static const WebsitePackage package =
        inContents(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")));
    return package;
}

QCoro::Task<QString> prepareWebsiteDeployment(Json trips, QString outputFolder, Json frame, Json home, Json listings,
                                              Json pages, TripCatalog catalog, std::optional<Json> sandboxCatalog,
                                              WebsiteRendering rendering) {
    // Filtered before anything is written, so the snapshot that both scripts read holds the result
    // of this call and not the trips passed in.
    Json publicTrips = publicWebsiteTrips(trips, catalog);

    // Removed with its contents when this call ends, a failure included.
    QTemporaryDir workFolder(QDir::tempPath() + QStringLiteral("/tarnwick-prepare-XXXXXX"));
    if (!workFolder.isValid())
        throw PlatformError(workFolder.errorString());

    co_await renderWebsiteOutput(workFolder.path(), outputFolder, std::move(publicTrips), std::move(frame),
                                 std::move(home), std::move(listings), std::move(pages), rendering);

    if (sandboxCatalog) {
        const QString catalogFile = workFolder.filePath(QStringLiteral("catalog.json"));
        writeFile(catalogFile, encodeJson(*sandboxCatalog));
        const QStringList arguments{rendering.package.preparationScript, outputFolder,
                                    workFolder.filePath(QStringLiteral("snapshot.json")), catalogFile};
        const ScriptRun run = co_await runScript(rendering.package.runtime, arguments, QString(), scriptEnvironment(),
                                                 rendering.timeLimit);
        // A crash, a timeout and a non-zero exit all end in the same fixed text; unlike a render
        // failure, it carries none of the script's output.
        if (!run.succeeded())
            throw PlatformError(QString::fromUtf8(preparationFailed));
    }
    co_return outputFolder;
}

Json sandboxTripCatalog(const TripCatalog& catalog, const Json& versions) {
    Json trips = Json::array();
    // The catalogue decides which trips appear: with trips A and B in it and versions for A and C,
    // the result has records for A and B, and C is ignored.
    for (const auto& [tripId, configuration] : catalog.items())
        trips.push_back(TripCatalogStore::catalogRecord(configuration, member(versions, tripId.c_str())));
    Json result = Json::object();
    result["contract_version"] = "tarnwick-trips-v1";
    result["mode"] = "sandbox";
    result["trips"] = std::move(trips);
    return result;
}
