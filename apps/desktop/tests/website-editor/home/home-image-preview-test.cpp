// The image previews of the home page editor: template images, media files
// and web images from the fake HTTP service, and the placeholder for whatever
// cannot be shown.
#include "support/fake-http-service.h"
#include "support/fake-photo-converter.h"
#include "support/large-photo.h"
#include "website-editor/home/home-image-preview.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

namespace {

// The same bytes go to disk as the media file and out over HTTP as the photo, so the rows that use
// them differ in where the image comes from and not in what it holds.
QByteArray photoBytes() {
    return FakePhotoConverter::smallJpeg();
}

// Sixty-four times "a" and an extension. The row for a missing file uses the same form with "b",
// so the two rows differ only in whether the file was written.
const QString mediaName = QString(64, QLatin1Char('a')) + QStringLiteral(".jpg");

} // namespace

class HomeImagePreviewTest : public QObject {
    Q_OBJECT

  private slots:
    void valuesShowTheirImageOrThePlaceholder_data() {
        QTest::addColumn<QString>("value"); // "{web}" stands for the fake service's address, "{large}" for the large photo
        QTest::addColumn<bool>("shown");
        QTest::newRow("template image of the installed assets") << "assets/tile-ski-winter.svg" << true;
        // The first ".." undoes "assets" and the second climbs out of the template folder itself,
        // so a single ".." would not test the boundary.
        QTest::newRow("template path leaving the template folder") << "assets/../../ops-login.png" << false;
        QTest::newRow("template path leaving twice") << "assets/../../x" << false;
        QTest::newRow("missing template image") << "assets/none.png" << false;
        QTest::newRow("media file in the working-media folder") << "/media/uploads/" + mediaName << true;
        QTest::newRow("a phone's 48-megapixel photo in the working-media folder") << "{large}" << true;
        QTest::newRow("media reference whose file is missing")
            << "/media/uploads/" + QString(64, QLatin1Char('b')) + ".jpg" << false;
        QTest::newRow("web image") << "{web}/photo.jpg" << true;
        QTest::newRow("web page that is no image") << "{web}/page" << false;
        // The redirect leads to /photo.jpg, which is served as a good image, so the placeholder
        // here means the redirect was not followed.
        QTest::newRow("web image behind a redirect") << "{web}/moved" << false;
        // The body is a real JPEG with an image content type, so only the status can be the reason
        // for the placeholder.
        QTest::newRow("web image answered 404") << "{web}/gone.jpg" << false;
        QTest::newRow("oversize web image") << "{web}/huge.jpg" << false;
        QTest::newRow("local file address") << "file:///etc/hostname" << false;
        QTest::newRow("empty value") << "" << false;
    }

