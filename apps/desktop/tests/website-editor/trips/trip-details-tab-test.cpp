// The Details tab of the trip editor, used as a user would: texts typed into
// the draft and the catalogue row, the activity menu, the remaining seats and
// the help of the page address.
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/trip-fixtures.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-draft.h"
#include "website-editor/trips/trip-details-tab.h"
#include "website-editor/trips/trip-editor.h"

#include <QComboBox>
#include <QTest>
#include <QToolButton>

namespace {

// One trip with its Details tab on show. The tab is declared last and so destroyed first, while
// the state and the draft it works on still exist.
struct Fixture {
    std::unique_ptr<EditorState> state;
    TripDraftPtr trip;
    std::unique_ptr<TripDetailsTab> tab;

    // Without a row the trip exists only as a draft, which lets a test check what typing does when
    // the catalogue has no entry for it. The row is added before the tab is built.
    explicit Fixture(bool withRow = true, const QStringList& categories = {"Tropical & Dive CME"}) {
        state = stateWithTrips(
            Json::array({tripRecord("trip-reef", "Reef Rescue", "Nov. 2nd – Nov. 9th, 2026", categories)}));
        trip = tripWithId(*state, "trip-reef");
        if (withRow)
            state->tripCatalog()["trip-reef"] =
                tripConfiguration("trip-reef", "Reef Rescue", "2026-11-02", "2026-11-09", 12, 3);
        tab = std::make_unique<TripDetailsTab>(*state, trip, QUrl("https://www.tarnwick.example"));
        tab->resize(800, 1000);
        tab->show();
    }
    QComboBox* activity() const { return tab->findChild<QComboBox*>("trip-activity"); }
    void openAdvanced() const { tab->findChild<QToolButton*>("AdvancedToggle")->click(); }
};

// Replaces a field's text by key presses, so the field's own edit handling runs. Backspace on the
// selection is a step of its own because an empty text types nothing: retype(field, "") must still
// clear the field. The function returns void because QVERIFY needs that.
void retype(QLineEdit* field, const QString& text) {
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The options in menu order, so an index in this list is also an index in the menu.
QStringList shownOptions(QComboBox* menu) {
    QStringList options;
    for (int i = 0; i < menu->count(); ++i)
        options << menu->itemText(i);
    return options;
}

} // namespace

class TripDetailsTabTest : public QObject {
    Q_OBJECT
  private slots:
    // Four fields with five texts each make twenty rows. The draft is expected to keep the text
    // exactly as typed, while the row holds a number or null; "stored" is that value written as
    // JSON.
    void availabilityGoesToDraftAndRow_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored"); // the row's key afterwards

        // Thirty nines are far beyond a 64-bit integer. The row must get null, not a cut-off
        // number, and the draft still keeps all thirty digits.
        const QString digits30(30, QLatin1Char('9'));
        for (const auto& [label, key] :
             {std::pair{"Total seats", "total_spots"}, std::pair{"Filled seats", "filled_spots"},
              std::pair{"Spots Left Badge appears when", "limited_spots_threshold"},
              std::pair{"Remove this Trip from the Website & Mobile App", "expiration_days"}}) {
            QTest::addRow("%s 20", key) << label << QByteArray(key) << "20" << QByteArray("20");
            QTest::addRow("%s abc", key) << label << QByteArray(key) << "abc" << QByteArray("null");
            // The spaces are dropped for the row, which gets 7, but stay in the draft as " 7 ".
            QTest::addRow("%s spaced", key) << label << QByteArray(key) << " 7 " << QByteArray("7");
            QTest::addRow("%s negative", key) << label << QByteArray(key) << "-1" << QByteArray("-1");
            QTest::addRow("%s 30 digits", key) << label << QByteArray(key) << digits30 << QByteArray("null");
        }
    }
    void availabilityGoesToDraftAndRow() {
        QFETCH(QString, label);
        QFETCH(QByteArray, key);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);

