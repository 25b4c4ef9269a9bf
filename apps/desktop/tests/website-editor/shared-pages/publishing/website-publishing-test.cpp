/*
 * Publishes prepared site folders and whole saved websites against a fake HTTP service, then
 * checks the requests sent and the receipt or failure text. A publication sends a session command
 * with a manifest of the files, uploads the groups of hashes that the session reply asks for, and
 * ends with a commit that carries a completion token. The saved-website test adds the steps before
 * that: reading documents, caching media, rendering and preparing. The reply builders and
 * SiteFolder agree on revision "rev-7" and on the contents of two default files, so these have to
 * change together.
 */
#include "foundation/errors.h"
#include "foundation/sha256.h"
#include "support/fake-http-service.h"
#include "support/fake-website-package.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/task-failure.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/media/media-store.h"
#include "website-editor/shared-pages/publishing/website-publishing.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// QFETCH and addColumn keep their values in a QVariant, which needs this type to be known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Session and commit go to this one path and differ only in the "operation" of their body.
const QString publishPath = QStringLiteral("/sandbox/ops/website/publish");
const QString uploadPath = QStringLiteral("/hosting/assets-upload");
const char* const siteOrigin = "https://site.tarnwick.test";

// The first 32 of the 64 hex digits of the SHA-256. Manifest and buckets use this short form,
// while media file names use the full one.
QString hashOf(const QByteArray& bytes) {
    return sha256Hex(bytes).left(32);
}

// QVERIFY leaves only this helper when it fails, so the calling test is marked as failed but goes
// on. The file is closed on return, so its bytes are on disk before the caller continues.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A prepared site: the revision file, the host file and the given files.
struct SiteFolder {
    // The folder is deleted with this object, so a SiteFolder must live until the publication has
    // ended.
    QTemporaryDir dir;
    explicit SiteFolder(const QList<QPair<QString, QByteArray>>& files = {{"index.html", "<h1>Home</h1>"},
                                                                      {"styles/site.css", "body{}"}}) {
        // These two files are added whatever the caller passes, so the default site has four
        // files: these, the page and the style sheet.
        add("website-revision.json", R"j({"state":"prepared","revision_id":"rev-7"})j");
        add("_tarnwick/sandbox-host.json", "{}");
        for (const auto& [name, bytes] : files)
            add(name, bytes);
    }
    // An existing file is overwritten, which lets a test replace the revision file after
    // construction.
    void add(const QString& name, const QByteArray& bytes) { writeFile(dir.filePath(name), bytes); }
    QString path() const { return dir.path(); }
};

// Both hashes are taken from the same text as SiteFolder's default files. If one side changes
// alone, the buckets name hashes that the manifest does not hold.
const QByteArray indexHash = hashOf("<h1>Home</h1>").toLatin1();
const QByteArray cssHash = hashOf("body{}").toLatin1();

Settings settingsFor(const FakeHttpService& service) {
    Settings settings;
    // The API and the upload endpoint share one fake service and are told apart by their paths, so
    // a single object records the requests to both.
    settings.apiBaseUrl = service.url();
    settings.uploadEndpoint = QUrl(service.url().toString() + uploadPath + QStringLiteral("?base64=true"));
    settings.publicSiteOrigin = QUrl(QString::fromLatin1(siteOrigin));
    return settings;
}

// A publish command reply of the contract for revision "rev-7" with `entries` added.
FakeResponse publishReply(const QByteArray& entries, const QByteArray& revision = "rev-7") {
    // `entries` is raw JSON without outer commas. With "url":"x" the body ends in
    // "revision_id":"rev-7","url":"x"}, and with nothing to add the comma is left out so that the
    // JSON stays valid.
    return FakeResponse::json(200, R"j({"contract_version":"tarnwick-sandbox-publish-v1","mode":"sandbox",)j"
                                   R"j("revision_id":")j" + revision + "\"" + (entries.isEmpty() ? "" : ",") +
                                       entries + "}");
}

FakeResponse sessionReply(const FakeHttpService& service, const QByteArray& buckets,
                          const QByteArray& revision = "rev-7") {
    // The address must match the configured endpoint, as a session that names another one is
    // refused. `buckets` is pasted in as raw JSON, so a test can also pass a wrong shape.
    const QByteArray url = settingsFor(service).uploadEndpoint.toString(QUrl::FullyEncoded).toUtf8();
    return publishReply(R"j("upload_url":")j" + url + R"j(","upload_token":"upload-token","buckets":)j" + buckets,
                        revision);
}

