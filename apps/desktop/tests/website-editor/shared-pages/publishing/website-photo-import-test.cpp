/*
 * Imports photos with importWebsitePhoto from real files in a temporary folder, then checks the
 * reference it returns and what is left in the media folder. A stub chooser supplies the path and
 * a fake converter replaces the HEIC conversion, so neither a dialog nor a real converter takes
 * part. A stored photo is named by the SHA-256 of its bytes plus an extension, so the tests can
 * work out the name themselves and compare the folder's listing exactly. The tests share no state,
 * since each one builds its own temporary folder.
 */
#include "foundation/errors.h"
#include "foundation/sha256.h"
#include "support/fake-photo-converter.h"
#include "support/run-task.h"
#include "support/task-failure.h"
#include "website-editor/shared-pages/publishing/website-media.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A chooser that hands over `path`, or cancels when it is empty.
PhotoFileChooser choosing(const QString& path) {
    // The captured path lives in the closure and not in the coroutine frame, so the closure has to
    // outlive the task. The tests run the task in the same expression that makes the chooser.
    return [path]() -> QCoro::Task<std::optional<QString>> {
        if (path.isEmpty())
            co_return std::nullopt;
        co_return path;
    };
}

// Hidden entries count too, so a leftover file with a leading point would fail a comparison. A
// folder that does not exist gives an empty list, the same as an empty one.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A file that cannot be opened reads as empty, so a comparison with real bytes fails.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 30 * 1024 * 1024 bytes, the largest size that is still accepted.
const qsizetype largestPhoto = 31457280;

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name with
// "_data" added, so both halves of a pair must be renamed together.
class WebsitePhotoImportTest : public QObject {
    Q_OBJECT

  private slots:
    void imports_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QByteArray>("converted"); // what the converter writes; empty: it fails
        QTest::addColumn<QString>("extension");    // of the reference; empty: refused with `failure`
        QTest::addColumn<QString>("failure");

