// The trip editor frame, used as a user would: tabs, the way back to the list,
// the Timeline pointer, the summary column, removal and Save & publish.
#include "support/bus-reading.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/large-photo.h"
#include "support/trip-fixtures.h"
#include "support/workspace-fixtures.h"
#include "website-editor/form-answers/form-answers.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/trips/trip-booking-editor.h"
#include "website-editor/trips/trip-editor.h"
#include "website-editor/trips/trip-participants.h"
#include "website-editor/trips/trip-photos-tab.h"
#include "website-editor/trips/trip-timeline.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// Used both for the file written in initTestCase and for the reference in trip-a's record; the two
// must agree or the summary finds no photo.
const QString photoName = QString(64, QLatin1Char('c')) + QStringLiteral(".jpg");

// The flags the workspace would give, changed by the test.
struct Flags {
    bool busy = false;
    bool websiteLoaded = true;
    // Separate from the row that Fixture puts into the catalogue: a trip can have a row there and
    // still not count as saved.
    bool inSavedCatalog = false;
    int saves = 0;
};

// Two contrasting trips: trip-a has a photo, two categories and a catalogue row, trip-b has none
// of these. A test changes the flags and the editor reads them through its callbacks.
struct Fixture {
    std::unique_ptr<EditorState> state;
    std::shared_ptr<Flags> flags = std::make_shared<Flags>();

    Fixture() {
        state = stateWithTrips(Json::array({
            tripRecord("trip-a", "Alpine Medicine", "Nov. 2nd – Nov. 9th, 2026",
                       {"Hiking & Mountaineering CME", "Wellness & Leadership"},
                       "/media/uploads/" + photoName),
            tripRecord("trip-b", "Bighorn Medicine", "Spring 2025", {}),
        }));
        state->tripCatalog()["trip-a"] =
            tripConfiguration("trip-a", "Alpine Medicine", "2026-11-02", "2026-11-09", 12, 3);
    }

    // Opens a trip the way the workspace would: the state is told about it first, then the editor
    // is built and shown. The caller owns the editor and must let it go before the fixture, since
    // the bindings hold a plain pointer to the state.
    std::unique_ptr<TripEditor> editor(const char* id, const WebsiteMediaFolders& folders) {
        TripEditorBindings bindings;
        bindings.tripId = id;
        bindings.trip = tripWithId(*state, id);
        bindings.state = state.get();
        // The callbacks share ownership of the flags, so they stay valid however long the editor
        // keeps them, and they see each later change.
        std::shared_ptr<Flags> f = flags;
        bindings.onSave = [f] { ++f->saves; };
        bindings.busy = [f] { return f->busy; };
        bindings.websiteLoaded = [f] { return f->websiteLoaded; };
        bindings.inSavedCatalog = [f] { return f->inSavedCatalog; };
        state->openTrip(bindings.trip);
        auto made = std::make_unique<TripEditor>(bindings, folders);
        made->resize(1280, 1600);
        made->show();
        return made;
    }
};

// Finds a tab button by its "tripTab" property and accessible name, which holds the plain label
// with a single "&". The property keeps out other buttons with the same name. Returns null if
// there is none.
QPushButton* tab(QWidget* editor, const QString& label) {
    for (QPushButton* button : editor->findChildren<QPushButton*>()) {
        if (button->property("tripTab").toBool() && button->accessibleName() == label)
            return button;
    }
    return nullptr;
}

// Searches the application's top-level windows, as the dialog is one of its own. Only a visible
// one counts, so null also means that the dialog has been closed.
QDialog* removalDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == QStringLiteral("Remove this trip?"))
            return dialog;
    }
    return nullptr;
}

} // namespace

class TripEditorTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs once before the tests and writes the photo to disk. The picture is 400 by 200, a
    // different shape from the 190 by 125 that the summary shows.
    void initTestCase() {
        QVERIFY(m_media.isValid());
        QImage photo(400, 200, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QVERIFY(photo.save(QDir(m_media.path()).filePath(photoName), "JPEG"));
        m_folders = {m_media.path(), m_media.path() + QStringLiteral("/public")};
    }

    // The seven tabs read as page tabs on the accessibility bus, the shown one selected.
    void everyTripOpensOnDetails() {
        Fixture fixture;
        auto a = fixture.editor("trip-a", m_folders);
        QCOMPARE(a->selectedTab(), int(TripEditor::Details));
        QCOMPARE(pageTabs(a.get()), (QStringList{"Details", "Page content", "Photos", "Spots & payments",
                                                 "Participants", "Waitlist", "Timeline & Automation"}));
        QCOMPARE(chosenTabs(a.get()), QStringList{"Details"});
        QTest::mouseClick(tab(a.get(), "Photos"), Qt::LeftButton);
        QCOMPARE(a->selectedTab(), int(TripEditor::Photos));
        QCOMPARE(chosenTabs(a.get()), QStringList{"Photos"});
        // The type of the shown widget is checked too, since a marked button alone would not prove
        // that the content changed.
        QVERIFY(qobject_cast<TripPhotosTab*>(a->tabView()));

        // Going back only clears the selection; both trips stay in the list.
        QTest::mouseClick(buttonNamed(a.get(), "All trips"), Qt::LeftButton);
        QVERIFY(!fixture.state->selectedTrip());
        QCOMPARE(fixture.state->trips().size(), 2);
        // The first editor was left on Photos. The next trip has to open on Details all the same.
        a.reset();
        auto b = fixture.editor("trip-b", m_folders);
        QCOMPARE(b->selectedTab(), int(TripEditor::Details));
        QCOMPARE(shownTextStartingWith(b.get(), "Bighorn"), QStringLiteral("Bighorn Medicine"));
    }

    void theHeaderShowsTitleAndUnpublishedEdits() {
        Fixture fixture;
        auto editor = fixture.editor("trip-a", m_folders);
        QVERIFY(shownTextStartingWith(editor.get(), "Unpublished").isEmpty());
        TripDraft& trip = *tripWithId(*fixture.state, "trip-a");
        // Edited through the state, not the editor: title and notice must follow without a call to
        // refresh().
        fixture.state->editTrip(trip, [&trip] { trip.title = QStringLiteral("Alpine Medicine II"); });
        QCOMPARE(editor->findChild<QLabel*>("TripEditorTitle")->text(), QStringLiteral("Alpine Medicine II"));
        QCOMPARE(shownTextStartingWith(editor.get(), "Unpublished"), QStringLiteral("Unpublished edits"));
    }

    void timelinePointsToSpotsUntilTheTripIsInTheCatalogue() {
        Fixture fixture;
        auto editor = fixture.editor("trip-a", m_folders);
        // The trip already has a catalogue row, but inSavedCatalog is still false, and that is
        // what decides for the pointer.
        QTest::mouseClick(tab(editor.get(), "Timeline & Automation"), Qt::LeftButton);
        QCOMPARE(
            shownTextStartingWith(editor->tabView(), "Set up"),
            QStringLiteral("Set up and save this trip’s Spots & payments before adding payment dates, forms, "
                           "emails or notes."));
        QTest::mouseClick(buttonNamed(editor->tabView(), "Open Spots & payments"), Qt::LeftButton);
        QCOMPARE(editor->selectedTab(), int(TripEditor::SpotsAndPayments));
        QCOMPARE(chosenTabs(editor.get()), QStringList{"Spots & payments"});
        QVERIFY(qobject_cast<TripBookingEditor*>(editor->tabView()));

        // Unsaved row edits, then the trip's first catalogue save: the timeline's slot from the next redraw.
        QTest::mouseClick(buttonNamed(editor->tabView(), "Add product"), Qt::LeftButton);
        // Setting the flag tells the editor nothing. The click on the tab below makes it ask
        // again, and the timeline takes the place of the pointer.
        fixture.flags->inSavedCatalog = true;
        QTest::mouseClick(tab(editor.get(), "Timeline & Automation"), Qt::LeftButton);
        QCOMPARE(editor->tabView()->objectName(), QStringLiteral("trip-timeline-trip-a"));
        QVERIFY(qobject_cast<TripTimeline*>(editor->tabView()));
        QVERIFY(shownTextStartingWith(editor->tabView(), "Set up").isEmpty());
    }

    // The object names end in the trip's id, which ties each of these tabs to its trip.
    void tabsOfTheTripHaveItsIdentity() {
        Fixture fixture;
        auto editor = fixture.editor("trip-a", m_folders);
        QTest::mouseClick(tab(editor.get(), "Participants"), Qt::LeftButton);
        QCOMPARE(editor->tabView()->objectName(), QStringLiteral("trip-participants-trip-a"));
        QVERIFY(qobject_cast<TripParticipants*>(editor->tabView()));
        QTest::mouseClick(tab(editor.get(), "Waitlist"), Qt::LeftButton);
        QCOMPARE(editor->tabView()->objectName(), QStringLiteral("trip-waitlist-trip-a"));
        QVERIFY(editor->tabView()->findChild<FormAnswers*>());
    }

    // The two widths on either side of the limit: exactly 1000 is not enough, 1001 is.
    void theSummaryColumnNeedsMoreThan1000Pixels_data() {
        QTest::addColumn<int>("bodyWidth");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1000") << 1000 << false;
        QTest::newRow("1001") << 1001 << true;
    }
    void theSummaryColumnNeedsMoreThan1000Pixels() {
        QFETCH(int, bodyWidth);
        QFETCH(bool, shown);
        Fixture fixture;
        auto editor = fixture.editor("trip-a", m_folders);
        // The body is the window less one margin on each side, so adding both margins gives the
        // body exactly the width wanted.
        editor->resize(bodyWidth + 2 * TripEditor::pageMargin, 1600);
        QTRY_COMPARE(editor->findChild<QWidget*>("TripEditorBody")->width(), bodyWidth);
        QCOMPARE(editor->showsSummary(), shown);
    }

    // A tab taller than the window brings a scroll bar, which narrows the body; the
    // summary column stays as the window's width decides, whichever tab is shown, and
    // shares the body with the panel without a gap.
    void theSummaryColumnIgnoresTheScrollBar_data() {
        // At 700 the taller tabs no longer fit and the scroll bar appears.
        QTest::addColumn<int>("height");
        QTest::newRow("no scroll bar") << 1600;
        QTest::newRow("scroll bar") << 700;
    }
    void theSummaryColumnIgnoresTheScrollBar() {
        QFETCH(int, height);
        // Applies to the whole application, so it is taken off again at the end to keep it out of
        // later tests.
        qApp->setStyleSheet(opsStyleSheet()); // the console's scroll bars
        Fixture fixture;
        auto editor = fixture.editor("trip-a", m_folders);
        // Only 8 pixels above the limit. A scroll bar of 8 pixels or more brings the body down to
        // 1000 or less, so a decision based on the body's width would hide the summary.
        editor->resize(1008 + 2 * TripEditor::pageMargin, height);
        QWidget* body = editor->findChild<QWidget*>("TripEditorBody");
        // Photos comes twice, reached once from Details and once from Spots & payments, so that
        // the tab shown before it makes no difference.
        for (const char* label : {"Details", "Photos", "Spots & payments", "Photos"}) {
            QTest::mouseClick(tab(editor.get(), label), Qt::LeftButton);
            QTest::qWait(50); // the layouts settle, the scroll bar comes or goes
            // The panel is two levels above the shown tab; a change to the nesting of these
            // widgets has to be followed here.
            QWidget* panel = editor->tabView()->parentWidget()->parentWidget();
            QVERIFY2(editor->showsSummary(), label);
            // Whatever the scroll bar takes must come off the panel. With a body of 1008 the panel
            // gets 984 less the summary's width.
            QCOMPARE(panel->width() + TripEditor::summaryWidth + 24, body->width());
        }
        qApp->setStyleSheet(QString());
    }

    void theSummaryShowsAPhoneSizedPhoto() {
        const QString reference = largePhotoInto(m_media.path());
        Fixture fixture;
        // Replaces the fixture's trips before the editor is built, so trip-a now refers to the
        // large photo.
        fixture.state = stateWithTrips(Json::array({tripRecord("trip-a", "Alpine Medicine", "Spring 2027", {}, reference)}));
        auto editor = fixture.editor("trip-a", m_folders);
        auto* photo = editor->findChild<QLabel*>("GalleryPhoto");
        // A large photo may arrive some time after the editor is shown, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!photo->pixmap().isNull(), 20000);
        QVERIFY(photo->isVisibleTo(editor.get()));
        // The size is compared independently of the screen's pixel ratio, so 190 by 125 holds on a
        // high-density screen as well.
        QCOMPARE(photo->pixmap().deviceIndependentSize().toSize(), QSize(190, 125));
    }

    void theSummaryShowsPhotoTitleDatesAndListings() {
        Fixture fixture;
        auto editor = fixture.editor("trip-a", m_folders);
        QWidget* summary = editor->findChild<QWidget*>("TripSummary");
        QVERIFY(summary->isVisible());
        auto* photo = summary->findChild<QLabel*>("GalleryPhoto");
        QVERIFY(photo->isVisibleTo(summary));
        QCOMPARE(photo->pixmap().deviceIndependentSize().toSize(), QSize(190, 125));
        QCOMPARE(summary->findChild<QLabel*>("SummaryDates")->text(),
                 QStringLiteral("Nov. 2nd – Nov. 9th, 2026"));
        QCOMPARE(summary->findChild<QLabel*>("SummaryListings")->text(),
                 QStringLiteral("All Trips\nHiking & Mountaineering CME\nWellness & Leadership"));

        // Both editors are open now, so the lookups below start from the second one's summary.
        auto other = fixture.editor("trip-b", m_folders);
        QWidget* plain = other->findChild<QWidget*>("TripSummary");
        QVERIFY(!plain->findChild<QLabel*>("GalleryPhoto")->isVisibleTo(plain));
        QCOMPARE(shownTextStartingWith(plain, "No photo"), QStringLiteral("No photo selected"));
        // "All Trips" is listed even for a trip without categories.
        QCOMPARE(plain->findChild<QLabel*>("SummaryListings")->text(), QStringLiteral("All Trips"));
    }

    // Two ways of declining and one of agreeing; only the last may change anything.
    void removal_data() {
        QTest::addColumn<QString>("answer"); // a button or "Escape"
        QTest::addColumn<bool>("removed");
        QTest::newRow("Cancel") << "Cancel" << false;
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("Remove trip") << "Remove trip" << true;
    }
    void removal() {
        QFETCH(QString, answer);
        QFETCH(bool, removed);
        Fixture fixture;
        // Kept to show at the end that removing the trip leaves its catalogue row untouched.
        const Json row = fixture.state->tripCatalog()["trip-a"];
        auto editor = fixture.editor("trip-a", m_folders);
        QTest::mouseClick(editor->findChild<QPushButton*>("RemoveTrip"), Qt::LeftButton);
        QTRY_VERIFY(removalDialog());
        QDialog* dialog = removalDialog();
        QVERIFY(dialog->isModal());
        QCOMPARE(shownTextStartingWith(dialog, "This removes"),
                 QStringLiteral("This removes the trip from your working website. Save & publish to keep the "
                                "removal. The live website is unchanged."));
        if (answer == "Escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(buttonNamed(dialog, answer), Qt::LeftButton);
        QTRY_VERIFY(!removalDialog());
        // The trip can no longer be found by its id once removed. It then counts among the removed
        // trips and is no longer the selected one; after Cancel or Escape it is still there and
        // still open.
        QTRY_COMPARE(bool(tripWithId(*fixture.state, "trip-a")), !removed);
        QCOMPARE(fixture.state->removedTrips().size(), removed ? 1 : 0);
        QCOMPARE(fixture.state->selectedTrip() == nullptr, removed);
        QCOMPARE_JSON(fixture.state->tripCatalog()["trip-a"], row);
    }

    void saveAndPublishWaitsWhileBusy() {
        Fixture fixture;
        auto editor = fixture.editor("trip-a", m_folders);
        QPushButton* save = buttonNamed(editor.get(), "Save & publish");
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(fixture.flags->saves, 1);
        fixture.flags->busy = true;
        // The flag is only a value the editor asks for, so the button changes with this refresh
        // and not before.
        editor->refresh();
        QCOMPARE(save->text(), QStringLiteral("Saving…"));
        QVERIFY(!save->isEnabled());
        // A click on the disabled button must not save again, so the count stays at 1.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(fixture.flags->saves, 1);
        fixture.flags->busy = false;
        editor->refresh();
        // In a button's text Qt shows "&&" as a single "&"; one alone would mark a shortcut key.
        QCOMPARE(save->text(), QStringLiteral("Save && publish"));
        QVERIFY(save->isEnabled());
    }

  private:
    // The folder is deleted together with this object, so it is a member and lasts for all the
    // tests.
    QTemporaryDir m_media;
    WebsiteMediaFolders m_folders;
};

QTEST_MAIN(TripEditorTest)
#include "trip-editor-test.moc"
