/*
 * Checks how the editor state turns its drafts into save records and into the list of documents
 * that links may point to. A test loads the sample snapshot, changes drafts through the edit
 * calls, asks for the records and compares them with the sample content plus the expected
 * differences. Order matters throughout: home, frame, listings, pages, live trips, then removed
 * trips as archived records. Failures are StateErrors, and the drafts must survive them. The clock
 * is fixed, so results do not depend on the day of the run.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/sample-website.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/website-save-records.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QDate today(2025, 6, 15);

// The lambda needs no capture, because today has static storage and outlives the state that holds
// the clock.
EditorState::Clock fixedClock() {
    return [] { return today; };
}

// The sample's home content as the home draft writes it back unedited.
Json savedSampleHome() {
    Json home = sampleContent("home");
    // The draft makes these three changes even without an edit. Any further difference between
    // stored and written home content fails the comparison in recordsOfTheSampleWebsite.
    home["faqs"][1].erase("asked_by");
    home["tiles"][1]["image"]["src"] = "";
    home["mobile_title"] = nullptr;
    return home;
}

// The four keys stand in the order that a save record must have; compareRecords checks that
// document_id comes first.
Json record(const char* id, const char* type, Json content, bool archived = false) {
    return {{"document_id", id},
            {"document_type", type},
            {"content", std::move(content)},
            {"archived", archived}};
}

// A loaded sample website whose undated trip got dates, so that every trip can be saved.
void loadSample(EditorState& state) {
    state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
    TripDraft& ski = *tripWithId(state, "trip-backcountry-ski");
    // Without these dates the trip would fail the date check, and websiteSaveRecords would throw
    // for the whole website.
    state.editTrip(ski, [&] {
        ski.startDate = "2027-01-10";
        ski.endDate = "2027-01-16";
    });
}

// Label, year and order follow from the dates set in loadSample: 2027-01-10 to 2027-01-16 reads
// "Jan. 10th – Jan. 16th, 2027". Changing the dates there means changing these values too.
Json savedSkiTrip() {
    Json ski = sampleContent("trip-backcountry-ski");
    ski["date_label"] = "Jan. 10th – Jan. 16th, 2027";
    ski["listing"]["year"] = 2027;
    ski["listing"]["order"] = 110;
    return ski;
}

// Compares two lists of save records one by one and each content key by key, so that
// a failure names the record and the key.
void compareRecords(const QList<Json>& actual, const QList<Json>& expected) {
    // The ids are compared first, so a missing, extra or misplaced record shows up as a difference
    // between two short lists. Equal lists also have equal lengths, which keeps expected[i] in
    // range below. A failed check leaves this helper only; the calling test runs on but is still
    // reported as failed.
    QStringList actualIds, expectedIds;
    for (const Json& entry : actual)
        actualIds << textOf(entry["document_id"]);
    for (const Json& entry : expected)
        expectedIds << textOf(entry["document_id"]);
    QCOMPARE(actualIds, expectedIds);
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const Json& a = actual[i];
        const Json& e = expected[i];
        const QByteArray where = "record " + expectedIds[i].toUtf8();
        QVERIFY2(a.is_object() && a.size() == 4, where.constData());
        QCOMPARE_JSON(a.begin().key(), "document_id");
        QCOMPARE_JSON(a["document_type"], e["document_type"]);
        QCOMPARE_JSON(a["archived"], e["archived"]);
        // Collecting the keys into lists makes their position count: a key moved to the end fails
        // here even if its value is right. It also ensures that the value loop below looks up keys
        // that exist in both contents.
        QStringList actualKeys, expectedKeys;
        for (const auto& [key, value] : a["content"].items())
            actualKeys << QString::fromStdString(key);
        for (const auto& [key, value] : e["content"].items())
            expectedKeys << QString::fromStdString(key);
        QCOMPARE(actualKeys, expectedKeys);
        for (const auto& [key, value] : e["content"].items()) {
            const QByteArray at = where + " content key " + QByteArray::fromStdString(key);
            QVERIFY2(a["content"][key] == value, at.constData());
        }
        // The whole record is compared once more, after the narrower checks have had their chance
        // to give a more precise message.
        QCOMPARE_JSON(a, e);
    }
}

} // namespace

class WebsiteSaveRecordsTest : public QObject {
    Q_OBJECT
  private slots:
    void beforeTheFirstLoad() {
        EditorState state(fixedClock());
        try {
            state.websiteSaveRecords();
            QFAIL("records were made before a load");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), "Website content is still loading.");
        }
        // Listing the documents has no such precondition: it gives an empty list where making
        // records throws.
        QVERIFY(state.websiteDocuments().isEmpty());

        // Trips alone are not a loaded website.
        state.loadImportedTrips(Json::array({sampleContent("trip-alpine-medicine-2026")}));
        QVERIFY_THROWS_EXCEPTION(StateError, state.websiteSaveRecords());
    }

    void recordsOfTheSampleWebsite() {
        EditorState state(fixedClock());
        loadSample(state);
        // The spy is attached after loading and editing, so signals from loadSample are not
        // counted.
        QSignalSpy changed(&state, &EditorState::changed);
        // loadSample has already edited a trip, so the count is compared with its value at this
        // point and not with zero.
        const int pending = state.pendingCount();

        // Home, frame, the listings in order, the pages by id, the trips in order; keys
        // the console does not edit ("seo", the frame's own keys) pass through in place.
        compareRecords(
            state.websiteSaveRecords(),
            {
                record("home", "home", savedSampleHome()),
                record("__site_frame__", "frame", sampleContent("__site_frame__")),
                record("listing-trips", "listing", sampleContent("listing-trips")),
                record("listing-past-trips", "listing", sampleContent("listing-past-trips")),
                record("page-advertising", "page", sampleContent("page-advertising")),
                record("page-book-club", "page", sampleContent("page-book-club")),
                record("page-careers", "page", sampleContent("page-careers")),
                record("page-contact", "page", sampleContent("page-contact")),
                record("page-email-list", "page", sampleContent("page-email-list")),
                record("page-privacy", "page", sampleContent("page-privacy")),
                record("page-reviews", "page", sampleContent("page-reviews")),
                record("page-scholarship", "page", sampleContent("page-scholarship")),
                record("page-story", "page", sampleContent("page-story")),
                record("page-team", "page", sampleContent("page-team")),
                record("page-terms", "page", sampleContent("page-terms")),
                record("trip-alpine-medicine-2026", "trip", sampleContent("trip-alpine-medicine-2026")),
                record("trip-bighorn-2026", "trip", sampleContent("trip-bighorn-2026")),
                record("trip-reef-rescue-2025", "trip", sampleContent("trip-reef-rescue-2025")),
                record("trip-backcountry-ski", "trip", savedSkiTrip()),
                record("trip-gravel-medicine-2026", "trip", sampleContent("trip-gravel-medicine-2026")),
                record("trip-field-photography-2026", "trip", sampleContent("trip-field-photography-2026")),
            });
        // Making the records changes nothing.
        QCOMPARE(changed.count(), 0);
        // Making records is not yet a save, so the edits are still pending afterwards.
        QCOMPARE(state.pendingCount(), pending);
        QCOMPARE(state.trips().size(), 6);
    }

    void recordsOfAnEditedWebsite() {
        EditorState state(fixedClock());
        loadSample(state);
        // Pages are grouped here in the editor's own order, while the records sort them by id. The
        // third page of the third group is page-story, which becomes record 12: home, frame, two
        // listings and eight pages come before it.
        PageDraft& story = *state.pages()[2][2];
        state.editPage(story, "Browser title", "Our Story So Far");
        state.editNavigation([&] { (*state.frame())["follow_heading"] = "Follow along"; });
        state.editHome([&] { state.home()->subtitle = "New subtitle"; });
        // A removed trip is archived last, even without valid dates.
        TripDraft& reef = *tripWithId(state, "trip-reef-rescue-2025");
        // An empty start date would stop the call for a live trip. Setting it before the removal
        // shows that removed trips skip that check.
        state.editTrip(reef, [&] { reef.startDate = ""; });
        state.removeTrip(reef);

        const QList<Json> records = state.websiteSaveRecords();
        // The total stays at 21, as the removed trip moves from the live trips to the end of the
        // list instead of vanishing.
        QCOMPARE(records.size(), 21);
        Json home = savedSampleHome();
        home["subtitle"] = "New subtitle";
        QCOMPARE_JSON(records[0], record("home", "home", home));
        Json frame = sampleContent("__site_frame__");
        frame["follow_heading"] = "Follow along";
        QCOMPARE_JSON(records[1], record("__site_frame__", "frame", frame));
        Json storyContent = sampleContent("page-story");
        storyContent["title"] = "Our Story So Far";
        QCOMPARE_JSON(records[12], record("page-story", "page", storyContent));
        // The ski trip moves up from index 18 to 17, because the removed trip used to stand before
        // it.
        QCOMPARE_JSON(records[17], record("trip-backcountry-ski", "trip", savedSkiTrip()));
        // The archived record carries the stored content, without a trace of the edit made before
        // the removal.
        QCOMPARE_JSON(records[20],
                      record("trip-reef-rescue-2025", "trip", sampleContent("trip-reef-rescue-2025"), true));
    }

    void removedTripWithUnreadableNumbersIsStillSaved() {
        EditorState state(fixedClock());
        loadSample(state);
        TripDraft& alpine = *tripWithId(state, "trip-alpine-medicine-2026");
        // Number fields are held as text in the draft, so words can be typed into them; reading
        // them as numbers is left to the making of the records.
        state.editTrip(alpine, [&] {
            alpine.totalSeats = "twelve";
            alpine.limitedSpotsThreshold = "many";
            alpine.expirationDays = "soon";
        });
        // The live trip has to fail first. Otherwise the success below would not show that the
        // removal made the difference.
        QVERIFY_THROWS_EXCEPTION(StateError, state.websiteSaveRecords());

        // Once the trip is gone, no screen shows those fields: its archived record keeps
        // the stored values, and the save goes through.
        state.removeTrip(alpine);
        const QList<Json> records = state.websiteSaveRecords();
        // The content equals the sample, so "twelve", "many" and "soon" reach no record.
        QCOMPARE_JSON(records.last(), record("trip-alpine-medicine-2026", "trip",
                                             sampleContent("trip-alpine-medicine-2026"), true));
    }

    void tripDatesAreChecked_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("valid");
        QTest::newRow("end before start") << "2025-03-08"
                                          << "2025-03-01" << false;
        // This row and the next leave out one date at a time, so neither can stand in for the
        // other.
        QTest::newRow("no end") << "2025-03-08"
                                << "" << false;
        QTest::newRow("no start") << ""
                                  << "2025-03-08" << false;
        // The text has the right form, but February 2025 ends on the 28th; checking the digits
        // alone would let it through.
        QTest::newRow("not a day") << "2025-02-30"
                                   << "2025-03-08" << false;
        // Start and end may be equal. The day also lies before the fixed today of 2025-06-15, so a
        // past trip can still be saved.
        QTest::newRow("one day") << "2025-03-08"
                                 << "2025-03-08" << true;
    }
    void tripDatesAreChecked() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, valid);
        EditorState state(fixedClock());
        loadSample(state);
        TripDraft& bighorn = *tripWithId(state, "trip-bighorn-2026");
        state.editTrip(bighorn, [&] {
            bighorn.startDate = start;
            bighorn.endDate = end;
        });
        try {
            state.websiteSaveRecords();
            // This line is reached when no error was thrown, so a row marked invalid fails here,
            // while a valid row that throws fails in the handler.
            QVERIFY(valid);
        } catch (const StateError& error) {
            QVERIFY(!valid);
            // The message names the trip by its title, which is what tells the user where to look
            // among several trips.
            QCOMPARE(error.message(), "Choose a valid start and end date for Bighorn Wilderness Medicine.");
        }
    }

    void firstFailingTripEndsTheCall() {
        EditorState state(fixedClock());
        loadSample(state);
        TripDraft& reef = *tripWithId(state, "trip-reef-rescue-2025");
        // 11 lies within the range that the message names. What makes it fail is the trip's own,
        // smaller number of seats; both cases share one text.
        state.editTrip(reef, [&] { reef.filledSeats = "11"; });
        try {
            state.websiteSaveRecords();
            QFAIL("a trip with more filled seats than seats was saved");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), "Seat counts must be whole numbers from 0 to 100000.");
        }
        // The draft is left for the user to correct.
        QCOMPARE(reef.filledSeats, "11");
        // The trip still counts as edited, so the failed call has not passed it off as saved.
        QVERIFY(reef.dirty);
    }

    void documentsLinksMayPointTo() {
        EditorState state(fixedClock());
        // The snapshot is loaded directly and not through loadSample, which would give the ski
        // trip dates and so a date part in its title.
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        // A trip whose dates read as its title, and one without label or dates.
        TripDraft& reef = *tripWithId(state, "trip-reef-rescue-2025");
        // The title now equals the date text. The entry must show it once, not as "X · X".
        state.editTrip(reef, [&] { reef.title = "Nov. 2nd – Nov. 9th, 2025"; });
        TripDraft& ski = *tripWithId(state, "trip-backcountry-ski");
        state.editTrip(ski, [&] { ski.dateLabel = ""; });

        // The order is that of the save records, but the site frame is left out, as it is no page
        // to link to: 20 entries against 21 records. A trip's entry joins title and dates with a
        // dot, or gives the title alone when there are no dates.
        const DocumentTitles expected = {
            {"home", "Home Page"},
            {"listing-trips", "Trips"},
            {"listing-past-trips", "Past trips"},
            {"page-advertising", "Partner with us"},
            {"page-book-club", "Book Club"},
            {"page-careers", "Teach with us"},
            {"page-contact", "Contact Us"},
            {"page-email-list", "Trip alerts"},
            {"page-privacy", "Privacy"},
            {"page-reviews", "Reviews"},
            {"page-scholarship", "Scholarship"},
            {"page-story", "Our Story"},
            {"page-team", "Our Team"},
            {"page-terms", "Terms"},
            {"trip-alpine-medicine-2026", "Alpine Medicine · March 1st – March 8th, 2026"},
            {"trip-bighorn-2026", "Bighorn Wilderness Medicine · March 1st – March 6th, 2026"},
            {"trip-reef-rescue-2025", "Nov. 2nd – Nov. 9th, 2025"},
            {"trip-backcountry-ski", "Backcountry Ski Medicine"},
            {"trip-gravel-medicine-2026", "Gravel Road Medicine · Sep. 12th – Sep. 18th, 2027"},
            {"trip-field-photography-2026", "Field Photography Retreat · Oct. 3rd – Oct. 8th, 2027"},
        };
        QCOMPARE(state.websiteDocuments(), expected);

        // A later entry with an id already listed takes over the title in its place.
        state.editPage(*state.pages()[2][0], "Browser title", "Guest reviews");
        // This is a copy, so the changed id reaches the state through the import below and not by
        // a write into its listings.
        Json listings = *state.listings();
        listings[0]["id"] = "page-reviews";
        state.loadImportedListings(listings);
        const DocumentTitles documents = state.websiteDocuments();
        // The first listing now shares its id with the reviews page. Its place, index 1, stays,
        // but the page comes later and supplies the title "Guest reviews". Two entries have become
        // one, so the list shrinks from 20 to 19.
        QCOMPARE(documents[1], (std::pair<QString, QString>{"page-reviews", "Guest reviews"}));
        QCOMPARE(documents.size(), expected.size() - 1);
    }

    void saveRecordShape() {
        // The content keys are given as b before a, so the expected text holds the caller's order
        // and not a sorted one.
        QCOMPARE_JSON(websiteSaveRecord(siteFrameDocumentId, "frame", {{"b", 1}, {"a", 2}}, false),
                      Json::parse(R"({"document_id":"__site_frame__","document_type":"frame",)"
                                  R"("content":{"b":1,"a":2},"archived":false})"));
    }
};

QTEST_GUILESS_MAIN(WebsiteSaveRecordsTest)
#include "website-save-records-test.moc"
