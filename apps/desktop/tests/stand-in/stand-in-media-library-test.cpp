/*
 * Runs the console's own media store against a freshly started local service and checks the round
 * trip of a shared picture library. A store call goes out with the session's token and settings,
 * and the answer is compared either with the sample files on disk or with the exact failure text.
 * Uploads are checked from both ends: by the entry the library then lists, and by fetching the
 * bytes back into another folder. The session in m_run is shared by the tests and must be started
 * before a store is built from it.
 */
#include "foundation/errors.h"
#include "foundation/sha256.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/stand-in-sample.h"
#include "support/stand-in-session.h"
#include "support/task-failure.h"
#include "website-editor/shared-pages/media/media-store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tests compare whole messages, so this text has to match the store's wording exactly; only
// the HTTP status varies, as in "failed (400)".
QString serviceFailed(int status) {
    return QStringLiteral("Bad state: Media service failed (%1). Your website content is unchanged.").arg(status);
}

const QString notInLibrary = QStringLiteral(
    "Bad state: This media is not in the shared library. Upload the original from its source computer.");

// A file that cannot be opened gives the same empty array as an empty file, so a missing sample
// picture shows up as an expected size of 0, not as an error here.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The library's folder named `name`, or null.
Json folderNamed(const Json& library, const char* name) {
    // The match is returned as a copy, so a caller may pass the temporary result of runTask() and
    // keep what comes back.
    for (const Json& folder : library["folders"]) {
        if (folder["name"] == name)
            return folder;
    }
    return nullptr;
}

// The library's asset `id`, or null.
Json assetWithId(const Json& library, const QString& id) {
    for (const Json& asset : library["assets"]) {
        if (asset["id"] == id.toStdString())
            return asset;
    }
    return nullptr;
}

} // namespace

// The shared media library of the stand-in services, driven by the console's own store.
class StandInMediaLibraryTest : public QObject {
    Q_OBJECT
  private:
    StandInSession m_run;

    // Builds a new store on each call from the session's present token and settings, so it is of
    // use only after init() has started the session. The argument is the local folder that
    // receives media files; tests pass different folders to keep their copies apart.
    MediaStore store(const QString& workingMedia) const {
        return MediaStore(m_run.token, m_run.settings, mediaStoreLimits(), workingMedia);
    }

  private slots:
    // Qt Test calls this before each test function and before each data row, with cleanup() after
    // it, so a row cannot build on what another row uploaded. If the start fails, the test is
    // skipped and the service's own output is the message.
    void init() {
        QVERIFY2(m_run.start(), m_run.standIn.output().constData());
    }
    void cleanup() { m_run.standIn.stop(); }

    void listsTheSampleLibrary() {
        QTemporaryDir cache;
        const Json library = runTask(store(cache.path()).load());
        const Json sample = standInSampleFile(QStringLiteral("media-library.json"));
        QCOMPARE_JSON(library["folders"], sample["folders"]);
        // Comparing the sizes first ends the test on a mismatch, which keeps the index valid for
        // both lists in the loop. The loop pairs entries by position, so the order of the library
        // is checked too.
        QCOMPARE(library["assets"].size(), sample["assets"].size());
        for (std::size_t i = 0; i < sample["assets"].size(); ++i) {
            const Json& entry = sample["assets"][i];
            const Json& asset = library["assets"][i];
            // The sample's file name serves as the asset's id, and its "folder" comes back as
            // "folder_id".
            QCOMPARE_JSON(asset["id"], entry["file"]);
            QCOMPARE_JSON(asset["name"], entry["name"]);
            QCOMPARE_JSON(asset["folder_id"], entry["folder"]);
            const QByteArray bytes = readFile(standInSampleDir + QStringLiteral("/media/") + textOf(entry["file"]));
            // The expected size is measured from the picture on disk, not read from the sample's
            // JSON.
            QCOMPARE(asset["size"].get<qsizetype>(), bytes.size());
        }
    }

    void everySampleReferenceIsInTheLibrary() {
        QTemporaryDir cache;
        const Json documents = standInSampleFile(QStringLiteral("website-documents.json"));
        const QStringList referenced = MediaStore::referencedNames(documents);
        const Json library = runTask(store(cache.path()).load());
        for (const QString& name : referenced)
            QVERIFY2(!assetWithId(library, name).is_null(), qPrintable(name));
        runTask(store(cache.path()).synchronize(documents));
        // One file per referenced name must be there and nothing else, so library assets that no
        // document refers to are not fetched. The sum works only while the list of names holds no
        // duplicates, as a repeated name would still give one file.
        QCOMPARE(QDir(cache.path()).entryList(QDir::Files).size(), referenced.size());
    }

