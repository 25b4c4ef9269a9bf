// The pictures of every photo preview: decoded at the size shown (a
// 48-megapixel phone photo included), large ones off the window's thread,
// kept until their file changes, and read from regular files only.
#include "support/large-photo.h"
#include "support/run-task.h"
#include "website-editor/shared-pages/controls/preview-images.h"
#include "website-editor/shared-pages/editing/photo-preview.h"
#include "website-editor/shared-pages/publishing/website-media.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// A small PNG of one colour.
void writePicture(const QString& path, QSize size, const QColor& colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QVERIFY(QImageWriter(path, "png").write(picture));
}

// What requestPreview gave, and whether it gave it at once.
struct Shown {
    std::optional<QPixmap> pixmap;
    bool atOnce = false;
};

std::shared_ptr<Shown> request(const QString& file, const PreviewShape& shape, QObject* receiver) {
    auto shown = std::make_shared<Shown>();
    requestPreview(file, shape, receiver, [shown](const QPixmap& pixmap) { shown->pixmap = pixmap; });
    shown->atOnce = shown->pixmap.has_value();
    return shown;
}

} // namespace

class PreviewImagesTest : public QObject {
    Q_OBJECT

  private slots:
    // The fixture is a photo Qt refuses to decode whole (over 128 MB of pixels).
    void theLargePhotoIsBeyondAWholeDecode() {
        QImageReader whole(largePhotoFile());
        QCOMPARE(whole.size(), QSize(8000, 6000));
        QVERIFY(whole.read().isNull());
    }

