/*
 * Checks how a homepage draft is read from the saved website map, edited in memory and written
 * back, and how the same draft passes through a flat JSON form. Most tests start from a fresh
 * sampleContent("home"), alter one spot, and compare the outcome with an expected JSON tree
 * derived from that same sample. Two things run through the tests: the draft carries a canonical
 * copy of the saved map that its documents write into, and a save builds a new tree from that
 * copy. The last part covers the conversion between plain text and document trees. Tests share no
 * draft, so they don't depend on the order they run in.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/sample-website.h"
#include "website-editor/shared-pages/website/home-draft.h"

#include <QTest>

namespace {

// Builds the document wrapper that the tests compare against, with one paragraph node per text. An
// empty text gives a node without a "content" key, so paragraphs({"A", ""}) holds one paragraph
// with a text node and one that has just its "type".
Json paragraphs(std::initializer_list<const char*> texts) {
    // Starts as an explicit array because a default Json is null, and an empty list of texts would
    // then leave "content" null instead of [].
    Json content = Json::array();
    // The extra pair of braces around the text node makes "content" a list with one map in it.
    // With one pair fewer, the key and value pairs would become the map itself.
    for (const char* text : texts)
        content.push_back(
            std::string(text).empty()
                ? Json{{"type", "paragraph"}}
                : Json{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", text}}}}});
    return {{"format", "tiptap-v1"}, {"document", {{"type", "doc"}, {"content", content}}}};
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row and picks up its
// values with QFETCH.
class HomeDraftTest : public QObject {
    Q_OBJECT
  private slots:
    // Pins which saved key feeds which draft field, so it depends on the exact wording of the
    // "home" sample. Changing the sample means changing the values here and in jsonForm.
    void readsTheSavedHomeContent() {
        const Json content = sampleContent("home");
        const Json before = content;
        const HomeDraft draft = HomeDraft::fromWebsiteContent(content);
        QCOMPARE_JSON(content, before);

        QCOMPARE(draft.title(), "Medicine in the wild");
        // The sample has no "mobile_title", and the optional stays unset instead of holding an
        // empty document.
        QVERIFY(!draft.mobileTitle);
        QCOMPARE(draft.subtitle, "Continuing medical education on trips worth taking.");
        // Only the end of the path is compared here; jsonForm checks the hero image with its
        // "/media/uploads/" prefix.
        QVERIFY(draft.heroImage.endsWith(
            "/72d27cf7bb0b99fb09d21b53a485c6a84dde662c9c7c103da5b2aba9b16fdc87.jpg"));
        QVERIFY(draft.mobileHeroImage.endsWith(
            "/c8f9e9ffb738852ec4a458852747a253fd5059d616571dcf8650cb7150dff4e3.jpg"));
        QCOMPARE(draft.tripsTitle, "Upcoming trips");
        QCOMPARE(draft.tripsSubtitle, "Small groups, real places.");
        QCOMPARE(draft.faqEyebrow, "Questions");
        QCOMPARE(draft.faqTitle, "Frequently asked");
        QCOMPARE(draft.faqSubtitle, "What people ask before booking.");
        QCOMPARE(draft.insuranceTitle, "Travel insurance");
        QVERIFY(draft.insuranceImage.endsWith(
            "/e2947e2e711299b3c8192633120b99031342c9c49a2f9885643eb8e89e73a26e.jpg"));
        QCOMPARE(draft.insuranceHref, "https://insurance.example/");
        QCOMPARE(draft.instagramFeedId, "insta-4471");
        QCOMPARE(draft.reviewsFeedId, "reviews-9902");
        // The counter starts at 0 even though the sample already has a question with the id
        // "new-1". Reading doesn't scan the ids; addFaq passes over the taken ones later.
        QCOMPARE(draft.nextFaqNumber, 0);

        // A null button href reads as an empty url; buttons never carry an image.
        QCOMPARE(draft.buttons,
                 (QList<HomeLink>{{"See the trips", "/trips/", ""}, {"Join the waitlist", "", ""}}));
        // A tile whose image has a null src reads as an empty image.
        QCOMPARE(draft.links.size(), 2);
        QCOMPARE(draft.links[0].label, "Hiking & Mountaineering");
        QCOMPARE(draft.links[0].url, "/trips/?activity=hiking");
        QVERIFY(draft.links[0].image.endsWith(
            "/9c22364484798a09bd188fc36819c5d94a10f3c6ba8532ce85c1c974d818a659.jpg"));
        QCOMPARE(draft.links[1], (HomeLink{"Tropical & Dive", "", ""}));

        QCOMPARE(draft.faqs.size(), 2);
        QCOMPARE(draft.faqs[0].id, "faq-credits");
        QCOMPARE(draft.faqs[0].question, "Do the trips carry CME credits?");
        QCOMPARE(draft.faqs[0].answer(), "Yes.\n\nEach trip lists its credits.");
        QCOMPARE(draft.faqs[1].id, "new-1");

        // The canonical content is a copy of the whole document, its key order kept.
        QVERIFY(draft.canonicalContent());
        QCOMPARE_JSON(*draft.canonicalContent(), content);
    }

    // The title, mobile title and answers are bound to places in the canonical content and hold no
    // copies, so a change made on either side shows on the other. The map given to
    // fromWebsiteContent stays apart from both.
    void documentsLiveInsideTheCanonicalContent() {
        Json content = sampleContent("home");
        // The sample has no mobile title, so one is added before reading to give the draft
        // something to bind to.
        content["mobile_title"] = paragraphs({"Wild medicine"});
        HomeDraft draft = HomeDraft::fromWebsiteContent(content);
        // Must be a reference: a copy would miss the writes made through the draft below, and
        // assigning to it would not reach the draft.
        Json& canonical = *draft.canonicalContent();

        draft.titleDocument.get()["document"]["content"][0]["content"][0]["text"] = "Changed";
        QCOMPARE_JSON(canonical["title"]["document"]["content"][0]["content"][0]["text"], "Changed");
        QCOMPARE(draft.title(), "Changed");
        // Replaces the whole subtree, not just a text in it. The title is still found afterwards,
        // so the binding has to survive its value being swapped out.
        canonical["title"] = paragraphs({"From the canonical side"});
        QCOMPARE(draft.title(), "From the canonical side");

        QVERIFY(draft.mobileTitle);
        draft.mobileTitle->set(paragraphs({"Small"}));
        QCOMPARE_JSON(canonical["mobile_title"], paragraphs({"Small"}));

        // The blank line splits the answer, so "One\n\nTwo" is stored as two paragraph nodes.
        draft.faqs[1].setAnswer("One\n\nTwo");
        QCOMPARE_JSON(canonical["faqs"][1]["answer"], paragraphs({"One", "Two"}));
        QCOMPARE(draft.faqs[1].answer(), "One\n\nTwo");
        // Removing a question keeps the others bound to their own answers.
        draft.faqs.removeFirst();
        // The remaining question is now at index 0 in the draft but still at index 1 in the
        // canonical list. Looking the answer up by the draft's index would return the text of the
        // removed question.
        QCOMPARE(draft.faqs[0].answer(), "One\n\nTwo");

        // The source map is never touched.
        QCOMPARE_JSON(content["title"], sampleContent("home")["title"]);
    }

    // Since documents write into the canonical content, a copied draft needs its own canonical
    // content with its documents bound to that. If the copy kept the old bindings, editing it
    // would change the original.
    void copiesAreIndependent() {
        const HomeDraft original = HomeDraft::fromWebsiteContent(sampleContent("home"));
        HomeDraft copy = original;
        copy.titleDocument.set(paragraphs({"Copy"}));
        copy.faqs[0].setAnswer("Copied answer");
        copy.setFeaturedTrip(0, "trip-other");
        copy.subtitle = "Other";
        QCOMPARE(original.title(), "Medicine in the wild");
        QCOMPARE(original.faqs[0].answer(), "Yes.\n\nEach trip lists its credits.");
        QCOMPARE(original.featuredTripIds().first(), "trip-alpine-medicine-2026");
        // The copy's documents must still be bound, not merely detached: an edit made through them
        // has to arrive in the copy's own canonical content.
        QCOMPARE_JSON((*copy.canonicalContent())["title"], paragraphs({"Copy"}));
        QCOMPARE_JSON((*copy.canonicalContent())["faqs"][0]["answer"], paragraphs({"Copied answer"}));
        QCOMPARE_JSON((*original.canonicalContent())["title"], sampleContent("home")["title"]);
    }

    // Each row spoils one place in the sample and gives the full message expected for it. The
    // pointer and the message write the same place differently: "/buttons/0/href" is reported as
    // "buttons[0].href". A removed key is "found nothing", while a stored null is "found null".
    void strictReads_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("replacement"); // empty: the key is removed
        QTest::addColumn<QString>("error");          // empty: the reading succeeds

        // The empty pointer stands for the whole document. Such a row needs a replacement, because
        // the root has no parent to remove it from.
        QTest::newRow("content not a map")
            << "" << QByteArray("[]") << "Home content must be a map; found a list.";
        QTest::newRow("no title") << "/title" << QByteArray()
                                  << R"(Home content "title" must be a map; found nothing.)";
        QTest::newRow("title as text")
            << "/title" << QByteArray(R"("Hello")") << R"(Home content "title" must be a map; found a text.)";
        QTest::newRow("title without document")
            << "/title/document" << QByteArray()
            << R"(Home content "title.document" must be a map; found nothing.)";
        QTest::newRow("title node not a map")
            << "/title/document/content/0" << QByteArray("3")
            << R"(Home content "title.document.content[0]" must be a map; found a number.)";
        QTest::newRow("title content not a list")
            << "/title/document/content" << QByteArray("{}")
            << R"(Home content "title.document.content" must be a list; found a map.)";
        QTest::newRow("no subtitle") << "/subtitle" << QByteArray()
                                     << R"(Home content "subtitle" must be a text; found nothing.)";
        QTest::newRow("null subtitle")
            << "/subtitle" << QByteArray("null") << R"(Home content "subtitle" must be a text; found null.)";
        QTest::newRow("no hero image")
            << "/hero_image" << QByteArray() << R"(Home content "hero_image" must be a map; found nothing.)";
        QTest::newRow("hero image src number")
            << "/hero_image/src" << QByteArray("1")
            << R"(Home content "hero_image.src" must be a text; found a number.)";
        QTest::newRow("no mobile hero image")
            << "/mobile_hero_image" << QByteArray()
            << R"(Home content "mobile_hero_image" must be a map; found nothing.)";
        // The source of a hero image must be a text, while the rows for tile images further down
        // also allow null.
        QTest::newRow("null mobile hero src")
            << "/mobile_hero_image/src" << QByteArray("null")
            << R"(Home content "mobile_hero_image.src" must be a text; found null.)";
        QTest::newRow("trips title boolean")
            << "/trips_title" << QByteArray("true")
            << R"(Home content "trips_title" must be a text; found a boolean.)";
        QTest::newRow("no faq eyebrow") << "/faq_eyebrow" << QByteArray()
                                        << R"(Home content "faq_eyebrow" must be a text; found nothing.)";
        QTest::newRow("buttons not a list")
            << "/buttons" << QByteArray("{}") << R"(Home content "buttons" must be a list; found a map.)";
        QTest::newRow("button not a map") << "/buttons/1" << QByteArray(R"("x")")
                                          << R"(Home content "buttons[1]" must be a map; found a text.)";
        QTest::newRow("button label missing")
            << "/buttons/0/label" << QByteArray()
            << R"(Home content "buttons[0].label" must be a text; found nothing.)";
        QTest::newRow("button href number")
            << "/buttons/0/href" << QByteArray("7")
            << R"(Home content "buttons[0].href" must be a text or null; found a number.)";
        // Allowing null doesn't make the key optional: a button without any "href" is still
        // refused.
        QTest::newRow("button href absent")
            << "/buttons/0/href" << QByteArray()
            << R"(Home content "buttons[0].href" must be a text or null; found nothing.)";
        QTest::newRow("no tiles") << "/tiles" << QByteArray()
                                  << R"(Home content "tiles" must be a list; found nothing.)";
        QTest::newRow("tile without image")
            << "/tiles/0/image" << QByteArray()
            << R"(Home content "tiles[0].image" must be a map; found nothing.)";
        // The href rule differs between the two lists. A button may store null for "no
        // destination", but a tile has to store a text, which may be empty.
        QTest::newRow("tile href null") << "/tiles/1/href" << QByteArray("null")
                                        << R"(Home content "tiles[1].href" must be a text; found null.)";
        QTest::newRow("tile image src absent")
            << "/tiles/0/image/src" << QByteArray()
            << R"(Home content "tiles[0].image.src" must be a text or null; found nothing.)";
        QTest::newRow("tile image src list")
            << "/tiles/0/image/src" << QByteArray("[]")
            << R"(Home content "tiles[0].image.src" must be a text or null; found a list.)";
        QTest::newRow("faq id missing")
            << "/faqs/1/id" << QByteArray() << R"(Home content "faqs[1].id" must be a text; found nothing.)";
        QTest::newRow("faq answer text") << "/faqs/0/answer" << QByteArray(R"("Yes")")
                                         << R"(Home content "faqs[0].answer" must be a map; found a text.)";
        // With the whole map gone, the message names "insurance" itself and not one of the keys
        // expected inside it.
        QTest::newRow("no insurance")
            << "/insurance" << QByteArray() << R"(Home content "insurance" must be a map; found nothing.)";
        QTest::newRow("no insurance image")
            << "/insurance/image" << QByteArray()
            << R"(Home content "insurance.image" must be a map; found nothing.)";
        QTest::newRow("insurance href null")
            << "/insurance/href" << QByteArray("null")
            << R"(Home content "insurance.href" must be a text; found null.)";
        QTest::newRow("no reviews id")
            << "/reviews_widget_id" << QByteArray()
            << R"(Home content "reviews_widget_id" must be a text; found nothing.)";
        QTest::newRow("mobile title list") << "/mobile_title" << QByteArray("[]")
                                           << R"(Home content "mobile_title" must be a map; found a list.)";
        // A null "mobile_title" reads like a missing one, whereas the list in the row above is an
        // error.
        QTest::newRow("mobile title null") << "/mobile_title" << QByteArray("null") << "";
        // Unknown keys don't stop the reading, and the comparison in strictReads makes sure that
        // they stay in the canonical content.
        QTest::newRow("unknown key") << "/extra" << QByteArray(R"({"kept": true})") << "";
    }
    // Applies the row's change to a fresh sample and reads it. Rows with an empty error must read
    // and keep the content as given; the others must throw a FormatError with exactly the expected
    // message.
    void strictReads() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, error);
        Json content = sampleContent("home");
        const Json::json_pointer place(pointer.toStdString());
        // Empty bytes can mean removal because no JSON value is written as empty text; even null
        // has four characters. Removal erases by key, so these rows must point at a key of a map
        // and not at a list index.
        if (replacement.isEmpty())
            content.at(place.parent_pointer()).erase(place.back());
        else
            content[place] = parseJson(replacement);

        try {
            const HomeDraft draft = HomeDraft::fromWebsiteContent(content);
            // Reaching this line with an expected error fails the test. The opposite case, an
            // exception in a row that should succeed, fails in the handler, where the message is
            // compared with the empty text.
            QVERIFY2(error.isEmpty(), "the reading should have failed");
            QCOMPARE_JSON(*draft.canonicalContent(), content);
        } catch (const FormatError& failure) {
            QCOMPARE(failure.message(), error);
            QCOMPARE(failure.displayText(), "FormatException: " + error);
        }
    }

    // The flat form has plain texts where the saved map has document trees. Reading it gives a
    // draft without canonical content, whose documents hold their own trees.
    void readsTheJsonForm() {
        // Leaves out some values on purpose: the button has no "image", one link image is null,
        // and there are no keys for the mobile hero image or the widget ids. These read as empty
        // texts. The blank line in "title" must become a paragraph break.
        const Json form = {{"title", "Hello\n\nworld"},
                           {"subtitle", "s"},
                           {"heroImage", "assets/hero.jpg"},
                           {"buttons", {{{"label", "Go"}, {"url", "/trips/"}}}},
                           {"tripsTitle", "t"},
                           {"tripsSubtitle", "ts"},
                           {"links",
                            {{{"label", "L"}, {"url", "/l/"}, {"image", nullptr}},
                             {{"label", "M"}, {"url", "/m/"}, {"image", "assets/m.jpg"}}}},
                           {"faqTitle", "f"},
                           {"faqSubtitle", "fs"},
                           {"faqs", {{{"id", "q1"}, {"question", "Why?"}, {"answer", "Because."}}}}};
        const HomeDraft draft = HomeDraft::fromJson(form);
        QVERIFY(!draft.canonicalContent());
        QCOMPARE_JSON(draft.titleDocument.get(), paragraphs({"Hello", "world"}));
        // The inner parentheses are for the preprocessor, which would otherwise split the macro's
        // arguments at the commas between the braces.
        QCOMPARE(draft.buttons, QList<HomeLink>{(HomeLink{"Go", "/trips/", ""})});
        QCOMPARE(draft.links, (QList<HomeLink>{{"L", "/l/", ""}, {"M", "/m/", "assets/m.jpg"}}));
        QCOMPARE_JSON(draft.faqs[0].answerDocument.get(), paragraphs({"Because."}));
        QCOMPARE(draft.mobileHeroImage, "");
        QCOMPARE(draft.reviewsFeedId, "");

        // Unlike the values left out above, "faqTitle" is required, and removing it makes the
        // reading fail.
        Json broken = form;
        broken.erase("faqTitle");
        QVERIFY_THROWS_EXCEPTION(FormatError, HomeDraft::fromJson(broken));
        // Starts again from the intact form, so the failure below can only come from the missing
        // link url and not from the missing "faqTitle".
        broken = form;
        broken["links"][0].erase("url");
        try {
            HomeDraft::fromJson(broken);
            QFAIL("a link without url was read");
        } catch (const FormatError& failure) {
            QCOMPARE(failure.message(), R"(Home page form link "url" must be a text; found nothing.)");
        }
    }

    // Featured trips, postcard images and the postcard note are read from and written to the
    // canonical content directly. The test covers them with the keys present, with the keys
    // missing, and on a draft that has no canonical content.
    void canonicalValues() {
        HomeDraft draft = HomeDraft::fromWebsiteContent(sampleContent("home"));
        QCOMPARE(draft.featuredTripIds(),
                 (QStringList{"trip-alpine-medicine-2026", "trip-reef-rescue-2025"}));
        draft.setFeaturedTrip(1, "trip-bighorn-2026");
        QCOMPARE(draft.featuredTripIds(), (QStringList{"trip-alpine-medicine-2026", "trip-bighorn-2026"}));
        QCOMPARE_JSON((*draft.canonicalContent())["featured_trip_ids"][1], "trip-bighorn-2026");
        // The sample features two trips, so 0 and 1 are the valid positions. Index 2 is refused
        // and does not append: the list still has two entries afterwards.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, draft.setFeaturedTrip(2, "trip-x"));
        QCOMPARE(draft.featuredTripIds().size(), 2);

        // The returned map is the stored one, so a nested assignment lands in the canonical
        // content without a separate setter.
        draft.postcardImages()["front"]["src"] = "/media/uploads/new.jpg";
        QCOMPARE_JSON((*draft.canonicalContent())["postcard_images"]["front"]["src"],
                      "/media/uploads/new.jpg");
        QCOMPARE_JSON(draft.postcardNote().value(), paragraphs({"Wish you were here."}));
        draft.setPostcardNote(paragraphs({"Greetings"}));
        QCOMPARE_JSON((*draft.canonicalContent())["postcard_note"], paragraphs({"Greetings"}));

        Json bare = sampleContent("home");
        for (const char* key : {"featured_trip_ids", "postcard_images", "postcard_note"})
            bare.erase(key);
        HomeDraft plain = HomeDraft::fromWebsiteContent(bare);
        QVERIFY(plain.featuredTripIds().isEmpty());
        QVERIFY(!plain.postcardNote());
        // Without saved postcard images the caller still gets a map it can write to, but the write
        // goes nowhere: the next call returns an empty map again, and the key is not created in
        // the canonical content.
        plain.postcardImages()["front"] = {{"src", "x"}};
        QCOMPARE_JSON(plain.postcardImages(), Json::object());
        QVERIFY(!plain.canonicalContent()->contains("postcard_images"));

        // These ten keys are enough for the form to be read. The lists are spelled Json::array()
        // because empty braces would give null.
        HomeDraft withoutContent = HomeDraft::fromJson({{"title", ""},
                                                        {"subtitle", ""},
                                                        {"heroImage", ""},
                                                        {"buttons", Json::array()},
                                                        {"tripsTitle", ""},
                                                        {"tripsSubtitle", ""},
                                                        {"links", Json::array()},
                                                        {"faqTitle", ""},
                                                        {"faqSubtitle", ""},
                                                        {"faqs", Json::array()}});
        QVERIFY(withoutContent.featuredTripIds().isEmpty());
        QCOMPARE_JSON(withoutContent.postcardImages(), Json::object());
        // Index 0 is out of range here as well, yet the error is a StateError: the missing
        // canonical content is reported ahead of the bad index.
        QVERIFY_THROWS_EXCEPTION(StateError, withoutContent.setFeaturedTrip(0, "trip-x"));
        QVERIFY_THROWS_EXCEPTION(StateError, withoutContent.setPostcardNote(paragraphs({"x"})));
    }

    // An optional key holding something else reads as absent, and a save carries it on unchanged.
    void illTypedOptionalKeysReadAsAbsent_data() {
        // The value is stored under the key as JSON text, so each row spoils one optional key and
        // leaves the other two as the sample has them.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("featured trip ids null") << QByteArray("featured_trip_ids") << QByteArray("null");
        QTest::newRow("featured trip ids numbers") << QByteArray("featured_trip_ids") << QByteArray("[1, 2]");
        // One wrong element makes the whole list read as absent; the valid id in front of it is
        // not returned alone.
        QTest::newRow("featured trip ids mixed")
            << QByteArray("featured_trip_ids") << QByteArray(R"(["trip-alpine-medicine-2026", 3])");
        QTest::newRow("featured trip ids a map") << QByteArray("featured_trip_ids") << QByteArray("{}");
        QTest::newRow("postcard note a text") << QByteArray("postcard_note") << QByteArray(R"("Hi")");
        QTest::newRow("postcard note a list") << QByteArray("postcard_note") << QByteArray("[]");
        QTest::newRow("postcard images a list") << QByteArray("postcard_images") << QByteArray(R"([{"src": "a"}])");
        QTest::newRow("postcard images null") << QByteArray("postcard_images") << QByteArray("null");
    }
    void illTypedOptionalKeysReadAsAbsent() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        Json content = sampleContent("home");
        content[key.toStdString()] = parseJson(value);
        HomeDraft draft = HomeDraft::fromWebsiteContent(content);
        // Each of the three checks expects "empty" exactly when its own key is the spoiled one. A
        // row therefore also proves that the two untouched values are still read.
        QCOMPARE(draft.featuredTripIds().isEmpty(), key == "featured_trip_ids");
        QCOMPARE(!draft.postcardNote().has_value(), key == "postcard_note");
        QCOMPARE(draft.postcardImages().empty(), key == "postcard_images");
        // The value that the getter hid must come out of a save as it was, so that saving an
        // unrelated edit doesn't lose it.
        QCOMPARE_JSON(draft.toWebsiteContent()[key.toStdString()], parseJson(value));
    }

    // New ids are "new-" plus a counter that starts at 0 and moves past ids already in use.
    // nextNumber is the counter after the last addition, one above the last number given out.
    void addFaq_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<qint64>("nextNumber");
        QTest::newRow("no questions") << QStringList{} << QStringList{"new-0", "new-1"} << qint64(2);
        // The counter finds 0 and 1 taken, gives out 2 and 3, and ends at 4. The order of the
        // existing ids and the unrelated "faq" make no difference.
        QTest::newRow("new-0 and new-1")
            << QStringList{"new-1", "faq", "new-0"} << QStringList{"new-2", "new-3"} << qint64(4);
        // Gaps are used: 0 is free and given out first, 1 is taken and skipped, 2 is next, and the
        // counter ends at 3.
        QTest::newRow("new-1 only") << QStringList{"new-1"} << QStringList{"new-0", "new-2"} << qint64(3);
        // Ids are compared exactly, so leading zeros, capitals and trailing blanks don't count as
        // "new-0", which is still free.
        QTest::newRow("other forms never match")
            << QStringList{"new-00", "New-0", "new-0 "} << QStringList{"new-0"} << qint64(1);
    }
    void addFaq() {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, added);
        QFETCH(qint64, nextNumber);
        Json content = sampleContent("home");
        // Replaces the sample's questions so that the ids in the row are the only ones the counter
        // can meet.
        content["faqs"] = Json::array();
        for (const QString& id : ids)
            content["faqs"].push_back(
                {{"id", jsonText(id)}, {"question", "q"}, {"answer", paragraphs({"a"})}});
        HomeDraft draft = HomeDraft::fromWebsiteContent(content);
        for (const QString& id : added) {
            const HomeFaq& faq = draft.addFaq();
            QCOMPARE(faq.id, id);
            QCOMPARE(faq.question, "");
            // A new question starts with a document of one empty paragraph, the same tree that an
            // empty text gives, and not with a document that has no paragraphs.
            QCOMPARE_JSON(faq.answerDocument.get(), paragraphs({""}));
            QCOMPARE(draft.faqs.last().id, id);
        }
        QCOMPARE(draft.nextFaqNumber, nextNumber);
        QCOMPARE(draft.faqs.size(), ids.size() + added.size());
        // New questions live outside the canonical content.
        QCOMPARE((*draft.canonicalContent())["faqs"].size(), std::size_t(ids.size()));
    }

    // Text is split at each pair of newlines, and nothing is trimmed on the way in.
    void plainDocument_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("paragraphs");
        // Even an empty text gives one paragraph, so the document is never without a block.
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("one") << "Hello" << QStringList{"Hello"};
        QTest::newRow("single newline stays") << "a\nb" << QStringList{"a\nb"};
        QTest::newRow("two paragraphs") << "a\n\nb" << QStringList{"a", "b"};
        // Four newlines are two separators in a row, with an empty paragraph between them.
        QTest::newRow("empty middle") << "a\n\n\n\nb" << QStringList{"a", "", "b"};
        QTest::newRow("blanks kept") << "  a  \n\n b" << QStringList{"  a  ", " b"};
    }
    // The local list "paragraphs" hides the helper of the same name, so the expected nodes are
    // spelled out here.
    void plainDocument() {
        QFETCH(QString, text);
        QFETCH(QStringList, paragraphs);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would be found first.
        const Json document = ::plainDocument(text);
        const Json& content = document["document"]["content"];
        QCOMPARE(content.size(), std::size_t(paragraphs.size()));
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            const Json& paragraph = content[std::size_t(i)];
            QCOMPARE_JSON(paragraph["type"], "paragraph");
            // An empty paragraph must lack the "content" key altogether; an empty list or an empty
            // text node would not match.
            if (paragraphs[i].isEmpty())
                QVERIFY(!paragraph.contains("content"));
            else
                QCOMPARE_JSON(paragraph["content"],
                              Json::array({{{"type", "text"}, {"text", jsonText(paragraphs[i])}}}));
        }
        // Compares encoded text in order to pin the key order: "format" comes before "document",
        // which sorting by name would turn around.
        QCOMPARE(encodeJson(document).left(40), QByteArray(R"({"format":"tiptap-v1","document":{"type")"));
        // Reading the text back trims the outer ends of the whole text but not the single
        // paragraphs: "  a  \n\n b" comes back as "a  \n\n b".
        QCOMPARE(::documentText(document), text.trimmed());
    }

    // A save without edits should return what was read, apart from a few fixed differences. Any
    // other difference means that opening and saving the page changes its content.
    void savedWithoutEdits() {
        const Json content = sampleContent("home");
        const HomeDraft draft = HomeDraft::fromWebsiteContent(content);

        // Only the writer's own rules show: a missing "mobile_title" is appended as
        // null, a question keeps only "id", "question" and "answer", and a tile
        // image without a source gets the empty text.
        Json expected = content;
        expected["faqs"][1].erase("asked_by");
        expected["tiles"][1]["image"]["src"] = "";
        expected["mobile_title"] = nullptr;
        QCOMPARE_JSON(draft.toWebsiteContent(), expected);
        // Those differences belong to the written tree alone; the canonical content stays as it
        // was read.
        QCOMPARE_JSON(*draft.canonicalContent(), content);
    }

    // Changes the draft's fields and lists and compares the complete output, so a field written to
    // the wrong key, or not at all, shows up.
    void writesEveryEditedField() {
        const Json content = sampleContent("home");
        HomeDraft draft = HomeDraft::fromWebsiteContent(content);
        draft.titleDocument.set(paragraphs({"Wild medicine"}));
        // Assigns a free-standing document instead of setting a bound one, since the sample has no
        // mobile title to bind to. The save has to pick it up all the same.
        draft.mobileTitle = HomeDocument(paragraphs({"Wild"}));
        draft.subtitle = "New subtitle";
        draft.heroImage = "/media/uploads/hero.jpg";
        draft.mobileHeroImage = "/media/uploads/mobile.jpg";
        draft.tripsTitle = "Trips";
        draft.tripsSubtitle = "All of them";
        draft.faqEyebrow = "FAQ";
        draft.faqTitle = "Asked";
        draft.faqSubtitle = "Often";
        draft.buttons[0] = {"Nowhere", "", ""};
        draft.buttons[1] = {"Trips", "/trips/", ""};
        draft.links[0] = {"Hiking", "", "/media/uploads/hike.jpg"};
        draft.links[1] = {"Diving", "/trips/?activity=dive", ""};
        draft.insuranceTitle = "Insurance";
        draft.insuranceImage = "/media/uploads/badge.jpg";
        draft.insuranceHref = "https://cover.example/";
        draft.instagramFeedId = "insta-1";
        draft.reviewsFeedId = "reviews-1";
        // Removing the first question leaves "new-1" at the front, and the one added below gets
        // "new-0", because the counter starts at 0 and that id is free.
        draft.faqs.removeFirst();
        draft.faqs[0].question = "Partners?";
        draft.faqs[0].setAnswer("Yes.");
        draft.addFaq();

        // Starts from the saved content so that keys the draft doesn't edit are expected to come
        // through unchanged.
        Json expected = content;
        expected["title"] = paragraphs({"Wild medicine"});
        expected["subtitle"] = "New subtitle";
        expected["hero_image"]["src"] = "/media/uploads/hero.jpg";
        expected["mobile_hero_image"]["src"] = "/media/uploads/mobile.jpg";
        // An empty url stores a null href and leaves the button's form alone;
        // a destination clears the form.
        expected["buttons"][0] = {{"label", "Nowhere"}, {"href", nullptr}, {"form_id", nullptr}};
        // This button opened the "waitlist" form in the sample, so the null here shows that a
        // destination really clears it.
        expected["buttons"][1] = {{"label", "Trips"}, {"href", "/trips/"}, {"form_id", nullptr}};
        expected["trips_title"] = "Trips";
        expected["trips_subtitle"] = "All of them";
        // A tile's empty url stays an empty text; its image keeps its other keys.
        expected["tiles"][0]["label"] = "Hiking";
        expected["tiles"][0]["href"] = "";
        expected["tiles"][0]["image"]["src"] = "/media/uploads/hike.jpg";
        expected["tiles"][1]["label"] = "Diving";
        expected["tiles"][1]["href"] = "/trips/?activity=dive";
        expected["tiles"][1]["image"]["src"] = "";
        expected["faq_eyebrow"] = "FAQ";
        expected["faq_title"] = "Asked";
        expected["faq_subtitle"] = "Often";
        // Questions are written in the draft's order, not sorted by id, and the removed one is
        // gone.
        expected["faqs"] = Json::array({
            {{"id", "new-1"}, {"question", "Partners?"}, {"answer", paragraphs({"Yes."})}},
            {{"id", "new-0"}, {"question", ""}, {"answer", paragraphs({""})}},
        });
        // None of the edits above sets "alt", so it has to come from the saved image: the save
        // replaces "src" inside that map and not the map itself.
        expected["insurance"] = {{"title", "Insurance"},
                                 {"image", {{"src", "/media/uploads/badge.jpg"}, {"alt", "Insurance badge"}}},
                                 {"href", "https://cover.example/"}};
        expected["instagram_widget_id"] = "insta-1";
        expected["reviews_widget_id"] = "reviews-1";
        expected["mobile_title"] = paragraphs({"Wild"});
        QCOMPARE_JSON(draft.toWebsiteContent(), expected);
        // A button without a destination keeps a form it opens.
        QCOMPARE_JSON(content["buttons"][1]["form_id"], "waitlist");
        HomeDraft keepsForm = HomeDraft::fromWebsiteContent(content);
        QCOMPARE_JSON(keepsForm.toWebsiteContent()["buttons"][1],
                      Json({{"label", "Join the waitlist"}, {"href", nullptr}, {"form_id", "waitlist"}}));
    }

    // Clearing an existing mobile title stores null under the key it already has. Here that place
    // is in front of "seo_after", unlike the appended null of a map that never had the key.
    void mobileTitleKeepsItsPlace() {
        Json content = sampleContent("home");
        content["mobile_title"] = paragraphs({"Wild"});
        content["seo_after"] = true;
        HomeDraft draft = HomeDraft::fromWebsiteContent(content);
        draft.mobileTitle.reset();
        Json expected = content;
        expected["faqs"][1].erase("asked_by");
        expected["tiles"][1]["image"]["src"] = "";
        expected["mobile_title"] = nullptr;
        QCOMPARE_JSON(draft.toWebsiteContent(), expected);
    }

    // Each save must return a tree of its own. Results that shared nodes with each other or with
    // the draft would let a caller change the draft by editing what was saved.
    void savedTreesAreIndependent() {
        HomeDraft draft = HomeDraft::fromWebsiteContent(sampleContent("home"));
        const Json canonical = *draft.canonicalContent();
        Json first = draft.toWebsiteContent();
        const Json second = draft.toWebsiteContent();
        QCOMPARE_JSON(first, second);
        // Spoils a title, an answer and a plain field, as the first two come from bound documents
        // and the third from a text in the draft.
        first["title"]["document"]["content"][0]["content"][0]["text"] = "Changed";
        first["faqs"][0]["answer"]["document"] = nullptr;
        first["hero_image"]["src"] = "changed";
        QCOMPARE_JSON(draft.toWebsiteContent(), second);
        QCOMPARE_JSON(*draft.canonicalContent(), canonical);
        QCOMPARE(draft.title(), "Medicine in the wild");
    }

    // Going through the flat form loses the canonical content. A save needs it as its base, so it
    // reports the missing content instead of writing a partial page.
    void withoutCanonicalContent() {
        const HomeDraft draft =
            HomeDraft::fromJson(HomeDraft::fromWebsiteContent(sampleContent("home")).toJson());
        try {
            draft.toWebsiteContent();
            QFAIL("a draft without saved content was written");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), "This homepage has no canonical website content.");
        }
    }

    // Each row names one entry twice: as the pointer used to remove it, and as the path that the
    // error message has to quote.
    void missingEntriesCreateNothing_data() {
        QTest::addColumn<QByteArray>("pointer");
        QTest::addColumn<QString>("key");
        QTest::newRow("hero image") << QByteArray("/hero_image") << "hero_image";
        QTest::newRow("mobile hero image") << QByteArray("/mobile_hero_image") << "mobile_hero_image";
        QTest::newRow("insurance image") << QByteArray("/insurance/image") << "insurance.image";
        QTest::newRow("second tile") << QByteArray("/tiles/1") << "tiles[1]";
        QTest::newRow("tile image") << QByteArray("/tiles/0/image") << "tiles[0].image";
        QTest::newRow("second button") << QByteArray("/buttons/1") << "buttons[1]";
    }
    // The entry is removed after the draft was read, so the draft still holds a value whose place
    // is gone. The save has to fail and name that place, not create an entry lacking the other
    // keys a saved one carries.
    void missingEntriesCreateNothing() {
        QFETCH(QByteArray, pointer);
        QFETCH(QString, key);
        HomeDraft draft = HomeDraft::fromWebsiteContent(sampleContent("home"));
        Json& canonical = *draft.canonicalContent();
        const Json::json_pointer place(pointer.toStdString());
        // In a list this erases the element at index 1 whatever the pointer says, so rows for list
        // entries have to end in "/1". Map entries are looked up by the pointer's last part. Both
        // branches yield an iterator, as the conditional needs one common type.
        canonical[place.parent_pointer()].erase(canonical[place.parent_pointer()].is_array()
                                                    ? canonical[place.parent_pointer()].begin() + 1
                                                    : canonical[place.parent_pointer()].find(place.back()));
        const Json before = canonical;
        try {
            draft.toWebsiteContent();
            QFAIL("a missing entry was created");
        } catch (const FormatError& error) {
            QVERIFY2(error.message().contains('"' + key + '"'), qPrintable(error.message()));
        }
        // A failed save must not leave traces, so the canonical content is compared with its state
        // just before the attempt.
        QCOMPARE_JSON(canonical, before);
    }

    // The form has no mobile title, mobile hero image, FAQ eyebrow, insurance or widget ids, so it
    // can't replace the saved content.
    void jsonForm() {
        HomeDraft draft = HomeDraft::fromWebsiteContent(sampleContent("home"));
        // addFaq returns a reference to the question stored in the draft, so this assignment shows
        // up in the form. Its id is "new-0", since the sample uses "new-1" but not 0.
        draft.addFaq().question = "New?";
        const Json form = draft.toJson();
        const Json expected = parseJson(R"({
            "title": "Medicine in the wild",
            "subtitle": "Continuing medical education on trips worth taking.",
            "heroImage": "/media/uploads/72d27cf7bb0b99fb09d21b53a485c6a84dde662c9c7c103da5b2aba9b16fdc87.jpg",
            "buttons": [{"label": "See the trips", "url": "/trips/", "image": ""},
                        {"label": "Join the waitlist", "url": "", "image": ""}],
            "tripsTitle": "Upcoming trips",
            "tripsSubtitle": "Small groups, real places.",
            "links": [{"label": "Hiking & Mountaineering", "url": "/trips/?activity=hiking",
                       "image": "/media/uploads/9c22364484798a09bd188fc36819c5d94a10f3c6ba8532ce85c1c974d818a659.jpg"},
                      {"label": "Tropical & Dive", "url": "", "image": ""}],
            "faqTitle": "Frequently asked",
            "faqSubtitle": "What people ask before booking.",
            "faqs": [{"id": "faq-credits", "question": "Do the trips carry CME credits?",
                      "answer": "Yes.\n\nEach trip lists its credits."},
                     {"id": "new-1", "question": "Can I bring a partner?", "answer": "Yes, as a non-medical guest."},
                     {"id": "new-0", "question": "New?", "answer": ""}]
        })");
        QCOMPARE_JSON(form, expected);
        // The flat form reads back into a draft that writes the same form.
        QCOMPARE_JSON(HomeDraft::fromJson(form).toJson(), expected);
    }

    // Rows hold the inner "doc" node as JSON; the test wraps it in the format envelope. Blocks are
    // joined by a blank line, text nodes within a block by nothing.
    void documentText_data() {
        QTest::addColumn<QByteArray>("tree");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray(R"({"type":"doc","content":[]})") << "";
        // A missing "content" counts as an empty list and is not an error.
        QTest::newRow("no content") << QByteArray(R"({"type":"doc"})") << "";
        QTest::newRow("text nodes join")
            << QByteArray(
                   R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Hello "},{"type":"text","text":"world","marks":[{"type":"bold"}]}]}]})")
            << "Hello world";
        QTest::newRow("paragraph heading paragraph")
            << QByteArray(
                   R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"A"}]},{"type":"heading","content":[{"type":"text","text":"B"}]},{"type":"paragraph","content":[{"type":"text","text":"C"}]}]})")
            << "A\n\nB\n\nC";
        // The middle paragraph has a null "content" and still counts as a block, so it adds a
        // separator on each side: "A", two newlines, nothing, two newlines, "B".
        QTest::newRow("empty paragraph between")
            << QByteArray(
                   R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"A"}]},{"type":"paragraph","content":null},{"type":"paragraph","content":[{"type":"text","text":"B"}]}]})")
            << "A\n\n\n\nB";
        // The walk goes down through lists and items to their paragraphs, which are then separated
        // like top-level ones. The hard break after "y" leaves nothing at the end of the text.
        QTest::newRow("bullet list")
            << QByteArray(
                   R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"y"}]},{"type":"hardBreak"}]}]}]})")
            << "x\n\ny";
    }
    void documentText() {
        QFETCH(QByteArray, tree);
        QFETCH(QString, text);
        QCOMPARE(::documentText({{"format", "tiptap-v1"}, {"document", parseJson(tree)}}), text);
    }

    // Built in memory: text from outside is never read this deep.
    void documentTextOfDeepTreeDoesNotOverflow() {
        // A walk that called itself for each level would need 200000 nested calls here and run out
        // of stack, so documentText has to get by without recursion.
        const int depth = 200000;
        Json tree = {{"type", "text"}, {"text", "deep"}};
        for (int i = 0; i < depth; ++i) {
            Json parent = {{"type", "blockquote"}, {"content", Json::array()}};
            // Moving keeps each round cheap. Copying would duplicate the whole tree built so far,
            // and copying nested Json is itself recursive, so the test could overflow before
            // reaching the function it checks.
            parent["content"].push_back(std::move(tree));
            tree = std::move(parent);
        }
        // Moved for the same reason: passing the tree on must not copy it.
        QCOMPARE(::documentText({{"format", "tiptap-v1"}, {"document", std::move(tree)}}), "deep");
    }
};

// Runs the tests with a core application and no GUI. The include after it brings in the generated
// meta-object code, which is needed here because the Q_OBJECT class is declared in a source file
// and not in a header.
QTEST_GUILESS_MAIN(HomeDraftTest)
#include "home-draft-test.moc"
