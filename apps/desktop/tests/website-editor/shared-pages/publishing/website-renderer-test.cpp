/*
 * Drives prepareWebsiteDeployment with a fake package whose scripts follow a plan and record their
 * arguments, folder, environment and work files, then compares those records with what should have
 * started. Website records and the trip catalogue go in, a snapshot is written to a work folder,
 * the render reads it, and a preparation script follows when a sandbox catalogue is given. The
 * class shares one temporary folder, which must be set as TMPDIR before the first render so that
 * leftover work folders can be counted. Package paths and the sandbox catalogue are also checked
 * directly, and the last case renders a sample website and follows its links.
 */
#include "foundation/errors.h"
#include "support/fake-website-package.h"
#include "support/json-compare.h"
#include "support/sample-website.h"
#include "support/stand-in-sample.h"
#include "support/task-failure.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/publishing/website-renderer.h"
#include "website-editor/shared-pages/website/new-trips-and-pages.h"
#include "website-editor/shared-pages/website/trip-dates.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace std::chrono_literals;

Json parse(const QString& text) {
    return parseJson(text.toUtf8());
}

// A launched trip of 20 spots, 19 filled, ending in 2099 (so it is listed), no badge threshold.
TripConfiguration configuration(const QString& id, const QString& changes = QStringLiteral("{}")) {
    // The changes are applied last, as a JSON merge patch: a key given there replaces the default,
    // an object is merged key by key, a list is replaced whole, and null removes the key.
    Json configuration =
        tripConfiguration(id.toUtf8().constData(), "Alpine Medicine", "2099-03-01", "2099-03-08", 20, 19);
    configuration["limited_spots_threshold"] = 0;
    configuration["publication"] = "launched";
    configuration["spot_types"] = parse(QStringLiteral(
        R"([{"id": "medical", "title": "Medical", "total_price": 250000, "deposit_price": null, "category": "medical"}])"));
    configuration.merge_patch(parse(changes));
    return configuration;
}

// The title differs on purpose from the catalogue's "Alpine Medicine", so snapshotFile can tell
// which of the two reached the snapshot.
Json tripRecord(const QString& id) {
    return parse(QStringLiteral(R"({"contract_version": "website-content-v2", "template": "trip", "id": "%1",
        "slug": "%1", "title": "Old title", "date_label": "Spring", "availability": "booking",
        "listing": {"year": 2024, "order": 1, "artwork": null}})")
                     .arg(id));
}

// These four are handed to the renderer as they are and compared unchanged in snapshotFile, so
// each carries just enough content to be recognised.
const Json frame = parse(QStringLiteral(R"({"id": "__site_frame__", "menu": [], "groups": []})"));
const Json home = parse(QStringLiteral(R"({"id": "home", "title": "Home", "subtitle": "Hi"})"));
const Json listings = parse(QStringLiteral(R"([{"id": "listing-trips", "title": "Trips", "path": "/trips/"}])"));
const Json pages = parse(QStringLiteral(R"([{"id": "page-terms", "template": "text-page", "path": "/terms/"}])"));

// The catalogue with one launched and one draft trip, and the website's records of both.
TripCatalog twoTripCatalog() {
    TripCatalog catalog = Json::object();
    catalog["trip-open"] = configuration(QStringLiteral("trip-open"));
    catalog["trip-quiet"] = configuration(QStringLiteral("trip-quiet"), QStringLiteral(R"({"publication": "draft"})"));
    return catalog;
}

Json twoTripRecords() {
    return Json::array({tripRecord(QStringLiteral("trip-open")), tripRecord(QStringLiteral("trip-quiet"))});
}

// Gives each trip of the catalogue version 4, because sandboxTripCatalog takes the versions
// separately, keyed by trip id.
Json sandboxCatalogOf(const TripCatalog& catalog) {
    Json versions = Json::object();
    for (const auto& [id, entry] : catalog.items())
        versions[id] = 4;
    return sandboxTripCatalog(catalog, versions);
}