    void uploadsFilesAndMaterialisesThem() {
        QTemporaryDir files;
        const QString upload = files.filePath(QStringLiteral("Glacier walk.png"));
        // The hex escape ends at the P because that is not a hex digit; text beginning with A to F
        // would be swallowed into the escape.
        const QByteArray bytes("\x89PNG a photo of the glacier walk");
        QFile file(upload);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes, which upload() has to find when it opens the file by its
        // path.
        file.close();
        const MediaStore uploader = store(files.filePath(QStringLiteral("uploader")));

        // Blanks around a folder name are dropped: " Round trip " is kept as "Round trip", so the
        // second call, without blanks, meets an existing folder.
        runTask(uploader.createFolder(QStringLiteral(" Round trip ")));
        QCOMPARE(taskFailure(uploader.createFolder(QStringLiteral("Round trip"))),
                 QStringLiteral("Bad state: That folder already exists."));
        const Json folder = folderNamed(runTask(uploader.load()), "Round trip");
        QVERIFY(!folder.is_null());
        const QString folderId = textOf(folder["id"]);

        const QString reference = runTask(uploader.upload(upload, folderId));
        // An asset is named by the SHA-256 of its bytes plus the extension, not by its file name.
        // "Glacier walk.png" lives on only as the display name in the entry checked below.
        const QString name = sha256Hex(bytes) + QStringLiteral(".png");
        QCOMPARE(reference, QStringLiteral("/media/uploads/") + name);
        const Json asset = assetWithId(runTask(uploader.load()), name);
        QCOMPARE_JSON(asset, (Json{{"id", name.toStdString()},
                                   {"name", "Glacier walk.png"},
                                   {"size", bytes.size()},
                                   {"mime", "image/png"},
                                   {"reference", reference.toStdString()},
                                   {"folder_id", folderId.toStdString()}}));

        // An empty folder of its own makes sure the bytes come from the service and not from a
        // copy the uploader left behind.
        QTemporaryDir empty;
        const QString cached = runTask(store(empty.path()).materialize(name));
        QCOMPARE(readFile(cached), bytes);

        runTask(uploader.move(name, std::nullopt));
        QCOMPARE_JSON(assetWithId(runTask(uploader.load()), name)["folder_id"], nullptr);
    }

    // The first row is a request that succeeds, shown by an empty expected failure. The other PUT
    // rows each change one part of it, so that part alone explains the 400.
    void refusesWhatTheLibraryCannotTake_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("expected");

        const QByteArray bytes("picture bytes");
        const QString name = sha256Hex(bytes) + QStringLiteral(".jpg");
        QTest::newRow("uploaded") << QByteArray("PUT") << name << QByteArray("image/jpeg") << bytes << QByteArray()
                                  << QString();
        QTest::newRow("another type") << QByteArray("PUT") << name << QByteArray("image/png") << bytes
                                      << QByteArray() << serviceFailed(400);
        // The name carries the digest of "picture bytes" while the body is "other", so name and
        // content disagree.
        QTest::newRow("bytes of another digest") << QByteArray("PUT") << name << QByteArray("image/jpeg")
                                                 << QByteArray("other") << QByteArray() << serviceFailed(400);
        QTest::newRow("upper-case name") << QByteArray("PUT") << name.toUpper() << QByteArray("image/jpeg") << bytes
                                         << QByteArray() << serviceFailed(400);
        QTest::newRow("unknown folder") << QByteArray("PUT") << name << QByteArray("image/jpeg") << bytes
                                        << QByteArray("00000000-0000-4000-8000-000000000000")
                                        << serviceFailed(400);
        // This is the name the first row uploads; it is unknown here because the service was
        // restarted between the rows.
        QTest::newRow("unknown asset") << QByteArray("GET") << name << QByteArray() << QByteArray()
                                       << QByteArray() << notInLibrary;
    }

    void refusesWhatTheLibraryCannotTake() {
        QFETCH(QByteArray, method);
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, folder);
        QFETCH(QString, expected);
        QTemporaryDir cache;
        QList<QPair<QByteArray, QByteArray>> headers{{"x-tarnwick-media-name", "picture.jpg"}};
        // The folder header is left out altogether when a row names no folder, which is different
        // from sending it empty.
        if (!folder.isEmpty())
            headers.append({"x-tarnwick-media-folder", folder});
        // Only a PUT carries a body; the GET row passes no body at all instead of an empty one.
        const std::optional<QByteArray> data = method == "PUT" ? std::optional(body) : std::nullopt;
        QCOMPARE(taskFailure(store(cache.path()).request(QStringLiteral("/website/media/assets/") + name, method,
                                                         type, data, headers)),
                 expected);
    }

    void movesOnlyKnownAssetsAndChecksTheSession() {
        QTemporaryDir cache;
        // The name is well formed, a digest with an extension, so the refusal is about the missing
        // asset and not about the form of the name.
        const QString unknown = sha256Hex("nothing") + QStringLiteral(".jpg");
        QCOMPARE(taskFailure(store(cache.path()).move(unknown, std::nullopt)), notInLibrary);
        // Built by hand because store() would put in the valid token of the session.
        const MediaStore signedOut(QStringLiteral("not-a-session"), m_run.settings, mediaStoreLimits(), cache.path());
        QCOMPARE(taskFailure(signedOut.load()), serviceFailed(401));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it. The guiless main runs without a display.
QTEST_GUILESS_MAIN(StandInMediaLibraryTest)
#include "stand-in-media-library-test.moc"