        const QByteArray small = FakePhotoConverter::smallJpeg();
        const QString unsupported = QStringLiteral("Bad state: Unsupported photo format.");
        QTest::newRow("exactly 30 MiB") << "big.jpg" << largestPhoto << small << "jpg" << QString();
        QTest::newRow("one byte more") << "big.jpg" << largestPhoto + 1 << small << QString()
                                       << QStringLiteral("Bad state: Choose a photo smaller than 30 MB.");
        // The limit holds for the chosen file and not for the converter's output: 100 bytes go in,
        // 31457281 come out, and the import still succeeds.
        QTest::newRow("capitalised HEIC with a JPEG over 30 MiB")
            << "Beach Photo.HEIC" << qsizetype(100) << QByteArray(largestPhoto + 1, 'j') << "jpg" << QString();
        // A JPEG or PNG keeps its own extension, in small letters: "jpeg" does not become "jpg",
        // while "PNG" becomes "png".
        QTest::newRow("jpeg kept") << "portrait.jpeg" << qsizetype(100) << small << "jpeg" << QString();
        QTest::newRow("PNG in capitals") << "logo.PNG" << qsizetype(100) << small << "png" << QString();
        QTest::newRow("no point") << "photo" << qsizetype(100) << small << QString() << unsupported;
        QTest::newRow("a video") << "dive.mp4" << qsizetype(100) << small << QString() << unsupported;
        QTest::newRow("conversion fails")
            << "night.heif" << qsizetype(100) << QByteArray() << QString()
            << QStringLiteral("Bad state: Could not convert that photo. Try JPEG or PNG.");
    }

    void imports() {
        QFETCH(QString, fileName);
        QFETCH(qsizetype, size);
        QFETCH(QByteArray, converted);
        QFETCH(QString, extension);
        QFETCH(QString, failure);

        QTemporaryDir dir;
        const QString photo = dir.filePath(fileName);
        // The content is filler and no real picture, so the rows depend on the name and the size
        // alone.
        const QByteArray bytes(size, 'p');
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), size);
        // Closing writes out the buffered bytes; before that the import could see a shorter file.
        file.close();
        FakePhotoConverter fake(converted);
        fake.setExitCode(converted.isEmpty() ? 1 : 0);
        const QString media = dir.filePath(QStringLiteral("working/media"));

        // A refusal must also leave nothing behind in the media folder, not even a partly written
        // file.
        if (!failure.isEmpty()) {
            QCOMPARE(taskFailure(importWebsitePhoto(choosing(photo), media, fake.converter())), failure);
            QCOMPARE(entriesOf(media), QStringList());
        } else {
            // Testing for .heic is enough here, because the one .heif row expects a failure and
            // never reaches this branch.
            const bool converts = fileName.toLower().endsWith(QLatin1String(".heic"));
            const QByteArray stored = converts ? converted : bytes;
            const QString name = sha256Hex(stored) + QLatin1Char('.') + extension;
            QCOMPARE(runTask(importWebsitePhoto(choosing(photo), media, fake.converter())),
                     std::optional<QString>(QStringLiteral("/media/uploads/") + name));
            QCOMPARE(entriesOf(media), QStringList{name});
            QVERIFY(readFile(QDir(media).filePath(name)) == stored);
        }
        // Rows that never start the converter have no runs, so this loop checks nothing for them.
        // For the others the folder must be gone after a success and after a failed conversion
        // alike.
        for (const QStringList& run : fake.runs()) {
            QVERIFY(QFileInfo(run.value(0)).dir().dirName().startsWith(QLatin1String("tarnwick-photo-")));
            QVERIFY2(!QFileInfo::exists(QFileInfo(run.value(0)).path()), "the temporary folder is left");
        }
    }

    // A device that reports no size is read no further than the limit.
    void anEndlessDeviceIsRefused() {
        QTemporaryDir dir;
        const QString media = dir.filePath(QStringLiteral("working/media"));
        FakePhotoConverter fake(FakePhotoConverter::smallJpeg());
        QCOMPARE(taskFailure(importWebsitePhoto(choosing(QStringLiteral("/dev/zero")), media, fake.converter())),
                 QStringLiteral("Bad state: Choose a photo smaller than 30 MB."));
        QCOMPARE(entriesOf(media), QStringList());
    }

    void theSamePictureIsWrittenOnce() {
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("same.png"));
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG the same picture");
        file.close();
        const QString media = dir.filePath(QStringLiteral("media"));
        const std::optional<QString> first = runTask(importWebsitePhoto(choosing(photo), media));
        QVERIFY(first);
        // Takes the part after the last slash, which is the file name inside the media folder.
        const QString stored = QDir(media).filePath(first->section(QLatin1Char('/'), -1));
        // A whole number of seconds far in the past: a second write would move the time to now,
        // and rounding by the file system cannot disturb the comparison.
        const QDateTime long_ago = QDateTime::fromSecsSinceEpoch(1000000000);
        QFile written(stored);
        // ReadWrite keeps the content, where WriteOnly alone would truncate the file. The file
        // must be open for setFileTime to work.
        QVERIFY(written.open(QIODevice::ReadWrite));
        QVERIFY(written.setFileTime(long_ago, QFileDevice::FileModificationTime));
        written.close();

        QCOMPARE(runTask(importWebsitePhoto(choosing(photo), media)), first);
        QCOMPARE(QFileInfo(stored).lastModified(), long_ago);
        QCOMPARE(entriesOf(media).size(), 1);
    }

    // Only a regular file of the name counts as the photo being there: a link
    // (to a file of the same bytes, too) is replaced by the photo's own file,
    // and the file it names stays as it was.
    void aLinkInPlaceOfThePhotoIsReplaced_data() {
        QTest::addColumn<bool>("sameBytes");
        QTest::newRow("link to another file") << false;
        QTest::newRow("link to a file of the same bytes") << true;
    }
    void aLinkInPlaceOfThePhotoIsReplaced() {
        QFETCH(bool, sameBytes);
        QTemporaryDir dir;
        const QByteArray bytes("\x89PNG a linked picture");
        const QString photo = dir.filePath(QStringLiteral("chosen.png"));
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QString media = dir.filePath(QStringLiteral("media"));
        QVERIFY(QDir().mkpath(media));
        const QString name = sha256Hex(bytes) + QStringLiteral(".png");
        const QString outside = dir.filePath(QStringLiteral("outside.png"));
        QFile other(outside);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(sameBytes ? bytes : QByteArray("the user's own file"));
        other.close();
        const QByteArray outsideBefore = readFile(outside);
        // The link sits under the very name the import will work out from the photo's bytes, so a
        // plain check for existence would find it.
        QVERIFY(QFile::link(outside, QDir(media).filePath(name)));

        QCOMPARE(runTask(importWebsitePhoto(choosing(photo), media)), "/media/uploads/" + name);
        const QFileInfo stored(QDir(media).filePath(name));
        // isFile() follows a link to its target and would be true for the old link as well, so the
        // link itself has to be ruled out first.
        QVERIFY(!stored.isSymLink());
        QVERIFY(stored.isFile());
        QCOMPARE(readFile(stored.filePath()), bytes);
        // Writing through the link would have changed this file instead of replacing the link.
        QCOMPARE(readFile(outside), outsideBefore);
        QCOMPARE(entriesOf(media), QStringList{name});
    }

    void cancellingGivesNothing() {
        QTemporaryDir dir;
        const QString media = dir.filePath(QStringLiteral("media"));
        QCOMPARE(runTask(importWebsitePhoto(choosing(QString()), media)), std::nullopt);
        // The media folder must not be created before a photo has been chosen.
        QVERIFY(!QFileInfo::exists(media));
    }
};

QTEST_GUILESS_MAIN(WebsitePhotoImportTest)
#include "website-photo-import-test.moc"
