/*
 * Checks the draft of a supporting page: how it is read from website content, edited through
 * labelled fields or directly in its record, and written back. The template name decides the kind
 * label, the section and whether a review feed is read and saved. Fields are laid over a copy of
 * the record only when the saved form is asked for, while the content and rich text accessors work
 * on the record itself. The home page entry is the exception, a draft with no record behind it.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/sample-website.h"
#include "website-editor/shared-pages/website/page-draft.h"

#include <QTest>

class PageDraftTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row ties a template to its label and section. Several templates share section 2, so the
    // template cannot be worked out from the section.
    void templates_data() {
        QTest::addColumn<QString>("pageTemplate");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("section");
        QTest::newRow("reviews") << "reviews"
                                 << "Reviews page" << 2;
        QTest::newRow("team") << "team"
                              << "Team page" << 2;
        QTest::newRow("story") << "story"
                               << "Story page" << 2;
        QTest::newRow("book-club") << "book-club"
                                   << "Book club page" << 2;
        QTest::newRow("email-list") << "email-list"
                                    << "Signup page" << 2;
        QTest::newRow("advertising") << "advertising"
                                     << "Advertising page" << 3;
        QTest::newRow("scholarship") << "scholarship"
                                     << "Scholarship page" << 3;
        QTest::newRow("instructor") << "instructor"
                                    << "Instructor application" << 4;
        QTest::newRow("contact") << "contact"
                                 << "Contact page" << 5;
        QTest::newRow("text-page") << "text-page"
                                   << "Text page" << 6;
    }
    void templates() {
        QFETCH(QString, pageTemplate);
        QFETCH(QString, kind);
        QFETCH(int, section);
        QCOMPARE(pageKindLabel(pageTemplate), kind);
        QCOMPARE(pageTemplateSection(pageTemplate), section);
        Json content = {
            {"id", "page-x"}, {"template", jsonText(pageTemplate)}, {"title", "X"}, {"path", "/x/"}};
        // Four keys are enough for the other templates; a reviews page is refused without its feed
        // id.
        if (pageTemplate == "reviews")
            content["widget_id"] = "w";
        QCOMPARE(pageSectionOf(content), section);
        const PageDraft draft = PageDraft::fromWebsiteContent(content);
        QCOMPARE(draft.kind, kind);
        QCOMPARE(draft.status, "Imported");
        // Reading is not an edit: a draft fresh from the website has the status "Imported" and is
        // not dirty.
        QVERIFY(!draft.dirty);
    }

    void unsupportedTemplates_data() {
        // Holds JSON text, so that one column can carry a text, a number or, when empty, a missing
        // key.
        QTest::addColumn<QByteArray>("templateValue");
        QTest::newRow("gallery") << QByteArray(R"("gallery")");
        // Template names are compared with their case: "Team" is not "team".
        QTest::newRow("upper case") << QByteArray(R"("Team")");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("number") << QByteArray("2");
    }
    void unsupportedTemplates() {
        QFETCH(QByteArray, templateValue);
        Json content = {{"id", "page-x"}, {"title", "X"}, {"path", "/x/"}};
        if (!templateValue.isEmpty())
            content["template"] = parseJson(templateValue);
        // Asking for the section of unknown content gives no section and does not throw, even when
        // the template is a number or absent; building a draft from the same content throws.
        QVERIFY(!pageSectionOf(content));
        try {
            PageDraft::fromWebsiteContent(content);
            QFAIL("an unsupported template was read");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), "Unsupported supporting page template.");
        }
        QVERIFY(!pageKindLabel("gallery"));
        QVERIFY(!pageTemplateSection("gallery"));
    }

    void strictFields_data() {
        QTest::addColumn<QString>("pageTemplate");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value"); // empty: removed
        QTest::addColumn<QString>("error");
        // The message tells a missing key from a null one: "found nothing" here, "found null" in
        // the next row.
        QTest::newRow("no title") << "team"
                                  << "title" << QByteArray()
                                  << R"(Page content "title" must be a text; found nothing.)";
        QTest::newRow("path null") << "story"
                                   << "path" << QByteArray("null")
                                   << R"(Page content "path" must be a text; found null.)";
        QTest::newRow("reviews without feed")
            << "reviews"
            << "widget_id" << QByteArray() << R"(Page content "widget_id" must be a text; found nothing.)";
        // An empty error means that the page must load. The number 5 would be refused as the feed
        // id of a reviews page, but a team page does not check the key.
        QTest::newRow("feed id ignored elsewhere") << "team"
                                                   << "widget_id" << QByteArray("5") << "";
    }
    void strictFields() {
        QFETCH(QString, pageTemplate);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        Json content = {{"id", "page-x"},
                        {"template", jsonText(pageTemplate)},
                        {"title", "X"},
                        {"path", "/x/"},
                        {"widget_id", "w"}};
        if (value.isEmpty())
            content.erase(key.toStdString());
        else
            content[key.toStdString()] = parseJson(value);
        try {
            PageDraft::fromWebsiteContent(content);
            // Reached only when nothing was thrown, so a row that expects an error fails here.
            // Other exception types are not caught and fail the test too.
            QVERIFY(error.isEmpty());
        } catch (const FormatError& failure) {
            QCOMPARE(failure.message(), error);
        }
    }

    void reviewsPageRoundTrip() {
        const Json content = sampleContent("page-reviews");
        PageDraft draft = PageDraft::fromWebsiteContent(content);
        QCOMPARE(draft.title, "Reviews");
        QCOMPARE(draft.fields, (QList<std::pair<QString, QString>>{{"Browser title", "Reviews"},
                                                                   {"Page URL", "/reviews/"},
                                                                   {"Review feed ID", "elfsight-123"}}));
        // Unedited, the saved form is the loaded content, keys in their order.
        QCOMPARE_JSON(draft.toWebsiteContent(), content);

        // Setting a field changes the field list alone. The title of the draft and its record keep
        // "Reviews", and the new values appear only in the saved form.
        draft.setField("Browser title", "Guest reviews");
        draft.setField("Page URL", "/guest-reviews/");
        draft.setField("Review feed ID", "elfsight-456");
        const Json saved = draft.toWebsiteContent();
        QCOMPARE_JSON(saved["title"], "Guest reviews");
        QCOMPARE_JSON(saved["path"], "/guest-reviews/");
        QCOMPARE_JSON(saved["widget_id"], "elfsight-456");
        QCOMPARE(draft.title, "Reviews");
        // The saved form is a copy.
        QCOMPARE_JSON((*draft.websiteRecord)["title"], "Reviews");

        // With the field gone the loaded feed id does not come back from the record: the key reads
        // as null.
        draft.fields.removeLast();
        QVERIFY(draft.toWebsiteContent()["widget_id"].is_null());
    }

    void otherTemplatesWriteNoFeed() {
        PageDraft draft = PageDraft::fromWebsiteContent(sampleContent("page-team"));
        QCOMPARE(draft.fields.size(), 2);
        // The label belongs to reviews pages; setting it on a team page must not bring a feed key
        // into the saved content.
        draft.setField("Review feed ID", "x");
        QVERIFY(!draft.toWebsiteContent().contains("widget_id"));
    }

    void contentForTemplate() {
        PageDraft draft = PageDraft::fromWebsiteContent(sampleContent("page-team"));
        // The returned reference leads into the record, so the edit below is stored without a
        // further call. Bind it as a reference, since a copy would lose the change.
        Json& team = draft.contentForTemplate("team");
        team["cta"]["label"] = "Join us";
        QCOMPARE_JSON((*draft.websiteRecord)["cta"]["label"], "Join us");
        try {
            // The caller names the template it expects, and a mismatch throws before content of
            // the wrong shape can be edited.
            draft.contentForTemplate("contact");
            QFAIL("a team page was read as a contact page");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), "This page is not a contact page.");
        }
        PageDraft home = PageDraft::homePageEntry();
        // The home page entry has no record to hand out, so it throws for a template name as well.
        QVERIFY_THROWS_EXCEPTION(StateError, home.contentForTemplate("team"));
    }

    void richFields() {
        PageDraft draft = PageDraft::fromWebsiteContent(sampleContent("page-story"));
        // Held as a copy, so changing its text leaves the record at "How it began" until
        // editRichField stores it.
        Json heading = draft.richField("heading");
        heading["document"]["content"][0]["content"][0]["text"] = "Changed";
        QCOMPARE_JSON((*draft.websiteRecord)["heading"]["document"]["content"][0]["content"][0]["text"],
                      "How it began");
        Json& stored = draft.editRichField("heading", heading);
        // Comparing addresses shows that the result is the stored value itself, through which a
        // caller can go on editing.
        QCOMPARE(&stored, &(*draft.websiteRecord)["heading"]);
        QCOMPARE_JSON((*draft.websiteRecord)["heading"], heading);
        // Storing rich text does not mark the draft dirty; a caller that needs the mark has to set
        // it.
        QVERIFY(!draft.dirty);
        QVERIFY_THROWS_EXCEPTION(FormatError, draft.richField("missing"));
        // The title exists but is plain text, and it is refused with the same error type as a
        // missing key.
        QVERIFY_THROWS_EXCEPTION(FormatError, draft.richField("title"));
    }

    void homePageEntry() {
        const PageDraft entry = PageDraft::homePageEntry();
        QCOMPARE(entry.title, "Home Page");
        QCOMPARE(entry.kind, "Home page");
        QCOMPARE(entry.status, "Published");
        QVERIFY(entry.fields.isEmpty());
        // Code that handles any draft has to test for the record before using it, because this
        // entry has none.
        QVERIFY(!entry.websiteRecord);
        QVERIFY(!entry.dirty);
    }
};

QTEST_GUILESS_MAIN(PageDraftTest)
#include "page-draft-test.moc"
