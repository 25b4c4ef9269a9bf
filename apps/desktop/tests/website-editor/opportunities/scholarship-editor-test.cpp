// The scholarship page editor used as a user would: each field and box once,
// the rich-text entries of the page and of its application form (answered by a
// fake rich-text editor), the form's questions, the application button label
// kept as a one-paragraph document, and the preview.
#include "support/fake-browser-path.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/page-editor-screen.h"
#include "website-editor/opportunities/scholarship-editor.h"
#include "website-editor/shared-pages/website/home-draft.h"

#include <QTest>

namespace {

// Returns a new record per call, which applicationButtonLabel uses twice: once to open the screen
// and once as the base of the expected result. The list holds the eight rich-text entries of the
// page itself; those of the form are nested under "application".
Json scholarshipContent() {
    Json content = pageContent("scholarship", "Scholarship", "/scholarship/",
                               {"heading", "audience_heading", "course_date", "details_heading", "details_body",
                                "eligibility_heading", "eligibility_body", "application_heading"});
    content["course_link"] = {{"label", "Course details"}, {"sublabel", "Wilderness medicine"},
                              {"href", "/trips/alpine/"}, {"new_tab", false}};
    content["photo"] = {{"src", "/media/uploads/course.jpg"}, {"alt", "Course"}};
    // Has a description and a width although the editor shows just a URL row for this picture.
    // Changing the URL must leave both as they are.
    content["mobile_photo"] = {{"src", "/media/uploads/course-small.jpg"}, {"alt", "Course, small"}, {"width", 600}};
    // The two consent flags start opposite to each other, so one click each covers clearing and
    // ticking. The button label starts in its document form, and "deadline" is a key that no test
    // edits.
    content["application"] = {{"fields", formFields()},
                              {"contact_consent", richParagraph("contact")},
                              {"rules_consent", richParagraph("rules")},
                              {"legal_links", richParagraph("legal")},
                              {"contact_consent_required", true},
                              {"rules_consent_required", false},
                              {"submit_label", plainDocument(QStringLiteral("Apply"))},
                              {"deadline", "kept"}};
    return content;
}

struct ScholarshipScreen : PageEditorScreen {
    explicit ScholarshipScreen(const Json& content) : PageEditorScreen(content, of<ScholarshipEditor>()) {}
};

} // namespace

class ScholarshipEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // Has no column for the text shown afterwards, unlike the advertising table, so
    // checkStoredValue is called with one argument less. None of these rows expects the stored
    // text to differ from what was typed.
    void eachControlStoresItsValue_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("typed"); // typed after clearing; "tick" clicks the box
        QTest::addColumn<QString>("stored");
        QTest::newRow("course link label") << "Course link label" << R"(["course_link","label"])" << " See more "
                                           << R"(" See more ")";
        QTest::newRow("course link subtitle") << "Course link subtitle" << R"(["course_link","sublabel"])" << ""
                                              << R"("")";
        // Blanks around this destination are kept, so " /course/ " is stored with both of them.
        QTest::newRow("course link destination") << "Course link destination" << R"(["course_link","href"])"
                                                 << " /course/ " << R"(" /course/ ")";
        QTest::newRow("course link new tab") << "Open course details in a new tab" << R"(["course_link","new_tab"])"
                                             << "tick" << "true";
        QTest::newRow("artwork URL") << "Course artwork URL" << R"(["photo","src"])" << "/media/uploads/n.png"
                                     << R"("/media/uploads/n.png")";
        QTest::newRow("artwork description") << "Course artwork description" << R"(["photo","alt"])" << "Ridge"
                                             << R"("Ridge")";
        QTest::newRow("mobile artwork URL keeps its other keys")
            << "Mobile artwork rendition URL" << R"(["mobile_photo","src"])" << "/m.png" << R"("/m.png")";
        // Questions are labelled by their name in the form but stored by position: the one called
        // "name" is at index 0, and "resume" in the next row at index 1. Reordering the form's
        // fields in the fixture would break both paths.
        QTest::newRow("question") << "Question: name" << R"(["application","fields",0,"label"])" << "Full name"
                                  << R"("Full name")";
        QTest::newRow("required") << "Required: resume" << R"(["application","fields",1,"required"])" << "tick"
                                  << "true";
        QTest::newRow("contact consent cleared")
            << "Require contact consent" << R"(["application","contact_consent_required"])" << "tick" << "false";
        QTest::newRow("rules consent ticked")
            << "Require scholarship rules consent" << R"(["application","rules_consent_required"])" << "tick"
            << "true";
    }

    // The screen is rebuilt for each row, so every expected value is measured against the
    // untouched fixture.
    void eachControlStoresItsValue() {
        QFETCH(QString, control);
        QFETCH(QString, path);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        ScholarshipScreen screen(scholarshipContent());
        checkStoredValue(screen, control, path, typed, stored);
    }

    void layoutFollowsThePage() {
        ScholarshipScreen screen(scholarshipContent());
        // Eleven buttons: eight for the page's own entries, then three for the form. The submit
        // label is also a rich-text document but gets a plain text field, so it has no button
        // here.
        QCOMPARE(editButtonNames(screen.editor),
                 (QStringList{"Edit Page heading", "Edit Audience heading", "Edit Course date", "Edit Details heading",
                              "Edit Details", "Edit Eligibility heading", "Edit Eligibility",
                              "Edit Application heading", "Edit Contact consent", "Edit Scholarship rules",
                              "Edit Privacy and terms links"}));
        const QStringList rows = rowLabels(screen.editor);
        QCOMPARE(rows.mid(0, 8), (QStringList{"Browser title", "Page URL", "Course link label", "Course link subtitle",
                                              "Course link destination", "Open course details in a new tab",
                                              "Course artwork URL", "Course artwork description"}));
        // The rendition's URL at index 8 is followed directly by the first question at index 9,
        // which proves that no description row is offered for it even though the fixture has an
        // "alt" value.
        QCOMPARE(rows.at(8), QStringLiteral("Mobile artwork rendition URL"));
        QCOMPARE(rows.at(9), QStringLiteral("Question: name"));
        QCOMPARE(rows.mid(rows.size() - 3), (QStringList{"Require contact consent", "Require scholarship rules consent",
                                                         "Application button label"}));
        QCOMPARE(screen.editor->findChildren<PhotoPreview*>().size(), 2);
    }

    // Paths are written out in full because the form's entries lie one level deeper than the
    // page's. Applying and cancelling are both covered at each level.
    void richEntries_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("apply");
        QTest::newRow("page entry applied") << "Edit Course date" << R"(["course_date"])" << true;
        QTest::newRow("page entry cancelled") << "Edit Page heading" << R"(["heading"])" << false;
        QTest::newRow("form entry applied") << "Edit Scholarship rules" << R"(["application","rules_consent"])"
                                            << true;
        QTest::newRow("form links applied") << "Edit Privacy and terms links" << R"(["application","legal_links"])"
                                            << true;
        QTest::newRow("form entry cancelled") << "Edit Contact consent" << R"(["application","contact_consent"])"
                                              << false;
    }

    void richEntries() {
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(bool, apply);
        ScholarshipScreen screen(scholarshipContent());
        checkRichEntry(screen, button, path, apply);
    }

    // The rich-text editor answers later than the click that opened it, so its result can arrive
    // once the page editor is destroyed. Such a result must neither change the record nor mark the
    // page as dirty.
    void aFormResultAfterTheEditorHasGoneIsDropped() {
        auto screen = std::make_unique<ScholarshipScreen>(scholarshipContent());
        // The page and a copy of its content are taken first, so that both can still be examined
        // after the editor is deleted.
        const PageDraftPtr page = screen->page;
        const Json before = screen->content();
        FakeRichEditor richEditor;
        richEditor.answer = richParagraph("Too late.");
        // Holds the answer back to leave time for the deletion below.
        richEditor.delay = std::chrono::milliseconds(50);
        buttonNamed(screen->editor, QStringLiteral("Edit Contact consent"))->click();
        // Keeps the event loop running until the opening is recorded. Deleting the editor sooner
        // could end the test's scenario before any request was under way.
        QTRY_COMPARE(richEditor.opened.size(), 1);
        delete screen->editor;
        // Runs the event loop for longer than the 50 ms delay, so the late answer has its chance
        // to do harm before the checks. With a shorter wait the test could pass without testing
        // anything.
        QTest::qWait(150);
        QVERIFY(!page->dirty);
        QCOMPARE_JSON(*page->websiteRecord, before);
    }

    // ---- the application button label, kept as a rich-text document

    void applicationButtonLabel_data() {
        // Covers both forms in which a label may have been saved, a document and a bare string.
        // Whichever it was, an edit stores a document.
        QTest::addColumn<QString>("saved"); // the JSON value saved under submit_label
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed"); // typed after clearing, letter by letter
        // The text is split over two nodes to show that they are joined without anything added:
        // "Send " and "application" read as "Send application".
        QTest::newRow("document") << R"({"format":"tiptap-v1","document":{"type":"doc","content":[
                                        {"type":"paragraph","content":[{"type":"text","text":"Send "},
                                        {"type":"text","text":"application"}]}]}})"
                                  << "Send application" << "Apply now";
        QTest::newRow("plain text") << R"("Apply today")" << "Apply today" << "Apply";
        QTest::newRow("emptied") << R"("Apply today")" << "Apply today" << "";
    }

    void applicationButtonLabel() {
        QFETCH(QString, saved);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        Json content = scholarshipContent();
        content["application"]["submit_label"] = parseJson(saved.toUtf8());
        ScholarshipScreen screen(content);
        QLineEdit* field = fieldLabelled(screen.editor, QStringLiteral("Application button label"));
        QVERIFY(field->isEnabled());
        QCOMPARE(field->text(), shown);
        // Opening a label saved as a bare string must not convert it by itself; the change of form
        // waits for an edit.
        QVERIFY(!screen.page->dirty);
        retype(field, typed);
        QCOMPARE(field->text(), typed);
        // Starts from the untouched fixture and replaces the label alone, so the comparison also
        // fails if the edit disturbs any other part of the record.
        Json expected = scholarshipContent();
        expected["application"]["submit_label"] = plainDocument(typed);
        QCOMPARE_JSON(screen.content(), expected);
        // An empty label still holds one paragraph, but that paragraph has no "content" key,
        // rather than an empty text node. Spelling the JSON out checks this independently of
        // plainDocument.
        if (typed.isEmpty())
            QCOMPARE_JSON(screen.content()["application"]["submit_label"]["document"]["content"],
                          Json::array({{{"type", "paragraph"}}}));
    }

    // The echo of a typed blank keeps the field and its caret as they are.
    void typingKeepsBlanksAndTheCaret() {
        ScholarshipScreen screen(scholarshipContent());
        QLineEdit* field = fieldLabelled(screen.editor, QStringLiteral("Application button label"));
        retype(field, QString());
        // One letter at a time, because each keystroke changes the record and may be written back
        // to the field. The critical moment is "Apply " with its trailing blank: if the echo
        // dropped it, the result would become "Applynow".
        for (const QChar letter : QStringLiteral("Apply now")) {
            QTest::keyClicks(field, QString(letter));
            QCOMPARE(field->cursorPosition(), field->text().size());
        }
        QCOMPARE(field->text(), QStringLiteral("Apply now"));
        QCOMPARE_JSON(screen.content()["application"]["submit_label"], plainDocument(QStringLiteral("Apply now")));
        // Typing at the end cannot reveal a caret that jumps there, so this types in the middle.
        // From position 5, just after "Apply", one character must leave the caret at 6; a field
        // filled anew would put it at 10.
        field->setCursorPosition(5);
        QTest::keyClicks(field, QStringLiteral("!"));
        QCOMPARE(field->text(), QStringLiteral("Apply! now"));
        QCOMPARE(field->cursorPosition(), 6);
    }

    void aLabelOfAnotherKindIsDisabled() {
        Json content = scholarshipContent();
        // A list is neither a bare string nor a document, so there is no text to show and editing
        // it could destroy what was saved. The field is disabled, and the tooltip on its parent
        // widget names the key concerned.
        content["application"]["submit_label"] = Json::array({"Apply"});
        ScholarshipScreen screen(content);
        QLineEdit* field = fieldLabelled(screen.editor, QStringLiteral("Application button label"));
        QVERIFY(!field->isEnabled());
        QVERIFY(field->parentWidget()->toolTip().contains(QStringLiteral("submit_label")));
    }

    // Clicks the preview straight after typing, with no wait between, so the preview has to use
    // the new path and not the "/scholarship/" the page was opened with.
    void previewOpensThePathTypedAMomentAgo() {
        FakeBrowserPath browser;
        ScholarshipScreen screen(scholarshipContent());
        retype(fieldLabelled(screen.editor, QStringLiteral("Page URL")), QStringLiteral("/opportunities/grant/"));
        buttonNamed(screen.editor, QStringLiteral("Preview Scholarship page"))->click();
        QVERIFY(browser.waitForLaunches(1));
        // The address is the last argument of the launch. Its end alone is compared, which leaves
        // the part before the path open.
        QVERIFY(browser.launches()[0].last().endsWith(QStringLiteral("/opportunities/grant/")));
    }
};

// Provides main() for this test program, which is separate from the advertising one. The .moc file
// has to be included after the class it describes.
QTEST_MAIN(ScholarshipEditorTest)
#include "scholarship-editor-test.moc"