        // Each text is typed twice, into a trip with a catalogue row and into one without.
        for (const bool withRow : {true, false}) {
            Fixture fixture(withRow);
            // Some of these fields stay hidden until the advanced part is open.
            fixture.openAdvanced();
            // The whole catalogue is kept for comparison, so a change to another key or another
            // trip's row fails the test too.
            const Json before = fixture.state->tripCatalog();
            retype(fieldLabelled(fixture.tab.get(), label), text);
            const TripDraft& trip = *fixture.trip;
            // The draft member that belongs to the key; expiration_days is what remains after the
            // three comparisons.
            const QString draft = key == "total_spots"               ? trip.totalSeats
                                  : key == "filled_spots"            ? trip.filledSeats
                                  : key == "limited_spots_threshold" ? trip.limitedSpotsThreshold
                                                                     : trip.expirationDays;
            QCOMPARE(draft, text);
            QVERIFY(trip.dirty);
            if (withRow) {
                Json expected = before;
                expected["trip-reef"][key.constData()] = parseJson(stored);
                QCOMPARE_JSON(fixture.state->tripCatalog(), expected);
            } else {
                // Typing must not create a row: the catalogue stays as it was and only the draft
                // takes the text.
                QCOMPARE_JSON(fixture.state->tripCatalog(), before);
            }
        }
    }

    void remainingSeatsFollowTheCounts() {
        Fixture fixture;
        // With no stored number the label has to be worked out from the two counts: 20 - 5 = 15.
        fixture.trip->storedRemainingSeats.reset();
        retype(fieldLabelled(fixture.tab.get(), "Total seats"), "20");
        retype(fieldLabelled(fixture.tab.get(), "Filled seats"), "5");
        QCOMPARE(shownTextStartingWith(fixture.tab.get(), "Remaining seats"),
                 QStringLiteral("Remaining seats: 15"));

        // Without a total there is nothing to subtract from, so the label says "Not set" and not
        // -5.
        retype(fieldLabelled(fixture.tab.get(), "Total seats"), "");
        QCOMPARE(shownTextStartingWith(fixture.tab.get(), "Remaining seats"),
                 QStringLiteral("Remaining seats: Not set"));

        // The total is still empty, so the 4 can come only from the stored number. The change goes
        // through editTrip, and the label must follow without any call on the tab.
        fixture.state->editTrip(*fixture.trip,
                                [&] { fixture.trip->storedRemainingSeats = QStringLiteral("4"); });
        QCOMPARE(shownTextStartingWith(fixture.tab.get(), "Remaining seats"),
                 QStringLiteral("Remaining seats: 4"));
        QCOMPARE(fieldLabelled(fixture.tab.get(), "Total seats")->placeholderText(),
                 QStringLiteral("Not set"));
    }

    // Ids in the draft usually end in " CME" and the menu shows them without it. "selected" is the
    // entry shown at first, "choice" the one picked, and "after" the ids the draft should then
    // hold.
    void activityMenu_data() {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("after");

        // The menu shows the first of the two ids. Choosing another activity replaces the whole
        // list, so the hiking id goes as well.
        QTest::newRow("two activities, one chosen")
            << QStringList{"Ski & Winter CME", "Hiking & Mountaineering CME"} << "Ski & Winter"
            << "Tropical & Dive" << QStringList{"Tropical & Dive CME"};
        // The choice is already selected, so no key is pressed; the row checks that showing such
        // an id leaves it unchanged, without adding " CME".
        QTest::newRow("an id without CME") << QStringList{"Photography"} << "Photography"
                                           << "Photography" << QStringList{"Photography"};
        QTest::newRow("none: the hint") << QStringList{} << ""
                                        << "Biking & Off-roading" << QStringList{"Biking & Off-roading CME"};
    }
    void activityMenu() {
        QFETCH(QStringList, categories);
        QFETCH(QString, selected);
        QFETCH(QString, choice);
        QFETCH(QStringList, after);

        Fixture fixture(true, categories);
        QComboBox* menu = fixture.activity();
        // The standard entries, in a fixed order whatever the trip's categories are.
        QStringList expected = {"Hiking & Mountaineering", "Tropical & Dive",       "Ski & Winter",
                                "Biking & Off-roading",    "Wellness & Leadership", "Hunting & Fishing"};
        // An id without the ending matches no standard entry and is expected as an extra one at
        // the end, as "Photography" is.
        for (const QString& id : categories) {
            if (!id.endsWith(" CME"))
                expected << id;
        }
        QCOMPARE(shownOptions(menu), expected);
        QCOMPARE(menu->currentText(), selected);
        QCOMPARE(menu->width(), 360);
        if (selected.isEmpty())
            QCOMPARE(menu->placeholderText(), QStringLiteral("Select activity"));

        menu->setFocus();
        const int index = shownOptions(menu).indexOf(choice);
        // Moves one entry per key press, so the entries passed on the way are selected too. With
        // no activity the index starts at -1 and "Biking & Off-roading" at 3 takes four presses
        // down; the draft must end up with the last entry only.
        while (menu->currentIndex() != index)
            QTest::keyClick(menu, index > menu->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(fixture.trip->categoryIds(), after);
        QCOMPARE(fixture.trip->activity, choice);
        QCOMPARE(menu->currentText(), choice);
    }

    // Follows one choice from the menu to the draft, the summary column and the filter of the trip
    // list. It builds a whole editor, because the summary is not part of the tab.
    void aChosenActivityShowsInTheListAndSummary() {
        Fixture fixture(true, {"Ski & Winter CME", "Hiking & Mountaineering CME"});
        TripEditorBindings bindings;
        bindings.tripId = "trip-reef";
        bindings.trip = fixture.trip;
        bindings.state = fixture.state.get();
        // Busy throughout, so that the check on the menu below has something to prove.
        bindings.busy = [] { return true; };
        fixture.state->openTrip(bindings.trip);
        TripEditor editor(bindings);
        editor.resize(1280, 1400);
        editor.show();
        auto* tab = qobject_cast<TripDetailsTab*>(editor.tabView());
        QVERIFY(tab);
        // Looked up in the editor's own tab: the fixture has a second Details tab for the same
        // draft, with a menu of the same name.
        QComboBox* menu = tab->findChild<QComboBox*>("trip-activity");
        QVERIFY(menu->isEnabled()); // usable while the workspace is busy
        menu->setFocus();
        QCOMPARE(menu->currentText(), QStringLiteral("Ski & Winter"));
        QTest::keyClick(menu, Qt::Key_Down); // Biking & Off-roading
        QCOMPARE(fixture.trip->categoryIds(), QStringList{"Biking & Off-roading CME"});
        QCOMPARE(editor.findChild<QLabel*>("SummaryListings")->text(),
                 QStringLiteral("All Trips\nBiking & Off-roading CME"));

        // The filter is spelled without the hyphen and must still find the trip stored as "Biking
        // & Off-roading CME". The second filter proves that other activities leave it out.
        fixture.state->setActivityFilter("Biking & Offroading");
        QCOMPARE(fixture.state->visibleTrips().size(), 1);
        fixture.state->setActivityFilter("Tropical & Dive");
        QCOMPARE(fixture.state->visibleTrips().size(), 0);
    }

    // Nothing is tidied while typing: the capitals, the slash and the trailing space all reach the
    // draft. The address below the field shows the same text, hence the space before the last
    // slash.
    void titleAndPageAddressAreStoredAsTyped() {
        Fixture fixture;
        retype(fieldLabelled(fixture.tab.get(), "Trip title"), "Reef Rescue II");
        QCOMPARE(fixture.trip->title, QStringLiteral("Reef Rescue II"));
        retype(fieldLabelled(fixture.tab.get(), "Page URL"), "Reef Rescue/2 ");
        QCOMPARE(fixture.trip->slug, QStringLiteral("Reef Rescue/2 "));
        QCOMPARE(shownTextStartingWith(fixture.tab.get(), "www."),
                 QStringLiteral("www.tarnwick.example/trips/Reef Rescue/2 /"));
    }

    void advancedOpensAndTheInfoButtonExplains() {
        Fixture fixture;
        // isVisibleTo asks whether the field would show once the tab does, so the answer depends
        // on the folded part and not on the window.
        QVERIFY(!fieldLabelled(fixture.tab.get(), "Spots Left Badge appears when")
                     ->isVisibleTo(fixture.tab.get()));
        QVERIFY(fixture.tab->findChild<QWidget*>("trip-reef:advanced"));
        fixture.openAdvanced();
        QVERIFY(fieldLabelled(fixture.tab.get(), "Spots Left Badge appears when")
                    ->isVisibleTo(fixture.tab.get()));
        QCOMPARE(shownTextStartingWith(fixture.tab.get(), "days after"),
                 QStringLiteral("days after Trip End Date. Trip and booking history stay in Ops."));

        auto* info = fixture.tab->findChild<QToolButton*>("InfoButton");
        const QString sentence =
            "Sold Out badge + waitlist registration automatically input when remaining seats = 0";
        QCOMPARE(info->toolTip(), sentence);
        info->click();
        QDialog* dialog = nullptr;
        // The inner brackets mark an intended assignment: each try looks for the dialog again and
        // keeps it for the checks that follow.
        QTRY_VERIFY((dialog = shownDialog("MessageDialog")));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Availability & seats"));
        QCOMPARE(shownTextStartingWith(dialog, "Sold Out"), sentence);
        QTest::mouseClick(buttonNamed(dialog, "Got it"), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog("MessageDialog"));
    }
};

QTEST_MAIN(TripDetailsTabTest)
#include "trip-details-tab-test.moc"
