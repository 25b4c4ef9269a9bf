/*
 * Checks the edits a trip draft offers on its website record: reading a section as one document,
 * replacing it, renaming it, and changing photos, image positions and categories. Most tests build
 * a draft from a new-trip record or a sample record, call one operation and compare the resulting
 * JSON. The small builders above the class make the nodes, blocks and documents that serve as
 * input and as expected values. Table rows travel as encoded JSON bytes and are parsed again in
 * the test. The last two tests run the operations inside an EditorState edit, to check the dirty
 * flag and the changed signal on failure and on success.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/sample-website.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/new-trips-and-pages.h"
#include "website-editor/shared-pages/website/trip-draft.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A new trip's record, so that every section starts as one empty paragraph block.
TripDraft newTrip() {
    // The title matters to later checks: photos() expects it as the alt text of the first photo.
    // The record also starts with the category "Hiking & Mountaineering CME", which categories()
    // relies on.
    return TripDraft::fromWebsiteContent(newTripWebsiteRecord(
        "trip-0123456789abcdef0123456789abcdef", "winter-rescue-01234567", "Winter Rescue", 2025, 0));
}

// Without marks the "marks" key is left out altogether, because a node holding an explicit null
// would not equal the expected one.
Json text(const char* value, Json marks = nullptr) {
    Json node = {{"type", "text"}, {"text", value}};
    if (!marks.is_null())
        node["marks"] = std::move(marks);
    return node;
}
Json paragraph(const char* value) {
    return {{"type", "paragraph"}, {"content", Json::array({text(value)})}};
}
// The headings built here carry the text that is compared with a section's label, so the level
// plays no part in the cases.
Json heading(const char* value) {
    return {{"type", "heading"}, {"attrs", {{"level", 2}}}, {"content", Json::array({text(value)})}};
}
// This wrapper is both the stored form of a block's content and the form that sectionDocument()
// returns and editWholeSection() takes, so one helper serves input and expectation.
Json document(Json nodes) {
    return {{"format", "tiptap-v1"}, {"document", {{"type", "doc"}, {"content", std::move(nodes)}}}};
}
// Only plain blocks come from here. Link blocks are written out where they are needed, since they
// carry an "href" beside their content.
Json block(Json nodes) {
    return {{"kind", "paragraph"}, {"content", document(std::move(nodes))}};
}
// The mark expected on text inside a link block. The target is part of the comparison, so a mark
// with the right address and another target would fail.
Json linkMark(const char* href) {
    return {{"type", "link"}, {"attrs", {{"href", href}, {"target", "_blank"}}}};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. Each test builds its own draft, so no state passes between them.
class TripContentOperationsTest : public QObject {
    Q_OBJECT
  private slots:
    // The rows rest on two rules: the nodes of all blocks are joined into one list, and a list
    // that ends up empty is replaced by one bare paragraph.
    void sectionDocument_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("section"); // replaces the section's keys given
        QTest::addColumn<QByteArray>("aside");   // the record's "overview_aside"
        QTest::addColumn<QByteArray>("nodes");   // the document's nodes

        const Json bold = {{"type", "bold"}};
        const Json overviewBlocks = Json::array({block({paragraph("One")}), block({paragraph("Two")})});
        // The empty paragraph of a new trip is a real node and comes back with its empty "content"
        // array. The paragraph supplied when there are no nodes, as in the next row, has no
        // "content" key.
        QTest::newRow("new trip section") << 0 << QByteArray("{}") << QByteArray("[]")
                                          << QByteArray(R"([{"type":"paragraph","content":[]}])");
        QTest::newRow("no blocks") << 2 << QByteArray(R"({"blocks":[]})") << QByteArray("[]")
                                   << QByteArray(R"([{"type":"paragraph"}])");
        // One block's document has no "content" key and the other has an empty array. Neither adds
        // a node, so the result is the same single paragraph as for no blocks.
        QTest::newRow("blocks without nodes")
            << 2
            << encodeJson(
                   {{"blocks",
                     Json::array({{{"kind", "paragraph"},
                                   {"content", {{"format", "tiptap-v1"}, {"document", {{"type", "doc"}}}}}},
                                  block(Json::array())})}})
            << QByteArray("[]") << QByteArray(R"([{"type":"paragraph"}])");
        // Section 0 is the overview. The nodes of its aside, which is stored outside the section,
        // follow those of its own blocks.
        QTest::newRow("overview with its aside")
            << 0 << encodeJson({{"blocks", overviewBlocks}})
            << encodeJson(Json::array({block({paragraph("Aside")})}))
            << encodeJson(Json::array({paragraph("One"), paragraph("Two"), paragraph("Aside")}));
        // The same blocks and aside as above, read at index 3: the aside must not show up, even
        // though the record holds one.
        QTest::newRow("aside belongs to the overview only")
            << 3 << encodeJson({{"blocks", overviewBlocks}})
            << encodeJson(Json::array({block({paragraph("Aside")})}))
            << encodeJson(Json::array({paragraph("One"), paragraph("Two")}));
        // The block's address becomes a link mark on each text inside it. "Ask us" keeps its bold
        // mark and has its old link replaced, "now" gains a mark list, and "deep" shows that the
        // walk goes down through list items. The plain block after it stays without links.
        QTest::newRow("link block")
            << 5
            << encodeJson(
                   {{"blocks",
                     Json::array(
                         {{{"kind", "link"},
                           {"href", "/contact-us/"},
                           {"content",
                            document({{{"type", "paragraph"},
                                       {"content",
                                        Json::array({text("Ask us", Json::array({bold, linkMark("/old/")})),
                                                     text("now")})}},
                                      {{"type", "bulletList"},
                                       {"content",
                                        Json::array({{{"type", "listItem"},
                                                      {"content", Json::array({paragraph("deep")})}}})}}})}},
                          block({paragraph("plain")})})}})
            << QByteArray("[]")
            << encodeJson(Json::array(
                   {{{"type", "paragraph"},
                     {"content", Json::array({text("Ask us", Json::array({bold, linkMark("/contact-us/")})),
                                              text("now", Json::array({linkMark("/contact-us/")}))})}},
                    {{"type", "bulletList"},
                     {"content",
                      Json::array({{{"type", "listItem"},
                                    {"content",
                                     Json::array({{{"type", "paragraph"},
                                                   {"content", Json::array({text(
                                                                   "deep", Json::array({linkMark(
                                                                               "/contact-us/")}))})}}})}}})}},
                    paragraph("plain")}));
        // Nodes without a type are passed through as they are: only text nodes gain the link.
        const Json untypedLeaf = {{"attrs", {{"note", "kept"}}}};
        // This node has a "text" key but no "type", so it does not count as a text node and must
        // not gain a mark.
        const Json typeless = {{"text", "no type"}};
        // The content also holds a bare string, so the walk has to cope with entries that are not
        // objects. The outer node has no type either, yet its children are still visited and
        // "inner" gets the link.
        QTest::newRow("link block with untyped nodes")
            << 4
            << encodeJson(
                   {{"blocks",
                     Json::array({{{"kind", "link"},
                                   {"href", "/faq/"},
                                   {"content", document({{{"content", Json::array({untypedLeaf, text("inner"),
                                                                                   typeless, "stray"})}},
                                                         untypedLeaf})}}})}})
            << QByteArray("[]")
            << encodeJson(Json::array(
                   {{{"content", Json::array({untypedLeaf, text("inner", Json::array({linkMark("/faq/")})),
                                              typeless, "stray"})}},
                    untypedLeaf}));
        // A leading heading that only repeats the section's label is dropped, since the label
        // already gives the title. The colon in "Itinerary:" does not prevent the match.
        QTest::newRow("heading repeating the label")
            << 3
            << encodeJson({{"blocks", Json::array({block({heading("Itinerary:"), paragraph("Day one")})})}})
            << QByteArray("[]") << encodeJson(Json::array({paragraph("Day one")}));
        // The mobile label counts as a title too: "Plan" matches it and is dropped, although the
        // section's main label is a different word.
        QTest::newRow("heading repeating the mobile label")
            << 3
            << encodeJson({{"mobile_label", "Plan"},
                           {"blocks", Json::array({block({heading("Plan"), paragraph("Day one")})})}})
            << QByteArray("[]") << encodeJson(Json::array({paragraph("Day one")}));
        // The counterpart of the two rows above: a leading heading is content unless its text
        // matches a label.
        QTest::newRow("heading of another title stays")
            << 3 << encodeJson({{"blocks", Json::array({block({heading("Day one"), paragraph("Camp")})})}})
            << QByteArray("[]") << encodeJson(Json::array({heading("Day one"), paragraph("Camp")}));
    }
    // Lays the row's keys over one section of a new trip, so that a row names only what differs
    // from the default section.
    void sectionDocument() {
        QFETCH(int, index);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, aside);
        QFETCH(QByteArray, nodes);
        TripDraft trip = newTrip();
        // items() refers to the object it is called on, so the parsed value needs a name to stay
        // alive for the whole loop.
        const Json keys = parseJson(section);
        for (const auto& [key, value] : keys.items())
            trip.websiteRecord["sections"][std::size_t(index)][key] = value;
        trip.websiteRecord["overview_aside"] = parseJson(aside);
        // Taken after the row's keys are in place, so the last comparison shows that reading a
        // section leaves the record as it was.
        const Json before = trip.websiteRecord;

        QCOMPARE_JSON(trip.sectionDocument(index), document(parseJson(nodes)));
        QCOMPARE_JSON(trip.websiteRecord, before);
    }

    // Reading a section applies the same checks as saving. An unusable seat count therefore stops
    // the reading of section 0, although seats have nothing to do with its text.
    void sectionDocumentNeedsASavableDraft() {
        TripDraft trip = newTrip();
        trip.totalSeats = "ten";
        try {
            trip.sectionDocument(0);
            QFAIL("a section was read from a draft that cannot be saved");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), "Seat counts must be whole numbers from 0 to 100000.");
        }
    }

    // Uses an imported sample rather than a new trip, so that the section read holds text that
    // came with the record.
    void sectionDocumentReadsTheSavedForm() {
        // The link marks carry the block's address, and the document is a copy.
        TripDraft trip = TripDraft::fromWebsiteContent(sampleContent("trip-alpine-medicine-2026"));
        const Json doc = trip.sectionDocument(0);
        QCOMPARE_JSON(doc, document(Json::array({paragraph("Overview of Alpine Medicine."),
                                                 paragraph("Up to 20 CME credits.")})));
    }

    // Replacing a section folds it into a single paragraph block and clears its mobile content,
    // while its key and labels stay. For the overview the aside is emptied as well:
    // sectionDocument() had already joined its nodes into the document, and keeping them would
    // append them a second time.
    void editWholeSection() {
        TripDraft trip = TripDraft::fromWebsiteContent(sampleContent("trip-alpine-medicine-2026"));
        Json& overview = trip.websiteRecord["sections"][0];
        overview["blocks"].push_back(
            {{"kind", "link"}, {"href", "/contact-us/"}, {"content", document({paragraph("Ask")})}});
        overview["mobile_content"] = document({paragraph("Short")});
        // The document written back is the one just read, with a link block and mobile content
        // added first, so the test covers a full read and write cycle.
        const Json whole = trip.sectionDocument(0);

        trip.editWholeSection(0, whole);
        // Looked up again after the edit, so that the checks do not depend on the earlier
        // reference.
        const Json& section = trip.websiteRecord["sections"][0];
        QCOMPARE_JSON(section,
                      Json({{"key", "overview"},
                            {"label", "Overview"},
                            {"mobile_label", nullptr},
                            {"mobile_content", nullptr},
                            {"blocks", Json::array({{{"kind", "paragraph"}, {"content", whole}}})}}));
        QCOMPARE_JSON(trip.websiteRecord["overview_aside"], Json::array());
        // The links survive as link marks: reading the section again gives the same document.
        QCOMPARE_JSON(trip.sectionDocument(0), whole);

        // Another section leaves the aside alone.
        const Json aside = Json::array({block({paragraph("Aside")})});
        // The first edit emptied the aside, so it is filled again before another section is
        // edited.
        trip.websiteRecord["overview_aside"] = aside;
        // Index 7 is the last section; indexOutsideItsList() shows that 8 is refused.
        trip.editWholeSection(7, document({paragraph("Risky")}));
        QCOMPARE_JSON(trip.websiteRecord["overview_aside"], aside);
        QCOMPARE_JSON(trip.websiteRecord["sections"][7]["blocks"],
                      Json::array({block({paragraph("Risky")})}));
    }

    // Renaming also removes a leading heading that repeated the old label. Once the label changes,
    // that heading would no longer match it and would turn up as text. The mobile column holds
    // JSON, so "null" there means no mobile content.
    void editSectionLabel_data() {
        QTest::addColumn<QByteArray>("blocks");
        QTest::addColumn<QByteArray>("mobile");
        QTest::addColumn<QByteArray>("expectedBlocks");
        QTest::addColumn<QByteArray>("expectedMobile");

        // Two kinds of empty paragraph: one has no content at all, the other holds only blanks.
        // The search for the heading passes over both.
        const Json blank = {{"type", "paragraph"}};
        const Json blankText = {{"type", "paragraph"}, {"content", Json::array({text("  ")})}};
        QTest::newRow("heading of the first block")
            << encodeJson(Json::array({block({heading("Itinerary"), paragraph("Day one")})}))
            << QByteArray("null") << encodeJson(Json::array({block({paragraph("Day one")})}))
            << QByteArray("null");
        // The search skips the first two blocks, removes the heading from the third and stops
        // there, so the same heading in the fourth stays. On the way the block without nodes gains
        // a blank paragraph, while the block of blank paragraphs is unchanged.
        QTest::newRow("blank blocks are passed over")
            << encodeJson(Json::array({block({blank, blankText}), block(Json::array()),
                                       block({heading("Itinerary"), paragraph("Day one")}),
                                       block({heading("Itinerary"), paragraph("Day two")})}))
            << QByteArray("null")
            << encodeJson(
                   Json::array({block({blank, blankText}), block({blank}), block({paragraph("Day one")}),
                                block({heading("Itinerary"), paragraph("Day two")})}))
            << QByteArray("null");
        // "Intro" comes first, so the heading in the next block is no longer the section's title
        // and is kept.
        QTest::newRow("a block with text ends the walk")
            << encodeJson(Json::array({block({paragraph("Intro")}), block({heading("Itinerary")})}))
            << QByteArray("null")
            << encodeJson(Json::array({block({paragraph("Intro")}), block({heading("Itinerary")})}))
            << QByteArray("null");
        // Removing the only node would leave the block empty, so a blank paragraph takes its
        // place. That block still ends the search, and the heading in the second one stays.
        QTest::newRow("a heading alone leaves one empty paragraph")
            << encodeJson(Json::array({block({heading("Itinerary")}), block({heading("Itinerary")})}))
            << QByteArray("null") << encodeJson(Json::array({block({blank}), block({heading("Itinerary")})}))
            << QByteArray("null");
        // Mobile content is a document of its own and is searched separately: its heading goes
        // even though the blocks have none to remove.
        QTest::newRow("mobile content too")
            << encodeJson(Json::array({block({paragraph("Day one")})}))
            << encodeJson(document({heading("Itinerary"), paragraph("Short")}))
            << encodeJson(Json::array({block({paragraph("Day one")})}))
            << encodeJson(document({paragraph("Short")}));
    }
    // Every row edits section 3, whose label is "Itinerary" before the change.
    void editSectionLabel() {
        QFETCH(QByteArray, blocks);
        QFETCH(QByteArray, mobile);
        QFETCH(QByteArray, expectedBlocks);
        QFETCH(QByteArray, expectedMobile);
        TripDraft trip = newTrip();
        Json& section = trip.websiteRecord["sections"][3];
        section["blocks"] = parseJson(blocks);
        section["mobile_content"] = parseJson(mobile);

        trip.editSectionLabel(3, "Day by day");
        const Json& changed = trip.websiteRecord["sections"][3];
        // Compares the whole section, so that a change to its key or its mobile label would fail
        // as well.
        QCOMPARE_JSON(changed, Json({{"key", "itinerary"},
                                     {"label", "Day by day"},
                                     {"mobile_label", nullptr},
                                     {"mobile_content", parseJson(expectedMobile)},
                                     {"blocks", parseJson(expectedBlocks)}}));
        // The new label now gives the title; the old heading is gone for good.
        QCOMPARE_JSON(trip.sectionDocument(3)["document"]["content"][0],
                      parseJson(expectedBlocks)[0]["content"]["document"]["content"][0]);
    }

    // Follows one gallery through a chain of edits. Each index refers to the order left by the
    // step before, so the steps cannot be rearranged on their own.
    void photos() {
        TripDraft trip = newTrip();
        trip.addWebsitePhoto("/media/uploads/a.jpg");
        trip.addWebsitePhoto("/media/uploads/b.jpg");
        trip.addWebsitePhoto("/media/uploads/c.jpg");
        // The first photo added also becomes the overview photo and the listing artwork, with the
        // trip's title as alt text. The second and third leave both alone.
        const Json a = {{"src", "/media/uploads/a.jpg"}, {"alt", "Winter Rescue"}};
        QCOMPARE(trip.photos(),
                 (QStringList{"/media/uploads/a.jpg", "/media/uploads/b.jpg", "/media/uploads/c.jpg"}));
        QCOMPARE_JSON(trip.websiteRecord["overview_image"], a);
        QCOMPARE_JSON(trip.websiteRecord["listing"]["artwork"], a);

        // Moves c from index 2 to the front; a and b keep their order behind it.
        trip.movePhotoFirst(2);
        QCOMPARE(trip.photos(),
                 (QStringList{"/media/uploads/c.jpg", "/media/uploads/a.jpg", "/media/uploads/b.jpg"}));
        // After the move, index 1 is a, the very photo that the overview and the artwork still
        // use.
        trip.removePhoto(1);
        QCOMPARE(trip.photos(), (QStringList{"/media/uploads/c.jpg", "/media/uploads/b.jpg"}));
        // The overview photo and the artwork stay, even when their photo left the gallery.
        QCOMPARE_JSON(trip.websiteRecord["overview_image"], a);
        QCOMPARE_JSON(trip.websiteRecord["listing"]["artwork"], a);

        // The new title shows that alt text is taken when a photo is set: the overview photo gets
        // "Renamed", while the artwork keeps "Winter Rescue".
        trip.title = "Renamed";
        trip.setOverviewPhoto("/media/uploads/b.jpg");
        QCOMPARE_JSON(trip.websiteRecord["overview_image"],
                      Json({{"src", "/media/uploads/b.jpg"}, {"alt", "Renamed"}}));
        // Index 0 is used twice because the remaining photo moves up after the first removal.
        trip.removePhoto(0);
        trip.removePhoto(0);
        QVERIFY(trip.photos().isEmpty());
        // With an overview photo and artwork in place, a new photo only joins the gallery.
        trip.addWebsitePhoto("/media/uploads/d.jpg");
        QCOMPARE_JSON(trip.websiteRecord["overview_image"]["src"], "/media/uploads/b.jpg");
        QCOMPARE_JSON(trip.websiteRecord["listing"]["artwork"], a);
    }

    void positions() {
        TripDraft trip = newTrip();
        QCOMPARE(trip.overviewPosition(), "center");
        QCOMPARE(trip.heroPosition(), "center 52%");
        // A null position reads as the same default that a new trip shows.
        trip.websiteRecord["hero_position"] = nullptr;
        QCOMPARE(trip.heroPosition(), "center 52%");
        trip.setOverviewPosition("left 30%");
        trip.setHeroPosition("center top");
        QCOMPARE(trip.overviewPosition(), "left 30%");
        QCOMPARE(trip.heroPosition(), "center top");
        // The setters must reach the saved record, not just the getters.
        const Json saved = trip.toWebsiteContent();
        QCOMPARE_JSON(saved["overview_position"], "left 30%");
        QCOMPARE_JSON(saved["hero_position"], "center top");
    }

    // The activity shown is the first category's name without its " CME" ending, so adding or
    // removing a category can change it.
    void categories_data() {
        QTest::addColumn<QStringList>("steps"); // "+id" selects, "-id" removes
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("activity");
        const QString hiking = QStringLiteral("Hiking & Mountaineering CME");
        const QString ski = QStringLiteral("Ski & Winter CME");
        QTest::newRow("add a second")
            << QStringList{"+" + ski} << QStringList{hiking, ski} << "Hiking & Mountaineering";
        // The second step finds the category present and must not list it twice.
        QTest::newRow("add one twice")
            << QStringList{"+" + ski, "+" + ski} << QStringList{hiking, ski} << "Hiking & Mountaineering";
        // With the first category gone the next one moves up, and the activity follows it.
        QTest::newRow("remove the first")
            << QStringList{"+" + ski, "-" + hiking} << QStringList{ski} << "Ski & Winter";
        // An empty list gives a fixed text for the activity, not an empty one.
        QTest::newRow("remove the last")
            << QStringList{"+" + ski, "-" + hiking, "-" + ski} << QStringList{} << "No activity category";
        QTest::newRow("remove one not there")
            << QStringList{"-" + ski} << QStringList{hiking} << "Hiking & Mountaineering";
    }
    void categories() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, ids);
        QFETCH(QString, activity);
        TripDraft trip = newTrip();
        // as_const keeps the loop from detaching the shared list. The sign decides between
        // selecting and removing, and mid(1) cuts it off the id.
        for (const QString& step : std::as_const(steps))
            trip.setCategory(step.mid(1), step.startsWith(u'+'));
        QCOMPARE(trip.categoryIds(), ids);
        QCOMPARE(trip.activity, activity);
    }

    // A trip has sections 0 to 7, and the test adds two photos, 0 and 1. The rows try the nearest
    // index on either side: -1 and 8 for sections, -1 and 2 for photos.
    void indexOutsideItsList_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("error");
        const QString noSection = QStringLiteral("This trip has no section %1.");
        const QString noPhoto = QStringLiteral("This trip has no photo %1.");
        for (const char* operation : {"sectionDocument", "editWholeSection", "editSectionLabel"}) {
            QTest::addRow("%s before the first", operation) << operation << -1 << noSection.arg(-1);
            QTest::addRow("%s past the last", operation) << operation << 8 << noSection.arg(8);
        }
        for (const char* operation : {"removePhoto", "movePhotoFirst"}) {
            QTest::addRow("%s before the first", operation) << operation << -1 << noPhoto.arg(-1);
            QTest::addRow("%s past the last", operation) << operation << 2 << noPhoto.arg(2);
        }
    }
    void indexOutsideItsList() {
        QFETCH(QString, operation);
        QFETCH(int, index);
        QFETCH(QString, error);
        EditorState state;
        TripDraftPtr trip = state.addTrip("Winter Rescue");
        trip->addWebsitePhoto("/media/uploads/a.jpg");
        trip->addWebsitePhoto("/media/uploads/b.jpg");
        // Starts from a saved draft, so that the dirty check at the end concerns the failed edit
        // alone.
        state.markDraftSaved();
        const Json before = trip->websiteRecord;
        // Created after the set-up, so that signals from adding the trip and its photos are not
        // counted.
        QSignalSpy changed(&state, &EditorState::changed);

        // An operation name that matches no branch would do nothing, so the expected error would
        // be missing and the row would fail.
        const auto run = [&] {
            if (operation == "sectionDocument")
                trip->sectionDocument(index);
            else if (operation == "editWholeSection")
                trip->editWholeSection(index, document({paragraph("x")}));
            else if (operation == "editSectionLabel")
                trip->editSectionLabel(index, "x");
            else if (operation == "removePhoto")
                trip->removePhoto(index);
            else if (operation == "movePhotoFirst")
                trip->movePhotoFirst(index);
        };
        try {
            // The error has to pass through editTrip() to the caller, leaving the record
            // unchanged, the draft not dirty and no signal sent.
            state.editTrip(*trip, run);
            QFAIL("an index outside its list was taken");
        } catch (const StateError& failure) {
            QCOMPARE(failure.message(), error);
        }
        QCOMPARE_JSON(trip->websiteRecord, before);
        QVERIFY(!trip->dirty);
        QCOMPARE(changed.count(), 0);
    }

    // The successful counterpart: one edit sends the signal exactly once and marks the draft
    // dirty. The label is read back through the state's own list, to show that the edit reached
    // the trip held there.
    void operationsThroughTheEditorState() {
        EditorState state;
        state.loadImportedTrips(Json::array({sampleContent("trip-alpine-medicine-2026")}));
        const TripDraftPtr trip = state.trips()[0];
        QSignalSpy changed(&state, &EditorState::changed);
        state.editTrip(*trip, [&] { trip->editSectionLabel(3, "Day by day"); });
        QCOMPARE(changed.count(), 1);
        QVERIFY(trip->dirty);
        QCOMPARE_JSON(state.trips()[0]->websiteRecord["sections"][3]["label"], "Day by day");
    }
};

// Runs without a GUI application. The .moc file has to be included because the class with Q_OBJECT
// is declared in this source file.
QTEST_GUILESS_MAIN(TripContentOperationsTest)
#include "trip-content-operations-test.moc"