    void valuesShowTheirImageOrThePlaceholder() {
        QFETCH(QString, value);
        QFETCH(bool, shown);
        FakeHttpService web;
        web.route("GET", "/photo.jpg", FakeResponse::text(200, photoBytes(), "image/jpeg"));
        web.route("GET", "/page", FakeResponse::text(200, "<html></html>", "text/html"));
        web.route("GET", "/moved", FakeResponse::redirect(302, "/photo.jpg"));
        web.route("GET", "/gone.jpg", FakeResponse::text(404, photoBytes(), "image/jpeg"));
        // 10 * 1024 * 1024 + 1 is 10,485,761 bytes, one byte more than 10 MiB.
        web.route("GET", "/huge.jpg", FakeResponse::text(200, QByteArray(10 * 1024 * 1024 + 1, 'x'), "image/jpeg"));
        // The fake service's address is known only once it runs, so the rows carry a mark that is
        // filled in here.
        value.replace(QStringLiteral("{web}"), web.url().toString());

        QTemporaryDir media;
        QFile file(media.filePath(mediaName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(photoBytes());
        // Closing writes out what is still buffered, so the preview reads a whole file.
        file.close();
        HomeImageSources sources = HomeImageSources::installed();
        // Only the media folder is replaced; template images still come from the installed assets.
        sources.media.workingMedia = media.path();
        if (value == QLatin1String("{large}"))
            value = largePhotoInto(media.path());

        HomeImagePreview preview(sources);
        QSignalSpy settled(&preview, &HomeImagePreview::settled);
        preview.setValue(value);
        // A value can settle inside setValue(). Its signal is then already past, and wait(), which
        // counts new signals only, would run into its time limit.
        if (preview.shown() == HomeImagePreview::Shown::Loading)
            QVERIFY(settled.wait(20000));
        QCOMPARE(preview.shown(),
                 shown ? HomeImagePreview::Shown::Image : HomeImagePreview::Shown::Unavailable);
        // The size must be the same for an image and for the placeholder, whatever the picture's
        // own dimensions.
        QCOMPARE(preview.size(), QSize(240, 130));
    }

    void aSilentWebServerEndsInThePlaceholder() {
        FakeHttpService web;
        FakeResponse silent;
        silent.silent = true;
        web.route("GET", "/slow.jpg", silent);
        HomeImagePreview preview(HomeImageSources::installed());
        QSignalSpy settled(&preview, &HomeImagePreview::settled);
        const auto started = std::chrono::steady_clock::now();
        preview.setValue(web.url().toString() + QStringLiteral("/slow.jpg"));
        QCOMPARE(preview.shown(), HomeImagePreview::Shown::Loading);
        QVERIFY(settled.wait(30000));
        QCOMPARE(preview.shown(), HomeImagePreview::Shown::Unavailable);
        // The lower bound shows that the placeholder came from waiting in vain; a connection that
        // failed at once would end in the same state but far sooner.
        QVERIFY(std::chrono::steady_clock::now() - started >= std::chrono::seconds(14));
    }

    void aChangedValueDropsTheEarlierFetch() {
        FakeHttpService web;
        web.route("GET", "/photo.jpg", FakeResponse::text(200, photoBytes(), "image/jpeg"));
        HomeImagePreview preview(HomeImageSources::installed());
        preview.setValue(web.url().toString() + QStringLiteral("/photo.jpg"));
        // No event loop runs between the two calls, so the first fetch is still under way when the
        // value changes.
        preview.setValue(QStringLiteral("assets/none.png"));
        QCOMPARE(preview.shown(), HomeImagePreview::Shown::Unavailable);
        // Running the event loop for a second gives the photo time to arrive; had the first fetch
        // not been dropped, its image would replace the placeholder.
        QTest::qWait(1000);
        QCOMPARE(preview.shown(), HomeImagePreview::Shown::Unavailable);
    }

    void templateFilesStayInsideTheFolder_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("file"); // below the template folder, or empty
        QTest::newRow("image") << "assets/a.png" << "assets/a.png";
        QTest::newRow("dot segments inside") << "assets/x/../a.png" << "assets/a.png";
        // From homepage/assets the two ".." lead to the root, so the result would be a.png beside
        // the homepage folder.
        QTest::newRow("to the folder's parent") << "assets/../../a.png" << "";
        QTest::newRow("through a link outside") << "assets/out/a.png" << "";
        QTest::newRow("not a template value") << "/assets/a.png" << "";
    }

    void templateFilesStayInsideTheFolder() {
        QFETCH(QString, value);
        QFETCH(QString, file);
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("homepage/assets"));
        QDir(root.path()).mkpath(QStringLiteral("elsewhere"));
        QFile::link(root.filePath(QStringLiteral("elsewhere")), root.filePath(QStringLiteral("homepage/assets/out")));
        QFile outside(root.filePath(QStringLiteral("elsewhere/a.png")));
        // The file behind the link really exists, so its row cannot come out empty merely because
        // nothing is there. The accepted assets/a.png is never created: the function is expected
        // to return its path all the same.
        QVERIFY(outside.open(QIODevice::WriteOnly));
        const QString folder = root.filePath(QStringLiteral("homepage"));
        // The expected path has no dot segments left: "assets/x/../a.png" must come back as the
        // folder plus "/assets/a.png".
        QCOMPARE(homeTemplateImageFile(value, folder), file.isEmpty() ? QString() : folder + QLatin1Char('/') + file);
    }
};

QTEST_MAIN(HomeImagePreviewTest)
#include "home-image-preview-test.moc"
