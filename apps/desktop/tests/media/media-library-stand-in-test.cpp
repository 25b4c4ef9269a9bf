// The Media tool against the stand-in services: list the sample library, upload
// a photo into a folder, file it elsewhere, search, and view a photo.
#include "media/media-library.h"
#include "support/fake-media-library.h"
#include "support/find-widgets.h"
#include "support/stand-in-run.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

QCoro::Task<MediaStore> storeTask(MediaStore store) {
    co_return store;
}

// Wraps a known value in a finished task, so a scripted dialog can be awaited like a real one.
template <typename T> QCoro::Task<T> ready(T value) {
    co_return value;
}

// The position among the visible assets serves as the table row, so it changes with the filter and
// the search; -1 means the asset is not listed now.
int rowOf(MediaLibrary& screen, const QString& name) {
    const QList<MediaAsset> assets = screen.visibleAssets();
    for (int row = 0; row < assets.size(); ++row) {
        if (assets[row].name == name)
            return row;
    }
    return -1;
}

// Steps with the arrow keys, so the screen hears of the choice as it would from a user. At most
// one of the loops runs: from item 0 to item 3 it presses Down three times. A failed check returns
// from this helper only, not from the test.
void chooseItem(QComboBox* combo, const QString& text) {
    const int target = combo->findText(text);
    QVERIFY(target >= 0);
    while (combo->currentIndex() < target)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target)
        QTest::keyClick(combo, Qt::Key_Up);
}

} // namespace

class MediaLibraryStandInTest : public QObject {
    Q_OBJECT

  private slots:
    void theMediaToolOnTheStandIn() {
        StandInRun standIn;
        QVERIFY2(standIn.start(), standIn.output().constData());
        const QString token = standIn.signIn();
        QVERIFY(!token.isEmpty());
        Settings settings = Settings::build();
        settings.apiBaseUrl = standIn.apiUrl();
        QTemporaryDir cache;
        QTemporaryDir files;
        const QString upload = writeTestFile(files.filePath(QStringLiteral("Stand-in test photo.png")), tinyPng(77));

        QStringList shown;
        MediaLibraryDialogs dialogs;
        dialogs.chooseFile = [upload](QWidget*, MediaFileGroup) { return ready(std::optional<QString>(upload)); };
        // Each view appends two entries, name then path: the first view fills 0 and 1, the second
        // 2 and 3.
        dialogs.showImage = [&shown](QWidget*, QString name, QString path) -> QCoro::Task<> {
            shown << name << path;
            co_return;
        };
        MediaLibrary screen(
            [token, settings, cachePath = cache.path()] {
                // Each call builds a new store, but all of them use the same cache folder.
                return storeTask(MediaStore(token, settings, mediaStoreLimits(), cachePath));
            },
            false, {}, dialogs, settings);
        screen.resize(1200, 800);
        screen.show();
        // Both conditions are needed: a screen that has not begun its first load could be idle
        // with no library yet.
        QTRY_VERIFY_WITH_TIMEOUT(screen.library() && !screen.isBusy(), 10000);
        QCOMPARE(screen.error(), std::nullopt);
        const int sampleAssets = int(screen.library()->assets.size());
        QVERIFY(sampleAssets >= 12);
        QVERIFY(screen.library()->folders.size() >= 3);

        // Upload into the first folder.
        auto* filter = screen.findChild<QComboBox*>(QStringLiteral("MediaFolderFilter"));
        // Items 0 and 1 are the fixed entries "All media" and "Unfiled", so the folders begin at
        // 2. The folder count checked above guarantees items 2 and 3.
        const QString firstFolder = filter->itemText(2);
        chooseItem(filter, firstFolder);
        QTest::mouseClick(buttonNamed(&screen, QStringLiteral("Upload")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isBusy(), 10000);
        QCOMPARE(screen.error(), std::nullopt);
        QCOMPARE(screen.library()->assets.size(), sampleAssets + 1);
        int row = rowOf(screen, QStringLiteral("Stand-in test photo.png"));
        QVERIFY(row >= 0);

        // File it into the second folder.
        const QString secondFolder = filter->itemText(3);
        QTableView* table = screen.table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 3)).center());
        QMenu* menu = nullptr;
        // The menu is a popup window of its own, so it is looked up through the application and
        // not among the screen's children.
        QVERIFY(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        for (QAction* action : menu->actions()) {
            if (action->text() == secondFolder)
                action->trigger();
        }
        menu->close();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isBusy(), 10000);
        QCOMPARE(screen.error(), std::nullopt);
        QCOMPARE(rowOf(screen, QStringLiteral("Stand-in test photo.png")), -1); // no longer in the first folder
        chooseItem(filter, secondFolder);
        QVERIFY(rowOf(screen, QStringLiteral("Stand-in test photo.png")) >= 0);

        // Search, then view it.
        chooseItem(filter, QStringLiteral("All media"));
        QTest::keyClicks(screen.findChild<QLineEdit*>(QStringLiteral("MediaSearch")), QStringLiteral("STAND-IN"));
        QCOMPARE(screen.visibleAssets().size(), 1);
        row = rowOf(screen, QStringLiteral("Stand-in test photo.png"));
        QCOMPARE(row, 0);
        const QRect actions = table->visualRect(table->model()->index(row, 4));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(actions.left() + 18, actions.center().y()));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isBusy(), 10000);
        QCOMPARE(screen.error(), std::nullopt);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], QStringLiteral("Stand-in test photo.png"));
        QFile viewed(shown[1]);
        QVERIFY(viewed.open(QIODevice::ReadOnly));
        // The viewed file holds the very bytes that were uploaded.
        QCOMPARE(viewed.readAll(), tinyPng(77));

        // A sample photo comes from the service into the cache first.
        screen.findChild<QLineEdit*>(QStringLiteral("MediaSearch"))->clear();
        const MediaAsset sample = screen.visibleAssets().constFirst();
        // `actions` was measured with one row listed; row 0 stays in the same place now that the
        // search is cleared, so the click lands on the first asset's button.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(actions.left() + 18, actions.center().y()));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isBusy(), 10000);
        QCOMPARE(screen.error(), std::nullopt);
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[2], sample.name);
        QCOMPARE(QFileInfo(shown[3]).size(), sample.size);
        // The cached file is named by the asset's id alone, without a suffix.
        QCOMPARE(shown[3], cache.filePath(sample.id));
    }
};

QTEST_MAIN(MediaLibraryStandInTest)
#include "media-library-stand-in-test.moc"
