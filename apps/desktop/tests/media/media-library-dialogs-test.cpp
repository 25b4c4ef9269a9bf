// The console's own dialogs of the media library: the "New folder" prompt and
// the image viewer, driven as a user would; the upload's file groups.
#include "media/media-library-dialogs.h"
#include "media/media-library.h"
#include "support/fake-media-library.h"
#include "support/find-widgets.h"
#include "support/large-photo.h"
#include "website-editor/shared-pages/editing/photo-file-dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Opens the folder prompt and the image viewer on a plain window, works them with key and mouse
// events and checks what their coroutines hand back. Wrapper coroutines start each dialog without
// being awaited and write the outcome into shared state, so a test can go on, find the dialog by
// its object name, act on it and then wait for that state to change. The last test compares file
// groups as plain values and needs no window.
struct Answer {
    bool done = false;
    std::optional<QString> name;
};

// A QCoro task starts running at the call, so control comes back to the test once the prompt
// suspends. The shared pointer is taken by value: the coroutine frame keeps the answer alive even
// when a failed check ends the test early.
QCoro::Task<> ask(QWidget* parent, std::shared_ptr<Answer> answer) {
    answer->name = co_await askMediaFolderName(parent);
    // Set last, so a test that sees `done` can already read the name.
    answer->done = true;
}

// The strings are taken by value because the frame outlives the temporaries the tests pass in.
QCoro::Task<> show(QWidget* parent, QString name, QString file, std::shared_ptr<bool> closed) {
    co_await showMediaImage(parent, name, file);
    *closed = true;
}

QDialog* waitForDialog(const QString& objectName, int milliseconds = 5000) {
    QDialog* dialog = nullptr;
    // The assignment inside the condition is meant: the wait ends at the first non-null pointer.
    // After a timeout the pointer is still null, which the callers check.
    QTest::qWaitFor([&] { return (dialog = shownDialog(objectName)); }, milliseconds);
    return dialog;
}

} // namespace

class MediaLibraryDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void newFolderPrompt_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("create") << "Iceland 2026" << "Create folder" << true << "Iceland 2026";
        // An empty name is still an answer: the prompt returns an empty string, and refusing it is
        // left to whoever asked.
        QTest::newRow("create empty") << "" << "Create folder" << true << "";
        QTest::newRow("Return in the name") << "Iceland 2026" << "Return" << true << "Iceland 2026";
        QTest::newRow("cancel") << "Iceland" << "Cancel" << false << "";
        QTest::newRow("escape") << "Iceland" << "" << false << "";
    }
    void newFolderPrompt() {
        QFETCH(QString, typed);
        QFETCH(QString, pressed);
        QFETCH(bool, given);
        QFETCH(QString, expected);
        QWidget window;
        window.show();
        auto answer = std::make_shared<Answer>();
        ask(&window, answer);
        QDialog* dialog = waitForDialog(QStringLiteral("NewFolderDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("New folder"));
        QLineEdit* field = fieldLabelled(dialog, QStringLiteral("Folder name"));
        QVERIFY(field);
        // Nothing has clicked the field, so this shows that the prompt gives it the focus by
        // itself.
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, typed);
        if (pressed.isEmpty())
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (pressed == QLatin1String("Return"))
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::mouseClick(buttonNamed(dialog, pressed), Qt::LeftButton);
        QTRY_VERIFY(answer->done);
        // Comparing optionals keeps a cancelled prompt (no value) apart from an accepted empty
        // name.
        QCOMPARE(answer->name, given ? std::optional<QString>(expected) : std::nullopt);
    }

    // A phone's 48-megapixel photo, which Qt will not decode whole, shows
    // decoded at the viewer's size.
    void imageViewerShowsAPhoneSizedPhoto() {
        QWidget window;
        window.show();
        auto closed = std::make_shared<bool>(false);
        show(&window, QStringLiteral("Phone.jpg"), largePhotoFile(), closed);
        QDialog* viewer = waitForDialog(QStringLiteral("MediaPreviewDialog"), 20000);
        QVERIFY(viewer);
        auto* image = viewer->findChild<QLabel*>(QStringLiteral("MediaPreviewImage"));
        QVERIFY(image);
        // The device-independent size divides the pixels by the screen's scale, so the check also
        // holds on a scaled display.
        QCOMPARE(image->pixmap().deviceIndependentSize().toSize(), QSize(640, 480));
        QTest::mouseClick(buttonNamed(viewer, QStringLiteral("Close")), Qt::LeftButton);
        QTRY_VERIFY(*closed);
    }

    void imageViewer_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("a photo") << tinyPng(5) << true;
        QTest::newRow("undecodable") << QByteArray("RIFF\0\0\0\0WEBPVP8 broken", 24) << false;
    }
    void imageViewer() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decodes);
        QTemporaryDir folder;
        // Neither this name without a suffix nor the "Summit.HEIC" shown to the user fits PNG
        // data, so the photo row passes only if decoding goes by the content.
        const QString file = writeTestFile(folder.filePath(QStringLiteral("photo")), bytes);
        QWidget window;
        window.show();
        auto closed = std::make_shared<bool>(false);
        show(&window, QStringLiteral("Summit.HEIC"), file, closed);
        QDialog* viewer = waitForDialog(QStringLiteral("MediaPreviewDialog"));
        QVERIFY(viewer);
        QCOMPARE(shownTextStartingWith(viewer, QStringLiteral("Summit")), QStringLiteral("Summit.HEIC"));
        auto* image = viewer->findChild<QLabel*>(QStringLiteral("MediaPreviewImage"));
        // The image label exists only when the bytes decode; otherwise the text checked below
        // takes its place.
        QCOMPARE(image != nullptr, decodes);
        if (decodes)
            QCOMPARE(image->pixmap().size(), QSize(1, 1));
        QCOMPARE(shownTextStartingWith(viewer, QStringLiteral("This format")),
                 decodes ? QString() : QStringLiteral("This format cannot be previewed here."));
        // Gives the event loop time, so that a viewer task ending before "Close" would have set
        // the flag by now.
        QTest::qWait(50);
        QVERIFY(!*closed);
        QTest::mouseClick(buttonNamed(viewer, QStringLiteral("Close")), Qt::LeftButton);
        QTRY_VERIFY(*closed);
    }

    void uploadGroups() {
        const MediaFileGroup photos = mediaUploadGroup(true);
        const MediaFileGroup media = mediaUploadGroup(false);
        QCOMPARE(photos.label, QStringLiteral("Photos"));
        QCOMPARE(photos.extensions, (QStringList{"jpg", "jpeg", "png", "webp", "gif", "avif", "heic", "heif"}));
        QCOMPARE(media.label, QStringLiteral("Photos and videos"));
        // Order counts in this comparison: the eight photo extensions come first, then the two
        // video ones.
        QCOMPARE(media.extensions, (photos.extensions + QStringList{"mp4", "webm"}));
        // Name filters are case-sensitive on Linux: both cases are offered.
        QCOMPARE(fileGroupFilter(QStringLiteral("Photos and videos"), {"mp4", "webm"}),
                 QStringLiteral("Photos and videos (*.mp4 *.webm *.MP4 *.WEBM)"));
    }
};

QTEST_MAIN(MediaLibraryDialogsTest)
#include "media-library-dialogs-test.moc"
