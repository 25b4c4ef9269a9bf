// The media library screen against a fake media service, clicked as a user would.
#include "foundation/errors.h"
#include "media/media-library.h"
#include "support/bus-reading.h"
#include "support/fake-http-service.h"
#include "support/fake-media-library.h"
#include "support/find-widgets.h"
#include "support/heard-alerts.h"
#include "support/json-compare.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Builds a fresh fixture for nearly every test: a fake HTTP service with a small library, a getter
// that hands the screen its store, and scripted dialogs that record what they were asked. Tests
// act on the screen through clicks and keys, wait until it is idle, then compare what it shows
// with what the service received. Replacing a route or a fixture field after the first load
// changes how the next operation ends. Two tests need no screen and check the filter and size
// rules directly.
const QString libraryPath = QStringLiteral("/website/media");

// Throwing inside a coroutine stores the exception in the task, so it surfaces where the screen
// awaits the store and not at the getter's call.
QCoro::Task<MediaStore> storeOrFailure(bool fails, MediaStore store) {
    if (fails)
        throw StateError(QStringLiteral("An Ops connection is required."));
    co_return store;
}

// A finished task lets a scripted dialog answer without a turn of the event loop, so some tests
// can check right after the click.
template <typename T> QCoro::Task<T> ready(T value) {
    co_return value;
}

// The fake service with a small library, the screen's store getter and the
// desktop's dialogs, as the tests script them.
struct Fixture {
    // Declared before `media`, which is built on it: members are initialised in this order and
    // destroyed in reverse.
    FakeHttpService service;
    FakeMediaLibrary media{service};
    QTemporaryDir cache;
    QTemporaryDir files;
    // Read at each call of the getter, so a test can turn failure on or off while a screen is
    // open.
    bool getterFails = false;

    QString trips;
    QString team;

    // The desktop's answers and what it was asked.
    std::optional<QString> chosenFile;
    QList<MediaFileGroup> offered;
    // No value means the user cancelled; an empty string means an empty name was confirmed.
    std::optional<QString> folderName;
    int folderPrompts = 0;
    QStringList imagesShown;
    QStringList videosOpened;
    bool videoOpens = true;

    // The tests rely on this order and filing: rows 0 to 3 are Beach (Trips), Ridge (Team), Camp
    // (no folder) and Crossing (Trips). The different shades give each photo different bytes.
    Fixture() {
        trips = media.addFolder(QStringLiteral("Trips"));
        team = media.addFolder(QStringLiteral("Team"));
        media.addAsset(QStringLiteral("Beach.JPG"), tinyPng(1), QStringLiteral("png"), trips);
        media.addAsset(QStringLiteral("Ridge.png"), tinyPng(2), QStringLiteral("png"), team);
        media.addAsset(QStringLiteral("Camp.png"), tinyPng(3), QStringLiteral("png"));
        media.addAsset(QStringLiteral("Crossing.mp4"), "not really a video", QStringLiteral("mp4"), trips);
    }

    // The getter keeps a pointer to the fixture, as do the dialogs below, so the fixture must
    // outlive the screen. The tests ensure this by declaring it first.
    MediaLibrary::StoreGetter getter() {
        return [this] { return storeOrFailure(getterFails, media.store(cache.path())); };
    }

    // The dialogs; the image viewer is the console's own unless `fakeViewer`.
    MediaLibraryDialogs dialogs(bool fakeViewer = true) {
        MediaLibraryDialogs result;
        result.chooseFile = [this](QWidget*, MediaFileGroup group) {
            offered.append(group);
            return ready(chosenFile);
        };
        result.askFolderName = [this](QWidget*) {
            ++folderPrompts;
            return ready(folderName);
        };
        if (fakeViewer) {
            result.showImage = [this](QWidget*, QString name, QString file) -> QCoro::Task<> {
                // Records name and size as one string, such as "Camp.png 70" for a file of 70
                // bytes. A missing file would show size 0.
                imagesShown << name + QLatin1Char(' ') + QString::number(QFile(file).size());
                co_return;
            };
        }
        result.openVideo = [this](const QString& file) {
            videosOpened << file;
            // False plays a desktop that has no player for the file.
            return videoOpens;
        };
        return result;
    }

    // A PNG file to upload.
    QString photoFile(const QString& name, int shade) {
        return writeTestFile(files.filePath(name), tinyPng(shade));
    }

    // The library is listed after `delay`.
    void answerSlowly(std::chrono::milliseconds delay) {
        // Replaces the listing's earlier answer. The body is built when a request comes in, so it
        // includes changes made to the library since this call.
        service.route("GET", libraryPath, [this, delay](const RecordedRequest&) {
            FakeResponse response = FakeResponse::json(200, encodeJson(media.library));
            response.delay = delay;
            return response;
        });
    }

    // Counts what has reached the service since the fixture was made, so the first load is
    // included: one reload makes two GETs.
    int requests(const QByteArray& method, const QString& path = libraryPath) const {
        return int(service.requests(method, path).size());
    }
};

