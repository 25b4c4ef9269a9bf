// The steps of loading and saving that change only the editing model: the
// saved snapshot, the catalogue rows given to the trip drafts and taken back
// from them, and the change marks cleared after a save.
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/sample-website.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/workspace-saving.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Checks the editing model alone, with no window and no service. The snapshot tests compare plain
// JSON. The others each build their own EditorState, fill it from the sample documents and then
// run one stage on it: catalogue rows into the drafts, drafts back into their rows, or the
// clearing of marks through a save point. The sample must be loaded before a catalogue is applied,
// because the drafts the tests look up by id come from the snapshot. Expected failures are caught
// and compared as text.
QList<Json> listOf(const Json& documents) {
    QList<Json> list;
    for (const Json& document : documents)
        list.append(document);
    return list;
}

// An empty result means the step returned normally, so callers can compare it with an expected
// text or just ask whether it is empty. Something thrown that is not a std::exception passes
// straight through and ends the test.
QString failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        return errorText(error);
    }
    return {};
}

// A valid catalogue row of the sample trip `id`.
Json catalogRow(const char* id, qint64 total, qint64 filled) {
    // The title differs from the sample trip's own, so a test can tell whether the row's title has
    // leaked into the draft. The dates are fixed; tests that need others change the row or the
    // draft afterwards.
    return tripConfiguration(id, "Catalogue title", "2026-03-01", "2026-03-08", total, filled);
}

// Goes through savedWebsiteSnapshot, so a fault there also shows in the tests of the state. No
// catalogue is loaded here: a test that needs rows applies them afterwards.
void loadSample(EditorState& state) {
    state.loadSavedSnapshot(savedWebsiteSnapshot(listOf(sampleWebsiteDocuments())));
}

} // namespace

class WorkspaceSavingTest : public QObject {
    Q_OBJECT

  private slots:
    void snapshotHoldsTheLiveDocumentsInOrder() {
        const Json documents = sampleWebsiteDocuments();
        const Json snapshot = savedWebsiteSnapshot(listOf(documents));
        QStringList keys;
        for (auto it = snapshot.begin(); it != snapshot.end(); ++it)
            keys.append(toQString(it.key()));
        // The order is not alphabetical, so the check also fails if Json stops keeping its keys in
        // the order they were added.
        QCOMPARE(keys, (QStringList{"home", "frame", "trips", "pages", "listings"}));
        QCOMPARE_JSON(snapshot, savedSnapshot(documents));  // the contents of the live documents, in order
        QCOMPARE(snapshot["trips"].size(), std::size_t(6)); // the archived canyon trip is left out
        QCOMPARE(snapshot["pages"].size(), std::size_t(11));
    }