// The defaults make a receipt that is accepted. The member "extra" is there to show that members
// the publication does not use still reach the caller.
FakeResponse commitReply(const QByteArray& url = siteOrigin, const QByteArray& revision = "rev-7") {
    return publishReply(R"j("url":")j" + url + R"j(","deployment_id":"dep-1","extra":true)j", revision);
}

FakeResponse uploadReply(const QByteArray& json, int status = 200) {
    return FakeResponse::json(status, json);
}

// The service answering the session and the commit by the operation of each command.
void routePublish(FakeHttpService& service, FakeResponse session, FakeResponse commit) {
    // Both replies are captured by value, since the route outlives this call. A body that names
    // any other operation, or none, gets the commit reply.
    service.route("POST", publishPath, [session, commit](const RecordedRequest& request) {
        return parseJson(request.body).value("operation", "") == "session" ? session : commit;
    });
}

// Tests read the first body as the session and the second as the commit, so the order of the
// requests matters.
QList<Json> publishBodies(const FakeHttpService& service) {
    QList<Json> bodies;
    for (const RecordedRequest& request : service.requests("POST", publishPath))
        bodies.append(parseJson(request.body));
    return bodies;
}

// Must stay above photoName, which is computed from these bytes when the program starts.
const QByteArray photo = "saved photo bytes";
const QString photoName = sha256Hex(photo) + QStringLiteral(".jpg");

// A saved document; `archived` gives it an archive date.
Json savedDocument(const char* id, const char* type, Json content, bool archived = false) {
    // A live document carries "archived_at" as an explicit null instead of leaving the member out.
    return Json{{"document_id", id},
                {"document_type", type},
                {"content", std::move(content)},
                {"content_version", 1},
                {"archived_at", archived ? Json("2026-01-01T00:00:00Z") : Json()}};
}

// A small saved website whose live home shows one photo, beside an archived home.
Json smallWebsite() {
    // The full hash in the reference ties the document to the bytes that the media route serves.
    // The order of the array matters too: the live home is at index 1, where the "no home" row
    // removes it.
    const std::string reference = "/media/uploads/" + photoName.toStdString();
    return Json::array({savedDocument("home-old", "home", Json{{"id", "home"}, {"title", "Old"}}, true),
                        savedDocument("home", "home", Json{{"id", "home"}, {"title", "Home"}, {"photo", reference}}),
                        savedDocument("frame", "frame", Json{{"id", "__site_frame__"}, {"menu", Json::array()}})});
}

} // namespace

