// Choosing a website photo: the photo dialog over the shared media library
// inside a media library scope, the import from disk outside one, and
// "Choose photo" of a draft field through both.
#include "foundation/errors.h"
#include "media/media-library.h"
#include "media/website-media-picker.h"
#include "support/fake-http-service.h"
#include "support/fake-media-library.h"
#include "support/find-widgets.h"
#include "support/run-task.h"
#include "support/sample-website.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/photo-choice.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Turns a ready store into the task a StoreGetter must return. The parameter is taken by value, so
// the coroutine frame owns the store and nothing depends on the caller's temporary.
QCoro::Task<MediaStore> storeTask(MediaStore store) {
    co_return store;
}

// Stands in for the file dialog's answer: the task ends at once with the given path, so no real
// dialog has to be worked.
QCoro::Task<std::optional<QString>> chosen(std::optional<QString> path) {
    co_return path;
}

// A small library on a fake service: one photo and one video.
struct Library {
    // Declared before the media library, which is built on a reference to it; members are
    // destroyed in reverse, so the service also outlives its user.
    FakeHttpService service;
    FakeMediaLibrary media{service};
    QTemporaryDir cache;
    // What addAsset returned for the photo. The tests use it both as a file name in the cache
    // folder and as the input of referenceOf.
    QString photo;

    Library() {
        photo = media.addAsset(QStringLiteral("Summit.png"), tinyPng(7), QStringLiteral("png"));
        media.addAsset(QStringLiteral("Talk.mp4"), "video", QStringLiteral("mp4"));
    }
    MediaLibrary::StoreGetter getter() {
        // Captures this, so the Library must outlive the scope that holds the getter. The tests
        // declare it before the screen for that reason. Each call builds a store over the same
        // cache folder.
        return [this] { return storeTask(media.store(cache.path())); };
    }
};

// The open photo dialog once its library has loaded; null when none opens.
MediaLibrary* openedPicker() {
    QDialog* dialog = nullptr;
    // The assignment inside the condition is intended: the dialog that ends the wait is the one
    // used below.
    if (!QTest::qWaitFor([&] { return (dialog = shownDialog(QStringLiteral("MediaPhotoDialog"))); }, 5000))
        return nullptr;
    auto* library = dialog->findChild<MediaLibrary*>();
    // Both conditions are needed, since an idle library may have no data yet and one with data may
    // still be busy.
    if (!library || !QTest::qWaitFor([&] { return library->library() && !library->isBusy(); }, 10000))
        return nullptr;
    return library;
}

// Presses "Use photo" on the first row: the button in the row's last cell, 12 pixels in.
void usePhoto(MediaLibrary* library) {
    QTableView* table = library->table();
    const QModelIndex last = table->model()->index(0, table->model()->columnCount() - 1);
    // A failed compare returns from this helper only: the click is skipped and the calling test
    // runs on to its own checks.
    QCOMPARE(last.data().toString(), QStringLiteral("Use photo"));
    // visualRect gives viewport coordinates, so the click below goes to the viewport and not to
    // the table itself.
    const QRect cell = table->visualRect(last);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 18, cell.center().y()));
}

// The result of a running selection, once it has ended.
struct Selection {
    bool done = false;
    std::optional<QString> reference;
    QString failure;
};

// The selector and result are held by value in the coroutine frame, which keeps them alive even if
// the test returns early. The context is a plain pointer and must live until the selection ends.
QCoro::Task<> select(WebsitePhotoSelector selector, QWidget* context, std::shared_ptr<Selection> result) {
    try {
        result->reference = co_await selector(context);
    } catch (...) {
        // An exception is kept as text, so a failed selection still reaches done and the waiting
        // test can show the reason.
        result->failure = errorText(std::current_exception());
    }
    // Set last, so whoever sees done also sees the final reference or failure.
    result->done = true;
}

std::shared_ptr<Selection> startSelection(WebsitePhotoSelector selector, QWidget* context) {
    auto result = std::make_shared<Selection>();
    // The returned task is dropped on purpose: a QCoro task starts at once and carries on without
    // its handle. Control comes back at the first suspension, leaving the test free to work the
    // open dialog.
    select(std::move(selector), context, result);
    return result;
}

} // namespace

class WebsiteMediaPickerTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this after each data row, failed ones included, so a dialog left open cannot
    // be taken for the next test's.
    void cleanup() { rejectShownDialogs(); }

    void scopeIsFoundUpToTheWindow() {
        Library library;
        QWidget screen;
        auto* scope = new MediaLibraryScope(library.getter(), &screen);
        // Two levels below the screen, so the lookup has to climb past a parent without a scope.
        auto* inner = new QWidget(new QWidget(&screen));
        QCOMPARE(MediaLibraryScope::of(inner), scope);
        QCOMPARE(MediaLibraryScope::of(&screen), scope);
        // By parentage the dialog still descends from the screen, yet the lookup must stop at it
        // because it is a window.
        QDialog window(inner); // a window of its own
        QCOMPARE(MediaLibraryScope::of(new QWidget(&window)), nullptr);
        QWidget outside;
        QCOMPARE(MediaLibraryScope::of(&outside), nullptr);
    }

    void theDialogReturnsTheChosenPhoto_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("use photo") << "use";
        QTest::newRow("close button") << "close";
        QTest::newRow("escape") << "escape";
    }
    void theDialogReturnsTheChosenPhoto() {
        QFETCH(QString, how);
        Library library;
        QWidget screen;
        new MediaLibraryScope(library.getter(), &screen);
        auto* caller = new QWidget(&screen);
        screen.show();
        const auto result = startSelection(websitePhotoPicker(), caller);
        MediaLibrary* picker = openedPicker();
        QVERIFY(picker);
        QDialog* dialog = shownDialog(QStringLiteral("MediaPhotoDialog"));
        QCOMPARE(dialog->size(), QSize(1000, 700));
        QVERIFY(dialog->isModal());
        QVERIFY(picker->photosOnly());
        // The library holds two assets, so a count of one proves the filter works.
        QCOMPARE(picker->visibleAssets().size(), 1); // no video

        if (how == QLatin1String("use"))
            usePhoto(picker);
        else if (how == QLatin1String("close"))
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Close")), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(result->done);
        QCOMPARE(result->failure, QString());
        if (how == QLatin1String("use")) {
            QCOMPARE(result->reference, std::optional<QString>(MediaStore::referenceOf(library.photo)));
            // Read without waiting: the photo's bytes must already be in the cache when the
            // selection ends.
            QFile cached(library.cache.filePath(library.photo));
            QVERIFY(cached.open(QIODevice::ReadOnly));
            QCOMPARE(cached.readAll(), tinyPng(7));
        } else {
            // Both ways of closing count as a cancel: an empty reference and, as checked above, no
            // failure text.
            QCOMPARE(result->reference, std::nullopt);
        }
        QTRY_VERIFY(!shownDialog(QStringLiteral("MediaPhotoDialog")));
    }

    void aSeparateWindowImportsFromDisk() {
        QTemporaryDir folder;
        const QString file = writeTestFile(folder.filePath(QStringLiteral("Ridge.PNG")), tinyPng(9));
        WebsitePhotoPickerParts parts;
        int asked = 0;
        parts.importChooser = [&asked, file](QWidget*) -> PhotoFileChooser {
            return [&asked, file] {
                ++asked;
                return chosen(file);
            };
        };
        // A folder inside the temporary one keeps the import out of the real working media.
        parts.workingMedia = folder.filePath(QStringLiteral("working"));

        Library library;
        QWidget screen;
        // The scope sits on the screen but the caller is inside a dialog, so the picker must not
        // find it and has to import.
        new MediaLibraryScope(library.getter(), &screen);
        QDialog window(&screen);
        auto* caller = new QWidget(&window);
        const std::optional<QString> reference = runTask(websitePhotoPicker(parts)(caller));
        QCOMPARE(asked, 1);
        QVERIFY(!shownDialog(QStringLiteral("MediaPhotoDialog")));
        // The source is named Ridge.PNG, so this also checks that the extension becomes lower
        // case.
        QVERIFY(reference && reference->endsWith(QLatin1String(".png")));
        // Drops the 15 characters of "/media/uploads/", so "/media/uploads/a.png" would leave
        // "a.png", the file name in the working folder.
        QVERIFY(QFile::exists(parts.workingMedia + QLatin1Char('/') + reference->mid(15)));
        QVERIFY(library.service.requests().isEmpty()); // nothing uploaded
    }

    // ---------------------------------------------------------------- "Choose photo" in the console

    void choosePhotoInsideTheWorkspace() {
        FakeWebsiteApi api;
        // Shares the website's fake service, so media requests land in the same log that is
        // searched for the token below.
        FakeMediaLibrary media(api.api);
        const QString photo = media.addAsset(QStringLiteral("Summit.png"), tinyPng(11), QStringLiteral("png"));
        WorkspaceServices services;
        services.settings = api.settings();
        services.restoreSession = []() -> QCoro::Task<std::optional<OpsSession>> {
            co_return OpsSession(QStringLiteral("workspace-token"), QStringLiteral("ops.admin@tarnwick.test"));
        };
        auto workspace = openWorkspace(services);
        // No MediaLibraryScope is created here, so the photo dialog opens only if the workspace
        // brings one.
        new PhotoChooser(websitePhotoPicker(), workspace.get());
        QStringList reported;
        auto* field = new DraftField(
            QStringLiteral("Hero image URL"), QStringLiteral("/media/uploads/old.jpg"),
            [&reported](const QString& text) { reported << text; }, 1, {}, {}, workspace.get());
        field->show();

        // Closed without a choice: the field keeps its value.
        QTest::mouseClick(field->choosePhotoButton(), Qt::LeftButton);
        MediaLibrary* picker = openedPicker();
        QVERIFY(picker);
        QTest::mouseClick(buttonNamed(shownDialog(QStringLiteral("MediaPhotoDialog")), QStringLiteral("Close")),
                          Qt::LeftButton);
        // The first dialog must be gone before the second click, or openedPicker could return the
        // old one.
        QTRY_VERIFY(!shownDialog(QStringLiteral("MediaPhotoDialog")));
        QCOMPARE(field->text(), QStringLiteral("/media/uploads/old.jpg"));
        QVERIFY(reported.isEmpty());

        QTest::mouseClick(field->choosePhotoButton(), Qt::LeftButton);
        picker = openedPicker();
        QVERIFY(picker);
        usePhoto(picker);
        QTRY_COMPARE(field->text(), MediaStore::referenceOf(photo));
        // Exactly one report: the cancelled round added nothing and the choice was reported once.
        QCOMPARE(reported, QStringList{MediaStore::referenceOf(photo)});
        QCOMPARE(api.api.requests("GET", QStringLiteral("/website/media")).constFirst().header("authorization"),
                 QByteArray("Bearer workspace-token"));
        QVERIFY(QFile::exists(websiteWorkingMedia() + QLatin1Char('/') + photo));
    }

    void choosePhotoFailureInAWindowOfItsOwn() {
        QTemporaryDir folder;
        const QString file = writeTestFile(folder.filePath(QStringLiteral("notes.txt")), "not a photo");
        WebsitePhotoPickerParts parts;
        parts.importChooser = [file](QWidget*) -> PhotoFileChooser { return [file] { return chosen(file); }; };
        parts.workingMedia = folder.filePath(QStringLiteral("working"));

        QDialog window;
        new PhotoChooser(websitePhotoPicker(parts), &window);
        QStringList reported;
        auto* field = new DraftField(
            QStringLiteral("Logo URL"), QStringLiteral("/logo.png"), [&reported](const QString& t) { reported << t; },
            1, {}, {}, &window);
        window.show();
        QTest::mouseClick(field->choosePhotoButton(), Qt::LeftButton);
        // The dialog has no scope, so the import path runs, and its error must surface as a notice
        // in the field's own window.
        QTRY_COMPARE(NoticeArea::of(&window)->current(),
                     QStringLiteral("Could not import photo: Bad state: Unsupported photo format."));
        // A failed import leaves the field as a cancel does: old value, no report.
        QCOMPARE(field->text(), QStringLiteral("/logo.png"));
        QVERIFY(reported.isEmpty());
    }
};

QTEST_MAIN(WebsiteMediaPickerTest)
#include "website-media-picker-test.moc"
