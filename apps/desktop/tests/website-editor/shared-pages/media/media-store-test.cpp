/*
 * Runs MediaStore against a fake HTTP service and temporary folders, and checks both sides of each
 * exchange: the requests the service recorded and the files left in the working-media folder. The
 * helpers build libraries, names and receipts, so a test changes one thing in a valid case and
 * compares the exact sentence of the failure. A medium is named by the SHA-256 of its bytes plus
 * an extension, which lets the tests work out names in advance and lets the store notice wrong
 * bytes. A test sets its routes first, then runs the store's task to its result or its failure,
 * and reads the records and the folder last.
 */
#include "foundation/errors.h"
#include "foundation/sha256.h"
#include "support/fake-http-service.h"
#include "support/fake-photo-converter.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/run-task.h"
#include "support/task-failure.h"
#include "website-editor/shared-pages/media/media-store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("media-token-1");
const QString libraryPath = QStringLiteral("/website/media");
// The closing slash matters: the helpers take the media name as whatever follows this prefix, so
// without it the names cut from request paths would begin with a slash.
const QString assetsPath = QStringLiteral("/website/media/assets/");

// Failures the store words itself carry this prefix. The connection tests rely on its absence to
// tell a network failure from a refusal by the store.
QString stateError(const QString& sentence) {
    return QStringLiteral("Bad state: ") + sentence;
}

// The media name of `bytes` with `extension`.
QString nameOf(const QByteArray& bytes, const QString& extension = QStringLiteral("jpg")) {
    return sha256Hex(bytes) + QLatin1Char('.') + extension;
}

// The number becomes the first eight hex digits, padded with zeros and in lower case: 9 gives
// 00000009-0000-4000-8000-000000000000 and 10 gives 0000000a-0000-4000-8000-000000000000.
QString folderId(int number) {
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(number, 8, 16, QLatin1Char('0'));
}

// The digest is that of the number's decimal digits, so ids are well formed, differ from one
// another and stay the same from run to run. No photo's bytes stand behind them.
QString assetId(int number) {
    return sha256Hex(QByteArray::number(number)) + QStringLiteral(".jpg");
}

// A valid library of `folders` folders and `assets` assets, the first asset filed
// into the first folder.
Json library(int folders, int assets) {
    // Only asset 0 can have a folder, and only if there is one; the other assets carry an explicit
    // null folder_id. The counts are not held to the store's limits, so the same function also
    // makes libraries that are too large.
    Json result{{"contract_version", "tarnwick-media-v1"}, {"folders", Json::array()}, {"assets", Json::array()}};
    for (int i = 0; i < folders; ++i)
        result["folders"].push_back(Json{{"id", folderId(i).toStdString()}, {"name", "Folder"}});
    for (int i = 0; i < assets; ++i) {
        const std::string id = assetId(i).toStdString();
        result["assets"].push_back(Json{{"id", id},
                                        {"name", "Beach.jpg"},
                                        {"size", 2048},
                                        {"mime", "image/jpeg"},
                                        {"reference", "/media/uploads/" + id},
                                        {"folder_id", i == 0 && folders > 0 ? Json(folderId(0).toStdString()) : Json()}});
    }
    return result;
}

// The small library with one JSON Patch operation applied.
Json patchedLibrary(const QString& operation) {
    // Two folders and two assets give patches an index 0 and an index 1. Rows mostly alter entry 1
    // and leave entry 0 valid, which is also what makes a duplicate of entry 0 possible.
    return patched(library(2, 2), {operation});
}

// A store of the fake service with its own working-media folder.
MediaStore storeOf(const FakeHttpService& service, const QString& workingMedia,
                   HttpLimits limits = mediaStoreLimits(), PhotoConverter converter = {}) {
    // Only the service address differs from the built settings. The token is the fixed one above,
    // and without a converter argument the store gets a default-made PhotoConverter.
    Settings settings = Settings::build();
    settings.apiBaseUrl = service.url();
    return MediaStore(token, settings, limits, workingMedia, std::move(converter));
}

// Serves the asset bytes of `library` (media name → bytes) and 404 for the rest.
void serveAssets(FakeHttpService& service, const QHash<QString, QByteArray>& assets) {
    // The handler holds its own copy of the hash, because callers pass a temporary that is gone
    // before the first request arrives. A name it does not hold gets a 404, which tests use for a
    // medium that is missing from the library.
    service.routePrefix("GET", assetsPath, [assets](const RecordedRequest& request) {
        const QString name = request.path.mid(assetsPath.size());
        if (!assets.contains(name))
            return FakeResponse::json(404, R"({"error":"not_found"})");
        // The type is image/jpeg even for a .png name. Tests that fetch such a name still pass, so
        // the store goes by the digest here and not by this header.
        return FakeResponse::text(200, assets[name], "image/jpeg");
    });
}