Settings linkSettings() {
    Settings settings = Settings::build();
    // A copied link is this origin followed by the asset's reference.
    settings.publicSiteOrigin = QUrl(QStringLiteral("https://www.tarnwick.test"));
    return settings;
}

// A shown screen whose first load has ended.
std::unique_ptr<MediaLibrary> openLibrary(Fixture& fixture, bool photosOnly, bool picker = false,
                                          bool fakeViewer = true, QStringList* picked = nullptr) {
    // Left empty, it makes the screen the Media tool; a callback turns it into the picker.
    MediaLibrary::OnSelect onSelect;
    if (picker)
        onSelect = [picked](const QString& reference) {
            // A picker opened without a list is still a picker; its choice is just dropped.
            if (picked)
                picked->append(reference);
        };
    auto screen = std::make_unique<MediaLibrary>(fixture.getter(), photosOnly, onSelect,
                                                 fixture.dialogs(fakeViewer), linkSettings());
    screen->resize(1000, 700);
    screen->show();
    // Only a warning, because the QVERIFY macros use a plain `return`, which does not compile in a
    // function that returns a value.
    if (!QTest::qWaitFor([&] { return !screen->isBusy(); }, 10000))
        qWarning("the first load did not end");
    return screen;
}

QStringList names(const QList<MediaAsset>& assets) {
    QStringList result;
    for (const MediaAsset& asset : assets)
        result << asset.name;
    return result;
}

// Gives -1 for an asset that the filter or the search hides. Rows shift after each change of
// these, so look the row up again and do not keep it.
int rowOf(MediaLibrary& screen, const QString& name) {
    return int(names(screen.visibleAssets()).indexOf(name));
}

// Reads the model and not the painted cell; the role lets a test ask for the accessible text of a
// button cell, too.
QString cellText(MediaLibrary& screen, int row, int column, int role = Qt::DisplayRole) {
    QAbstractItemModel* model = screen.table()->model();
    return model->data(model->index(row, column), role).toString();
}

// The columns of the row buttons: "View", then "Copy link" or "Use photo".
constexpr int viewColumn = 4;

// Clicks the row's button `action` (0: "View", 1: "Copy link" or "Use photo")
// where the table draws it: each button in a cell of its own, 12 pixels in.
void clickRowButton(MediaLibrary& screen, const QString& name, int action) {
    QTableView* table = screen.table();
    const int row = rowOf(screen, name);
    // A failed check marks the test as failed but returns only from this helper, so the calling
    // test runs on.
    QVERIFY(row >= 0);
    const QRect cell = table->visualRect(table->model()->index(row, viewColumn + action));
    // 18 pixels from the cell's left edge is 6 pixels inside a button that starts at 12.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 18, cell.center().y()));
}


// Opens the row's FOLDER drop-down and chooses `folder` in it.
void chooseRowFolder(MediaLibrary& screen, const QString& name, const QString& folder) {
    QTableView* table = screen.table();
    const int row = rowOf(screen, name);
    QVERIFY(row >= 0);
    const QRect cell = table->visualRect(table->model()->index(row, 3));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QMenu* menu = nullptr;
    // The menu opens as a popup window of its own, so it is found through the application.
    QVERIFY(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    for (QAction* action : menu->actions()) {
        if (action->text() == folder) {
            // Triggering the action from code does not close the menu, so that is done by hand; an
            // open menu would be found as the active popup by the next call.
            action->trigger();
            menu->close();
            return;
        }
    }
    QFAIL("no such folder in the drop-down");
}

// Uses the arrow keys, so the screen hears of the choice as it would from a user. A combo that
// shows no item (index -1) is handled by the Down loop. Each key press must move the index, or the
// loop does not end.
void chooseItem(QComboBox* combo, const QString& text) {
    const int target = combo->findText(text);
    QVERIFY(target >= 0);
    combo->setFocus();
    while (combo->currentIndex() < target)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target)
        QTest::keyClick(combo, Qt::Key_Up);
}

QComboBox* folderFilter(MediaLibrary& screen) {
    return screen.findChild<QComboBox*>(QStringLiteral("MediaFolderFilter"));
}

QString shownError(MediaLibrary& screen) {
    auto* label = screen.findChild<QLabel*>(QStringLiteral("MediaLibraryError"));
    // `isVisibleTo` asks whether the label itself is hidden within the screen, whatever the state
    // of the window. A hidden label reads as an empty string, so stale text in it does not count.
    return label && label->isVisibleTo(&screen) ? label->text() : QString();
}

QString shownMessage(MediaLibrary& screen) {
    auto* label = screen.findChild<QLabel*>(QStringLiteral("MediaLibraryMessage"));
    return label && label->isVisibleTo(&screen) ? label->text() : QString();
}

// Returns at once when the operation has already ended, and false when it still runs after ten
// seconds.
bool waitIdle(MediaLibrary& screen) {
    return QTest::qWaitFor([&] { return !screen.isBusy(); }, 10000);
}

// The controls that wait while an operation runs, enabled or not.
QList<bool> controlsEnabled(MediaLibrary& screen) {
    return {buttonNamed(&screen, QStringLiteral("New folder"))->isEnabled(),
            buttonNamed(&screen, QStringLiteral("Upload"))->isEnabled(),
            buttonNamed(&screen, QStringLiteral("Refresh"))->isEnabled(), folderFilter(screen)->isEnabled()};
}