// A file that cannot be opened reads as empty text, so a check that some text is absent proves
// something only after a check that other text is present.
QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every relative link and source of every page below `site` that names no file of the site.
QStringList brokenReferences(const QString& site) {
    // Group 2 is the bare reference, while the whole match is kept for the report. Only
    // double-quoted attributes are matched.
    static const QRegularExpression attribute(QStringLiteral("\\b(href|src)=\"([^\"]*)\""));
    static const QRegularExpression withScheme(QStringLiteral("^(https?:|mailto:|tel:)"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Links in the path are resolved here because the targets below are resolved too; without
    // this, a temporary folder reached through a symbolic link would make every target look as if
    // it were outside the site.
    const QString root = QDir(site).canonicalPath();
    QStringList broken;
    QDirIterator pages(site, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        const QString page = pages.next();
        auto found = attribute.globalMatch(fileText(page));
        while (found.hasNext()) {
            const QRegularExpressionMatch match = found.next();
            // In HTML an ampersand inside an attribute is written as an entity, so it is turned
            // back before the reference is used as a file path.
            QString reference = match.captured(2).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            if (withScheme.match(reference).hasMatch())
                continue;
            // Keeps what stands before the first question mark or hash: "a.html?x=1#top" becomes
            // "a.html".
            reference = reference.section(QRegularExpression(QStringLiteral("[?#]")), 0, 0);
            // The reference is resolved from the folder of the page that holds it, as a browser
            // does for a page opened from disk. One that begins with a slash stays a path from the
            // root of the disk. The target must be a file, so "../trips/" counts as broken where
            // "../trips/index.html" does not, and the added slash in the prefix keeps a neighbour
            // such as "site-old" from passing as part of "site".
            const QFileInfo target(QFileInfo(page).dir().filePath(reference));
            if (!target.isFile() || !target.canonicalFilePath().startsWith(root + QLatin1Char('/')))
                broken << QDir(site).relativeFilePath(page) + QStringLiteral(": ") + match.captured(0);
        }
    }
    // Each entry names the page relative to the site and the attribute as written, so a failed
    // comparison leads straight to the link.
    return broken;
}

QStringList texts(const Json& list) {
    QStringList result;
    for (const Json& entry : list)
        result.append(textOf(entry));
    return result;
}

} // namespace

// Qt Test calls initTestCase before the other slots and runs a slot once per row of its _data
// partner. All of them use the same object, and so the same m_temp.
class WebsiteRendererTest : public QObject {
    Q_OBJECT
  private:
    // Lives as long as the test object and is removed with it, so it outlasts each render that
    // puts a work folder inside.
    QTemporaryDir m_temp;

    // The work folders left in the system's temporary folder (there must be none).
    QStringList temporaryEntries() const {
        // The name pattern is needed because folders that the tests open with QTemporaryDir land
        // in the same place. Files and hidden entries count as well, so no kind of leftover with
        // this prefix goes unnoticed.
        return QDir(m_temp.path()).entryList({QStringLiteral("tarnwick-prepare-*")},
                                             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

  private slots:
    void initTestCase() {
        // A failure here makes Qt Test skip the remaining slots, which would otherwise look for
        // work folders in the wrong place.
        QVERIFY(m_temp.isValid());
        // The work folders go here, so that the test sees every one of them.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    }

    // Works on path texts alone: the application folder named here need not exist.
    void packagePaths() {
        const WebsitePackage package = WebsitePackage::inContents(QStringLiteral("/Apps/Ops.app/Contents"));
        QCOMPARE(package.runtime, QStringLiteral("/Apps/Ops.app/Contents/Helpers/tarnwick-node"));
        QCOMPARE(package.rendererRoot,
                 QStringLiteral("/Apps/Ops.app/Contents/Resources/website-renderer/web/tarnwick-website"));
        QCOMPARE(package.renderScript, package.rendererRoot + QStringLiteral("/src/content/render-publication.mjs"));
        // The two steps up stay in the text and are not resolved. From
        // website-renderer/web/tarnwick-website they lead back to website-renderer, where the
        // services folder is.
        QCOMPARE(package.preparationScript,
                 package.rendererRoot + QStringLiteral("/../../services/tarnwick-website-sandbox/prepare.mjs"));
        QCOMPARE(package.publicFolder, package.rendererRoot + QStringLiteral("/public"));
        // The tests run from the build folder's bin/, so the build folder is the contents folder.
        QCOMPARE(WebsitePackage::installed().contents,
                 QDir::cleanPath(QStringLiteral(TARNWICK_TEST_BIN_DIR "/..")));
    }

    // One table of runs: which scripts start, with what, and how the call ends.
    void runs_data() {
        // The plan tells each fake script how to end, with "{}" for plain success; scripts lists
        // the starts in order; an empty failure means the call must succeed.
        QTest::addColumn<bool>("sandbox");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<QString>("failure");

        // The order matters, since it is compared with the order of the recorded starts: the
        // preparation works on the output of the render.
        const QStringList both{QStringLiteral("render-publication.mjs"), QStringLiteral("prepare.mjs")};
        const QStringList render{QStringLiteral("render-publication.mjs")};
        // One text serves an exit code, a kill and a timeout alike. Unlike a failed render, a
        // failed preparation quotes neither the code nor what the script wrote, as the row with
        // exit 3 and "no" shows.
        const QString prepared = QStringLiteral("Sandbox publication preparation failed. No public website was changed.");
        QTest::newRow("plain") << false << "{}" << 60000 << render << QString();
        QTest::newRow("sandbox") << true << "{}" << 60000 << both << QString();
        // A sandbox run whose render fails must not go on to the preparation, so only one script
        // is expected. The message ends with a line break even though "boom" has none, because one
        // is put between the error output and the empty standard output.
        QTest::newRow("render fails") << true << R"({"render-publication.mjs": {"exit": 1, "stderr": "boom"}})"
                                      << 60000 << render << QStringLiteral("Website rendering failed (1): boom\n");
        // Error output comes first, then a line break, then standard output: "bad\n" and "page 3"
        // give "bad\n\npage 3".
        QTest::newRow("render fails with both outputs")
            << false << R"({"render-publication.mjs": {"exit": 2, "stderr": "bad\n", "stdout": "page 3"}})" << 60000
            << render << QStringLiteral("Website rendering failed (2): bad\n\npage 3");
        // A crashed process has no exit code to report, so the brackets hold words instead, and
        // what it wrote before the crash is still quoted.
        QTest::newRow("render killed") << false << R"({"render-publication.mjs": {"crash": true, "stderr": "half"}})"
                                       << 60000 << render
                                       << QStringLiteral("Website rendering failed (stopped by a signal): half\n");
        // The wording names 10 minutes whatever limit was passed, so it is expected here with a
        // limit of 5 seconds too.
        QTest::newRow("render past the limit") << true << R"({"render-publication.mjs": {"sleep_ms": 60000}})" << 5000
                                               << render
                                               << QStringLiteral(
                                                      "Website rendering took longer than 10 minutes and was stopped.");
        QTest::newRow("preparation fails") << true << R"({"prepare.mjs": {"exit": 3, "stderr": "no"}})" << 60000
                                           << both << prepared;
        QTest::newRow("preparation killed") << true << R"({"prepare.mjs": {"crash": true}})" << 60000 << both
                                            << prepared;
        // The limit also covers the second script; its timeout ends in the general preparation
        // message rather than in one about time.
        QTest::newRow("preparation past the limit") << true << R"({"prepare.mjs": {"sleep_ms": 60000}})" << 5000
                                                    << both << prepared;
    }
    void runs() {
        QFETCH(bool, sandbox);
        QFETCH(QString, plan);
        QFETCH(int, limitMs);
        QFETCH(QStringList, scripts);
        QFETCH(QString, failure);

        // A new fake for each row, so the recorded runs and the output folder start out empty.
        FakeWebsitePackage fake;
        fake.setPlan(plan);
        const TripCatalog catalog = twoTripCatalog();
        // Whether this holds a value decides if the preparation runs at all; an empty optional
        // means render only.
        const std::optional<Json> sandboxCatalog =
            sandbox ? std::optional<Json>(sandboxCatalogOf(catalog)) : std::nullopt;
        QElapsedTimer timer;
        timer.start();
        QString result;
        // The lambda is a temporary that holds the captured references, and the coroutine reads
        // them through it. The task must therefore finish within this statement; kept for later,
        // it would use a lambda that is gone.
        const QString failed = taskFailure([&]() -> QCoro::Task<void> {
            result = co_await prepareWebsiteDeployment(twoTripRecords(), fake.outputFolder(), frame, home, listings,
                                                       pages, catalog, sandboxCatalog,
                                                       fake.rendering(std::chrono::milliseconds(limitMs)));
        }());
        QCOMPARE(failed, failure);
        // 30 seconds lies between the 5 second limit and the 60 seconds the slow scripts sleep, so
        // a call that waited for the script instead of stopping it fails here.
        QVERIFY(timer.elapsed() < 30000);
        if (failure.isEmpty())
            QCOMPARE(result, fake.outputFolder());
        // Checked for every row, since the work folder has to go after a success, a failure, a
        // kill and a timeout alike.
        QCOMPARE(temporaryEntries(), QStringList());

        // Argument 0 of a run is the script's path, as the runtime is started with the script
        // first. Only its file name is compared with the table.
        const QList<Json> runs = fake.runs();
        QStringList started;
        for (const Json& run : runs)
            started.append(QFileInfo(textOf(run["arguments"][0])).fileName());
        QCOMPARE(started, scripts);

        const Json& render = runs.at(0);
        const QStringList renderArguments = texts(render["arguments"]);
        // The work folder's full name is not known beforehand, so it is read from the argument
        // after --input and then used to build the other expected paths. A missing argument gives
        // empty text, which the next check rejects.
        const QString workFolder = QFileInfo(renderArguments.value(2)).path();
        QVERIFY2(workFolder.startsWith(m_temp.path() + QStringLiteral("/tarnwick-prepare-")), qPrintable(workFolder));
        QCOMPARE(renderArguments,
                 QStringList({fake.package.renderScript, QStringLiteral("--input"),
                              workFolder + QStringLiteral("/snapshot.json"), QStringLiteral("--output"),
                              fake.outputFolder()}));
        // The render runs inside the renderer's own folder, compared here with symbolic links
        // resolved.
        QCOMPARE(textOf(render["directory"]), QDir(fake.package.rendererRoot).canonicalPath());
        // The render is given the media folder and the design; the preparation further down has
        // null for both and shares only the telemetry switch.
        QCOMPARE_JSON(render["environment"], parse(QStringLiteral(R"({"ASTRO_TELEMETRY_DISABLED": "1",
            "TARNWICK_MEDIA_PATH": "/media/for/the/test", "TARNWICK_SITE_DESIGN": "approved"})")));
        // The work folder holds the snapshot alone while the render runs, in sandbox rows too:
        // catalog.json is not there until the preparation starts.
        QCOMPARE(QStringList(QStringList() << QString::fromStdString(render["files"].begin().key())),
                 QStringList{QStringLiteral("snapshot.json")});
        QCOMPARE(render["files"].size(), std::size_t(1));

        // Reached only in rows that expect both scripts, because the comparison of the started
        // scripts has already ended the others. The sandbox catalogue is therefore set when it is
        // read below.
        if (runs.size() > 1) {
            const Json& preparation = runs.at(1);
            QCOMPARE(texts(preparation["arguments"]),
                     QStringList({fake.package.preparationScript, fake.outputFolder(),
                                  workFolder + QStringLiteral("/snapshot.json"),
                                  workFolder + QStringLiteral("/catalog.json")}));
            // Unlike the render, the preparation keeps the folder of the calling program, which is
            // why its paths must not depend on the renderer's folder.
            QCOMPARE(textOf(preparation["directory"]), QDir::currentPath());
            QCOMPARE_JSON(preparation["environment"], parse(QStringLiteral(R"({"ASTRO_TELEMETRY_DISABLED": "1",
                "TARNWICK_MEDIA_PATH": null, "TARNWICK_SITE_DESIGN": null})")));
            QCOMPARE_JSON(parse(textOf(preparation["files"]["catalog.json"])), *sandboxCatalog);
        }
    }

    // The snapshot: six keys in order, compact, the objects unchanged, only public trips.
    void snapshotFile() {
        // Passes three website records against a catalogue of two: the launched trip, the draft,
        // and one the catalogue does not know.
        FakeWebsitePackage fake;
        const TripCatalog catalog = twoTripCatalog();
        const Json sandboxCatalog = sandboxCatalogOf(catalog);
        Json records = twoTripRecords();
        // A trip without a catalogue entry is kept as the website has it; only the draft drops out
        // of the public list.
        records.push_back(tripRecord(QStringLiteral("trip-unlisted")));
        runTask(prepareWebsiteDeployment(records, fake.outputFolder(), frame, home, listings, pages, catalog,
                                         sandboxCatalog, fake.rendering()));

        // Read from the second run, the preparation, because by then the work folder holds both
        // the snapshot and the catalogue.
        const Json files = fake.runs().at(1)["files"];
        const QByteArray text = textOf(files["snapshot.json"]).toUtf8();
        const Json snapshot = parseJson(text);
        // Encoding the parsed text again must give the same bytes, which rules out extra spaces
        // and line breaks.
        QCOMPARE(text, encodeJson(snapshot));
        // The keys are collected in a list because order counts in a list, whatever the comparison
        // of two objects makes of it.
        Json keys = Json::array();
        for (const auto& [key, value] : snapshot.items())
            keys.push_back(key);
        QCOMPARE_JSON(keys, parse(QStringLiteral(
                                R"(["contract_version", "frame", "trips", "pages", "listings", "home"])")));
        QCOMPARE_JSON(snapshot["contract_version"], "website-snapshot-v4");
        QCOMPARE_JSON(snapshot["frame"], frame);
        QCOMPARE_JSON(snapshot["home"], home);
        QCOMPARE_JSON(snapshot["listings"], listings);
        QCOMPARE_JSON(snapshot["pages"], pages);
        QStringList tripIds;
        for (const Json& trip : snapshot["trips"])
            tripIds.append(textOf(trip["id"]));
        QCOMPARE(tripIds, QStringList({QStringLiteral("trip-open"), QStringLiteral("trip-unlisted")}));
        // The catalogue's title has replaced "Old title" from the website's record.
        QCOMPARE_JSON(snapshot["trips"][0]["title"], "Alpine Medicine");

        // The draft trip is missing from the snapshot but present in the catalogue file.
        const Json written = parse(textOf(files["catalog.json"]));
        QCOMPARE_JSON(written["trips"][1]["trip_id"], "trip-quiet");
    }

    void publicTripFailureStartsNothing() {
        // The same trip id twice makes the choice of public trips fail. That choice comes before
        // any folder is made, so neither a work folder nor the output folder may exist afterwards.
        FakeWebsitePackage fake;
        const QString failed = taskFailure(prepareWebsiteDeployment(
            Json::array({tripRecord(QStringLiteral("trip-open")), tripRecord(QStringLiteral("trip-open"))}),
            fake.outputFolder(), frame, home, listings, pages, twoTripCatalog(), std::nullopt, fake.rendering()));
        QVERIFY(failed.startsWith(QStringLiteral("Bad state: ")));
        QVERIFY(fake.runs().isEmpty());
        QCOMPARE(temporaryEntries(), QStringList());
        QVERIFY(!QFileInfo::exists(fake.outputFolder()));
    }

    // The output folder is made before anything runs, so a folder that cannot
    // be made is reported with the system's reason.
    void outputFolderThatCannotBeMade() {
        FakeWebsitePackage fake;
        QTemporaryDir parent;
        // An ordinary file stands where the parent folder of the output should be, so the system
        // refuses to make "site" below it with "Not a directory".
        QFile file(parent.filePath(QStringLiteral("a-file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString output = parent.filePath(QStringLiteral("a-file/site"));
        QCOMPARE(taskFailure(prepareWebsiteDeployment(twoTripRecords(), output, frame, home, listings, pages,
                                                      twoTripCatalog(), std::nullopt, fake.rendering())),
                 QStringLiteral("Cannot create the folder %1: Not a directory.").arg(output));
        QVERIFY(fake.runs().isEmpty());
        QCOMPARE(temporaryEntries(), QStringList());
    }

    // A render that writes without end costs only the last 64 KiB of each
    // output, and its message says the rest was left out.
    void endlessOutputIsShortened() {
        FakeWebsitePackage fake;
        // 104857600 bytes are exactly 100 MiB. The 70000 bytes of standard output are just above
        // the 65536 that are kept, and 70000 / 1024 gives the 68.4 KiB of the second note.
        fake.setPlan(QStringLiteral(
            R"({"render-publication.mjs": {"exit": 1, "stderr_bytes": 104857600, "stdout_bytes": 70000}})"));
        const QString failed = taskFailure(prepareWebsiteDeployment(
            twoTripRecords(), fake.outputFolder(), frame, home, listings, pages, twoTripCatalog(), std::nullopt,
            fake.rendering()));
        const QString start = QStringLiteral("Website rendering failed (1): [Shortened: the last 64.0 KiB of 100.0 "
                                             "MiB follow.]\nxxx");
        QVERIFY2(failed.startsWith(start), qPrintable(failed.left(200)));
        // The end marker of the error output, the line break between the outputs and the note of
        // the second one must follow each other directly. This shows that the tail was kept, not
        // the beginning, and that each output is shortened by itself.
        const QString between = QStringLiteral("<end of output>\n\n[Shortened: the last 64.0 KiB of 68.4 KiB "
                                               "follow.]\nxxx");
        QVERIFY(failed.contains(between));
        QVERIFY(failed.endsWith(QStringLiteral("xxx<end of output>\n")));
        // Two tails of 65536 characters, with 200 more for the opening words and the two notes.
        QVERIFY(failed.size() < 2 * 65536 + 200);
        QCOMPARE(temporaryEntries(), QStringList());
    }

    void unstartableRuntime() {
        FakeWebsitePackage fake;
        // Only the path of the runtime is spoiled; the scripts and the output folder stay valid,
        // so the failure can come from nothing but the start of the process.
        WebsiteRendering rendering = fake.rendering();
        rendering.package.runtime += QStringLiteral("-missing");
        QElapsedTimer timer;
        timer.start();
        // Caught by hand because the type of the error matters here. Its text comes from
        // elsewhere, so it only has to be there.
        try {
            runTask(prepareWebsiteDeployment(twoTripRecords(), fake.outputFolder(), frame, home, listings, pages,
                                             twoTripCatalog(), std::nullopt, rendering));
            QFAIL("The render succeeded without a runtime.");
        } catch (const PlatformError& error) {
            QVERIFY(!error.message().isEmpty());
        }
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed()))); // at once, not after a wait
        QVERIFY(fake.runs().isEmpty());
        QCOMPARE(temporaryEntries(), QStringList());
    }

    void sandboxCatalogRecords_data() {
        // Every row is a trip of 20 spots, so remaining is 20 minus filled.
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<bool>("soldOut");
        QTest::addColumn<QString>("label");

        // With no spots left the label is "Sold out", although the threshold of 0 would allow no
        // badge.
        QTest::newRow("sold out") << 20 << 0 << 0 << true << "Sold out";
        QTest::newRow("one left, no threshold") << 19 << 0 << 1 << false << "Available";
        QTest::newRow("one left, threshold 1") << 19 << 1 << 1 << false << "1 Spot Left!";
        // The threshold is inclusive: with 3, four spots left show no badge and three do. One spot
        // left takes the singular, in the row above.
        QTest::newRow("four left, threshold 3") << 16 << 3 << 4 << false << "Available";
        QTest::newRow("three left, threshold 3") << 17 << 3 << 3 << false << "3 Spots Left!";
    }
    void sandboxCatalogRecords() {
        QFETCH(int, filled);
        QFETCH(int, threshold);
        QFETCH(int, remaining);
        QFETCH(bool, soldOut);
        QFETCH(QString, label);

        // trip-b is added before trip-a, and the result is expected in that order, so the list
        // follows the catalogue and is not sorted by id.
        TripCatalog catalog = Json::object();
        catalog["trip-b"] = configuration(QStringLiteral("trip-b"),
                                          QStringLiteral(R"({"filled_spots": %1, "limited_spots_threshold": %2})")
                                              .arg(filled)
                                              .arg(threshold));
        catalog["trip-a"] = configuration(QStringLiteral("trip-a"), QStringLiteral(R"({"publication": "draft"})"));
        // Listed in the opposite order to the catalogue, so a version matched by position instead
        // of by id would be wrong.
        const Json versions = parse(QStringLiteral(R"({"trip-a": 2, "trip-b": 7})"));
        const Json sandbox = sandboxTripCatalog(catalog, versions);

        // The expected record is the whole configuration with four keys set on top, which also
        // proves that no other field is changed or lost. For 17 filled with threshold 3 these are
        // version 7, 3 remaining, not sold out, "3 Spots Left!".
        Json expected = catalog["trip-b"];
        expected["version"] = 7;
        expected["remaining_spots"] = remaining;
        expected["sold_out"] = soldOut;
        expected["availability_label"] = label.toStdString();
        QCOMPARE_JSON(sandbox["trips"][0], expected);
        // The draft is kept here, unlike in the public snapshot.
        QCOMPARE_JSON(sandbox["trips"][1]["trip_id"], "trip-a");
        QCOMPARE_JSON(sandbox["trips"][1]["version"], 2);
        Json keys = Json::array();
        for (const auto& [key, value] : sandbox.items())
            keys.push_back(key);
        QCOMPARE_JSON(keys, parse(QStringLiteral(R"(["contract_version", "mode", "trips"])")));
        QCOMPARE_JSON(sandbox["contract_version"], "tarnwick-trips-v1");
        QCOMPARE_JSON(sandbox["mode"], "sandbox");
    }

    // The staged package renders and prepares the sample website, media from the
    // stand-ins' library: the catalogue's facts reach the trip pages, a slug the
    // console makes is rendered, and every relative link and source of every page
    // names a file of the site, so that it opens from disk.
    void sampleWebsiteEndToEnd() {
        QTemporaryDir output;
        Json website = savedSnapshot(sampleWebsiteDocuments());
        const Json sampleCatalog = standInSampleFile(QStringLiteral("sandbox-trips.json"));
        TripCatalog catalog = Json::object();
        Json versions = Json::object();
        // The sample holds finished sandbox records. Each is split into its configuration and its
        // version, so that sandboxTripCatalog has to put them together again below.
        for (const Json& record : sampleCatalog["trips"]) {
            catalog[record["trip_id"].get<std::string>()] = TripCatalogStore::configuration(record);
            versions[record["trip_id"].get<std::string>()] = record["version"];
        }
        // The website's own title of a catalogue trip gives way to the catalogue's.
        Json* bighorn = nullptr;
        // Both point into the website's own list, so changes through them reach the render. Adding
        // or removing a trip after this would leave them dangling.
        Json* reef = nullptr;
        for (Json& trip : website["trips"]) {
            if (trip["id"] == "trip-bighorn-2026")
                bighorn = &trip;
            else if (trip["id"] == "trip-reef-rescue-2025")
                reef = &trip;
        }
        QVERIFY(bighorn && reef);
        (*bighorn)["title"] = "A title on the website only";
        // A trip titled without Latin letters or digits, with the slug the console gives it.
        const QString slug = newTripSlug(QStringLiteral("Волга"), QStringLiteral("trip-3f9c0a1b55aa55aa55aa55aa55aa55aa"));
        // No character of the title can be used, so the part before the hyphen is empty and the
        // first eight characters after "trip-" in the id follow it.
        QCOMPARE(slug, QStringLiteral("-3f9c0a1b"));
        (*reef)["slug"] = jsonText(slug);

        // Everything but the media folder stays at its default here, where the other cases take
        // their settings from the fake.
        WebsiteRendering rendering;
        rendering.mediaFolder = standInSampleDir + QStringLiteral("/media");
        const QString site = output.filePath(QStringLiteral("site"));
        const QString failed = taskFailure(prepareWebsiteDeployment(
            website["trips"], site, website["frame"], website["home"], website["listings"], website["pages"], catalog,
            sandboxTripCatalog(catalog, versions), rendering));
        QCOMPARE(failed, QString());
        for (const char* file : {"index.html", "trips/index.html", "trips/alpine-medicine/index.html",
                                 "trips/-3f9c0a1b/index.html", "team/index.html", "images/logo.svg",
                                 "_tarnwick/render-manifest.json", "_tarnwick/sandbox-host.json"})
            QVERIFY2(QFileInfo(site + QLatin1Char('/') + QLatin1String(file)).isFile(), file);
        const QString hero = textOf(website["home"]["hero_image"]["src"]);
        QVERIFY(QFileInfo(site + hero).isFile()); // "/media/uploads/<name>", copied from the library
        QFile revision(site + QStringLiteral("/website-revision.json"));
        // The state "prepared" is read from the finished site, so the run got through the second
        // script and not just the render.
        QVERIFY(revision.open(QIODevice::ReadOnly));
        QCOMPARE_JSON(parseJson(revision.readAll())["state"], "prepared");
        QCOMPARE(temporaryEntries(), QStringList());

        // Bighorn in the catalogue: 12 spots, 10 filled, a badge from 3 left.
        const QString page = fileText(site + QStringLiteral("/trips/bighorn-wilderness/index.html"));
        // This check comes first because an unreadable page would be empty text, and the next
        // check would then pass for the wrong reason.
        QVERIFY(page.contains(QStringLiteral("<h1>Bighorn Wilderness Medicine</h1>")));
        QVERIFY(!page.contains(QStringLiteral("A title on the website only")));
        QVERIFY(page.contains(tripDateRange(QDate(2027, 3, 28), QDate(2027, 4, 3))));
        // 12 minus 10 leaves 2, which is within the threshold of 3, so the badge is shown.
        QVERIFY(page.contains(QStringLiteral("2 Spots Left!")));

        QCOMPARE(brokenReferences(site), QStringList());
    }
};

// The processes and tasks need an event loop but no windows, so an application without a GUI is
// enough.
QTEST_GUILESS_MAIN(WebsiteRendererTest)
#include "website-renderer-test.moc"