// m_temp is shared by all tests of this class, so a publication folder left by one test would also
// show up in a later check.
class WebsitePublishingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;

    // The publication and work folders left in the system's temporary folder.
    QStringList temporaryFolders() const {
        // Filtering by prefix passes over the folders that the tests make for themselves, which
        // lie in the same place.
        return QDir(m_temp.path()).entryList({QStringLiteral("tarnwick-publish-*"), QStringLiteral("tarnwick-prepare-*")},
                                             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

  private slots:
    // Qt Test calls this once before the first test. m_temp already exists by then, so it lies in
    // the usual temporary folder while everything made later goes inside it.
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        // The temporary folders go here, so that the test sees every one of them.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    }

    // The saved website read back, its media cached, rendered, prepared and
    // published; the temporary folders are gone in every case.
    void savedWebsite_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure");
        // Tells how far a run got: 0 when documents or media stopped it before rendering, 1 when
        // the first script failed, 2 when both scripts ran.
        QTest::addColumn<int>("scriptRuns");
        QTest::newRow("archived home beside a live one") << QString() << QString() << 2;
        // Exactly one home without an archive date is required. The archived one is not counted,
        // so it neither clashes with a live home nor stands in for a missing one.
        QTest::newRow("two live homes") << "second home" << "Bad state: Too many elements" << 0;
        QTest::newRow("no live home") << "no home" << "Bad state: No element" << 0;
        QTest::newRow("photo not in the library")
            << "no photo"
            << "Bad state: This media is not in the shared library. Upload the original from its source computer."
            << 0;
        QTest::newRow("render fails") << "render fails" << "Website rendering failed (3): " << 1;
        QTest::newRow("publication refused")
            << "publish refused"
            << "Bad state: Sandbox publication was not confirmed. Your saved trip and drafts are preserved." << 2;
    }
    void savedWebsite() {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        QFETCH(int, scriptRuns);
        FakeWebsiteApi fake;
        fake.documents = smallWebsite();
        // A second live home makes the choice ambiguous, while erasing index 1 leaves just the
        // archived home.
        if (change == "second home")
            fake.documents.push_back(savedDocument("home-2", "home", Json{{"id", "home"}}));
        else if (change == "no home")
            fake.documents.erase(1);
        // In the "no photo" row the library has no route for the photo, and the run must stop
        // before any script starts.
        if (change != "no photo")
            fake.api.route("GET", "/website/media/assets/" + photoName, FakeResponse::text(200, photo, "image/jpeg"));
        // The revision comes from the fake package here and not from SiteFolder, so both replies
        // must name "fake-revision" to be accepted. The empty bucket list means that no file is
        // asked for and no upload route is needed.
        routePublish(fake.api, sessionReply(fake.api, "[]", "fake-revision"),
                     change == "publish refused" ? FakeResponse::json(500, "{}")
                                                 : commitReply(siteOrigin, "fake-revision"));
        FakeWebsitePackage package;
        // The exit code 3 set here is the number in brackets that the expected failure text starts
        // with.
        if (change == "render fails")
            package.setPlan(QStringLiteral(R"({"render-publication.mjs": {"exit": 3}})"));
        QTemporaryDir media;
        PublicationRun run{settingsFor(fake.api), package.rendering(std::chrono::seconds(60), media.path()), {}};
        QStringList steps;
        // The callback holds `steps` by reference, so the list has to exist for as long as the
        // publication runs.
        run.progress = [&steps](const ProgressStep& step) { steps << step.text; };

        QString actual;
        // Success leaves `actual` empty, which is also how a row without a failure is written, so
        // one comparison serves both outcomes.
        try {
            const Json receipt = runTask(publishSavedSandboxWebsite(QStringLiteral("ops-token"), run));
            QCOMPARE(receipt.value("deployment_id", ""), "dep-1");
        } catch (...) {
            actual = errorText(std::current_exception());
        }
        // A failure of the renderer ends with its output; every other failure is one whole sentence.
        if (change == "render fails")
            QVERIFY2(actual.startsWith(failure), qPrintable(actual));
        else
            QCOMPARE(actual, failure);
        // Stands before the early return so that the failure rows are checked for leftover folders
        // as well.
        QCOMPARE(temporaryFolders(), QStringList());
        const QList<Json> runs = package.runs();
        QCOMPARE(runs.size(), scriptRuns);
        if (!failure.isEmpty())
            return;

        // The photo was fetched and verified; the live home and the catalogue with its versions were rendered.
        QVERIFY(QFile::exists(QDir(media.path()).filePath(photoName)));
        QVERIFY(steps.contains(QStringLiteral("Fetching photos and videos 1 of 1")));
        // The fake package records the files of each run as text under their names, so their JSON
        // has to be parsed again. The first run holds the snapshot and the second the catalogue.
        const Json snapshot = parseJson(runs[0].at("files").value("snapshot.json", "").c_str());
        QCOMPARE(snapshot.at("home").value("title", ""), "Home");
        const Json catalog = parseJson(runs[1].at("files").value("catalog.json", "").c_str());
        QCOMPARE(catalog.value("mode", ""), "sandbox");
        QCOMPARE(catalog.at("trips").size(), std::size_t(4));
        QCOMPARE(catalog.at("trips")[0].value("trip_id", ""), "trip-alpine-medicine-2026");
        QCOMPARE(catalog.at("trips")[0].value("version", 0), 3);
        // The prepared revision was announced with every file of the site.
        const Json session = publishBodies(fake.api).first();
        // The announced revision is the one found in the prepared folder, which ties the session
        // to what was rendered.
        QCOMPARE(session.value("revision_id", ""), "fake-revision");
        QVERIFY(session.at("manifest").contains("/_tarnwick/sandbox-host.json"));
    }

    // How the session's buckets, the upload replies and the commit reply end a publication.
    void exchanges_data() {
        // Raw JSON for the session reply. It is used when the row's `session` is empty and ignored
        // when the row brings a whole reply of its own.
        QTest::addColumn<QByteArray>("buckets");
        QTest::addColumn<QList<FakeResponse>>("uploads");
        QTest::addColumn<FakeResponse>("session");
        QTest::addColumn<FakeResponse>("commit");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("uploadCount");
        QTest::addColumn<QString>("completionToken"); // empty: no commit was sent

        // Each inner list is one bucket and leads to one upload request, so `one` makes one
        // request and `two` makes two.
        const QByteArray one = "[[\"" + indexHash + "\"]]";
        const QByteArray two = "[[\"" + indexHash + "\"],[\"" + cssHash + "\"]]";
        const FakeResponse accepted = uploadReply(R"j({"success":true,"result":{}})j");
        const FakeResponse none; // stands for the session reply made from the buckets
        QTest::newRow("no buckets") << QByteArray("[]") << QList<FakeResponse>{} << none << commitReply()
                                    << QString() << 0 << "upload-token";
        // A "jwt" in an upload reply becomes the completion token of the commit. Without one, as
        // in the row above, the commit carries the session's own upload token.
        QTest::newRow("jwt in the second upload")
            << two << QList<FakeResponse>{accepted, uploadReply(R"j({"success":true,"result":{"jwt":"done-jwt"}})j")}
            << none << commitReply() << QString() << 2 << "done-jwt";
        // The first bucket has already been sent when the unknown hash in the second is met, hence
        // one upload and no commit.
        QTest::newRow("unknown hash")
            << QByteArray("[[\"" + indexHash + "\"],[\"0123456789abcdef0123456789abcdef\"]]")
            << QList<FakeResponse>{accepted} << none << commitReply() << "Bad state: Unknown publication asset." << 1
            << QString();
        QTest::newRow("bucket not a list") << QByteArray("[\"" + indexHash + "\"]") << QList<FakeResponse>{} << none
                                           << commitReply() << "Bad state: Unknown publication asset." << 0
                                           << QString();
        // An upload needs both a good status and "success": true. This row breaks the second
        // condition and the next row the first.
        QTest::newRow("upload 200, success false")
            << one << QList<FakeResponse>{uploadReply(R"j({"success":false,"result":null})j")} << none << commitReply()
            << "Bad state: Sandbox asset upload failed. The previous website remains published." << 1 << QString();
        QTest::newRow("upload 500, success true")
            << one << QList<FakeResponse>{uploadReply(R"j({"success":true})j", 500)} << none << commitReply()
            << "Bad state: Sandbox asset upload failed. The previous website remains published." << 1 << QString();
        // Status 201 is accepted for an upload. The result is a text here and holds no "jwt", so
        // the session's token is used for the commit.
        QTest::newRow("upload 201, success true")
            << one << QList<FakeResponse>{uploadReply(R"j({"success":true,"result":"ok"})j", 201)} << none
            << commitReply() << QString() << 1 << "upload-token";
        // The expected text is just the start of the message, as the comparison is by prefix.
        QTest::newRow("upload reply not JSON")
            << one << QList<FakeResponse>{FakeResponse::text(200, "<html>ok</html>", "text/html")} << none
            << commitReply() << "FormatException" << 1 << QString();
        // Token and buckets are in order here, so the foreign address alone causes the refusal,
        // before anything is uploaded.
        QTest::newRow("another upload address")
            << one << QList<FakeResponse>{} << publishReply("\"upload_url\":\"https:/" "/elsewhere.test/upload\","
                                                            R"j("upload_token":"upload-token","buckets":[])j")
            << commitReply() << "Bad state: Invalid sandbox upload session." << 0 << QString();
        QTest::newRow("no upload token")
            << one << QList<FakeResponse>{} << publishReply(R"j("buckets":[])j") << commitReply()
            << "Bad state: Invalid sandbox upload session." << 0 << QString();
        // The address must equal the configured origin exactly, and one slash more is a refusal.
        // The commit has been sent by then, so its token is still expected.
        QTest::newRow("commit url with a trailing slash")
            << QByteArray("[]") << QList<FakeResponse>{} << none << commitReply(QByteArray(siteOrigin) + "/")
            << "Bad state: Publication was not confirmed." << 0 << "upload-token";
        QTest::newRow("commit without deployment id")
            << QByteArray("[]") << QList<FakeResponse>{} << none
            << publishReply("\"url\":\"" + QByteArray(siteOrigin) + "\"")
            << "Bad state: Publication was not confirmed." << 0 << "upload-token";
        // The marker in the body selects this message. A 500 without it gives the general one, as
        // the "publish refused" row of savedWebsite shows.
        QTest::newRow("publish 500 with the credential marker")
            << QByteArray("[]") << QList<FakeResponse>{}
            << FakeResponse::json(500, R"j({"error":"sandbox_publishing_credential_required"})j") << commitReply()
            << "Bad state: Sandbox publishing needs its backend Cloudflare deployment token. No website was changed."
            << 0 << QString();
        // Unlike an upload, a publish command is not accepted with status 201.
        QTest::newRow("publish 201")
            << QByteArray("[]") << QList<FakeResponse>{} << FakeResponse::json(201, "{}") << commitReply()
            << "Bad state: Sandbox publication was not confirmed. Your saved trip and drafts are preserved." << 0
            << QString();
        // The session passes with "rev-7" and the commit answers for "rev-8". Its url is wrong
        // too, so the message shows that the revision is checked first.
        QTest::newRow("another revision")
            << QByteArray("[]") << QList<FakeResponse>{} << none << publishReply(R"j("url":"x")j", "rev-8")
            << "Bad state: Invalid sandbox publication receipt." << 0 << "upload-token";
    }
    void exchanges() {
        QFETCH(QByteArray, buckets);
        QFETCH(QList<FakeResponse>, uploads);
        QFETCH(FakeResponse, session);
        QFETCH(FakeResponse, commit);
        QFETCH(QString, failure);
        QFETCH(int, uploadCount);
        QFETCH(QString, completionToken);
        FakeHttpService service;
        // The reply cannot be built among the rows, because it contains the address of the service
        // made for this run.
        if (session.body.isEmpty())
            session = sessionReply(service, buckets);
        routePublish(service, session, commit);
        // Rows with several replies rely on their order: the "jwt" row expects its token from the
        // second upload.
        if (!uploads.isEmpty())
            service.route("POST", uploadPath, uploads);
        SiteFolder site;

        QString actual;
        try {
            const Json receipt = runTask(publishSandboxWebsite(site.path(), "ops-token", settingsFor(service)));
            QCOMPARE(receipt.value("deployment_id", ""), "dep-1");
            QCOMPARE(receipt.value("extra", false), true);
        } catch (...) {
            actual = errorText(std::current_exception());
        }
        // Every text starts with the empty text, so a prefix test would let any error pass in a
        // success row. Those rows require `actual` to be empty instead.
        QVERIFY2(failure.isEmpty() ? actual.isEmpty() : actual.startsWith(failure), qPrintable(actual));

        const QList<RecordedRequest> sent = service.requests("POST", uploadPath);
        QCOMPARE(sent.size(), uploadCount);
        for (const RecordedRequest& upload : sent) {
            // Uploads carry the token from the session reply, while the publish commands below
            // carry the one given by the caller.
            QCOMPARE(upload.header("authorization"), QByteArray("Bearer upload-token"));
            QCOMPARE(upload.query.queryItemValue("base64"), QStringLiteral("true"));
        }
        const QList<Json> bodies = publishBodies(service);
        // Two publish requests mean session and commit. The check works both ways: a commit that
        // was not expected fails as surely as a missing one.
        QCOMPARE(bodies.size() == 2, !completionToken.isEmpty());
        for (const RecordedRequest& request : service.requests("POST", publishPath)) {
            QCOMPARE(request.header("authorization"), QByteArray("Bearer ops-token"));
            QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        }
        if (!completionToken.isEmpty()) {
            const Json commitBody{{"contract_version", "tarnwick-sandbox-publish-v1"},
                                  {"mode", "sandbox"},
                                  {"revision_id", "rev-7"},
                                  {"operation", "commit"},
                                  {"completion_token", completionToken.toStdString()}};
            // The whole body is compared, so an additional member in the commit would fail as
            // well.
            QCOMPARE_JSON(bodies[1], commitBody);
        }
    }

    // The session announces every file, hidden ones included, keyed by its path;
    // the upload parts carry the types of the names and the bytes in Base64.
    void manifestAndParts() {
        FakeHttpService service;
        // Passing files replaces the default page and style sheet. Two of the files have the same
        // bytes and therefore the same hash.
        SiteFolder site({{"LOGO.SVG", "<svg/>"}, {"LICENSE", "text"}, {".well-known/a.txt", "same"},
                         {"b/copy.bin", "same"}});
        const QByteArray svg = hashOf("<svg/>").toLatin1();
        const QByteArray plain = hashOf("text").toLatin1();
        const QByteArray same = hashOf("same").toLatin1();
        // The shared hash is listed once although two paths use it, so the upload must have three
        // parts for the four files.
        routePublish(service, sessionReply(service, "[[\"" + svg + "\",\"" + plain + "\",\"" + same + "\"]]"),
                     commitReply());
        service.route("POST", uploadPath, uploadReply(R"j({"success":true})j"));
        runTask(publishSandboxWebsite(site.path(), "ops-token", settingsFor(service)));

        const Json manifest = publishBodies(service).first().at("manifest");
        // The four files given above plus the revision file and the host file.
        QCOMPARE(manifest.size(), std::size_t(6));
        // Keys begin with a slash and keep the capitals of the name. The size counts the raw
        // bytes, 6 for "<svg/>", and not their longer Base64 form.
        QCOMPARE_JSON(manifest.at("/LOGO.SVG"), (Json{{"hash", svg.toStdString()}, {"size", 6}}));
        QCOMPARE_JSON(manifest.at("/LICENSE"), (Json{{"hash", plain.toStdString()}, {"size", 4}}));
        QCOMPARE_JSON(manifest.at("/.well-known/a.txt"), manifest.at("/b/copy.bin"));
        QVERIFY(manifest.contains("/_tarnwick/sandbox-host.json"));
        QVERIFY(manifest.contains("/website-revision.json"));

        const RecordedRequest upload = service.requests("POST", uploadPath).first();
        // The digits of the boundary are not known beforehand, so they are read from the header
        // and used to build the expected body.
        const QRegularExpressionMatch boundary =
            QRegularExpression("^multipart/form-data; boundary=(tarnwick-[0-9]+)$")
                .match(QString::fromLatin1(upload.header("content-type")));
        QVERIFY(boundary.hasMatch());
        const QByteArray b = boundary.captured(1).toLatin1();
        // Both the name and the file name of a part are the hash, so the path appears in the
        // manifest alone.
        auto part = [&b](const QByteArray& hash, const QByteArray& type, const QByteArray& bytes) {
            return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + hash + "\"; filename=\"" + hash +
                   "\"\r\nContent-Type: " + type + "\r\n\r\n" + bytes.toBase64() + "\r\n";
        };
        // Parts follow the order of the hashes in the bucket. Both files that hold "same" have the
        // default type, so it makes no difference which of their names decides it.
        QCOMPARE(upload.body, part(svg, "image/svg+xml", "<svg/>") + part(plain, "application/octet-stream", "text") +
                                  part(same, "application/octet-stream", "same") + "--" + b + "--\r\n");
    }

    // A folder that is not a complete prepared site, or holds a link, sends nothing.
    void unfitFolders_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure");
        const QString incomplete = QStringLiteral("Bad state: A complete prepared sandbox publication is required.");
        const QString linked = QStringLiteral("Bad state: Publication cannot contain linked files.");
        // The folder is complete apart from its state, so "rendered" by itself must be enough for
        // a refusal.
        QTest::newRow("not prepared") << "rendered" << incomplete;
        QTest::newRow("revision id not a text") << "numeric revision" << incomplete;
        QTest::newRow("host file missing") << "no host file" << incomplete;
        QTest::newRow("linked file") << "file link" << linked;
        QTest::newRow("linked folder") << "folder link" << linked;
    }
    void unfitFolders() {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        FakeHttpService service;
        // The service would answer a full publication, so a folder that slipped through would be
        // published and fail the test.
        routePublish(service, sessionReply(service, "[]"), commitReply());
        SiteFolder site;
        QTemporaryDir outside;
        // The target of the links lies outside the site, where following a link would publish
        // content that does not belong to it.
        writeFile(outside.filePath("secret.txt"), "secret");
        if (change == "rendered")
            site.add("website-revision.json", R"j({"state":"rendered","revision_id":"rev-7"})j");
        else if (change == "numeric revision")
            site.add("website-revision.json", R"j({"state":"prepared","revision_id":7})j");
        else if (change == "no host file")
            QVERIFY(QFile::remove(site.dir.filePath("_tarnwick/sandbox-host.json")));
        else if (change == "file link")
            QVERIFY(QFile::link(outside.filePath("secret.txt"), site.dir.filePath("styles/linked.txt")));
        else
            QVERIFY(QFile::link(outside.path(), site.dir.filePath("linked-folder")));
        QCOMPARE(taskFailure(publishSandboxWebsite(site.path(), "ops-token", settingsFor(service))), failure);
        // Counts requests of every kind, which shows that the folder is checked before the session
        // is announced.
        QCOMPARE(service.requests().size(), 0);
    }

    void typesByExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("html") << "index.html" << QByteArray("text/html");
        QTest::newRow("upper case") << "LOGO.SVG" << QByteArray("image/svg+xml");
        // The text after the last point decides, so "b.photo.jpeg" is a JPEG.
        QTest::newRow("jpeg") << "a/b.photo.jpeg" << QByteArray("image/jpeg");
        QTest::newRow("woff2") << "font.woff2" << QByteArray("font/woff2");
        QTest::newRow("no extension") << "LICENSE" << QByteArray("application/octet-stream");
        // An extension that is not known gets the same default as a name without one, even for
        // plain text.
        QTest::newRow("unknown") << "notes.txt" << QByteArray("application/octet-stream");
    }
    void typesByExtension() {
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        QCOMPARE(siteFileType(name), type);
    }

    // Each step is reported with its counts.
    // Media counts are grouped ("1,000"), for the publication and Export website alike.
    void fetchingMediaCountsInGroups() {
        QTemporaryDir media;
        Json references = Json::array();
        // Going past 1,000 is what makes the group separator appear. The number in the content
        // gives each medium its own hash, and so its own file and step.
        for (int i = 0; i < 1200; ++i) {
            // Each medium already in the working-media folder: read and verified, nothing fetched.
            const QByteArray bytes = "medium " + QByteArray::number(i);
            // The name must be the hash of the bytes, because a cached file is verified against it
            // before it is used.
            const QString name = sha256Hex(bytes) + QStringLiteral(".jpg");
            writeFile(QDir(media.path()).filePath(name), bytes);
            references.push_back(Json{{"src", ("/media/uploads/" + name).toStdString()}});
        }
        FakeHttpService service;
        const MediaStore store(QStringLiteral("ops-token"), settingsFor(service), mediaStoreLimits(), media.path());
        QStringList steps;
        runTask(store.synchronize(references, [&steps](const ProgressStep& step) {
            // Puts the raw counts beside the text, so the test sees that grouping changes the
            // wording but not the numbers: "1,000" next to 1000.
            steps << QStringLiteral("%1 [%2/%3]").arg(step.text).arg(step.done).arg(step.total);
        }));
        QCOMPARE(steps.size(), 1200);
        QCOMPARE(steps[0], QStringLiteral("Fetching photos and videos 1 of 1,200 [1/1200]"));
        // The list counts from 0 and the text from 1, so index 999 is the step for medium 1,000.
        QCOMPARE(steps[999], QStringLiteral("Fetching photos and videos 1,000 of 1,200 [1000/1200]"));
        QCOMPARE(steps.last(), QStringLiteral("Fetching photos and videos 1,200 of 1,200 [1200/1200]"));
        QCOMPARE(service.requests().size(), 0);
    }

    void progressSteps() {
        FakeHttpService service;
        // The two buckets of one file each make two groups, which the step texts below count.
        routePublish(service, sessionReply(service, "[[\"" + indexHash + "\"],[\"" + cssHash + "\"]]"),
                     commitReply());
        service.route("POST", uploadPath, uploadReply(R"j({"success":true})j"));
        SiteFolder site;
        QStringList steps;
        runTask(publishSandboxWebsite(site.path(), "ops-token", settingsFor(service),
                                      [&steps](const ProgressStep& step) {
                                          steps << QStringLiteral("%1 [%2/%3]").arg(step.text).arg(step.done).arg(
                                              step.total);
                                      }));
        // A step without a count reports -1 of -1. Each group is reported before and after its
        // upload, so group 2 starts at 1 of 2 and ends at 2 of 2. Both files together are 19
        // bytes, which rounds to 0.0 MB.
        QCOMPARE(steps, (QStringList{"Checking files 4 of 4 [4/4]", "Announcing the website's files [-1/-1]",
                                     "Uploading files: group 1 of 2, 0.0 of 0.0 MB [0/2]",
                                     "Uploading files: group 1 of 2, 0.0 of 0.0 MB [1/2]",
                                     "Uploading files: group 2 of 2, 0.0 of 0.0 MB [1/2]",
                                     "Uploading files: group 2 of 2, 0.0 of 0.0 MB [2/2]",
                                     "Publishing the website [-1/-1]"}));
    }
};

// Provides main() with a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(WebsitePublishingTest)
#include "website-publishing-test.moc"