// Gives method and media name in the order received, for instance "GET " followed by the name.
// Comparing the whole list therefore checks order, repeats and absent requests at once.
QStringList assetRequests(const FakeHttpService& service) {
    QStringList names;
    for (const RecordedRequest& request : service.requests()) {
        if (request.path.startsWith(assetsPath))
            names << request.method + QLatin1Char(' ') + request.path.mid(assetsPath.size());
    }
    return names;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here. Where the difference matters, the caller also looks at the folder's entries.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check returns from this helper only: the test is marked as failed, but its caller runs
// on without the file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every entry of `folder`, hidden ones included; empty when it does not exist.
QStringList entriesOf(const QString& folder) {
    // Hidden names count, so a temporary file with a leading dot left beside the medium would show
    // up. A folder that was never made gives an empty list, which lets tests use one comparison
    // for "nothing was kept".
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// What can stand in the working-media folder under a media name besides a
// regular file. Each is made at `path`; `outside` is a file outside the folder.
enum class Entry { DanglingLink, LinkToFile, LinkToItsBytes, LinkToZero, Fifo, Folder, Device };

// Makes the entry; false when this system does not let the test make it.
bool makeEntry(Entry entry, const QString& path, const QString& outside, const QByteArray& bytes) {
    // The POSIX calls below take the path as bytes in the file system's encoding, not as a
    // QString.
    const QByteArray target = QFile::encodeName(path);
    switch (entry) {
    case Entry::DanglingLink:
        // QFile::link takes the target first and the link's own path second. Nothing exists at the
        // target, so a write that followed this link would create the ".missing" file, which
        // untouchedOutside() looks for.
        return QFile::link(outside + QStringLiteral(".missing"), path);
    case Entry::LinkToFile:
        writeFile(outside, "a file of the user's");
        return QFile::link(outside, path);
    case Entry::LinkToItsBytes:
        writeFile(outside, bytes);
        // The target's digest matches the media name, so hashing through the link would accept it.
        // Only a look at the entry itself, without following it, tells this case from a good
        // cached file.
        return QFile::link(outside, path);
    case Entry::LinkToZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Entry::Fifo:
        // Opening a FIFO for reading blocks until some process opens it for writing, and none does
        // here.
        return ::mkfifo(target.constData(), 0600) == 0;
    case Entry::Folder:
        // The folder is not empty, so it can be checked for loss of contents as well as for being
        // there. The link inside needs no existing target, since folderKept() asks only whether it
        // is still a link.
        return QDir().mkpath(path + QStringLiteral("/inside")) && QFile::link(outside, path + QStringLiteral("/link"));
    case Entry::Device:
        // Making a device node usually needs privileges. An ordinary user gets false here, and the
        // test skips that row.
        return ::mknod(target.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0; // /dev/zero's numbers
    }
    return false;
}

// Shared by the download and the upload test, so both face the same kinds of entry. The kind
// travels as an int and is cast back to Entry in the test. A new kind needs a row here and a case
// in makeEntry().
void addEntryRows() {
    QTest::addColumn<int>("entry");
    QTest::newRow("dangling link") << int(Entry::DanglingLink);
    QTest::newRow("link to a file") << int(Entry::LinkToFile);
    QTest::newRow("link to a file of the right bytes") << int(Entry::LinkToItsBytes);
    QTest::newRow("link to /dev/zero") << int(Entry::LinkToZero);
    QTest::newRow("FIFO") << int(Entry::Fifo);
    QTest::newRow("folder") << int(Entry::Folder);
    QTest::newRow("device") << int(Entry::Device);
}

// The entry at `path` is a regular file (not a link) holding `bytes`.
bool isRegularFileOf(const QString& path, const QByteArray& bytes) {
    struct stat entry {};
    // lstat describes the entry itself, where stat would follow a link and report its target as a
    // regular file. The type is checked before the contents are read, so a FIFO or device is never
    // opened here.
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISREG(entry.st_mode) &&
           readFile(path) == bytes;
}

// A working-media folder "cache" in a temporary folder, with the entry of the
// row under `name`, and beside it the file "outside.jpg" a link may name.
struct CacheWithEntry {
    // Must stay the first member: the two paths below are initialised from it, in order of
    // declaration. It also owns the folder on disk, which is removed when this object goes.
    QTemporaryDir temporary;
    QString cache = temporary.filePath(QStringLiteral("cache"));
    QString outside = temporary.filePath(QStringLiteral("outside.jpg"));
    QString name;
    QByteArray outsideBefore;
    bool made = false;

    CacheWithEntry(int entry, QString mediaName, const QByteArray& bytes) : name(std::move(mediaName)) {
        // False if either the folder or the entry could not be made; the tests then skip the row
        // instead of failing it.
        made = QDir().mkpath(cache) && makeEntry(Entry(entry), QDir(cache).filePath(name), outside, bytes);
        // Read after makeEntry(), which writes the outside file for two of the kinds. Read
        // earlier, it would be empty, and the test's own writing would look like a change made by
        // the store.
        outsideBefore = readFile(outside);
    }
    // The entry is now a regular file of `bytes`, alone in the folder, and
    // nothing outside was written.
    bool replacedBy(const QByteArray& bytes) const {
        // The list must hold exactly this one name, so a temporary file left beside the new one
        // fails the check too.
        return isRegularFileOf(QDir(cache).filePath(name), bytes) && entriesOf(cache) == QStringList{name} &&
               untouchedOutside();
    }
    bool untouchedOutside() const {
        return readFile(outside) == outsideBefore && !QFileInfo::exists(outside + QStringLiteral(".missing"));
    }
    // A folder under the name is not removed: the write fails saying why, and
    // the folder keeps what it held.
    QString folderFailure() const {
        // The end of the sentence is the system's text for EISDIR, so the store must pass on the
        // reason of the failed call and not wording of its own.
        return QStringLiteral("Cannot write %1: Is a directory.").arg(QDir(cache).filePath(name));
    }
    bool folderKept() const {
        const QDir kept(QDir(cache).filePath(name));
        return entriesOf(cache) == QStringList{name} && QFileInfo(kept.filePath(QStringLiteral("inside"))).isDir() &&
               QFileInfo(kept.filePath(QStringLiteral("link"))).isSymLink() && untouchedOutside();
    }
};

// Files written past `bytes` fail with EFBIG ("File too large") while it lives,
// a write error injected without filling a disk.
class FileSizeLimit {
  public:
    // The limit and the signal's handling belong to the whole process, not to one thread or file.
    // Keep the object's life short, since any other file written past the limit meanwhile would
    // fail as well.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // A write past the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write returns EFBIG instead. It is ignored before the limit is
        // lowered, so there is no moment when the signal could end the test run.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        // Only the soft limit is lowered. The hard limit keeps its value, because a process
        // without privileges could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the old limit comes back first, and only then the old
    // handling of the signal.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

  private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

// The reply to a successful upload. A handler that passes the name from the request path gives a
// matching receipt; passing another name gives one that is well formed but belongs to a different
// upload.
QByteArray receiptFor(const QString& name) {
    return encodeJson(Json{{"contract_version", "tarnwick-media-v1"},
                           {"id", name.toStdString()},
                           {"reference", ("/media/uploads/" + name).toStdString()}});
}

} // namespace

// The class has no data members, so the slots share no state: each sets up the service and folders
// it needs and can run alone. A slot whose name ends in _data supplies the rows for the slot of
// the same name.
class MediaStoreTest : public QObject {
    Q_OBJECT

  private slots:
    void loadChecksTheLibrary_data() {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("expected"); // empty: accepted unchanged

        // The sentence tells how far a reply got. A wrong contract or a reply that is no object
        // fails as a response, wrong keys or counts as a library, and a bad entry as a folder or
        // an asset.
        const QString response = stateError(QStringLiteral("Invalid media response."));
        const QString invalidLibrary = stateError(QStringLiteral("Invalid media library."));
        const QString folder = stateError(QStringLiteral("Invalid media folder."));
        const QString asset = stateError(QStringLiteral("Invalid media asset."));
        const QString id1 = QString::fromStdString(library(2, 2)["assets"][1]["id"]);

        // Both counts sit exactly on their limits and are accepted; the rows with 1001 and 10001
        // go one past, each with the other count small, so that only one limit is broken.
        QTest::newRow("1000 folders and 10000 assets") << library(1000, 10000) << QString();
        QTest::newRow("folder_id absent") << patchedLibrary(removed("/assets/0/folder_id")) << QString();
        QTest::newRow("empty library") << library(0, 0) << QString();
        QTest::newRow("1001 folders") << library(1001, 1) << invalidLibrary;
        QTest::newRow("10001 assets") << library(1, 10001) << invalidLibrary;
        QTest::newRow("a fourth key") << patchedLibrary(set("/next", "null")) << invalidLibrary;
        QTest::newRow("folders not a list") << patchedLibrary(set("/folders", "{}")) << invalidLibrary;
        QTest::newRow("no assets") << patchedLibrary(removed("/assets")) << invalidLibrary;
        QTest::newRow("another contract") << patchedLibrary(set("/contract_version", R"("tarnwick-media-v2")"))
                                          << response;
        QTest::newRow("a list") << Json::array() << response;

        QTest::newRow("duplicate folder id")
            << patchedLibrary(set("/folders/1/id", jsonString(folderId(0)))) << folder;
        QTest::newRow("folder id in upper case")
            << patchedLibrary(set("/folders/1/id", R"("0000000A-0000-4000-8000-000000000000")")) << folder;
        // The last group has 11 digits where a valid id has 12, which makes 35 characters in place
        // of 36.
        QTest::newRow("folder id of 35 characters")
            << patchedLibrary(set("/folders/1/id", R"("00000001-0000-4000-8000-00000000000")")) << folder;
        QTest::newRow("folder name a number") << patchedLibrary(set("/folders/1/name", "7")) << folder;
        QTest::newRow("folder with an extra key") << patchedLibrary(set("/folders/1/count", "1")) << folder;

        // The id still ends in .jpg, so image/png contradicts it. Each value is valid alone; the
        // check is on the pair.
        QTest::newRow("mime of another extension")
            << patchedLibrary(set("/assets/1/mime", R"("image/png")")) << asset;
        QTest::newRow("reference without the prefix")
            << patchedLibrary(set("/assets/1/reference", jsonString(id1))) << asset;
        QTest::newRow("size 0") << patchedLibrary(set("/assets/1/size", "0")) << asset;
        // 26214400 is 25 × 1024 × 1024 bytes, and the limit includes it; the next row is one byte
        // over.
        QTest::newRow("size 26214400") << patchedLibrary(set("/assets/1/size", "26214400")) << QString();
        QTest::newRow("size 26214401") << patchedLibrary(set("/assets/1/size", "26214401")) << asset;
        // Whole in value but written as a fraction, so it parses as a floating-point number. The
        // size has to be a JSON integer.
        QTest::newRow("size 3.0") << patchedLibrary(set("/assets/1/size", "3.0")) << asset;
        // A well-formed id, but the library holds only folders 0 and 1. An asset's folder must be
        // one that the same reply lists.
        QTest::newRow("unknown folder_id")
            << patchedLibrary(set("/assets/1/folder_id", jsonString(folderId(9)))) << asset;
        QTest::newRow("an extra key") << patchedLibrary(set("/assets/1/width", "640")) << asset;
        QTest::newRow("no name") << patchedLibrary(removed("/assets/1/name")) << asset;
        QTest::newRow("duplicate asset id")
            << patchedLibrary(set("/assets/1/id", jsonString(assetId(0)))) << asset;
        // toUpper() changes the extension as well, so it is put back to .jpg. That leaves the
        // upper-case digits as what is wrong with the name.
        QTest::newRow("upper-case hex is no name")
            << patchedLibrary(set("/assets/1/id", jsonString(id1.toUpper().replace(QStringLiteral(".JPG"), QStringLiteral(".jpg")))))
            << asset;
        // The reverse of the row above: lower-case digits with an upper-case extension. replace()
        // alters the string it is called on, hence the copy of the constant id1.
        QTest::newRow("JPG is no name")
            << patchedLibrary(set("/assets/1/id", jsonString(QString(id1).replace(QStringLiteral(".jpg"), QStringLiteral(".JPG")))))
            << asset;
    }

    void loadChecksTheLibrary() {
        QFETCH(Json, reply);
        QFETCH(QString, expected);
        FakeHttpService service;
        service.route("GET", libraryPath, FakeResponse::json(200, encodeJson(reply)));
        QTemporaryDir cache;
        const MediaStore store = storeOf(service, cache.path());
        if (expected.isEmpty()) {
            // The accepted library must come back as it was sent. An absent folder_id, for
            // example, is not filled in with null.
            QCOMPARE_JSON(runTask(store.load()), reply);
        } else {
            QCOMPARE(taskFailure(store.load()), expected);
        }
    }

    void requestTurnsStatusesIntoSentences_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("200") << 200 << QString();
        QTest::newRow("404") << 404
                             << stateError(QStringLiteral("This media is not in the shared library. Upload the "
                                                          "original from its source computer."));
        QTest::newRow("409") << 409 << stateError(QStringLiteral("That folder already exists."));
        // 201 is among the failures although HTTP counts it as a success: it gets the same
        // sentence as 500, with its own number in it.
        for (int status : {401, 403, 500, 201}) {
            QTest::newRow(qPrintable(QString::number(status)))
                << status
                << stateError(
                       QStringLiteral("Media service failed (%1). Your website content is unchanged.").arg(status));
        }
    }

    void requestTurnsStatusesIntoSentences() {
        QFETCH(int, status);
        QFETCH(QString, expected);
        FakeHttpService service;
        // The path ends in "x", which is no media name. request() sends the path it is given;
        // checking names is left to the calls built on it, such as materialize() and move().
        service.route("GET", QStringLiteral("/website/media/assets/x"), FakeResponse::text(status, "bytes"));
        QTemporaryDir cache;
        const MediaStore store = storeOf(service, cache.path());
        if (expected.isEmpty())
            QCOMPARE(runTask(store.request(QStringLiteral("/website/media/assets/x"))), QByteArray("bytes"));
        else
            QCOMPARE(taskFailure(store.request(QStringLiteral("/website/media/assets/x"))), expected);
    }

    void requestCapsTheReply_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("expected");
        const QString tooLarge = stateError(QStringLiteral("Media response too large."));
        QTest::newRow("26214400 bytes") << 200 << qsizetype(26214400) << QString();
        QTest::newRow("one byte more") << 200 << qsizetype(26214401) << tooLarge;
        // Size outranks status: a 404 that is too large is reported as too large, not as a medium
        // missing from the library.
        QTest::newRow("one byte more with 404") << 404 << qsizetype(26214401) << tooLarge;
    }

    void requestCapsTheReply() {
        QFETCH(int, status);
        QFETCH(qsizetype, size);
        QFETCH(QString, expected);
        FakeHttpService service;
        FakeResponse response = FakeResponse::text(status, QByteArray(size, 'x'));
        response.chunkSize = 1 << 20;
        service.route("GET", QStringLiteral("/big"), response);
        QTemporaryDir cache;
        const MediaStore store = storeOf(service, cache.path());
        if (expected.isEmpty())
            QCOMPARE(runTask(store.request(QStringLiteral("/big"))).size(), size);
        else
            QCOMPARE(taskFailure(store.request(QStringLiteral("/big"))), expected);
    }

    void requestSendsItsHeaders() {
        FakeHttpService service;
        service.route("PUT", QStringLiteral("/raw"), FakeResponse::text(200, "ok"));
        service.route("GET", QStringLiteral("/plain"), FakeResponse::text(200, "ok"));
        QTemporaryDir cache;
        const MediaStore store = storeOf(service, cache.path());
        // The hex escape ends after 89 because P is no hex digit, so the body is four bytes. The
        // first is not valid UTF-8 on its own, so the comparison below also shows that a body is
        // sent as raw bytes.
        runTask(store.request(QStringLiteral("/raw"), "PUT", "image/png", QByteArray("\x89PNG"),
                              {{"x-tarnwick-media-name", "a%20b.png"}}));
        runTask(store.request(QStringLiteral("/plain")));

        // value(0) gives an empty record if no request arrived, so the comparisons below fail with
        // a message where an index past the end would stop the program.
        const RecordedRequest put = service.requests("PUT", QStringLiteral("/raw")).value(0);
        QCOMPARE(put.header("authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(put.header("user-agent"), QByteArray("TarnwickOps/1.0"));
        QCOMPARE(put.header("content-type"), QByteArray("image/png"));
        QCOMPARE(put.header("x-tarnwick-media-name"), QByteArray("a%20b.png"));
        QCOMPARE(put.body, QByteArray("\x89PNG"));
        const RecordedRequest get = service.requests("GET", QStringLiteral("/plain")).value(0);
        QCOMPARE(get.header("authorization"), "Bearer " + token.toUtf8());
        QVERIFY(get.header("content-type").isEmpty());
        QVERIFY(get.body.isEmpty());
    }

    void requestFailuresOfTheConnection() {
        QTemporaryDir cache;
        Settings settings = Settings::build();
        settings.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort()));
        const QString refused = taskFailure(MediaStore(token, settings, mediaStoreLimits(), cache.path()).load());
        // The words come from below the store and may differ between systems, so the test asks
        // only that there are some and that they lack the store's own prefix.
        QVERIFY2(!refused.startsWith(QLatin1String("Bad state")) && !refused.isEmpty(), qPrintable(refused));

        settings.apiBaseUrl = QUrl(QStringLiteral("http://media.tarnwick.example"));
        QCOMPARE(taskFailure(MediaStore(token, settings, mediaStoreLimits(), cache.path()).load()),
                 stateError(QStringLiteral("The media service address is not secure, so the session was not sent.")));

        FakeHttpService service;
        FakeResponse silent;
        silent.silent = true;
        service.route("GET", libraryPath, silent);
        HttpLimits shortened = mediaStoreLimits();
        // Changes only this copy of the limits, so the unanswered request fails after 300 ms and
        // the test need not wait out the store's usual time.
        shortened.overallTimeout = 300ms;
        const QString timedOut = taskFailure(storeOf(service, cache.path(), shortened).load());
        QVERIFY2(!timedOut.startsWith(QLatin1String("Bad state")) && !timedOut.isEmpty(), qPrintable(timedOut));
    }

    void synchronizeFetchesEachReferenceOnceInOrder() {
        const QByteArray first("first photo"), second("second photo"), inKey("only in a key");
        const QString firstName = nameOf(first), secondName = nameOf(second, QStringLiteral("png"));
        const QString keyName = nameOf(inKey);
        FakeHttpService service;
        // The name that occurs only as a key is served too. If the store did fetch it, the
        // download would succeed and show up in the two counts below.
        serveAssets(service, {{firstName, first}, {secondName, second}, {keyName, inKey}});
        QTemporaryDir cache;
        // Neither folder of this path exists yet, so the store has to make the parent as well.
        const QString media = cache.filePath(QStringLiteral("made/later"));

        // hero_image is written before body although it sorts after it, so a walk in alphabetical
        // order would ask for the second photo first. The other document repeats both names, once
        // inside a full address and once two to a string, among values that are not strings.
        const Json documents = Json::array({
            Json{{"document_id", "home"},
                 {"content",
                  {{"hero_image", {{"src", ("/media/uploads/" + firstName).toStdString()}}},
                   {"body", ("<p><img src=\"/media/uploads/" + secondName + "\"></p>").toStdString()},
                   {("/media/uploads/" + keyName).toStdString(), 1}}}},
            Json{{"document_id", "trip"},
                 {"content",
                  {{"gallery", Json::array({("https://www.tarnwick.example/media/uploads/" + firstName).toStdString(),
                                            3, nullptr, true})},
                   {"again", ("/media/uploads/" + firstName + " /media/uploads/" + secondName).toStdString()}}}},
        });
        // The store is a temporary, which lives to the end of the whole expression and so outlasts
        // the task that runTask() carries out.
        runTask(storeOf(service, media).synchronize(documents));

        // The extra brackets keep the comma inside the braces from splitting the macro's
        // arguments. The same holds for the other lists of two names.
        QCOMPARE(assetRequests(service), (QStringList{"GET " + firstName, "GET " + secondName}));
        QCOMPARE(readFile(QDir(media).filePath(firstName)), first);
        QCOMPARE(readFile(QDir(media).filePath(secondName)), second);
        QCOMPARE(entriesOf(media).size(), 2);
    }

    void materializeVerifiesTheDigest() {
        const QByteArray good("good photo");
        const QString name = nameOf(good);
        FakeHttpService service;
        // The right name with the wrong bytes: only hashing what arrived can reveal it, since
        // status and type are those of a good reply.
        serveAssets(service, {{name, QByteArray("other bytes")}});
        QTemporaryDir cache;
        const MediaStore store = storeOf(service, cache.path());

        QCOMPARE(taskFailure(store.materialize(name)), stateError(QStringLiteral("Media failed its integrity check.")));
        QCOMPARE(entriesOf(cache.path()), QStringList());

        QCOMPARE(taskFailure(store.materialize(name.toUpper())), stateError(QStringLiteral("Invalid media reference.")));
        QCOMPARE(taskFailure(store.materialize(QStringLiteral("../") + name)),
                 stateError(QStringLiteral("Invalid media reference.")));
        // Just the first call reached the service. The upper-case name and the one with a path in
        // front were refused before any request.
        QCOMPARE(assetRequests(service), QStringList{"GET " + name});
    }

    void materializeUsesTheCachedFile() {
        const QByteArray good("cached photo");
        const QString name = nameOf(good);
        FakeHttpService service;
        serveAssets(service, {{name, good}});
        QTemporaryDir cache;
        writeFile(cache.filePath(name), good);
        const MediaStore store = storeOf(service, cache.path());

        QCOMPARE(runTask(store.materialize(name)), cache.filePath(name));
        QCOMPARE(service.requests().size(), 0);

        writeFile(cache.filePath(name), "altered by hand");
        // A cached file with wrong bytes is an error, not a reason to download again: the service
        // holds the good bytes but is never asked, and the altered file stays as it was.
        QCOMPARE(taskFailure(store.materialize(name)),
                 stateError(QStringLiteral("Cached media failed its integrity check.")));
        QCOMPARE(readFile(cache.filePath(name)), QByteArray("altered by hand"));
        QCOMPARE(service.requests().size(), 0);
    }

    // An entry of the working-media folder that is not a regular file is never
    // read as the cached copy (a FIFO or /dev/zero would hang or never end
    // the hashing): the medium is downloaded and its file replaces the entry
    // itself, never what a link names. A folder is not removed: the write
    // fails saying so.
    void materializeReplacesWhatIsNotARegularFile_data() { addEntryRows(); }
    void materializeReplacesWhatIsNotARegularFile() {
        QFETCH(int, entry);
        const QByteArray good("downloaded photo");
        FakeHttpService service;
        serveAssets(service, {{nameOf(good), good}});
        // The entry's name is the digest of the very bytes served, so in the row with a link to
        // the right bytes the linked file would pass an integrity check.
        const CacheWithEntry folder(entry, nameOf(good), good);
        if (!folder.made)
            QSKIP("this system does not let the test make that entry");

        const MediaStore store = storeOf(service, folder.cache);
        if (Entry(entry) == Entry::Folder) {
            QCOMPARE(taskFailure(store.materialize(folder.name)), folder.folderFailure());
            QVERIFY(folder.folderKept());
            return;
        }
        QCOMPARE(runTask(store.materialize(folder.name)), QDir(folder.cache).filePath(folder.name));
        // Exactly one download, also where the link leads to the right bytes: the entry was not
        // taken for a cached copy.
        QCOMPARE(assetRequests(service), QStringList{"GET " + folder.name});
        QVERIFY(folder.replacedBy(good));
    }

    // An upload keeps its copy as a new regular file in place of the entry.
    void uploadReplacesWhatIsNotARegularFile_data() { addEntryRows(); }
    void uploadReplacesWhatIsNotARegularFile() {
        QFETCH(int, entry);
        const QByteArray jpeg("uploaded photo");
        FakeHttpService service;
        service.routePrefix("PUT", assetsPath, [](const RecordedRequest& request) {
            return FakeResponse::json(200, receiptFor(request.path.mid(assetsPath.size())));
        });
        const CacheWithEntry folder(entry, nameOf(jpeg), jpeg);
        if (!folder.made)
            QSKIP("this system does not let the test make that entry");
        // Beside the cache folder and not in it, so that replacedBy() still finds a single entry
        // there.
        const QString chosen = folder.temporary.filePath(QStringLiteral("chosen.jpg"));
        writeFile(chosen, jpeg);

        const MediaStore store = storeOf(service, folder.cache);
        if (Entry(entry) == Entry::Folder) {
            QCOMPARE(taskFailure(store.upload(chosen, std::nullopt)), folder.folderFailure());
            QVERIFY(folder.folderKept());
            return;
        }
        QCOMPARE(runTask(store.upload(chosen, std::nullopt)), "/media/uploads/" + folder.name);
        QVERIFY(folder.replacedBy(jpeg));
    }

    // A write the file system refuses says why, in the system's words, and
    // leaves nothing under the name or beside it.
    void aRefusedWriteSaysWhy() {
        // 4096 bytes are well past the limit of 1024 set below, so the write fails partway and
        // leaves the store with a part to clean up.
        const QByteArray good(4096, 'p');
        const QString name = nameOf(good);
        FakeHttpService service;
        serveAssets(service, {{name, good}});
        service.routePrefix("PUT", assetsPath, [](const RecordedRequest& request) {
            return FakeResponse::json(200, receiptFor(request.path.mid(assetsPath.size())));
        });
        QTemporaryDir temporary;
        const QString cache = temporary.filePath(QStringLiteral("cache"));
        // Written before the limit is set; under it, this file of 4096 bytes could not be written
        // either.
        writeFile(temporary.filePath(QStringLiteral("chosen.jpg")), good);
        const MediaStore store = storeOf(service, cache);
        // One sentence serves both calls, since the download and the upload have the same bytes
        // and extension and so end at the same path.
        const QString reason = QStringLiteral("Cannot write %1: File too large.").arg(QDir(cache).filePath(name));
        {
            const FileSizeLimit limit(1024);
            QCOMPARE(taskFailure(store.materialize(name)), reason);
            QCOMPARE(entriesOf(cache), QStringList());
            QCOMPARE(taskFailure(store.upload(temporary.filePath(QStringLiteral("chosen.jpg")), std::nullopt)), reason);
            QCOMPARE(entriesOf(cache), QStringList());
        }
        // With the limit lifted, the same store succeeds, so the failed attempts left nothing
        // behind that stands in the way of another.
        QCOMPARE(runTask(store.materialize(name)), QDir(cache).filePath(name));
    }

    void synchronizeStopsAtTheFirstFailure() {
        const QByteArray first("one"), third("three");
        const QString firstName = nameOf(first), missing = nameOf("two"), thirdName = nameOf(third);
        FakeHttpService service;
        serveAssets(service, {{firstName, first}, {thirdName, third}});
        QTemporaryDir cache;
        // The documents here are bare strings in a list, so references are found without any
        // particular document shape. The middle one is not served and brings the 404.
        const Json documents = Json::array({("/media/uploads/" + firstName).toStdString(),
                                            ("/media/uploads/" + missing).toStdString(),
                                            ("/media/uploads/" + thirdName).toStdString()});

        QCOMPARE(taskFailure(storeOf(service, cache.path()).synchronize(documents)),
                 stateError(QStringLiteral(
                     "This media is not in the shared library. Upload the original from its source computer.")));
        QCOMPARE(assetRequests(service), (QStringList{"GET " + firstName, "GET " + missing}));
        // What was fetched before the failure is kept, so the folder holds the first medium and
        // nothing of the other two.
        QCOMPARE(entriesOf(cache.path()), QStringList{firstName});
    }

    void upload_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("converterFails");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected"); // empty: uploaded

        const QByteArray png("\x89PNG picture");
        const QString unsupported = stateError(QStringLiteral("Choose a supported photo or video smaller than 25 MB."));
        QTest::newRow("HEIC converted") << "Beach Photo.HEIC" << QByteArray("heic bytes") << false << QString()
                                        << QString();
        QTest::newRow("into a folder") << "beach.png" << png << false << folderId(1) << QString();
        QTest::newRow("video") << "Dive.mp4" << QByteArray("video bytes") << false << QString() << QString();
        QTest::newRow("conversion fails") << "Beach.heif" << QByteArray("heif bytes") << true << QString()
                                          << stateError(QStringLiteral("Could not convert photo."));
        QTest::newRow("empty") << "empty.png" << QByteArray() << false << QString() << unsupported;
        // The bytes are those of the accepted png row, so this row and the next show that the type
        // is decided by the file's extension and not by its contents.
        QTest::newRow("no extension") << "README" << png << false << QString() << unsupported;
        QTest::newRow("text") << "notes.txt" << png << false << QString() << unsupported;
        // The limit includes 26214400 bytes, as it does for replies.
        QTest::newRow("25 MiB") << "large.jpg" << QByteArray(26214400, 'j') << false << QString() << QString();
    }

    void upload() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, converterFails);
        QFETCH(QString, folder);
        QFETCH(QString, expected);

        FakePhotoConverter converter;
        converter.setExitCode(converterFails ? 1 : 0);
        // Lists the two spellings that the rows use, not all that the store may convert. A row
        // with another one, such as .heic, has to be added here, or the test will expect the bytes
        // unconverted.
        const bool converts = fileName.endsWith(QLatin1String(".HEIC")) || fileName.endsWith(QLatin1String(".heif"));
        const QByteArray sentBytes = converts ? FakePhotoConverter::smallJpeg() : bytes;
        const QString extension = converts ? QStringLiteral("jpg") : MediaStore::extensionOf(fileName);
        // The name comes from the bytes that are sent, so for a converted photo it is the digest
        // of the JPEG, not of the chosen file.
        const QString name = nameOf(sentBytes, extension);
        FakeHttpService service;
        service.routePrefix("PUT", assetsPath, [](const RecordedRequest& request) {
            return FakeResponse::json(200, receiptFor(request.path.mid(assetsPath.size())));
        });
        QTemporaryDir files;
        writeFile(files.filePath(fileName), bytes);
        const QString media = files.filePath(QStringLiteral("media"));
        const MediaStore store = storeOf(service, media, mediaStoreLimits(), converter.converter());
        const std::optional<QString> folderArgument = folder.isEmpty() ? std::nullopt : std::optional(folder);

        if (!expected.isEmpty()) {
            QCOMPARE(taskFailure(store.upload(files.filePath(fileName), folderArgument)), expected);
            QCOMPARE(service.requests().size(), 0);
            // Holds whether or not the store made the folder: a missing one lists as empty.
            QCOMPARE(entriesOf(media), QStringList());
        } else {
            QCOMPARE(runTask(store.upload(files.filePath(fileName), folderArgument)), "/media/uploads/" + name);
            const QList<RecordedRequest> sent = service.requests("PUT", assetsPath + name);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0].header("content-type"), *MediaStore::mediaType(extension));
            // The service is told the name the user chose, percent-encoded, even when a converted
            // JPEG is sent: "Beach Photo.HEIC" travels as "Beach%20Photo.HEIC" beside a media name
            // ending in .jpg.
            QCOMPARE(sent[0].header("x-tarnwick-media-name"), encodeUriComponent(fileName).toUtf8());
            QCOMPARE(sent[0].header("x-tarnwick-media-folder"), folder.toUtf8());
            QCOMPARE(sent[0].body.size(), sentBytes.size());
            QVERIFY(sent[0].body == sentBytes);
            QVERIFY(readFile(QDir(media).filePath(name)) == sentBytes);
        }
        // Applies to the failed conversion as well: the converter ran once, and its temporary
        // folder is gone in either case.
        if (converts) {
            const QList<QStringList> runs = converter.runs();
            QCOMPARE(runs.size(), 1);
            const QString source = runs[0].value(0);
            // The converter gets a copy under a fixed name with the extension in lower case:
            // "Beach Photo.HEIC" becomes source.heic. Blanks and other odd characters of the
            // user's name never reach its arguments.
            QCOMPARE(QFileInfo(source).fileName(), QStringLiteral("source.") + fileName.section('.', -1).toLower());
            QVERIFY(QFileInfo(source).dir().dirName().startsWith(QLatin1String("tarnwick-media-")));
            QCOMPARE(QFileInfo(runs[0].value(1)).fileName(), QStringLiteral("photo.jpg"));
            QVERIFY2(!QFileInfo::exists(QFileInfo(source).path()), "the temporary folder is left");
        }
    }

    void uploadRefusesALargeFileBeforeReadingIt() {
        FakeHttpService service;
        QTemporaryDir files;
        QFile large(files.filePath(QStringLiteral("large.mp4")));
        QVERIFY(large.open(QIODevice::WriteOnly));
        // The cast to 64 bits comes before the shift, since 4 << 30 is 4294967296 and does not fit
        // an int.
        QVERIFY(large.resize(qint64(4) << 30)); // 4 GiB, sparse: reading it whole would exhaust memory
        large.close();
        const MediaStore store = storeOf(service, files.filePath(QStringLiteral("media")));
        QCOMPARE(taskFailure(store.upload(large.fileName(), std::nullopt)),
                 stateError(QStringLiteral("Choose media smaller than 25 MB.")));
        QCOMPARE(service.requests().size(), 0);
    }

    // A device that reports no size is read no further than the limit.
    void uploadRefusesAnEndlessDevice() {
        FakeHttpService service;
        QTemporaryDir files;
        const MediaStore store = storeOf(service, files.filePath(QStringLiteral("media")));
        // The path has no extension, yet the failure is about size and not about an unsupported
        // type, so the size is settled first.
        QCOMPARE(taskFailure(store.upload(QStringLiteral("/dev/zero"), std::nullopt)),
                 stateError(QStringLiteral("Choose media smaller than 25 MB.")));
        QCOMPARE(service.requests().size(), 0);
    }

    void uploadChecksTheReceipt() {
        const QByteArray png("\x89PNG receipt");
        FakeHttpService service;
        service.routePrefix("PUT", assetsPath, [](const RecordedRequest&) {
            // The receipt is valid in itself but names the digest of other bytes. The store has to
            // compare it with the name it uploaded, and after a mismatch no copy may remain in the
            // folder.
            return FakeResponse::json(200, receiptFor(nameOf("another", QStringLiteral("png"))));
        });
        QTemporaryDir files;
        writeFile(files.filePath(QStringLiteral("a.png")), png);
        const QString media = files.filePath(QStringLiteral("media"));
        QCOMPARE(taskFailure(storeOf(service, media).upload(files.filePath(QStringLiteral("a.png")), std::nullopt)),
                 stateError(QStringLiteral("Invalid upload receipt.")));
        QCOMPARE(entriesOf(media), QStringList());
    }

    void uploadingTheSameBytesTwiceGivesOneName() {
        const QByteArray jpeg("same picture");
        FakeHttpService service;
        service.routePrefix("PUT", assetsPath, [](const RecordedRequest& request) {
            return FakeResponse::json(200, receiptFor(request.path.mid(assetsPath.size())));
        });
        QTemporaryDir files;
        writeFile(files.filePath(QStringLiteral("one.jpg")), jpeg);
        // The extension differs in case only. The store lowers it when it forms the name;
        // otherwise the same bytes would end up under two names.
        writeFile(files.filePath(QStringLiteral("two.JPG")), jpeg);
        const MediaStore store = storeOf(service, files.filePath(QStringLiteral("media")));
        const QString first = runTask(store.upload(files.filePath(QStringLiteral("one.jpg")), std::nullopt));
        const QString second = runTask(store.upload(files.filePath(QStringLiteral("two.JPG")), std::nullopt));
        QCOMPARE(first, "/media/uploads/" + nameOf(jpeg));
        QCOMPARE(second, first);
        QCOMPARE(entriesOf(files.filePath(QStringLiteral("media"))), QStringList{nameOf(jpeg)});
    }

    void encodesUriComponents_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank") << "Beach Photo.HEIC" << "Beach%20Photo.HEIC";
        // The letter is two bytes in UTF-8, C3 and A9, and each is escaped by itself.
        QTest::newRow("é") << QStringLiteral("café.jpg") << "caf%C3%A9.jpg";
        QTest::newRow("marks kept") << "-_.!~*'()" << "-_.!~*'()";
        QTest::newRow("slash") << "a/b" << "a%2Fb";
        QTest::newRow("percent") << "100%" << "100%25";
        QTest::newRow("plus") << "a+b" << "a%2Bb";
        // The result goes into a header, where a raw line break would end the value; encoded, the
        // name stays on one line.
        QTest::newRow("line break") << "a\r\nb" << "a%0D%0Ab";
    }

    void encodesUriComponents() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(encodeUriComponent(text), expected);
    }

    void moveAndCreateFolder() {
        FakeHttpService service;
        const QByteArray ok = R"({"contract_version":"tarnwick-media-v1"})";
        service.routePrefix("PATCH", assetsPath, [ok](const RecordedRequest&) { return FakeResponse::json(200, ok); });
        // The two replies are given in turn: the first creation succeeds and the second finds the
        // name taken.
        service.route("POST", QStringLiteral("/website/media/folders"),
                      QList<FakeResponse>{FakeResponse::json(200, ok), FakeResponse::json(409, "{}")});
        QTemporaryDir cache;
        const MediaStore store = storeOf(service, cache.path());
        const QString id = assetId(1);

        runTask(store.move(id, folderId(2)));
        runTask(store.move(id, std::nullopt));
        QCOMPARE(taskFailure(store.move(QStringLiteral("../folders"), folderId(2))),
                 stateError(QStringLiteral("Invalid media.")));
        const QList<RecordedRequest> moves = service.requests("PATCH", assetsPath + id);
        QCOMPARE(moves.size(), 2);
        QCOMPARE(moves[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(moves[0].body,
                 encodeJson(Json{{"contract_version", "tarnwick-media-v1"}, {"folder_id", folderId(2).toStdString()}}));
        // Taking a medium out of its folder sends folder_id as an explicit null and does not leave
        // the key out. The comparison is by bytes, so key order and the absence of blanks count
        // too.
        QCOMPARE(moves[1].body, QByteArray(R"({"contract_version":"tarnwick-media-v1","folder_id":null})"));

        // A blank, a tab and a no-break space: all three are trimmed, so nothing is left of the
        // name and no request is sent.
        QCOMPARE(taskFailure(store.createFolder(QStringLiteral(" \t\u00a0"))),
                 stateError(QStringLiteral("Enter a folder name.")));
        runTask(store.createFolder(QStringLiteral("  Iceland 2026 ")));
        QCOMPARE(taskFailure(store.createFolder(QStringLiteral("Iceland 2026"))),
                 stateError(QStringLiteral("That folder already exists.")));
        const QList<RecordedRequest> folders = service.requests("POST", QStringLiteral("/website/media/folders"));
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders[0].body, QByteArray(R"({"contract_version":"tarnwick-media-v1","name":"Iceland 2026"})"));
        // Two moves and two creations. The refused id and the blank name would have made it six
        // had they been sent.
        QCOMPARE(service.requests().size(), 4);
    }

    void jsonChecksTheContract() {
        FakeHttpService service;
        // Status 200 and sound JSON, but no contract_version, so the reply is refused. The folder
        // reply below is not JSON at all and fails earlier, in the parser, with a FormatException
        // and not a "Bad state" sentence.
        service.route("PATCH", assetsPath + assetId(1), FakeResponse::json(200, R"({"ok":true})"));
        service.route("POST", QStringLiteral("/website/media/folders"), FakeResponse::json(200, "{bad"));
        QTemporaryDir cache;
        const MediaStore store = storeOf(service, cache.path());
        QCOMPARE(taskFailure(store.move(assetId(1), std::nullopt)), stateError(QStringLiteral("Invalid media response.")));
        QVERIFY(taskFailure(store.createFolder(QStringLiteral("x"))).startsWith(QLatin1String("FormatException")));
    }
};

// Starts a QCoreApplication, which gives the tasks an event loop without needing a display.
QTEST_GUILESS_MAIN(MediaStoreTest)
#include "media-store-test.moc"
