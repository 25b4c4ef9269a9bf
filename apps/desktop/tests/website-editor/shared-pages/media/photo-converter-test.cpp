#include "foundation/errors.h"
#include "support/fake-photo-converter.h"
#include "support/run-task.h"
#include "website-editor/shared-pages/media/photo-converter.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

QByteArray png(QSize size, Qt::GlobalColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A HEIC file of the pictures, the first one primary, made by libheif's heif-enc.
QByteArray heicOf(const QList<QByteArray>& pictures) {
    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("60")};
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("picture-%1.png").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pictures[i]) != pictures[i].size())
            return {};
        arguments << path;
    }
    const QString output = dir.filePath(QStringLiteral("photo.heic"));
    arguments << QStringLiteral("-o") << output;
    QProcess encoder;
    encoder.start(QStringLiteral("heif-enc"), arguments);
    if (!encoder.waitForFinished(60000) || encoder.exitCode() != 0)
        return {};
    QFile file(output);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder prefix of this run alone, so that leftovers of other tests do not count.
QString uniquePrefix() {
    return QStringLiteral("tarnwick-test-%1-").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

QStringList foldersWithPrefix(const QString& prefix) {
    return QDir(QDir::tempPath()).entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

class PhotoConverterTest : public QObject {
    Q_OBJECT

  private slots:
    void convertsWithHeifConvert_data() {
        QTest::addColumn<int>("images");
        QTest::newRow("one image") << 1;
        QTest::newRow("several images: the primary one") << 3;
    }

    void convertsWithHeifConvert() {
        QFETCH(int, images);
        if (QStandardPaths::findExecutable(QStringLiteral("heif-enc")).isEmpty() ||
            !QFile::exists(PhotoConverter().convertProgram))
            QSKIP("libheif-examples is not installed (scripts/setup installs it)");
        QList<QByteArray> pictures{png(QSize(64, 48), Qt::red)};
        for (int i = 1; i < images; ++i)
            pictures << png(QSize(32, 32), Qt::blue);
        const QByteArray heic = heicOf(pictures);
        QVERIFY(!heic.isEmpty());

        const QString prefix = uniquePrefix();
        const std::optional<QByteArray> jpeg =
            runTask(PhotoConverter().toJpeg(heic, QStringLiteral("heic"), prefix));
        QVERIFY(jpeg);
        const QImage converted = QImage::fromData(*jpeg, "JPEG");
        QCOMPARE(converted.size(), QSize(64, 48));
        QCOMPARE(foldersWithPrefix(prefix), QStringList());
    }

    void takesThePrimaryOfSeveralImages() {
        FakePhotoConverter fake;
        fake.setSeveralImages({"first", "second", "third"},
                              "MIME type: image/heic\n"
                              "image: 32x32 (id=1)\n  alpha channel: no\n"
                              "image: 64x48 (id=5), primary\n  alpha channel: no\n"
                              "image: 16x16 (id=9)\n");
        const QString prefix = uniquePrefix();
        const std::optional<QByteArray> jpeg =
            runTask(fake.converter().toJpeg("heic", QStringLiteral("heif"), prefix));
        QCOMPARE(jpeg, std::optional<QByteArray>("second"));
        QCOMPARE(foldersWithPrefix(prefix), QStringList());

        const QStringList arguments = fake.runs().value(0);
        QCOMPARE(arguments.size(), 2);
        QCOMPARE(QFileInfo(arguments[0]).fileName(), QStringLiteral("source.heif"));
        QVERIFY(QFileInfo(arguments[0]).dir().dirName().startsWith(prefix));
        QCOMPARE(QFileInfo(arguments[1]).fileName(), QStringLiteral("photo.jpg"));
    }

    void failedConversionsGiveNothing_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("info"); // several images with this listing; empty: one image
        QTest::newRow("exit code 1") << 1 << QByteArray();
        QTest::newRow("several images, none primary") << 0 << QByteArray("image: 1x1 (id=1)\nimage: 2x2 (id=2)\n");
    }

    void failedConversionsGiveNothing() {
        QFETCH(int, exitCode);
        QFETCH(QByteArray, info);
        FakePhotoConverter fake;
        fake.setExitCode(exitCode);
        if (!info.isEmpty())
            fake.setSeveralImages({"a", "b"}, info);
        const QString prefix = uniquePrefix();
        QCOMPARE(runTask(fake.converter().toJpeg("heic", QStringLiteral("heic"), prefix)), std::nullopt);
        QCOMPARE(foldersWithPrefix(prefix), QStringList());
    }

    void notAPhotoGivesNothing() {
        if (!QFile::exists(PhotoConverter().convertProgram))
            QSKIP("libheif-examples is not installed (scripts/setup installs it)");
        const QString prefix = uniquePrefix();
        QCOMPARE(runTask(PhotoConverter().toJpeg("not a photo", QStringLiteral("heic"), prefix)), std::nullopt);
        QCOMPARE(foldersWithPrefix(prefix), QStringList());
    }

    void aMissingProgramIsAPlatformError() {
        PhotoConverter converter;
        converter.convertProgram = QStringLiteral("/nonexistent/heif-convert");
        const QString prefix = uniquePrefix();
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(PlatformError, runTask(converter.toJpeg("heic", QStringLiteral("heic"), prefix)));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed()))); // at once, not after a wait
        QCOMPARE(foldersWithPrefix(prefix), QStringList());
    }
};

QTEST_GUILESS_MAIN(PhotoConverterTest)
#include "photo-converter-test.moc"
