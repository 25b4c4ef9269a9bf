/*
 * Checks the editing state behind the website editor: loading a saved website, editing and
 * removing drafts, counting unsaved changes and filtering the trip list. Most tests load the
 * sample snapshot or a small list of trip records, act on the state, then compare its drafts, its
 * pending count and the number of changed signals. A failed edit must leave its draft as it was,
 * while a failed snapshot load keeps the steps completed before the error. Trip groups depend on
 * the current day, so the tests pass in a clock with a fixed date.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/sample-website.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

namespace {

// The boundary cases below are built around this day: a trip ending on 2025-06-14 is past and one
// ending on 2025-06-15 is not. Moving it means recalculating the expected groups and years.
const QDate today(2025, 6, 15);

EditorState::Clock fixedClock() {
    return [] { return today; };
}

// A trip record with the sample's shape and the given id, title, label and categories.
Json tripRecord(const QString& id, const QString& title, const QString& label,
                const QStringList& categories = {}) {
    // Starting from a complete sample record keeps the keys that a load insists on, such as
    // "listing"; the lines below replace only what the list tests vary.
    Json record = sampleContent("trip-alpine-medicine-2026");
    record["id"] = jsonText(id);
    record["slug"] = jsonText(id);
    record["title"] = jsonText(title);
    record["date_label"] = jsonText(label);
    // The sample's own categories are dropped first, so a call without categories yields a trip
    // that has none.
    record["category_ids"] = Json::array();
    for (const QString& category : categories)
        record["category_ids"].push_back(jsonText(category));
    return record;
}

// Keeps the order of the list, so a comparison with the result checks sorting as well as
// membership.
QStringList idsOf(const QList<TripDraftPtr>& trips) {
    QStringList ids;
    for (const TripDraftPtr& trip : trips)
        ids.append(trip->id);
    return ids;
}

QStringList titlesOf(const QList<PageDraftPtr>& pages) {
    QStringList titles;
    for (const PageDraftPtr& page : pages)
        titles.append(page->title);
    return titles;
}

// A state holding the trips of the trips-list tables (today is 2025-06-15).
void loadListTrips(EditorState& state) {
    // The dates come from the labels: "Winter 2026" and the empty label give undated trips. Three
    // trips start on July 1st, 2025 to exercise ties, and one title begins with a small letter to
    // show that case does not affect sorting.
    state.loadImportedTrips(Json::array({
        tripRecord("t-a", "alpine Medicine", "July 1st – July 5th, 2025", {"Hiking & Mountaineering CME"}),
        tripRecord("t-b", "Bighorn", "July 1st – July 3rd, 2025", {"Hunting & Fishing CME"}),
        tripRecord("t-c", "Coral", "Nov. 2nd – Nov. 9th, 2024", {"Tropical & Dive CME"}),
        tripRecord("t-d", "Dune", "Winter 2026", {"Hiking & Mountaineering"}),
        tripRecord("t-e", "Alpine Medicine", "March 1st – March 8th, 2026", {"Ski & Winter CME"}),
        tripRecord("t-f2", "Bighorn", "July 1st – July 9th, 2025", {"Hunting & Fishing CME"}),
        tripRecord("t-g", "Aspen", "", {}),
    }));
}

} // namespace

// Each test builds its own EditorState, so no test depends on what another one loaded or edited.
class EditorStateTest : public QObject {
    Q_OBJECT
  private slots:
    void freshState() {
        EditorState state(fixedClock());
        QCOMPARE(state.pendingCount(), 0);
        QVERIFY(!state.websiteContentLoaded());
        QVERIFY(state.visibleTrips().isEmpty());
        QVERIFY(state.tripFilterYears().isEmpty());
        QVERIFY(!state.selectedTripYear());
        QCOMPARE(state.section(), 1);
        QVERIFY(!state.selectedTrip());
        QVERIFY(!state.home());
        QCOMPARE(state.search(), "");
        QCOMPARE(state.statusFilter(), "All trips");
        QCOMPARE(state.activityFilter(), "All activities");
        // Section 1, where a fresh state starts, has no page list. Section 0 holds the single home
        // page entry, which exists before any load although the home draft does not.
        QCOMPARE(state.pages().keys(), (QList<int>{0, 2, 3, 4, 5, 6}));
        QCOMPARE(state.pages()[0].size(), 1);
        const PageDraft& entry = state.homePageEntry();
        QCOMPARE(entry.title, "Home Page");
        QCOMPARE(entry.kind, "Home page");
        QCOMPARE(entry.status, "Published");
        // The home page entry is not among the website pages, so this list is empty even though
        // section 0 has an entry.
        QVERIFY(state.websitePages().isEmpty());
    }

    void loadHomeBeforeAnyLoadFails() {
        EditorState state(fixedClock());
        // The second call shows that a failed attempt leaves nothing behind: it fails in the same
        // way and does not hand out a half-made draft.
        for (int call = 0; call < 2; ++call) {
            QFuture<HomeDraftPtr> future = state.loadHome();
            // The error travels inside a future that is already finished, so loadHome itself does
            // not throw; result() rethrows it.
            QVERIFY(future.isFinished());
            try {
                future.result();
                QFAIL("the home draft loaded before the website");
            } catch (const StateError& error) {
                QCOMPARE(error.message(), "Load the saved website before editing.");
            }
        }
        QVERIFY(!state.home());

        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        QFuture<HomeDraftPtr> loaded = state.loadHome();
        QVERIFY(loaded.isFinished());
        // The future delivers the very draft that the state holds, not a copy, so edits through
        // either are the same edits.
        QCOMPARE(loaded.result(), state.home());
        QCOMPARE(loaded.result()->title(), "Medicine in the wild");
    }

    void loadsTheSampleWebsite() {
        // This date lies before the March 2026 trip and after the 2025 one, so the sample yields
        // both an upcoming and a past trip.
        EditorState state([] { return QDate(2026, 1, 15); });
        state.selectSection(3);
        state.setFilter("Upcoming Trips");
        state.setSearch("med");
        // Filters, timeline drafts and a catalogue row are set before the load, to tell what it
        // clears from what it keeps: the catalogue is emptied, the others stay.
        state.timelineDrafts()["trip-alpine-medicine-2026"] = {{"kept", true}};
        state.tripCatalog()["trip-x"] = Json::object();
        QSignalSpy changed(&state, &EditorState::changed);

        const Json documents = sampleWebsiteDocuments();
        const Json snapshot = savedSnapshot(documents);
        state.loadSavedSnapshot(snapshot);

        // Pages, trips, listings, frame, and the cleared marks: one notification each.
        QCOMPARE(changed.count(), 5);
        QVERIFY(state.websiteContentLoaded());
        QCOMPARE(state.pendingCount(), 0);
        QCOMPARE_JSON(state.tripCatalog(), Json::object());
        QVERIFY(!state.selectedTrip());
        // What a load leaves alone.
        QCOMPARE(state.section(), 3);
        QCOMPARE(state.statusFilter(), "Upcoming Trips");
        QCOMPARE(state.search(), "med");
        QCOMPARE_JSON(state.timelineDrafts(), Json({{"trip-alpine-medicine-2026", {{"kept", true}}}}));

        QCOMPARE(state.home()->title(), "Medicine in the wild");
        QCOMPARE(state.pages()[0].size(), 1);
        QCOMPARE(titlesOf(state.pages()[2]),
                 (QStringList{"Reviews", "Our Team", "Our Story", "Book Club", "Trip alerts"}));
        QCOMPARE(titlesOf(state.pages()[3]), (QStringList{"Partner with us", "Scholarship"}));
        QCOMPARE(titlesOf(state.pages()[4]), QStringList{"Teach with us"});
        QCOMPARE(titlesOf(state.pages()[5]), QStringList{"Contact Us"});
        QCOMPARE(titlesOf(state.pages()[6]), (QStringList{"Privacy", "Terms"}));
        QCOMPARE(state.pages()[2][1]->kind, "Team page");
        QCOMPARE(state.pages()[4][0]->kind, "Instructor application");
        // A page with a website record came from the snapshot and must read Imported. The home
        // page entry has no such record and stays Published.
        for (const QList<PageDraftPtr>& section : state.pages()) {
            for (const PageDraftPtr& page : section) {
                QCOMPARE(page->status, page->websiteRecord ? "Imported" : "Published");
                QVERIFY(!page->dirty);
            }
        }

        QCOMPARE(idsOf(state.trips()),
                 (QStringList{"trip-alpine-medicine-2026", "trip-bighorn-2026", "trip-reef-rescue-2025",
                              "trip-backcountry-ski", "trip-gravel-medicine-2026", "trip-field-photography-2026"}));
        const TripDraft& alpine = *state.trips()[0];
        QCOMPARE(alpine.startDate, "2026-03-01");
        QCOMPARE(alpine.endDate, "2026-03-08");
        QCOMPARE(alpine.filledSeats, "8");
        QCOMPARE(alpine.remainingSeats(), "4");
        QCOMPARE(alpine.activity, "Hiking & Mountaineering");
        QCOMPARE(state.trips()[1]->remainingSeats(), "3");
        QVERIFY(state.trips()[2]->soldOut());
        // A trip without a category gets this fixed text in place of an empty activity.
        QCOMPARE(state.trips()[3]->activity, "No activity category");
        QCOMPARE(state.trips()[3]->dates(), "Winter 2027");
        QCOMPARE(state.trips()[5]->activity, "Photography"); // a category without " CME"
        QCOMPARE(state.tripListStatus(alpine), "Upcoming Trips");
        QCOMPARE(state.tripListStatus(*state.trips()[2]), "Past Trips");
        // The catalogue is empty at this point, so this trip counts as a draft because its "Winter
        // 2027" label gives no start date.
        QCOMPARE(state.tripListStatus(*state.trips()[3]), "Draft Trips");
        QCOMPARE(state.listings()->size(), std::size_t(2));

        // Everything comes back as it was saved, key order included.
        QCOMPARE_JSON(*state.home()->canonicalContent(), snapshot["home"]);
        QCOMPARE_JSON(*state.frame(), snapshot["frame"]);
        QCOMPARE_JSON(*state.listings(), snapshot["listings"]);
        for (qsizetype i = 0; i < state.trips().size(); ++i)
            QCOMPARE_JSON(state.trips()[i]->websiteRecord, snapshot["trips"][std::size_t(i)]);
        // The list joins the pages of all sections, eleven in the sample, in an order that differs
        // from the sections. Each page is therefore looked up in the snapshot by its id and not by
        // position.
        const QList<Json> pages = state.websitePages();
        QStringList ids;
        for (const Json& page : pages) {
            ids.append(textOf(page["id"]));
            const auto saved = std::find_if(snapshot["pages"].begin(), snapshot["pages"].end(),
                                            [&](const Json& content) { return content["id"] == page["id"]; });
            QCOMPARE_JSON(page, *saved);
        }
        QCOMPARE(ids, (QStringList{"page-advertising", "page-book-club", "page-careers", "page-contact",
                                   "page-email-list", "page-privacy", "page-reviews", "page-scholarship",
                                   "page-story", "page-team", "page-terms"}));
        // The drafts are copies: the snapshot is not theirs to change.
        state.frame()->erase("menu");
        QVERIFY(snapshot["frame"].contains("menu"));
    }

    // Supporting pages are matched by title within their section, whereas text pages are kept one
    // by one. All records here share one path, so the path cannot be what tells them apart.
    void pagesOfTheSameTitle() {
        EditorState state(fixedClock());
        const auto page = [](const char* id, const char* pageTemplate, const char* title) {
            return Json{{"id", id}, {"template", pageTemplate}, {"title", title}, {"path", "/p/"}};
        };
        state.loadImportedPages(
            Json::array({page("p1", "team", "Team"), page("p2", "story", "Story"), page("p3", "team", "Team"),
                         page("p4", "team", "Crew"), page("t1", "text-page", "Legal"),
                         page("t2", "text-page", "Legal")}));
        // p1 and p3 are both titled "Team", so they share one entry: it keeps the place of p1 and
        // holds the record of p3, the last one read. "Crew" uses the same template but has its own
        // title and so its own entry.
        QCOMPARE(titlesOf(state.pages()[2]), (QStringList{"Team", "Story", "Crew"}));
        QCOMPARE_JSON((*state.pages()[2][0]->websiteRecord)["id"], "p3");
        QCOMPARE(state.pages()[6].size(), 2);
        QVERIFY(state.pagesLoaded());

        // A later load replaces the text pages and matches the others by title.
        state.loadImportedPages(
            Json::array({page("p5", "story", "Story"), page("t3", "text-page", "Terms")}));
        // "Team" and "Crew" remain although the second list lacks them, and p5 takes over the
        // existing "Story" entry at its old position.
        QCOMPARE(titlesOf(state.pages()[2]), (QStringList{"Team", "Story", "Crew"}));
        QCOMPARE_JSON((*state.pages()[2][1]->websiteRecord)["id"], "p5");
        QCOMPARE(titlesOf(state.pages()[6]), QStringList{"Terms"});
    }

    // A snapshot load is not undone as a whole when it fails. This test pins down which parts are
    // new after an unknown template and which are still old.
    void unsupportedTemplateStopsTheLoad() {
        EditorState state(fixedClock());
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        const HomeDraftPtr oldHome = state.home();
        const TripDraftPtr trip = state.trips()[0];
        state.editTrip(*trip, [&] { trip->title = "Edited"; });
        state.editPage(*state.pages()[2][0], "Browser title", "Edited");
        state.tripCatalog()["trip-alpine-medicine-2026"] = {{"publication", "draft"}};
        // One trip and one page are counted; the catalogue row written directly above adds
        // nothing.
        QCOMPARE(state.pendingCount(), 2);

        Json documents = sampleWebsiteDocuments();
        // Clearing the archive mark puts the gallery page into the snapshot, and its template is
        // one that the page load refuses.
        savedDocument(documents, "page-gallery")["archived_at"] = nullptr;
        QSignalSpy changed(&state, &EditorState::changed);
        try {
            state.loadSavedSnapshot(savedSnapshot(documents));
            QFAIL("a gallery page was loaded");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), "Unsupported supporting page template.");
        }
        // The steps before the pages are done; the rest keeps its old values.
        QVERIFY(state.home() != oldHome);
        QCOMPARE_JSON(state.tripCatalog(), Json::object());
        for (const int section : {2, 3, 4, 5, 6})
            QVERIFY(state.pages()[section].isEmpty());
        // The trips come after the pages, so the load never reached them: the same draft object is
        // still there, with its edit.
        QCOMPARE(state.trips()[0], trip);
        QVERIFY(trip->dirty);
        // The count falls from 2 to 1 because the edited page went away with the emptied sections
        // while the edited trip stayed.
        QCOMPARE(state.pendingCount(), 1);
        // No signal is sent on this path, although the home draft, the catalogue and the pages did
        // change.
        QCOMPARE(changed.count(), 0);
    }

    // The home content is read before anything is replaced, so a missing key leaves the old home
    // draft, trips and pages in place. The drafts are compared as pointers: they must be the same
    // objects, not equal copies.
    void missingHomeKeyKeepsTheHomeDraft() {
        EditorState state(fixedClock());
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        const HomeDraftPtr oldHome = state.home();
        const QList<TripDraftPtr> oldTrips = state.trips();
        Json snapshot = savedSnapshot(sampleWebsiteDocuments());
        snapshot["home"].erase("faq_title");
        QVERIFY_THROWS_EXCEPTION(FormatError, state.loadSavedSnapshot(snapshot));
        QCOMPARE(state.home(), oldHome);
        QCOMPARE(state.loadHome().result(), oldHome);
        QCOMPARE(state.trips(), oldTrips);
        QCOMPARE(state.pages()[2].size(), 5);
    }

    void halfBadTripListChangesNothing() {
        EditorState state(fixedClock());
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        // Removing a trip closes the open one, so the removal has to come before openTrip.
        // Together they give the state a removed trip, an open trip and a pending count that a
        // careless load would disturb.
        const TripDraftPtr removed = state.trips()[3];
        state.removeTrip(*removed);
        state.openTrip(state.trips()[0]);
        const QList<TripDraftPtr> trips = state.trips();
        const int pending = state.pendingCount();

        Json records = savedSnapshot(sampleWebsiteDocuments())["trips"];
        // The first two records are still good. A load that stored trips while reading them would
        // have replaced some before reaching this one.
        records[2].erase("listing");
        QSignalSpy changed(&state, &EditorState::changed);
        try {
            state.loadImportedTrips(records);
            QFAIL("a trip without listing was loaded");
        } catch (const FormatError& error) {
            QCOMPARE(error.message(), R"(Trip record "listing" must be a map; found nothing.)");
        }
        QCOMPARE(changed.count(), 0);
        QCOMPARE(state.trips(), trips);
        QCOMPARE(state.removedTrips(), QList<TripDraftPtr>{removed});
        QCOMPARE(state.selectedTrip(), trips[0]);
        QCOMPARE(state.pendingCount(), pending);

        // Within a snapshot the pages before the trips are loaded, the trips are not.
        Json snapshot = savedSnapshot(sampleWebsiteDocuments());
        snapshot["trips"] = records;
        // The page load has finished by the time the trips fail, so the pages are new and clean
        // while the old trip list remains.
        QVERIFY_THROWS_EXCEPTION(FormatError, state.loadSavedSnapshot(snapshot));
        QCOMPARE(state.trips(), trips);
        QCOMPARE(state.pages()[2].size(), 5);
        QVERIFY(!state.pages()[2][0]->dirty);
    }

    // The contents of all records are checked before any page is touched, so a malformed record
    // changes nothing. An unsupported template is different: it is met only after the sections
    // have been emptied.
    void halfBadPageListChangesNothing() {
        EditorState state(fixedClock());
        const Json snapshot = savedSnapshot(sampleWebsiteDocuments());
        state.loadImportedPages(snapshot["pages"]);
        const QMap<int, QList<PageDraftPtr>> pages = state.pages();
        Json contents = snapshot["pages"];
        contents[4]["path"] = nullptr;
        QSignalSpy changed(&state, &EditorState::changed);
        QVERIFY_THROWS_EXCEPTION(FormatError, state.loadImportedPages(contents));
        QCOMPARE(state.pages(), pages);
        QCOMPARE(changed.count(), 0);
        // The remaining calls pass the wrong kind of value: an object where a list of pages
        // belongs, a list where the frame belongs, and a number as a listing. Each is refused
        // without a signal.
        QVERIFY_THROWS_EXCEPTION(FormatError, state.loadImportedPages(Json::object()));
        QVERIFY_THROWS_EXCEPTION(FormatError, state.loadImportedFrame(Json::array()));
        QVERIFY_THROWS_EXCEPTION(FormatError, state.loadImportedListings(Json::array({1})));
        QCOMPARE(changed.count(), 0);
    }

    // Each of these calls loads one part of the website. Pages and trips report themselves as
    // loaded, but the content as a whole does not until the home draft is there too.
    void partialLoadIsNotLoaded() {
        EditorState state(fixedClock());
        const Json snapshot = savedSnapshot(sampleWebsiteDocuments());
        state.loadImportedPages(snapshot["pages"]);
        state.loadImportedTrips(snapshot["trips"]);
        state.loadImportedListings(snapshot["listings"]);
        state.loadImportedFrame(snapshot["frame"]);
        QVERIFY(state.pagesLoaded() && state.tripsLoaded());
        QVERIFY(!state.websiteContentLoaded()); // no home draft yet
    }

    // Each edit function runs the given change, marks what it belongs to as dirty and sends one
    // signal. Five different things are edited, so both the signal count and the pending count end
    // at 5.
    void editOperations() {
        EditorState state(fixedClock());
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        QSignalSpy changed(&state, &EditorState::changed);

        PageDraft& story = *state.pages()[2][2];
        // contentForTemplate gives access to the page's own record, so the write inside the
        // callback must show up in websiteRecord afterwards.
        state.editSupportingPage(story,
                                 [&] { story.contentForTemplate("story")["heading"] = Json::object(); });
        QVERIFY(story.dirty);
        QCOMPARE_JSON((*story.websiteRecord)["heading"], Json::object());
        QCOMPARE(changed.count(), 1);

        PageDraft& reviews = *state.pages()[2][0];
        state.editPage(reviews, "Review feed ID", "elfsight-999");
        QCOMPARE(reviews.field("Review feed ID"), "elfsight-999");
        QVERIFY(reviews.dirty);
        QCOMPARE(changed.count(), 2);

        TripDraft& trip = *state.trips()[1];
        // Remaining seats are worked out from the total when asked for: this trip had 3 left after
        // loading, and with 9 seats in total it has 4.
        state.editTrip(trip, [&] { trip.totalSeats = "9"; });
        QVERIFY(trip.dirty);
        QCOMPARE(trip.remainingSeats(), "4");
        QCOMPARE(changed.count(), 3);

        state.editHome([&] { state.home()->subtitle = "New subtitle"; });
        QCOMPARE(state.home()->subtitle, "New subtitle");
        // The dirty mark for home edits sits on the home page entry in section 0, which is where
        // the pending count finds it.
        QVERIFY(state.homePageEntry().dirty);
        QCOMPARE(changed.count(), 4);

        state.editNavigation([&] { (*state.frame())["follow_heading"] = "Follow along"; });
        QVERIFY(state.navigationDirty());
        QCOMPARE_JSON((*state.frame())["follow_heading"], "Follow along");
        QCOMPARE(changed.count(), 5);
        QCOMPARE(state.pendingCount(), 5);
    }

    // Each callback changes something first and throws afterwards. The edit must restore the old
    // values, pass the exception on, set no dirty mark and send no signal.
    void failedEditsChangeNothing() {
        EditorState state(fixedClock());
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        QSignalSpy changed(&state, &EditorState::changed);
        const auto fail = [] { throw std::runtime_error("no"); };

        PageDraft& team = *state.pages()[2][1];
        const Json teamBefore = *team.websiteRecord;
        // The first line writes into the record; the second asks a team page for contact content,
        // which throws. The label written before must be gone again.
        QVERIFY_THROWS_EXCEPTION(StateError, state.editSupportingPage(team, [&] {
            team.contentForTemplate("team")["cta"]["label"] = "Half done";
            team.contentForTemplate("contact");
        }));
        QCOMPARE_JSON(*team.websiteRecord, teamBefore);
        QVERIFY(!team.dirty);

        TripDraft& trip = *state.trips()[0];
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, state.editTrip(trip, [&] {
            trip.title = "Half done";
            trip.websiteRecord["gallery"] = Json::array();
            fail();
        }));
        // The values are read through the reference taken before the edit, so the restore has to
        // happen inside the same trip object.
        QCOMPARE(trip.title, "Alpine Medicine");
        QCOMPARE(trip.photos().size(), 4);
        QVERIFY(!trip.dirty);

        HomeDraft& home = *state.home();
        // The callback touches a plain field, a text document, the list of questions and the
        // featured trips, because each is stored differently and each must be restored.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, state.editHome([&] {
            home.subtitle = "Half done";
            home.titleDocument.set(plainDocument("Half done"));
            home.faqs.removeLast();
            home.setFeaturedTrip(0, "trip-other");
            fail();
        }));
        // The checks fetch the draft from the state again, so they read whatever draft it holds
        // after the restore.
        QCOMPARE(state.home()->subtitle, "Continuing medical education on trips worth taking.");
        QCOMPARE(state.home()->title(), "Medicine in the wild");
        QCOMPARE(state.home()->faqs.size(), 2);
        QCOMPARE(state.home()->faqs[1].answer(), "Yes, as a non-medical guest.");
        QCOMPARE(state.home()->featuredTripIds().first(), "trip-alpine-medicine-2026");
        QCOMPARE_JSON((*state.home()->canonicalContent())["title"],
                      savedSnapshot(sampleWebsiteDocuments())["home"]["title"]);
        // The restored draft's documents still live in its canonical content.
        state.home()->faqs[0].setAnswer("Bound");
        QCOMPARE_JSON((*state.home()->canonicalContent())["faqs"][0]["answer"], plainDocument("Bound"));
        QVERIFY(!state.homePageEntry().dirty);

        const Json frameBefore = *state.frame();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, state.editNavigation([&] {
            state.frame()->erase("menu");
            fail();
        }));
        QCOMPARE_JSON(*state.frame(), frameBefore);
        QVERIFY(!state.navigationDirty());

        QCOMPARE(changed.count(), 0);
        QCOMPARE(state.pendingCount(), 0);
    }

    // Follows the count step by step. It counts things with unsaved changes, not edits, so
    // repeating an edit on the same page, home or navigation adds nothing.
    void pendingCountThroughEdits() {
        EditorState state(fixedClock());
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        QCOMPARE(state.pendingCount(), 0);
        // An empty callback still counts as an edit: the mark is set because the function ran
        // without throwing, not because a value differs.
        state.editHome([] {});
        QCOMPARE(state.pendingCount(), 1);
        PageDraft& reviews = *state.pages()[2][0];
        state.editPage(reviews, "Browser title", "Guest reviews");
        QCOMPARE(state.pendingCount(), 2);
        state.editPage(reviews, "Page URL", "/guest-reviews/");
        QCOMPARE(state.pendingCount(), 2); // the same page counts once
        state.editHome([] {});
        QCOMPARE(state.pendingCount(), 2);

        const TripDraftPtr alpine = state.trips()[0];
        state.editTrip(*alpine, [] {});
        QCOMPARE(state.pendingCount(), 3);
        state.removeTrip(*alpine); // counted already: it moves from the trips to the removed ones
        QCOMPARE(state.pendingCount(), 3);
        // The first trip is already gone, so this index now means the next one. It had no edits,
        // so its removal adds one to the count.
        state.removeTrip(*state.trips()[0]);
        QCOMPARE(state.pendingCount(), 4);
        state.editNavigation([] {});
        state.editNavigation([] {});
        // The five are the home page, the reviews page, two removed trips and the navigation.
        QCOMPARE(state.pendingCount(), 5);

        // A page or trip made in the console counts until it is saved.
        state.pages()[3][0]->status = DraftStatus::draft;
        state.trips()[0]->status = DraftStatus::draft;
        // The two statuses are written directly, without a dirty mark, and still raise the count
        // from 5 to 7: a draft status is pending by itself.
        QCOMPARE(state.pendingCount(), 7);

        QSignalSpy changed(&state, &EditorState::changed);
        // Saving clears the dirty marks and the removed trips and turns Draft into Saved draft,
        // all under one signal. Imported and Published are left as they are.
        state.markDraftSaved();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(state.pendingCount(), 0);
        QVERIFY(state.removedTrips().isEmpty());
        QVERIFY(!state.navigationDirty());
        QCOMPARE(state.pages()[3][0]->status, "Saved draft");
        QCOMPARE(state.trips()[0]->status, "Saved draft");
        QCOMPARE(state.pages()[2][0]->status, "Imported");
        QCOMPARE(state.homePageEntry().status, "Published");
        QVERIFY(!state.homePageEntry().dirty);
    }

    void selectionAndRemoval() {
        EditorState state(fixedClock());
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        QSignalSpy changed(&state, &EditorState::changed);

        const TripDraftPtr first = state.trips()[0];
        state.openTrip(first);
        QCOMPARE(state.selectedTrip(), first);
        state.selectSection(2);
        QCOMPARE(state.section(), 2);
        // Changing the section also closes the open trip, under the same single signal.
        QVERIFY(!state.selectedTrip());
        QCOMPARE(changed.count(), 2);

        // A trip that is not in the list: nothing happens.
        const TripDraft stranger = *first;
        state.openTrip(first);
        state.removeTrip(stranger);
        // The third signal comes from openTrip; the removal that found nothing sent none.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(state.trips().size(), 6);
        QCOMPARE(state.selectedTrip(), first);

        // Removing any trip closes the open one.
        const TripDraftPtr second = state.trips()[1];
        state.removeTrip(*second);
        QCOMPARE(changed.count(), 4);
        QVERIFY(!state.selectedTrip());
        QCOMPARE(state.removedTrips(), QList<TripDraftPtr>{second});
        // The trip has already left the list, so a second removal does nothing. The pointer held
        // by this test keeps the reference valid.
        state.removeTrip(*second);
        QCOMPARE(changed.count(), 4);

        // Opening nothing sends a signal even though no trip was open.
        state.openTrip(nullptr);
        QCOMPARE(changed.count(), 5);
    }

    // The rows follow the order of the decisions: a draft status comes first, then a draft mark in
    // the catalogue, then a missing or invalid start date. Only a trip that passes all three is
    // placed by its dates.
    void tripListStatus_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("publication"); // empty: no catalogue row
        QTest::addColumn<QString>("group");
        QTest::newRow("new trip") << "Draft"
                                  << "2025-07-01"
                                  << "2025-07-05"
                                  << ""
                                  << "Draft Trips";
        // A launched catalogue row does not override the status: a trip saved only as a draft
        // stays among the drafts.
        QTest::newRow("saved new trip") << "Saved draft"
                                        << "2025-07-01"
                                        << "2025-07-05"
                                        << "launched"
                                        << "Draft Trips";
        QTest::newRow("catalogue draft") << "Imported"
                                         << "2025-07-01"
                                         << "2025-07-05"
                                         << "draft"
                                         << "Draft Trips";
        QTest::newRow("launched") << "Imported"
                                  << "2025-07-01"
                                  << "2025-07-05"
                                  << "launched"
                                  << "Upcoming Trips";
        QTest::newRow("no catalogue row") << "Imported"
                                          << "2025-07-01"
                                          << "2025-07-05"
                                          << ""
                                          << "Upcoming Trips";
        QTest::newRow("undated") << "Imported"
                                 << ""
                                 << ""
                                 << ""
                                 << "Draft Trips";
        // February 30th is not a date, so the trip is treated as undated although its end date is
        // good.
        QTest::newRow("start not a date") << "Imported"
                                          << "2025-02-30"
                                          << "2025-07-05"
                                          << ""
                                          << "Draft Trips";
        QTest::newRow("ended yesterday") << "Imported"
                                         << "2025-06-01"
                                         << "2025-06-14"
                                         << ""
                                         << "Past Trips";
        // The last day still belongs to the trip; it becomes past on the day after.
        QTest::newRow("ends today") << "Imported"
                                    << "2025-06-01"
                                    << "2025-06-15"
                                    << ""
                                    << "Upcoming Trips";
        // June 31st is not a date, so the start takes its place: June 10th is before June 15th,
        // and the trip is past.
        QTest::newRow("bad end, past start") << "Imported"
                                             << "2025-06-10"
                                             << "2025-06-31"
                                             << ""
                                             << "Past Trips";
        QTest::newRow("bad end, future start") << "Imported"
                                               << "2025-06-20"
                                               << "soon"
                                               << ""
                                               << "Upcoming Trips";
        // With no end given the start is used again; today is not before today, so the trip is
        // still upcoming.
        QTest::newRow("starts today, no end") << "Imported"
                                              << "2025-06-15"
                                              << ""
                                              << ""
                                              << "Upcoming Trips";
    }
    void tripListStatus() {
        QFETCH(QString, status);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, publication);
        QFETCH(QString, group);
        EditorState state(fixedClock());
        // The empty label leaves the trip undated, and the fields are then set directly, so a row
        // can hold dates that no label would produce.
        state.loadImportedTrips(Json::array({tripRecord("t-1", "One", "")}));
        TripDraft& trip = *state.trips()[0];
        trip.status = status;
        trip.startDate = start;
        trip.endDate = end;
        if (!publication.isEmpty())
            state.tripCatalog()["t-1"] = {{"publication", jsonText(publication)}};
        QCOMPARE(state.tripListStatus(trip), group);
    }

    // The years column lists what the year filter offers. It follows the status and activity
    // filters, but neither the search text nor the chosen year narrows it.
    void visibleTrips_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("activity");
        QTest::addColumn<int>("year"); // 0: none
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QList<int>>("years");
        const QString all = "All trips";
        const QString any = "All activities";
        // Dated trips come first by start date, and titles break ties without regard to case, so
        // "alpine Medicine" precedes "Bighorn" on the same day. Among the undated, "Aspen" comes
        // before "Dune" although it was loaded later.
        QTest::newRow("everything, dated first, undated by title")
            << all << any << 0 << "" << QStringList{"t-c", "t-a", "t-b", "t-f2", "t-e", "t-g", "t-d"}
            << QList<int>{2024, 2025, 2026};
        // The blanks around the text are trimmed before matching. The two matches start in 2025
        // and 2026, yet 2024 is still offered.
        QTest::newRow("search ignores case and blanks")
            << all << any << 0 << "  ALP\t" << QStringList{"t-a", "t-e"} << QList<int>{2024, 2025, 2026};
        QTest::newRow("search matches inside titles")
            << all << any << 0 << "horn" << QStringList{"t-b", "t-f2"} << QList<int>{2024, 2025, 2026};
        QTest::newRow("upcoming") << "Upcoming Trips" << any << 0 << ""
                                  << QStringList{"t-a", "t-b", "t-f2", "t-e"} << QList<int>{2025, 2026};
        QTest::newRow("past") << "Past Trips" << any << 0 << "" << QStringList{"t-c"} << QList<int>{2024};
        // Both drafts are undated, so there is no year to offer.
        QTest::newRow("drafts") << "Draft Trips" << any << 0 << "" << QStringList{"t-g", "t-d"}
                                << QList<int>{};
        // The ending " CME" is dropped before comparing, so t-a and t-d both match; only t-a has a
        // date, hence the single year.
        QTest::newRow("activity with or without CME")
            << all << "Hiking & Mountaineering" << 0 << "" << QStringList{"t-a", "t-d"} << QList<int>{2025};
        QTest::newRow("activity in other letters")
            << all << "SKI & winter" << 0 << "" << QStringList{"t-e"} << QList<int>{2026};
        QTest::newRow("activity unmatched")
            << all << "Biking & Offroading" << 0 << "" << QStringList{} << QList<int>{};
        QTest::newRow("year") << all << any << 2025 << "" << QStringList{"t-a", "t-b", "t-f2"}
                              << QList<int>{2024, 2025, 2026};
        QTest::newRow("year and search")
            << all << any << 2026 << "alp" << QStringList{"t-e"} << QList<int>{2024, 2025, 2026};
        // No trip starts in 2030, so the year is ignored and the full list is shown instead of an
        // empty one.
        QTest::newRow("year not offered filters nothing")
            << all << any << 2030 << "" << QStringList{"t-c", "t-a", "t-b", "t-f2", "t-e", "t-g", "t-d"}
            << QList<int>{2024, 2025, 2026};
    }
    void visibleTrips() {
        QFETCH(QString, status);
        QFETCH(QString, activity);
        QFETCH(int, year);
        QFETCH(QString, search);
        QFETCH(QStringList, visible);
        QFETCH(QList<int>, years);
        EditorState state(fixedClock());
        loadListTrips(state);
        state.setFilter(status);
        state.setActivityFilter(activity);
        // The year is set after the status and activity, because those two setters drop a chosen
        // year that they no longer offer.
        if (year)
            state.setYearFilter(year);
        state.setSearch(search);
        QCOMPARE(idsOf(state.visibleTrips()), visible);
        QCOMPARE(state.tripFilterYears(), years);
        // The selected year is reported only while it is offered. Rows with year 0 set no filter,
        // and 0 is never among the years, so they expect no selection.
        QCOMPARE(state.selectedTripYear(), years.contains(year) ? std::optional<int>(year) : std::nullopt);
    }

    // The list reads each trip as it is now, also when a trip was changed in
    // place after the list was last read.
    void theListFollowsTripsChangedInPlace() {
        EditorState state(fixedClock());
        loadListTrips(state);
        // Reading the list before the changes matters: a sorted list kept from this call would
        // give the old order below.
        QCOMPARE(idsOf(state.visibleTrips()), (QStringList{"t-c", "t-a", "t-b", "t-f2", "t-e", "t-g", "t-d"}));
        tripWithId(state, "t-g")->startDate = "2024-01-02";
        tripWithId(state, "t-g")->endDate = "2024-01-03";
        tripWithId(state, "t-a")->title = "Zermatt";
        tripWithId(state, "t-c")->status = "Draft";
        tripWithId(state, "t-d")->websiteRecord["category_ids"] = Json::array({"Ski & Winter CME"});
        // t-g now has the earliest start and leads, t-a moves behind the two Bighorn trips because
        // its title is now "Zermatt", and t-d is still undated and last.
        QCOMPARE(idsOf(state.visibleTrips()), (QStringList{"t-g", "t-c", "t-b", "t-f2", "t-a", "t-e", "t-d"}));
        state.setFilter("Past Trips");
        // t-c ended in 2024 as well, but its status is now Draft, which outweighs its dates.
        QCOMPARE(idsOf(state.visibleTrips()), QStringList{"t-g"});
        state.setFilter("Upcoming Trips");
        state.tripCatalog()["t-b"] = {{"publication", "draft"}};
        // The catalogue row takes t-b out of the upcoming trips without any change to the trip
        // itself.
        QCOMPARE(idsOf(state.visibleTrips()), (QStringList{"t-f2", "t-a", "t-e"}));
        state.setFilter("All trips");
        state.setActivityFilter("Ski & Winter");
        // t-d matches through the category written into its record above. It has no date, so the
        // only year offered is that of t-e.
        QCOMPARE(idsOf(state.visibleTrips()), (QStringList{"t-e", "t-d"}));
        QCOMPARE(state.tripFilterYears(), QList<int>{2026});
    }

    void yearFilterThatIsNoLongerOffered() {
        EditorState state(fixedClock());
        loadListTrips(state);
        state.setActivityFilter("Hunting & Fishing");
        QCOMPARE(state.tripFilterYears(), QList<int>{2025});
        // 2026 is stored although only 2025 is offered. It is then neither reported as selected
        // nor used, so both 2025 trips stay visible.
        state.setYearFilter(2026);
        QCOMPARE(state.year(), 2026);
        QVERIFY(!state.selectedTripYear());
        QCOMPARE(idsOf(state.visibleTrips()), (QStringList{"t-b", "t-f2"}));

        state.setFilter("Upcoming Trips");
        // Changing the status filter checks the stored year against the new offer, which is still
        // only 2025, and drops it.
        QVERIFY(!state.year());

        state.setActivityFilter("All activities");
        state.setYearFilter(2026);
        state.setFilter("All trips"); // still offered: kept
        QCOMPARE(state.year(), 2026);
        state.setActivityFilter("Tropical & Dive");
        // The only trip with this activity runs in 2024, so 2026 is no longer offered and is
        // forgotten.
        QVERIFY(!state.year());
    }

    // Every filter setter sends one signal, and so does clearing the year: five calls, five
    // signals.
    void filtersNotify() {
        EditorState state(fixedClock());
        QSignalSpy changed(&state, &EditorState::changed);
        state.setSearch("a");
        state.setFilter("Past Trips");
        state.setActivityFilter("Ski & Winter");
        state.setYearFilter(2025);
        state.setYearFilter(std::nullopt);
        QCOMPARE(changed.count(), 5);
    }
};

// Nothing here needs a widget or a display, so this macro starts the tests with a QCoreApplication
// only.
QTEST_GUILESS_MAIN(EditorStateTest)
#include "editor-state-test.moc"