    void largePhotoDecodedAtTheSizeShown_data() {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("fit");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("size"); // in device pixels
        QTest::newRow("inside a square") << QSize(120, 120) << int(PreviewFit::Inside) << 1.0 << QSize(120, 90);
        QTest::newRow("covering a card") << QSize(190, 125) << int(PreviewFit::Cover) << 1.0 << QSize(190, 125);
        QTest::newRow("covering a thumbnail at twice the pixels")
            << QSize(54, 48) << int(PreviewFit::Cover) << 2.0 << QSize(108, 96);
        QTest::newRow("shrunk into a viewer") << QSize(720, 480) << int(PreviewFit::Shrink) << 1.0 << QSize(640, 480);
    }
    void largePhotoDecodedAtTheSizeShown() {
        QFETCH(QSize, box);
        QFETCH(int, fit);
        QFETCH(qreal, ratio);
        QFETCH(QSize, size);
        QFile file(largePhotoFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QImage image = decodePreview(file, PreviewShape{box, PreviewFit(fit), ratio});
        QCOMPARE(image.size(), size);
        // The sky above, the meadow below.
        const QColor sky = image.pixelColor(image.width() / 4, image.height() / 10);
        const QColor meadow = image.pixelColor(image.width() / 4, image.height() * 9 / 10);
        QVERIFY2(sky.blue() > 200 && sky.green() > sky.red(), qPrintable(sky.name()));
        QVERIFY2(meadow.green() > meadow.red() && meadow.green() > meadow.blue(), qPrintable(meadow.name()));
    }

    void smallPicturesFitTheirBox_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("fit");
        QTest::addColumn<QSize>("size");
        QTest::newRow("inside: enlarged") << QSize(30, 20) << int(PreviewFit::Inside) << QSize(120, 80);
        QTest::newRow("cover: enlarged and cropped") << QSize(30, 20) << int(PreviewFit::Cover) << QSize(120, 120);
        QTest::newRow("shrink: kept as it is") << QSize(30, 20) << int(PreviewFit::Shrink) << QSize(30, 20);
        QTest::newRow("shrink: a tall one") << QSize(100, 400) << int(PreviewFit::Shrink) << QSize(30, 120);
    }
    void smallPicturesFitTheirBox() {
        QFETCH(QSize, picture);
        QFETCH(int, fit);
        QFETCH(QSize, size);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("small.png"));
        writePicture(path, picture, Qt::red);
        QObject receiver;
        const auto shown = request(path, PreviewShape{QSize(120, 120), PreviewFit(fit), 1.0}, &receiver);
        QVERIFY(shown->atOnce); // small: no wait
        QCOMPARE(shown->pixmap->size(), size);
        QCOMPARE(shown->pixmap->toImage().pixelColor(size.width() / 2, size.height() / 2), QColor(Qt::red));
    }

    // A large photo is decoded on a worker thread: the request returns at once
    // and the preview comes later, to a receiver that still lives; then it is
    // kept and comes at once.
    void largePhotoComesOnceDecodedThenAtOnce() {
        QTemporaryDir folder;
        const QString file = websiteMediaFile(largePhotoInto(folder.path()), {folder.path(), folder.path()});
        const PreviewShape shape{QSize(190, 125), PreviewFit::Cover, 1.0};

        auto gone = std::make_unique<QObject>();
        const auto dropped = request(file, shape, gone.get());
        QVERIFY(!dropped->atOnce);
        gone.reset();

        QObject receiver;
        const auto shown = request(file, shape, &receiver);
        QVERIFY(!shown->atOnce);
        QTRY_VERIFY_WITH_TIMEOUT(shown->pixmap.has_value(), 20000);
        QCOMPARE(shown->pixmap->size(), QSize(190, 125));
        QVERIFY(!dropped->pixmap); // its receiver went before the photo came

        const auto again = request(file, shape, &receiver);
        QVERIFY(again->atOnce);
        QCOMPARE(again->pixmap->cacheKey(), shown->pixmap->cacheKey());
        QCOMPARE(runTask(previewOf(file, shape)).cacheKey(), shown->pixmap->cacheKey());
    }

    // A kept preview is not decoded again until its file changes.
    void keptUntilTheFileChanges() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("changing.png"));
        writePicture(path, QSize(40, 40), Qt::red);
        const PreviewShape shape{QSize(120, 120), PreviewFit::Inside, 1.0};
        QObject receiver;
        const auto first = request(path, shape, &receiver);
        const auto second = request(path, shape, &receiver);
        QCOMPARE(second->pixmap->cacheKey(), first->pixmap->cacheKey());

        const QString replacement = folder.filePath(QStringLiteral("replacement.png"));
        writePicture(replacement, QSize(40, 40), Qt::blue);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(replacement, path));
        const auto changed = request(path, shape, &receiver);
        QVERIFY(changed->pixmap->cacheKey() != first->pixmap->cacheKey());
        QCOMPARE(changed->pixmap->toImage().pixelColor(60, 60), QColor(Qt::blue));
    }

    // Only a regular file is read: a link, a FIFO or a folder shows nothing,
    // at once, without being opened (a FIFO would hold the window).
    void onlyRegularFilesAreRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("link to a picture") << "link";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("not a picture") << "text";
        QTest::newRow("no file") << "";
    }
    void onlyRegularFilesAreRead() {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("picture.png"));
        writePicture(picture, QSize(10, 10), Qt::green);
        QString path = kind.isEmpty() ? QString() : folder.filePath(QStringLiteral("entry"));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(picture, path));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("text")) {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture");
        }
        QObject receiver;
        const auto shown = request(path, PreviewShape{QSize(120, 120), PreviewFit::Inside, 1.0}, &receiver);
        QVERIFY(shown->atOnce);
        QVERIFY(shown->pixmap->isNull());
        QVERIFY(runTask(previewOf(path, PreviewShape{QSize(120, 120), PreviewFit::Inside, 1.0})).isNull());
    }

    void bytesFromTheWeb() {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(QSize(400, 200), QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        QVERIFY(picture.save(&buffer, "png"));
        const QPixmap shown = runTask(previewOfBytes(bytes, PreviewShape{QSize(240, 130), PreviewFit::Inside, 1.0}));
        QCOMPARE(shown.size(), QSize(240, 120));
        QVERIFY(runTask(previewOfBytes("no picture", PreviewShape{QSize(240, 130), PreviewFit::Inside, 1.0})).isNull());
    }

    // The page editors' photo preview of a phone's photo: the box is empty
    // while it is decoded, then shows it (not "Photo unavailable").
    void pageEditorPreviewOfALargePhoto() {
        const QString reference = largePhotoInto(websiteWorkingMedia());
        PhotoPreview preview(PreviewFit::Inside);
        preview.setReference(reference);
        QTRY_VERIFY_WITH_TIMEOUT(!preview.pixmap().isNull(), 20000);
        QVERIFY(!preview.unavailable());
        QCOMPARE(preview.text(), QString());
        QCOMPARE(preview.pixmap().deviceIndependentSize().toSize(), QSize(120, 90));
        QCOMPARE(preview.accessibleName(), QStringLiteral("Photo preview"));
    }
};

QTEST_MAIN(PreviewImagesTest)
#include "preview-images-test.moc"
