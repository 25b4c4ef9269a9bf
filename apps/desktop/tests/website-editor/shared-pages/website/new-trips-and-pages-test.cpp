/*
 * Checks how the editor makes new trips and pages, first through the plain functions for slugs,
 * paths, ids and stamps, then through EditorState, which puts their results into its lists. A
 * fixed day, a fixed clock value and a counting byte source go into the state, so that generated
 * ids can be compared as literal text. Trips can be added to an empty state, while a page needs a
 * loaded website first, and its content matches a loaded page of the same kind. The tests follow
 * each change on to the signal, the pending count and the saved form.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/sample-website.h"
#include "support/trip-fixtures.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/new-trips-and-pages.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const qint64 now = 1750000000123456; // "h8bmwgeukg" in base 36

// Replaces the three outside inputs of EditorState, in the order day, clock, random bytes. The
// byte source goes on from where it stopped: the first trip takes 00 to 0f, the second 10 to 1f,
// so the order of calls in a test decides its ids.
std::unique_ptr<EditorState> newState() {
    return std::make_unique<EditorState>([] { return QDate(2025, 6, 15); }, [] { return now; },
                                         countingRandom());
}

// A paragraph without text still counts as one block: each section of a new trip starts with this
// entry and not with an empty list.
const char* const emptyBlock =
    R"({"kind":"paragraph","content":{"format":"tiptap-v1","document":{"type":"doc","content":[{"type":"paragraph","content":[]}]}}})";

// The mobile keys are present with null, since the expected trip is compared as a whole record.
Json section(const char* key, const char* label) {
    return {{"key", key},
            {"label", label},
            {"mobile_label", nullptr},
            {"mobile_content", nullptr},
            {"blocks", Json::array({parseJson(emptyBlock)})}};
}

} // namespace

// Qt Test runs each private slot as a test; a slot with the suffix _data fills the rows that the
// slot of the same name reads with QFETCH.
class NewTripsAndPagesTest : public QObject {
    Q_OBJECT
  private slots:
    void tripSlugs_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("slug");
        QTest::newRow("words and punctuation") << "Alpine Medicine: Peru!"
                                               << "alpine-medicine-peru-3f9c0a1b";
        QTest::newRow("blanks and hyphens around") << "  --Winter  Rescue--  "
                                                   << "winter-rescue-3f9c0a1b";
        QTest::newRow("digits") << "Trip 2025"
                                << "trip-2025-3f9c0a1b";
        // Only a to z and digits stay. The Ü is not turned into a u but dropped, and no hyphen
        // remains in its place at the start.
        QTest::newRow("letters outside a to z") << "Über Alps"
                                                << "ber-alps-3f9c0a1b";
        // With nothing left of the title the slug is the suffix alone and begins with a hyphen; a
        // page path uses the word "page" instead.
        QTest::newRow("only punctuation") << "!!!"
                                          << "-3f9c0a1b";
        QTest::newRow("empty") << ""
                               << "-3f9c0a1b";
    }
    void tripSlugs() {
        QFETCH(QString, title);
        QFETCH(QString, slug);
        // The suffix is the first eight hex digits after "trip-" in the id, here 3f9c0a1b, so
        // trips with equal titles differ as long as these digits do.
        QCOMPARE(newTripSlug(title, "trip-3f9c0a1b00000000000000000000000f"), slug);
    }

    void pagePaths_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::newRow("words") << "Join Us"
                               << "/join-us-lq3k2x1a/";
        QTest::newRow("blanks and commas") << "  Hello, World  "
                                           << "/hello-world-lq3k2x1a/";
        QTest::newRow("only punctuation") << "?!"
                                          << "/page-lq3k2x1a/";
        QTest::newRow("empty") << ""
                               << "/page-lq3k2x1a/";
    }
    void pagePaths() {
        QFETCH(QString, title);
        QFETCH(QString, path);
        QCOMPARE(newPagePath(title, "lq3k2x1a"), path);
    }

    void idsAndStamps() {
        QCOMPARE(newTripId(QByteArray::fromHex("000102030405060708090a0b0c0d0eff")),
                 "trip-000102030405060708090a0b0c0d0eff");
        // Sixteen bytes give the 32 hex digits of an id; 15 are refused and not padded.
        QVERIFY_THROWS_EXCEPTION(StateError, newTripId(QByteArray(15, 'a')));
        // 60466176 is 36 to the fifth power, hence a 1 with five zeros in base 36.
        QCOMPARE(newPageStamp(60466176), "100000");
        QCOMPARE(newPageStamp(now), "h8bmwgeukg");
    }

    void addTrip() {
        const auto state = newState();
        QSignalSpy changed(state.get(), &EditorState::changed);
        const TripDraftPtr first = state->addTrip("Winter Rescue");
        const TripDraftPtr second = state->addTrip("Alpine Medicine");
        QCOMPARE(changed.count(), 2);

        QCOMPARE(first->id, "trip-000102030405060708090a0b0c0d0e0f");
        QCOMPARE(second->id, "trip-101112131415161718191a1b1c1d1e1f");
        QCOMPARE(second->slug, "alpine-medicine-10111213");
        QCOMPARE(state->trips(), (QList<TripDraftPtr>{first, second}));
        // The trip added last becomes the selected one.
        QCOMPARE(state->selectedTrip(), second);
        QCOMPARE(state->pendingCount(), 2);
        QCOMPARE(state->tripListStatus(*second), "Draft Trips");

        const Json expected = {
            {"contract_version", "website-content-v2"},
            {"template", "trip"},
            {"id", "trip-101112131415161718191a1b1c1d1e1f"},
            {"slug", "alpine-medicine-10111213"},
            {"source_url", nullptr},
            {"title", "Alpine Medicine"},
            {"date_label", ""},
            {"category_ids", {"Hiking & Mountaineering CME"}},
            {"in_calendar", true},
            {"availability", "booking"},
            {"cta_label", "Ask about this trip"},
            {"waitlist_url", nullptr},
            {"gallery", Json::array()},
            {"overview_image", nullptr},
            {"overview_aside", Json::array()},
            {"sections",
             Json::array({section("overview", "Overview"), section("who-its-for", "Who It\u2019s For"),
                          section("experience", "The Experience"), section("itinerary", "Itinerary"),
                          section("gear-faqs", "Gear & FAQs"), section("cme", "CME"),
                          section("pricing", "Pricing"), section("risks", "Risks")})},
            {"booking_groups", Json::array()},
            {"listing", {{"year", 2025}, {"order", 1}, {"artwork", nullptr}, {"category_artwork", nullptr}}},
        };
        QCOMPARE_JSON(second->websiteRecord, expected);
        // The order counts from 0: the first trip keeps 0 after the second has got 1.
        QCOMPARE_JSON(first->websiteRecord["listing"]["order"], 0);
        // Its saved form adds nothing: the defaults stand for the missing keys.
        QCOMPARE_JSON(second->toWebsiteContent(), expected);

        QCOMPARE(second->status, "Draft");
        QVERIFY(second->dirty);
        QCOMPARE(second->activity, "Hiking & Mountaineering");
        QCOMPARE(second->startDate, "");
        QCOMPARE(second->endDate, "");
        QCOMPARE(second->totalSeats, "");
        QCOMPARE(second->filledSeats, "0");
        QCOMPARE(second->limitedSpotsThreshold, "3");
        QCOMPARE(second->expirationDays, "7");
        // Adding fills the editor's own list only; the catalogue gets no entry for a new trip.
        QVERIFY(state->tripCatalog().empty());
    }

    void addTripWithTheDefaultSources() {
        EditorState state;
        const TripDraftPtr first = state.addTrip("One");
        const TripDraftPtr second = state.addTrip("Two");
        QVERIFY(first->id != second->id);
        // Real random bytes have no literal to compare with, so the shape is checked. The anchored
        // pattern must match the whole id, which rules out extra characters at either end.
        static const QRegularExpression id(QRegularExpression::anchoredPattern("trip-[0-9a-f]{32}"));
        QVERIFY(id.match(first->id).hasMatch());
        QCOMPARE_JSON(first->websiteRecord["listing"]["year"], QDate::currentDate().year());
    }

    void addPageBeforeAnyLoad() {
        const auto state = newState();
        QSignalSpy changed(state.get(), &EditorState::changed);
        try {
            state->addPage(2, "Our Journey", "Story page");
            QFAIL("a page was added before the website loaded");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), "Load website content before adding a page.");
        }
        // A refused call announces nothing and leaves no half-made page behind.
        QCOMPARE(changed.count(), 0);
        QVERIFY(state->pages()[2].isEmpty());
    }

    void addPage() {
        const auto state = newState();
        state->loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        // Created after the load, so that only signals from addPage are counted.
        QSignalSpy changed(state.get(), &EditorState::changed);
        // The reference is to the draft and not to its place in the list, so it can still be read
        // once addPage has made the list longer.
        const PageDraft& story = *state->pages()[2][2];
        QCOMPARE(story.kind, "Story page");

        state->addPage(2, "Join Us", "Story page");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(state->pages()[2].size(), 6);
        const PageDraft& page = *state->pages()[2].last();
        // The new page equals the section's story page except for id, title and path; id and path
        // end in the same clock stamp.
        Json expected = story.toWebsiteContent();
        expected["id"] = "page-h8bmwgeukg";
        expected["title"] = "Join Us";
        expected["path"] = "/join-us-h8bmwgeukg/";
        QCOMPARE_JSON(*page.websiteRecord, expected);
        QCOMPARE(page.field("Browser title"), "Join Us");
        QCOMPARE(page.field("Page URL"), "/join-us-h8bmwgeukg/");
        QCOMPARE(page.status, "Draft");
        // The new page is pending although dirty is false; marking the draft as saved changes its
        // status and brings the count back to 0.
        QVERIFY(!page.dirty);
        QCOMPARE(state->pendingCount(), 1);

        // Saved with the website (whose undated trip gets dates first); then it is a saved draft.
        TripDraft& ski = *tripWithId(*state, "trip-backcountry-ski");
        ski.startDate = "2027-01-10";
        ski.endDate = "2027-01-16";
        const QList<Json> records = state->websiteSaveRecords();
        const auto saved = std::find_if(records.begin(), records.end(),
                                        [](const Json& r) { return r["document_id"] == "page-h8bmwgeukg"; });
        QVERIFY(saved != records.end());
        QCOMPARE_JSON((*saved)["content"], expected);
        state->markDraftSaved();
        QCOMPARE(page.status, "Saved draft");
        QCOMPARE(state->pendingCount(), 0);
    }

    void addPageToTheTripsSection() {
        const auto state = newState();
        state->loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        QSignalSpy changed(state.get(), &EditorState::changed);
        QVERIFY_THROWS_EXCEPTION(StateError, state->addPage(1, "Lost", "Story page"));
        QCOMPARE(changed.count(), 0);
        // Asks for the key and not for an empty list: the refused call may not even create an
        // entry for section 1.
        QVERIFY(!state->pages().contains(1));
    }
};

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(NewTripsAndPagesTest)
#include "new-trips-and-pages-test.moc"