// `withFolderKey` tells two forms of unfiled apart: the key present with null, and no key at all.
Json assetJson(const char* name, const char* mime, Json folder, bool withFolderKey = true) {
    Json asset{{"id", "x"}, {"name", name}, {"size", 1}, {"mime", mime}, {"reference", "/media/uploads/x"}};
    if (withFolderKey)
        asset["folder_id"] = std::move(folder);
    return asset;
}

} // namespace

class MediaLibraryTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this after each test function and each data row, also after a failed one. A
    // dialog or menu left open by a failed check would otherwise be found by the next test.
    void cleanup() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && (qobject_cast<QDialog*>(widget) || qobject_cast<QMenu*>(widget)))
                widget->close();
        }
    }

    // ---------------------------------------------------------------- pure rules

    void visibleAssets_data() {
        // "all" and "root" are the screen's own values for no folder filter and for unfiled media;
        // other values are folder ids.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("photosOnly");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"Beach.JPG", "Unfiled.png", "Absent.png", "Talk.mp4", "Other.webp"};
        QTest::newRow("all") << "all" << false << "" << all;
        QTest::newRow("unfiled: null or absent") << "root" << false << ""
                                                 << QStringList{"Unfiled.png", "Absent.png"};
        QTest::newRow("a folder") << "f1" << false << "" << QStringList{"Beach.JPG", "Talk.mp4"};
        QTest::newRow("a folder that is gone") << "gone" << false << "" << QStringList{};
        QTest::newRow("photos only") << "all" << true << ""
                                     << QStringList{"Beach.JPG", "Unfiled.png", "Absent.png", "Other.webp"};
        // Folder f1 holds Beach.JPG and Talk.mp4; the photo rule then drops the video.
        QTest::newRow("photos only in a folder") << "f1" << true << "" << QStringList{"Beach.JPG"};
        QTest::newRow("search ignores case") << "all" << false << "beach" << QStringList{"Beach.JPG"};
        QTest::newRow("search is not trimmed") << "all" << false << " beach" << QStringList{};
        QTest::newRow("search inside the name") << "all" << false << ".PNG"
                                                << QStringList{"Unfiled.png", "Absent.png"};
        // The conditions add up: "root" leaves Unfiled.png and Absent.png, both are photos, and
        // "abs" matches only the second.
        QTest::newRow("all three") << "root" << true << "abs" << QStringList{"Absent.png"};
    }
    void visibleAssets() {
        QFETCH(QString, folder);
        QFETCH(bool, photosOnly);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        const Json library{{"contract_version", "tarnwick-media-v1"},
                           {"folders", Json::array({Json{{"id", "f1"}, {"name", "Trips"}},
                                                    Json{{"id", "f2"}, {"name", "Team"}}})},
                           {"assets", Json::array({assetJson("Beach.JPG", "image/jpeg", "f1"),
                                                   assetJson("Unfiled.png", "image/png", nullptr),
                                                   assetJson("Absent.png", "image/png", nullptr, false),
                                                   assetJson("Talk.mp4", "video/mp4", "f1"),
                                                   assetJson("Other.webp", "image/webp", "f2")})}};
        const MediaLibraryContent content = MediaLibraryContent::fromJson(library);
        QStringList shown;
        // The function returns positions in the full list, not assets, so they must be looked up
        // in the same list that was passed in.
        for (qsizetype position : visibleMediaAssets(content.assets, folder, photosOnly, search))
            shown << content.assets[position].name;
        QCOMPARE(shown, expected);
    }

    void sizeText_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one MB") << qint64(1048576) << "1.0 MB";
        // A megabyte is 1024 × 1024 bytes here: 2621440 / 1048576 = 2.5.
        QTest::newRow("two and a half") << qint64(2621440) << "2.5 MB";
        QTest::newRow("the largest") << qint64(26214400) << "25.0 MB";
        // 2048 / 1048576 is about 0.002, so a small file reads as 0.0 MB; there is no switch to a
        // smaller unit.
        QTest::newRow("a small photo") << qint64(2048) << "0.0 MB";
        // 1100000 / 1048576 is about 1.049, which rounds down to 1.0; with a million bytes to the
        // megabyte it would read 1.1.
        QTest::newRow("to the nearest tenth") << qint64(1100000) << "1.0 MB";
        QTest::newRow("rounded up") << qint64(1153434) << "1.1 MB";
    }
    void sizeText() {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(mediaSizeText(bytes), expected);
    }

    // ---------------------------------------------------------------- the two uses

    void pickerAndToolDiffer_data() {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("rowActions");
        QTest::newRow("the Media tool")
            << false << QStringList{"Beach.JPG", "Ridge.png", "Camp.png", "Crossing.mp4"}
            << "Photos and videos" << "View, Copy link";
        QTest::newRow("the photo picker")
            << true << QStringList{"Beach.JPG", "Ridge.png", "Camp.png"} << "Photos" << "View, Use photo";
    }
    void pickerAndToolDiffer() {
        QFETCH(bool, picker);
        QFETCH(QStringList, listed);
        QFETCH(QString, group);
        QFETCH(QString, rowActions);
        Fixture fixture;
        // One flag sets both arguments: the picker lists photos only and reports a choice, the
        // tool does neither.
        auto screen = openLibrary(fixture, picker, picker);
        QCOMPARE(names(screen->visibleAssets()), listed);
        // The button cells are read by their accessible text, which is what names them for
        // assistive technology.
        QCOMPARE(cellText(*screen, 0, 4, Qt::AccessibleTextRole) + QStringLiteral(", ") +
                     cellText(*screen, 0, 5, Qt::AccessibleTextRole),
                 rowActions);
        QCOMPARE(buttonNamed(screen.get(), QStringLiteral("Close")) != nullptr, picker);
        // The two button columns have empty headings.
        const QStringList headings{"FILE", "TYPE", "SIZE", "FOLDER", "", ""};
        for (int column = 0; column < headings.size(); ++column)
            QCOMPARE(screen->table()->model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
        QCOMPARE(cellText(*screen, 0, 1), QStringLiteral("Photo"));
        QCOMPARE(cellText(*screen, 0, 3), QStringLiteral("Trips"));
        // Row 2 is Camp.png, which has no folder, in both uses: the video dropped by the picker
        // comes after it.
        QCOMPARE(cellText(*screen, 2, 3), QStringLiteral("Unfiled"));
        // Only the tool has a row 3, the video.
        if (!picker)
            QCOMPARE(cellText(*screen, 3, 1), QStringLiteral("Video"));

        // `chosenFile` has no value, so this plays a user who cancels the file dialog.
        QTest::mouseClick(buttonNamed(screen.get(), QStringLiteral("Upload")), Qt::LeftButton);
        // No wait is needed: the scripted chooser returns a finished task.
        QCOMPARE(fixture.offered.size(), 1);
        QCOMPARE(fixture.offered[0].label, group);
        // Eight photo extensions, and two more for videos in the tool.
        QCOMPARE(fixture.offered[0].extensions.size(), picker ? 8 : 10);
        QVERIFY(fixture.offered[0].extensions.contains(QStringLiteral("heic")));
        QCOMPARE(fixture.offered[0].extensions.contains(QStringLiteral("mp4")), !picker);
        QVERIFY(!screen->isBusy()); // cancelled: nothing runs, nothing shows
        QCOMPARE(shownError(*screen), QString());
    }

    void allVideoLibraryInThePickerIsEmpty() {
        Fixture fixture;
        fixture.media.library["assets"] = Json::array();
        fixture.media.addAsset(QStringLiteral("Talk.mp4"), "video", QStringLiteral("mp4"));
        fixture.media.addAsset(QStringLiteral("Walk.webm"), "video 2", QStringLiteral("webm"));
        auto picker = openLibrary(fixture, true, true);
        // The library has two assets but the picker can show neither, so the message goes by what
        // is visible and not by what is stored.
        QCOMPARE(shownMessage(*picker),
                 QStringLiteral("No media in this folder. Upload photos or videos to reuse across your pages."));
        auto tool = openLibrary(fixture, false);
        QCOMPARE(tool->visibleAssets().size(), 2);
        QCOMPARE(shownMessage(*tool), QString());
    }

    void loadingAndFilters() {
        Fixture fixture;
        fixture.answerSlowly(300ms);
        // Built here and not with `openLibrary`, which would wait for the first load and hide the
        // states checked next.
        MediaLibrary screen(fixture.getter(), false, {}, fixture.dialogs(), linkSettings());
        QCOMPARE(fixture.requests("GET"), 0); // loads when first shown
        // "All media" and "Unfiled" are there before any library is.
        QCOMPARE(folderFilter(screen)->count(), 2);
        screen.show();
        QTRY_VERIFY(screen.isBusy());
        QCOMPARE(shownMessage(screen), QStringLiteral("Loading shared media…"));
        QVERIFY(waitIdle(screen));
        QCOMPARE(fixture.requests("GET"), 1);
        QStringList items;
        for (int i = 0; i < folderFilter(screen)->count(); ++i)
            items << folderFilter(screen)->itemText(i);
        QCOMPARE(items, (QStringList{"All media", "Unfiled", "Trips", "Team"}));
        QCOMPARE(folderFilter(screen)->currentText(), QStringLiteral("All media"));

        chooseItem(folderFilter(screen), QStringLiteral("Unfiled"));
        QCOMPARE(screen.folder(), QStringLiteral("root"));
        QCOMPARE(names(screen.visibleAssets()), QStringList{"Camp.png"});
        chooseItem(folderFilter(screen), QStringLiteral("Trips"));
        QCOMPARE(names(screen.visibleAssets()), (QStringList{"Beach.JPG", "Crossing.mp4"}));
        QCOMPARE(busName(folderFilter(screen)), QStringLiteral("Folder")); // not the folder it shows
        // The helper returns one text for each drop-down that is misread; joined, they become the
        // failure message.
        QVERIFY2(dropDownsMisread(&screen).isEmpty(), qPrintable(dropDownsMisread(&screen).join('\n')));
        QTest::keyClicks(screen.findChild<QLineEdit*>(QStringLiteral("MediaSearch")), QStringLiteral("beach"));
        QCOMPARE(screen.search(), QStringLiteral("beach"));
        QCOMPARE(names(screen.visibleAssets()), QStringList{"Beach.JPG"});
        // Keys are added to what is already typed, so the search is now "beachx", which matches
        // nothing.
        QTest::keyClicks(screen.findChild<QLineEdit*>(QStringLiteral("MediaSearch")), QStringLiteral("x"));
        QCOMPARE(shownMessage(screen),
                 QStringLiteral("No media in this folder. Upload photos or videos to reuse across your pages."));

        // A reload keeps the filters; a folder that has gone lists nothing.
        fixture.media.library["folders"].erase(0);
        // The assets of the removed folder move to Team, so the library stays consistent and none
        // of them still points to Trips.
        for (Json& asset : fixture.media.library["assets"]) {
            if (asset.contains("folder_id") && asset["folder_id"] == fixture.trips.toStdString())
                asset["folder_id"] = fixture.team.toStdString();
        }
        QTest::mouseClick(buttonNamed(&screen, QStringLiteral("Refresh")), Qt::LeftButton);
        QVERIFY(waitIdle(screen));
        QCOMPARE(screen.folder(), fixture.trips);
        QCOMPARE(screen.search(), QStringLiteral("beachx"));
        // The screen keeps the id of the vanished folder, but the drop-down has no item for it and
        // shows no choice.
        QCOMPARE(folderFilter(screen)->currentIndex(), -1);
        QVERIFY(screen.visibleAssets().isEmpty());
    }

    // ---------------------------------------------------------------- operations

    void uploadFilesIntoTheChosenFolder_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("filed");
        QTest::newRow("a folder") << "Team" << true;
        QTest::newRow("all media") << "All media" << false;
        QTest::newRow("unfiled") << "Unfiled" << false;
    }
    void uploadFilesIntoTheChosenFolder() {
        QFETCH(QString, filter);
        QFETCH(bool, filed);
        Fixture fixture;
        auto screen = openLibrary(fixture, false);
        // The filter decides where the upload goes, so it must be set before the click.
        chooseItem(folderFilter(*screen), filter);
        fixture.chosenFile = fixture.photoFile(QStringLiteral("Glacier camp.png"), 40);
        QTest::mouseClick(buttonNamed(screen.get(), QStringLiteral("Upload")), Qt::LeftButton);
        QVERIFY(waitIdle(*screen));
        QCOMPARE(shownError(*screen), QString());
        const Json& uploaded = fixture.media.assetNamed(QStringLiteral("Glacier camp.png"));
        QVERIFY(uploaded.is_object());
        // "All media" is no folder, so an upload there is unfiled just as under "Unfiled": its
        // folder is null.
        QCOMPARE_JSON(uploaded["folder_id"], filed ? Json(fixture.team.toStdString()) : Json());
        QCOMPARE(fixture.requests("GET"), 2); // reloaded
        QCOMPARE(screen->library()->assets.size(), 5);
        // An item's data holds the folder's value ("all", "root" or an id), while its text is only
        // the name.
        QCOMPARE(screen->folder(), folderFilter(*screen)->currentData().toString());
    }

    void oneOperationAtATimeButCopyLinkAlwaysWorks() {
        Fixture fixture;
        auto screen = openLibrary(fixture, false);
        // Set after the first load, so only the refresh is slow and the screen stays busy long
        // enough for the checks below.
        fixture.answerSlowly(400ms);
        QTest::mouseClick(buttonNamed(screen.get(), QStringLiteral("Refresh")), Qt::LeftButton);
        QVERIFY(screen->isBusy());
        QVERIFY(screen->findChild<QProgressBar*>()->isVisibleTo(screen.get()));
        QCOMPARE(controlsEnabled(*screen), (QList<bool>{false, false, false, false}));
        // Disabled buttons ignore clicks; the runner ignores calls while busy as well.
        QMetaObject::invokeMethod(buttonNamed(screen.get(), QStringLiteral("Upload")), "click");
        QMetaObject::invokeMethod(buttonNamed(screen.get(), QStringLiteral("Refresh")), "click");
        clickRowButton(*screen, QStringLiteral("Camp.png"), 0); // "View" waits too
        QVERIFY(fixture.offered.isEmpty());

        // Emptied first, so text left from an earlier copy cannot satisfy the check.
        QGuiApplication::clipboard()->clear();
        clickRowButton(*screen, QStringLiteral("Camp.png"), 1);
        const QString reference = textOf(fixture.media.assetNamed(QStringLiteral("Camp.png"))["reference"]);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://www.tarnwick.test") + reference);

        QVERIFY(waitIdle(*screen));
        // The first load and one refresh: the clicks made while busy were dropped and not queued.
        QCOMPARE(fixture.requests("GET"), 2);
        QCOMPARE(controlsEnabled(*screen), (QList<bool>{true, true, true, true}));
        QVERIFY(!screen->findChild<QProgressBar*>()->isVisibleTo(screen.get()));
    }

    void newFolder_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        // How many requests reach the service: 0 where the screen must refuse the name itself.
        QTest::addColumn<int>("posts");
        QTest::newRow("cancelled") << true << "" << "" << 0;
        QTest::newRow("empty") << false << "" << "Bad state: Enter a folder name." << 0;
        // Spaces alone count as empty and are refused without a request.
        QTest::newRow("blank") << false << "  " << "Bad state: Enter a folder name." << 0;
        // A duplicate is refused only after the request was sent, hence one POST together with an
        // error.
        QTest::newRow("existing") << false << "Trips" << "Bad state: That folder already exists." << 1;
        // The surrounding spaces must be gone from the new folder's name, as the check of item 4
        // shows.
        QTest::newRow("new") << false << " Iceland 2026 " << "" << 1;
    }
    void newFolder() {
        QFETCH(bool, cancelled);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(int, posts);
        Fixture fixture;
        auto screen = openLibrary(fixture, false);
        chooseItem(folderFilter(*screen), QStringLiteral("Team"));
        // Otherwise the name stays without a value, which the scripted prompt returns as a cancel.
        if (!cancelled)
            fixture.folderName = typed;
        // Set up before the click, so it hears an alert raised during the operation.
        HeardAlerts heard;
        QTest::mouseClick(buttonNamed(screen.get(), QStringLiteral("New folder")), Qt::LeftButton);
        QVERIFY(waitIdle(*screen));
        QCOMPARE(fixture.folderPrompts, 1);
        QCOMPARE(shownError(*screen), error);
        // The error is said as it appears, once.
        QTRY_COMPARE(heard.texts(), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(fixture.requests("POST", QStringLiteral("/website/media/folders")), posts);
        // One POST is not enough to mean success: the "existing" row also sends one, but ends in
        // an error.
        const bool created = posts == 1 && error.isEmpty();
        QCOMPARE(fixture.requests("GET"), created ? 2 : 1);
        // Two fixed items and two folders make 4; a new folder makes 5.
        QCOMPARE(folderFilter(*screen)->count(), created ? 5 : 4);
        if (created)
            QCOMPARE(folderFilter(*screen)->itemText(4), QStringLiteral("Iceland 2026"));
        // A failure keeps the library, the folder and the search.
        QCOMPARE(screen->folder(), fixture.team);
        QCOMPARE(names(screen->visibleAssets()), QStringList{"Ridge.png"});
    }

    void moveShowsTheOldFolderUntilTheReload() {
        Fixture fixture;
        auto screen = openLibrary(fixture, false);
        // The slow reload leaves a gap in which the service has the new folder while the screen
        // still has the old list.
        fixture.answerSlowly(300ms);
        // Taken before the move, because the row is read again while the old list is still shown.
        const int camp = rowOf(*screen, QStringLiteral("Camp.png"));
        chooseRowFolder(*screen, QStringLiteral("Camp.png"), QStringLiteral("Team"));
        QVERIFY(screen->isBusy());
        // Waits for the service to have the move; only then does the next check show that the cell
        // waits for the reload.
        QTRY_VERIFY(member(fixture.media.assetNamed(QStringLiteral("Camp.png")), "folder_id") == fixture.team.toStdString());
        QCOMPARE(cellText(*screen, camp, 3), QStringLiteral("Unfiled"));
        QVERIFY(waitIdle(*screen));
        QCOMPARE(cellText(*screen, rowOf(*screen, QStringLiteral("Camp.png")), 3), QStringLiteral("Team"));

        chooseRowFolder(*screen, QStringLiteral("Beach.JPG"), QStringLiteral("Unfiled"));
        QVERIFY(waitIdle(*screen));
        // Choosing "Unfiled" stores null, not the "root" value used by the filter.
        QCOMPARE_JSON(fixture.media.assetNamed(QStringLiteral("Beach.JPG"))["folder_id"], Json());
        // The first load and one reload after each of the two moves.
        QCOMPARE(fixture.requests("GET"), 3);
    }

    void viewingAnImageKeepsTheOperationUntilClose() {
        Fixture fixture;
        // The last argument leaves the image viewer unscripted, so the console's own dialog opens.
        auto screen = openLibrary(fixture, false, false, false);
        clickRowButton(*screen, QStringLiteral("Ridge.png"), 0);
        QDialog* viewer = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (viewer = shownDialog(QStringLiteral("MediaPreviewDialog"))); }));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Ridge.png"));
        QVERIFY(viewer->findChild<QLabel*>(QStringLiteral("MediaPreviewImage")));
        // Gives the event loop time, so that an operation ending with the dialog still open would
        // be noticed.
        QTest::qWait(50);
        QVERIFY(screen->isBusy());
        QVERIFY(screen->findChild<QProgressBar*>()->isVisibleTo(screen.get()));
        QCOMPARE(controlsEnabled(*screen), (QList<bool>{false, false, false, false}));
        // The file was brought into the cache, verified, before it was shown.
        const QString name = textOf(fixture.media.assetNamed(QStringLiteral("Ridge.png"))["id"]);
        // The cached file carries the asset's id as its name; its size matches the bytes the
        // service was given for Ridge.png.
        QCOMPARE(QFile(fixture.cache.filePath(name)).size(), tinyPng(2).size());

        QTest::mouseClick(buttonNamed(viewer, QStringLiteral("Close")), Qt::LeftButton);
        QVERIFY(waitIdle(*screen));
        QCOMPARE(controlsEnabled(*screen), (QList<bool>{true, true, true, true}));
        QCOMPARE(shownError(*screen), QString());
    }

    void viewingAVideoOpensThePlayer_data() {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("error");
        QTest::newRow("opened") << true << "";
        QTest::newRow("no player") << false << "Bad state: Could not open video.";
    }
    void viewingAVideoOpensThePlayer() {
        QFETCH(bool, opens);
        QFETCH(QString, error);
        Fixture fixture;
        fixture.videoOpens = opens;
        auto screen = openLibrary(fixture, false);
        clickRowButton(*screen, QStringLiteral("Crossing.mp4"), 0);
        QVERIFY(waitIdle(*screen));
        const QString name = textOf(fixture.media.assetNamed(QStringLiteral("Crossing.mp4"))["id"]);
        // The player is asked in both rows and gets the cached file, not a web address; only its
        // answer differs.
        QCOMPARE(fixture.videosOpened, QStringList{fixture.cache.filePath(name)});
        QVERIFY(fixture.imagesShown.isEmpty());
        QCOMPARE(shownError(*screen), error);
    }

    void failuresShowTheirKindAndKeepTheScreen_data() {
        QTest::addColumn<bool>("getterFails");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // The status plays no part in this row: the getter fails before a request is made.
        QTest::newRow("no session") << true << 200 << "Bad state: An Ops connection is required.";
        QTest::newRow("service failure") << false << 500
                                         << "Bad state: Media service failed (500). Your website content is unchanged.";
    }
    void failuresShowTheirKindAndKeepTheScreen() {
        QFETCH(bool, getterFails);
        QFETCH(int, status);
        QFETCH(QString, error);
        Fixture fixture;
        auto screen = openLibrary(fixture, false);
        // Folder and search are set before the failure, so the checks below can show that both
        // survive it.
        chooseItem(folderFilter(*screen), QStringLiteral("Trips"));
        // Of the two assets in Trips only Beach.JPG contains a "b", whatever its case.
        QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("MediaSearch")), QStringLiteral("b"));
        fixture.getterFails = getterFails;
        fixture.service.route("GET", libraryPath, FakeResponse::json(status, "{}"));
        QTest::mouseClick(buttonNamed(screen.get(), QStringLiteral("Refresh")), Qt::LeftButton);
        QVERIFY(waitIdle(*screen));
        QCOMPARE(shownError(*screen), error);
        // The four assets come from the first load; the failed refresh did not replace them.
        QCOMPARE(screen->library()->assets.size(), 4);
        QCOMPARE(screen->folder(), fixture.trips);
        QCOMPARE(names(screen->visibleAssets()), QStringList{"Beach.JPG"});
        QCOMPARE(controlsEnabled(*screen), (QList<bool>{true, true, true, true}));

        // The next operation clears it; the user retries.
        fixture.getterFails = false;
        // Brings back a working answer, since the failing route above had replaced it.
        fixture.service.route("GET", libraryPath, [&fixture](const RecordedRequest&) {
            return FakeResponse::json(200, encodeJson(fixture.media.library));
        });
        QTest::mouseClick(buttonNamed(screen.get(), QStringLiteral("Refresh")), Qt::LeftButton);
        QVERIFY(waitIdle(*screen));
        QCOMPARE(shownError(*screen), QString());
    }

    void firstLoadFailureLeavesNoLibrary() {
        Fixture fixture;
        // Must be set before the screen opens, because the first load starts when it is shown.
        fixture.getterFails = true;
        auto screen = openLibrary(fixture, false);
        QCOMPARE(shownError(*screen), QStringLiteral("Bad state: An Ops connection is required."));
        QVERIFY(!screen->library());
        // With no library yet the loading text stays, next to the error.
        QCOMPARE(shownMessage(*screen), QStringLiteral("Loading shared media…"));
    }

    void closingDuringAnOperationChangesNothing() {
        Fixture fixture;
        auto screen = openLibrary(fixture, false, true);
        fixture.answerSlowly(200ms);
        QTest::mouseClick(buttonNamed(screen.get(), QStringLiteral("Refresh")), Qt::LeftButton);
        QVERIFY(screen->isBusy());
        // Destroys the screen while its refresh is still waiting for the reply.
        screen.reset();
        // The request may reach the service only after the screen has gone, so this waits for it.
        QTRY_COMPARE(fixture.requests("GET"), 2);
        QTest::qWait(400); // the reply arrives for a screen that has gone

        // "Use photo" of a screen that closes while the photo is fetched calls nobody.
        QStringList picked;
        auto picker = openLibrary(fixture, true, true, true, &picked);
        // The rest of the path after the prefix is the asset's id, which finds its bytes. The
        // delay keeps the fetch running while the picker is closed.
        fixture.service.routePrefix("GET", QStringLiteral("/website/media/assets/"), [&fixture](const RecordedRequest& request) {
            FakeResponse response = FakeResponse::text(
                200, fixture.media.files.value(request.path.mid(QStringLiteral("/website/media/assets/").size())),
                "image/png");
            response.delay = 200ms;
            return response;
        });
        clickRowButton(*picker, QStringLiteral("Camp.png"), 1);
        QVERIFY(picker->isBusy());
        picker.reset();
        QTest::qWait(400);
        // The wait above is longer than the delayed reply, so a late call would have filled the
        // list by now.
        QVERIFY(picked.isEmpty());
    }

    // Every control of a row from the keyboard, found as assistive technology
    // finds it: Tab reaches the table, the arrows its cells, Space or Return
    // presses the control there.
    void rowControlsFromTheKeyboard() {
        Fixture fixture;
        auto screen = openLibrary(fixture, false);
        // Waits for the window to be on screen before the keyboard is given to one of its widgets.
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QTableView* table = screen->table();
        // Hides the helper function `names` for the rest of this test.
        const QStringList names = accessibleCellNames(table);
        // One button for each of the four assets.
        QCOMPARE(names.count(QStringLiteral("View")), 4);
        QCOMPARE(names.count(QStringLiteral("Copy link")), 4);
        QVERIFY(names.contains(QStringLiteral("Unfiled")));

        giveKeyboard(screen->findChild<QLineEdit*>(QStringLiteral("MediaSearch")));
        // At most five Tabs, so a table that cannot be reached fails the next check and does not
        // loop for ever.
        for (int step = 0; step < 5 && screen->focusWidget() != table; ++step)
            QTest::keyClick(screen->focusWidget(), Qt::Key_Tab);
        QCOMPARE(screen->focusWidget(), table);
        const int camp = rowOf(*screen, QStringLiteral("Camp.png"));

        QVERIFY(arrowToCell(table, camp, viewColumn));
        QTest::keyClick(table, Qt::Key_Space);
        QVERIFY(waitIdle(*screen));
        QCOMPARE(fixture.imagesShown.size(), 1);
        // The space ends the name in the recorded text; the file size follows it.
        QVERIFY(fixture.imagesShown[0].startsWith(QStringLiteral("Camp.png ")));

        QGuiApplication::clipboard()->clear();
        QVERIFY(arrowToCell(table, camp, viewColumn + 1));
        QTest::keyClick(table, Qt::Key_Return);
        const QString reference = textOf(fixture.media.assetNamed(QStringLiteral("Camp.png"))["reference"]);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://www.tarnwick.test") + reference);

        // The FOLDER drop-down opens its menu; the keyboard chooses in it.
        QVERIFY(arrowToCell(table, camp, 3));
        QTest::keyClick(table, Qt::Key_Space);
        QMenu* menu = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        QAction* team = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Team"))
                team = action;
        // Checked before the loop below, which would not end if there were no such item to reach.
        QVERIFY(team);
        // Moves the highlight as a user would, so the choice is made by Return and not by
        // triggering the action.
        while (menu->activeAction() != team)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(waitIdle(*screen));
        QCOMPARE(textOf(fixture.media.assetNamed(QStringLiteral("Camp.png"))["folder_id"]), fixture.team);

        // In the photo dialog: "Use photo".
        QStringList picked;
        // A second screen on the same service, opened while the first is still there.
        auto picker = openLibrary(fixture, true, true, true, &picked);
        QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
        QTableView* pickerTable = picker->table();
        // Three and not four: the picker leaves out the video.
        QCOMPARE(accessibleCellNames(pickerTable).count(QStringLiteral("Use photo")), 3);
        giveKeyboard(pickerTable);
        QVERIFY(arrowToCell(pickerTable, rowOf(*picker, QStringLiteral("Ridge.png")), viewColumn + 1));
        QTest::keyClick(pickerTable, Qt::Key_Space);
        QVERIFY(waitIdle(*picker));
        // The callback receives the asset's reference, not its id or a full link.
        QCOMPARE(picked, QStringList{textOf(fixture.media.assetNamed(QStringLiteral("Ridge.png"))["reference"])});
    }

    void usePhotoFetchesThePhotoFirst() {
        Fixture fixture;
        QStringList picked;
        auto screen = openLibrary(fixture, true, true, true, &picked);
        clickRowButton(*screen, QStringLiteral("Camp.png"), 1);
        QVERIFY(waitIdle(*screen));
        const Json& camp = fixture.media.assetNamed(QStringLiteral("Camp.png"));
        QCOMPARE(picked, QStringList{textOf(camp["reference"])});
        // The file in the cache shows that the photo itself was fetched, not just its reference
        // handed on.
        QVERIFY(QFile::exists(fixture.cache.filePath(textOf(camp["id"]))));
        QVERIFY(fixture.media.files.contains(textOf(camp["id"])));
    }
};

QTEST_MAIN(MediaLibraryTest)
#include "media-library-test.moc"