    // Each "change" names a branch of snapshotFailures. A name without a branch leaves the sample
    // intact, so no failure comes and the row fails on the comparison.
    void snapshotFailures_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure");
        QTest::newRow("all archived") << "archive all"
                                      << "Bad state: No saved Tarnwick website was found.";
        // The same text as for "all archived": a website whose documents are all archived counts
        // as never saved.
        QTest::newRow("nothing saved") << "none"
                                       << "Bad state: No saved Tarnwick website was found.";
        QTest::newRow("two live homes") << "second home"
                                        << "Bad state: Too many elements";
        QTest::newRow("no live home") << "archive home"
                                      << "Bad state: No element";
        QTest::newRow("no frame") << "drop frame"
                                  << "Bad state: No element";
        QTest::newRow("content not a map") << "bad page"
                                           << "FormatException: A saved page document is not a JSON object.";
    }

    void snapshotFailures() {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        Json documents = sampleWebsiteDocuments();
        if (change == "archive all") {
            for (Json& document : documents)
                document["archived_at"] = "2025-01-01T00:00:00Z";
        } else if (change == "none") {
            documents = Json::array();
        } else if (change == "second home") {
            // Taken by value, so the new id and the erased mark belong to the copy and the
            // sample's own home stays as it was.
            Json home = savedDocument(documents, "home");
            home["document_id"] = "home-2";
            home.erase("archived_at"); // absent counts as live
            documents.push_back(home);
        } else if (change == "archive home") {
            // savedDocument gives access to the entry inside `documents`, so the assignment
            // changes the list that is passed on below.
            savedDocument(documents, "home")["archived_at"] = "2025-01-01T00:00:00Z";
        } else if (change == "drop frame") {
            Json kept = Json::array();
            for (const Json& document : documents) {
                if (document["document_type"] != "frame")
                    kept.push_back(document);
            }
            documents = kept;
        } else if (change == "bad page") {
            // An array is valid JSON but not an object, which is what sets off the FormatException
            // rather than a missing element.
            savedDocument(documents, "page-team")["content"] = Json::array();
        }
        QCOMPARE(failureOf([&] { savedWebsiteSnapshot(listOf(documents)); }), failure);
    }

    // Remaining is total minus filled: 12 - 12 = 0 gives "waitlist", 12 - 5 = 7 and 14 - 0 = 14
    // give "booking". No row lands between one and five, the limited-spots threshold the test
    // sets.
    void catalogueGivesTheDraftsTheirSpots_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("filled");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("availability");
        QTest::newRow("sold out") << qint64(12) << qint64(12) << "0"
                                  << "waitlist";
        QTest::newRow("seven left") << qint64(12) << qint64(5) << "7"
                                    << "booking";
        QTest::newRow("none filled") << qint64(14) << qint64(0) << "14"
                                     << "booking";
    }

    void catalogueGivesTheDraftsTheirSpots() {
        QFETCH(qint64, total);
        QFETCH(qint64, filled);
        QFETCH(QString, remaining);
        QFETCH(QString, availability);
        EditorState state;
        loadSample(state);
        Json catalog = Json::object();
        catalog["trip-bighorn-2026"] = catalogRow("trip-bighorn-2026", total, filled);
        catalog["elsewhere"] = catalogRow("elsewhere", 4, 1); // no draft of its own: kept as a row only
        catalog["trip-bighorn-2026"]["limited_spots_threshold"] = 5;
        catalog["trip-bighorn-2026"]["expiration_days"] = 10;
        applyTripCatalog(state, catalog);

        const TripDraftPtr trip = tripWithId(state, QStringLiteral("trip-bighorn-2026"));
        QCOMPARE(trip->startDate, QStringLiteral("2026-03-01"));
        QCOMPARE(trip->endDate, QStringLiteral("2026-03-08"));
        // The catalogue holds numbers and the draft holds text, so each count is compared in its
        // written form.
        QCOMPARE(trip->totalSeats, QString::number(total));
        QCOMPARE(trip->filledSeats, QString::number(filled));
        // Compared as an optional, so a draft whose remaining seats were never set fails even in
        // the "0" row.
        QCOMPARE(trip->storedRemainingSeats, std::optional<QString>(remaining));
        QCOMPARE(trip->limitedSpotsThreshold, QStringLiteral("5"));
        QCOMPARE(trip->expirationDays, QStringLiteral("10"));
        QCOMPARE(textOf(trip->websiteRecord["availability"]), availability);
        QCOMPARE(trip->title, QStringLiteral("Bighorn Wilderness Medicine")); // not the catalogue's title
        // The whole catalogue is compared, which also proves that the row without a draft was
        // kept.
        QCOMPARE_JSON(state.tripCatalog(), catalog);
        // Values that come from the catalogue are not edits, so they must not leave anything to
        // save.
        QCOMPARE(state.pendingCount(), 0);
    }

    // Rows already in the state stay; an entry of the same trip replaces its row.
    void catalogueJoinsTheRowsAlreadyThere() {
        EditorState state;
        loadSample(state);
        Json first = Json::object();
        first["kept"] = catalogRow("kept", 4, 1);
        first["trip-bighorn-2026"] = catalogRow("trip-bighorn-2026", 12, 2);
        applyTripCatalog(state, first);
        Json second = Json::object();
        second["trip-bighorn-2026"] = catalogRow("trip-bighorn-2026", 12, 12);
        applyTripCatalog(state, second);

        // Only the shared trip changes, from 2 filled to 12; "kept" appears in the first catalogue
        // alone and has to survive the second call.
        Json expected = first;
        expected["trip-bighorn-2026"] = second["trip-bighorn-2026"];
        QCOMPARE_JSON(state.tripCatalog(), expected);
        const TripDraftPtr trip = tripWithId(state, QStringLiteral("trip-bighorn-2026"));
        // The draft follows the later row too: 12 - 12 leaves no seat, so its availability becomes
        // "waitlist".
        QCOMPARE(trip->filledSeats, QStringLiteral("12"));
        QCOMPARE(textOf(trip->websiteRecord["availability"]), QStringLiteral("waitlist"));
    }

    void catalogueRowWithoutWholeSpotsFailsTheLoad() {
        EditorState state;
        loadSample(state);
        Json catalog = Json::object();
        catalog["trip-bighorn-2026"] = catalogRow("trip-bighorn-2026", 8, 1);
        // A number, but not a whole one. The checks here ask only that loading fails, not with
        // which words.
        catalog["trip-bighorn-2026"]["filled_spots"] = 1.5;
        QVERIFY(!failureOf([&] { applyTripCatalog(state, catalog); }).isEmpty());
        // The row is built anew, so the second failure can come only from the missing end date and
        // not from the 1.5 left over.
        catalog["trip-bighorn-2026"] = catalogRow("trip-bighorn-2026", 8, 1);
        catalog["trip-bighorn-2026"]["end_date"] = nullptr;
        QVERIFY(!failureOf([&] { applyTripCatalog(state, catalog); }).isEmpty());
    }

    void draftsGoIntoTheirRowsBeforeASave() {
        EditorState state;
        loadSample(state);
        Json catalog = Json::object();
        catalog["trip-alpine-medicine-2026"] = catalogRow("trip-alpine-medicine-2026", 12, 12);
        applyTripCatalog(state, catalog);
        const TripDraftPtr trip = tripWithId(state, QStringLiteral("trip-alpine-medicine-2026"));
        state.editTrip(*trip, [&] {
            trip->title = QStringLiteral("Alpine Medicine, Dolomites");
            trip->startDate = QStringLiteral("2026-04-02");
            trip->endDate = QStringLiteral("2026-04-09");
            trip->totalSeats = QStringLiteral("99"); // the row's counts win
        });
        // Written straight into the row after the draft was edited, so row and draft disagree on
        // the counts when the copy runs.
        state.tripCatalog()["trip-alpine-medicine-2026"]["filled_spots"] = 4;

        copyTripsIntoCatalog(state);
        const Json& row = state.tripCatalog()["trip-alpine-medicine-2026"];
        QCOMPARE(textOf(row["title"]), QStringLiteral("Alpine Medicine, Dolomites"));
        QCOMPARE(textOf(row["start_date"]), QStringLiteral("2026-04-02"));
        QCOMPARE(textOf(row["end_date"]), QStringLiteral("2026-04-09"));
        // Text and dates go from the draft to the row, while counts go the other way: the typed 99
        // gives way to 12, filled becomes 4, and 12 - 4 leaves 8, which turns "waitlist" into
        // "booking".
        QCOMPARE(trip->totalSeats, QStringLiteral("12"));
        QCOMPARE(trip->filledSeats, QStringLiteral("4"));
        QCOMPARE(trip->storedRemainingSeats, std::optional<QString>(QStringLiteral("8")));
        QCOMPARE(textOf(trip->websiteRecord["availability"]), QStringLiteral("booking"));
        // The sample has six live trips but only one has a row, so the list is made from the
        // catalogue and not from the drafts.
        QCOMPARE(tripCatalogRows(state).size(), 1);
        QCOMPARE_JSON(tripCatalogRows(state).first(), row);
    }

    void invalidRowStopsTheSaveAndKeepsWhatWasCopied() {
        EditorState state;
        loadSample(state);
        Json catalog = Json::object();
        catalog["trip-reef-rescue-2025"] = catalogRow("trip-reef-rescue-2025", 10, 10);
        applyTripCatalog(state, catalog);
        const TripDraftPtr trip = tripWithId(state, QStringLiteral("trip-reef-rescue-2025"));
        state.editTrip(*trip, [&] {
            trip->startDate = QStringLiteral("2026-05-08");
            trip->endDate = QStringLiteral("2026-05-01"); // before the start
        });
        QCOMPARE(failureOf([&] { copyTripsIntoCatalog(state); }),
                 QStringLiteral("Bad state: Invalid saved trip configuration."));
        // The dates are copied before the row is checked, and the failure does not undo them: the
        // row keeps the invalid pair.
        QCOMPARE(textOf(state.tripCatalog()["trip-reef-rescue-2025"]["start_date"]),
                 QStringLiteral("2026-05-08"));
        QCOMPARE(textOf(state.tripCatalog()["trip-reef-rescue-2025"]["end_date"]),
                 QStringLiteral("2026-05-01"));
        // The failed copy leaves the edit marked, so it still counts as unsaved.
        QCOMPARE(state.pendingCount(), 1);
    }

    // Only what the save wrote loses its mark: edits and removals made while it
    // waited on the network stay pending.
    void saveClearsOnlyWhatItCovered() {
        EditorState state;
        loadSample(state);
        const TripDraftPtr alpine = tripWithId(state, QStringLiteral("trip-alpine-medicine-2026"));
        const TripDraftPtr bighorn = tripWithId(state, QStringLiteral("trip-bighorn-2026"));
        const TripDraftPtr reef = tripWithId(state, QStringLiteral("trip-reef-rescue-2025"));
        const PageDraftPtr team = pageTitled(state, QStringLiteral("Our Team"));
        QVERIFY(alpine && bighorn && reef && team);
        state.editTrip(*alpine, [&] { alpine->title = QStringLiteral("Alpine 2"); });
        state.editPage(*team, PageDraft::browserTitleField, QStringLiteral("Team"));
        // The callback changes nothing, yet the menu counts as changed: the call itself sets the
        // mark.
        state.editNavigation([] {});
        state.removeTrip(*reef);
        // Alpine, the team page, the menu and the removed reef trip.
        QCOMPARE(state.pendingCount(), 4);

        // Must be taken before the edits that follow, since it is what tells them apart from the
        // saved ones.
        const EditorState::SavePoint point = state.savePoint();
        // While the save waits: the team page is typed in again, another trip is
        // edited, one is removed, and the menu changes.
        state.editPage(*team, PageDraft::browserTitleField, QStringLiteral("Team 2"));
        state.editTrip(*bighorn, [&] { bighorn->title = QStringLiteral("Bighorn 2"); });
        const TripDraftPtr ski = tripWithId(state, QStringLiteral("trip-backcountry-ski"));
        state.removeTrip(*ski);
        state.editNavigation([] {});

        // Attached after the edits, so it counts only the signals of markDraftSaved: one for the
        // whole save, however many marks it clears.
        QSignalSpy changed(&state, &EditorState::changed);
        state.markDraftSaved(point);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!alpine->dirty);                                  // saved and untouched since
        QVERIFY(team->dirty);                                     // typed in during the save
        QVERIFY(bighorn->dirty);                                  // edited during the save
        QCOMPARE(state.removedTrips(), QList<TripDraftPtr>{ski}); // removed during the save
        QVERIFY(state.navigationDirty());                         // changed during the save
        // Four again, but not the same four: the team page, Bighorn, the removed ski trip and the
        // menu.
        QCOMPARE(state.pendingCount(), 4);

        // The next save covers them.
        state.markDraftSaved(state.savePoint());
        QCOMPARE(state.pendingCount(), 0);
    }

    void aFullLoadForgetsEditsOfTheOldDrafts() {
        EditorState state;
        loadSample(state);
        const TripDraftPtr old = tripWithId(state, QStringLiteral("trip-alpine-medicine-2026"));
        state.editTrip(*old, [] {});
        loadSample(state); // replaces every draft and clears every mark
        // Looked up again by id, because the draft found before the load is no longer the one in
        // the state.
        const TripDraftPtr fresh = tripWithId(state, QStringLiteral("trip-alpine-medicine-2026"));
        state.editTrip(*fresh, [] {});
        state.markDraftSaved(state.savePoint());
        // Zero shows that the save covers the new draft and that the old draft's edit is no longer
        // counted.
        QCOMPARE(state.pendingCount(), 0);
    }
};

// Runs without a GUI application, so no test here may create a widget.
QTEST_GUILESS_MAIN(WorkspaceSavingTest)
#include "workspace-saving-test.moc"
