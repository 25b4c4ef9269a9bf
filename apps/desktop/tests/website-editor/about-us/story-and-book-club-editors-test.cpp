// The story and book club editors used as a user would: typing in their
// fields, ticking their boxes, opening their rich-text entries (answered by a
// fake editor) and previewing the page; and what they show for page content
// that lacks an entry or holds another type there.
#include "foundation/errors.h"
#include "support/fake-browser-path.h"
#include "support/fake-rich-editor.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "website-editor/about-us/book-club-editor.h"
#include "website-editor/about-us/story-editor.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace {

// Both keys are present even when `src` is empty, so the URL and the description control each have
// a string to edit. An absent or non-text entry is a case of its own, built in
// missingOrMistypedEntriesAreDisabled.
Json photo(const char* src, const char* alt) {
    return Json{{"src", src}, {"alt", alt}};
}

// Every link shares its subtitle and address, so a write to the wrong link does not show in the
// value itself. It shows because the tests compare the whole content, where the index counts.
Json link(const char* label, bool newTab) {
    return Json{{"label", label}, {"sublabel", "Podcast"}, {"href", "https://example.org/"}, {"new_tab", newTab}};
}

// Each rich-text entry is a paragraph made from its own key, so no two entries are alike. An
// editor opened on the wrong entry then fails the comparison in richEntries.
Json storyContent() {
    Json content = {{"id", "page-story"}, {"template", "story"}, {"title", "Our Story"}, {"path", "/our-story/"}};
    for (const char* key : {"heading", "beginning_heading", "beginning_body", "spark_heading", "spark_body",
                            "signature", "first_trip_heading", "first_trip_caption"})
        content[key] = richParagraph(key);
    // Only the first photo has a `src`. The others start empty, which lets a test type a URL into
    // them without clearing the field first.
    content["photos"] = {{"mobile_portrait", photo("/media/uploads/a.jpg", "Portrait")},
                         {"desktop_climb", photo("", "Climbing")},
                         {"mountain", photo("", "Mountain")},
                         {"mobile_mountain", photo("", "Mountain, small")},
                         {"first_trip", photo("", "First trip")}};
    // Both links start with `new_tab` false, so one tick of either box stores true.
    content["media_links"] = Json::array({link("Radio interview", false), link("Magazine article", false)});
    // The tests never edit this entry. It is here so that the whole-content comparisons fail if an
    // edit drops keys that the editor has no control for.
    content["extra"] = "kept";
    return content;
}

// The counterpart of storyContent for the other template: no link list but a single `signup` link,
// and four artworks of which only two carry a description.
Json bookClubContent() {
    Json content = {{"id", "page-book-club"}, {"template", "book-club"}, {"title", "Book Club"}, {"path", "/book-club/"}};
    for (const char* key : {"heading", "intro", "signup_heading", "signup_benefits", "meetup_heading", "meetup_date",
                            "meeting_location", "meeting_note", "selection_heading", "book_title", "about_heading",
                            "book_description", "why_heading", "why_body"})
        content[key] = richParagraph(key);
    // The two mobile renditions have no `alt` key at all, which is different from an empty one.
    // photoDescriptionsFollowTheKey expects no description field for them.
    content["photos"] = {{"hero", photo("", "Hero")},
                         {"mobile_hero", Json{{"src", ""}}},
                         {"cover", photo("", "Cover")},
                         {"mobile_cover", Json{{"src", ""}}}};
    content["signup"] = {{"label", "Join"}, {"sublabel", "Monthly"}, {"href", "/join/"}, {"new_tab", false}};
    return content;
}

// An editor of `content` in a window of its own, over an editor state that holds the page.
struct EditorScreen {
    // Declared before the window and so destroyed after it. The window deletes the editor as its
    // child, and the editor was built on this state.
    EditorState state;
    PageDraftPtr page;
    QWidget window;
    // Owned by the window. A test may delete it early, since a deleted widget takes itself out of
    // its parent, and the refresh connection ends with it because it is the context object.
    PageEditorView* editor = nullptr;

    // Builds the draft from the content first, then the editor that suits the content's template,
    // and finally wires the refresh that the section editor would otherwise do.
    explicit EditorScreen(const Json& content)
        : page(std::make_shared<PageDraft>(PageDraft::fromWebsiteContent(content))) {
        window.resize(1040, 860);
        auto* layout = new QVBoxLayout(&window);
        // Any template other than "story" gets the book club editor, so content for a third
        // template needs a branch of its own here.
        if (content["template"] == "story")
            editor = new StoryEditor(state, page, Settings::build(), &window);
        else
            editor = new BookClubEditor(state, page, Settings::build(), &window);
        layout->addWidget(editor);
        // The section editor refreshes its page editor whenever the state notifies.
        QObject::connect(&state, &EditorState::changed, editor, [this] { editor->refresh(); });
        // Showing the window lays out its widgets. The tick in eachControlStoresItsWholeValue
        // works out its click position from the height the box has been given.
        window.show();
    }
    // Gives the live record of the draft, not a copy. A test that wants the earlier state has to
    // store it in a `Json` of its own before it acts, or it would compare the record with itself.
    Json& content() { return *page->websiteRecord; }
};

// Finds labels by their object name and does not check whether they are visible. The texts come in
// the order findChildren meets them, and controlsFollowThePartsOrder compares that order.
QStringList shownFieldLabels(QWidget* root) {
    QStringList labels;
    for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("DraftFieldLabel")))
        labels.append(label->text());
    return labels;
}

// Matches the accessible name exactly, not the text beside the box, and returns null when there is
// no such box. Callers check the result before they click.
QCheckBox* checkBoxNamed(QWidget* root, const QString& name) {
    for (QCheckBox* box : root->findChildren<QCheckBox*>())
        if (box->accessibleName() == name)
            return box;
    return nullptr;
}

} // namespace

// Every test builds its own content and draft, so none depends on what an earlier one typed and
// they can be run singly.
class StoryAndBookClubEditorsTest : public QObject {
    Q_OBJECT

  private slots:
    // Every photo, link and signup control once: what it stores, where.
    void eachControlStoresItsWholeValue_data() {
        QTest::addColumn<QString>("pageTemplate");
        QTest::addColumn<QString>("control");
        // For example `["media_links",1,"label"]` leads to the label of the second link. The array
        // form lets one column hold both object keys and list indices.
        QTest::addColumn<QString>("path"); // a JSON array of keys and indices
        QTest::addColumn<QString>("typed"); // typed after clearing; "tick" ticks the box
        // Kept as JSON text so that one column can expect a string or a boolean: `"Talk"` with its
        // quotes is a string, while a bare `true` is the boolean a ticked box stores.
        QTest::addColumn<QString>("stored"); // the JSON value stored

        const QList<std::pair<QString, QString>> storyPhotos = {
            {"Mobile portrait", "mobile_portrait"},
            {"Desktop climbing portrait", "desktop_climb"},
            {"Mountain photo", "mountain"},
            {"Mobile mountain rendition", "mobile_mountain"},
            {"First trip photo", "first_trip"}};
        // Each pair gives two rows. "Mountain photo" with `mountain` becomes the control "Mountain
        // photo URL" at `["photos","mountain","src"]` and "Mountain photo description" at
        // `["photos","mountain","alt"]`.
        for (const auto& [label, key] : storyPhotos) {
            // addRow formats its name like printf, so the QString key has to pass through
            // qPrintable to match `%s`.
            QTest::addRow("story %s URL", qPrintable(key))
                << "story" << label + " URL" << QString(R"(["photos","%1","src"])").arg(key) << "/media/uploads/b.png"
                << R"("/media/uploads/b.png")";
            QTest::addRow("story %s description", qPrintable(key))
                << "story" << label + " description" << QString(R"(["photos","%1","alt"])").arg(key) << "On the ridge"
                << R"("On the ridge")";
        }
        // Emptying a field has to store an empty string and keep the key. A removed `alt` would
        // fail the comparison.
        QTest::newRow("story photo description emptied")
            << "story" << "Mountain photo description" << R"(["photos","mountain","alt"])" << "" << R"("")";
        // The controls number the links from 1 and the content from 0, so "Link 2 label" belongs
        // to `media_links[1]`.
        for (int n = 1; n <= 2; ++n) {
            const int i = n - 1;
            QTest::addRow("link %d label", n) << "story" << QString("Link %1 label").arg(n)
                                              << QString(R"(["media_links",%1,"label"])").arg(i) << "Talk" << R"("Talk")";
            QTest::addRow("link %d subtitle", n) << "story" << QString("Link %1 subtitle").arg(n)
                                                 << QString(R"(["media_links",%1,"sublabel"])").arg(i) << ""
                                                 << R"("")";
            QTest::addRow("link %d destination", n)
                << "story" << QString("Link %1 destination").arg(n)
                << QString(R"(["media_links",%1,"href"])").arg(i) << "https://radio.example/" << R"("https://radio.example/")";
            QTest::addRow("link %d new tab", n) << "story" << QString("Open link %1 in a new tab").arg(n)
                                                << QString(R"(["media_links",%1,"new_tab"])").arg(i) << "tick"
                                                << "true";
        }

        const QList<std::pair<QString, QString>> artwork = {{"Hero artwork", "hero"},
                                                            {"Mobile hero rendition", "mobile_hero"},
                                                            {"Book cover", "cover"},
                                                            {"Mobile cover rendition", "mobile_cover"}};
        // All four artworks get a URL row. Description rows follow for the hero and the cover
        // alone, as the mobile renditions have no such field.
        for (const auto& [label, key] : artwork)
            QTest::addRow("book club %s URL", qPrintable(key))
                << "book-club" << label + " URL" << QString(R"(["photos","%1","src"])").arg(key) << "/art.png"
                << R"("/art.png")";
        QTest::newRow("book club hero description")
            << "book-club" << "Hero artwork description" << R"(["photos","hero","alt"])" << "Reading" << R"("Reading")";
        QTest::newRow("book club cover description")
            << "book-club" << "Book cover description" << R"(["photos","cover","alt"])" << "" << R"("")";
        QTest::newRow("signup label") << "book-club" << "Signup label" << R"(["signup","label"])" << "Sign up"
                                      << R"("Sign up")";
        QTest::newRow("signup subtitle") << "book-club" << "Signup subtitle" << R"(["signup","sublabel"])" << ""
                                         << R"("")";
        QTest::newRow("signup destination") << "book-club" << "Signup destination" << R"(["signup","href"])"
                                            << "/book-club/join/" << R"("/book-club/join/")";
        QTest::newRow("signup new tab") << "book-club" << "Open signup in a new tab" << R"(["signup","new_tab"])"
                                        << "tick" << "true";
    }

    // Works one control and then compares the whole content with a copy in which only the value at
    // `path` was replaced. That catches a value stored in the wrong place as well as any other
    // entry changed along the way.
    void eachControlStoresItsWholeValue() {
        QFETCH(QString, pageTemplate);
        QFETCH(QString, control);
        QFETCH(QString, path);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        EditorScreen screen(pageTemplate == QStringLiteral("story") ? storyContent() : bookClubContent());
        const Json before = screen.content();
        const Json steps = parseJson(path.toUtf8());
        if (typed == QStringLiteral("tick")) {
            QCheckBox* box = checkBoxNamed(screen.editor, control);
            QVERIFY(box);
            // Clicks close to the left edge, where the tick mark is. A check box stretched wider
            // than its text ignores clicks in the blank part, so the default click at the centre
            // could miss.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        } else {
            QLineEdit* field = fieldLabelled(screen.editor, control);
            QVERIFY(field);
            field->setFocus();
            field->selectAll();
            // The clearing is a step of its own because some rows type nothing: keyClicks with an
            // empty text sends no key, and the deletion is then the whole edit.
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, typed);
            // Shows that the field still holds exactly what was typed, after any refresh the
            // typing set off.
            QCOMPARE(field->text(), typed);
        }
        // Each row's new value differs from the one in the fixture, including the emptied texts,
        // so an unmarked page means that the edit was lost.
        QVERIFY(screen.page->dirty);
        // `stored` is parsed before it is put in place, so a text where a boolean belongs does not
        // pass as equal.
        Json expected = before;
        *contentAt(expected, steps) = parseJson(stored.toUtf8());
        QCOMPARE_JSON(screen.content(), expected);
    }

    // A photo gets a description field when its entry has an `alt` key. All five story photos have
    // one, but only two of the four book club artworks do.
    void photoDescriptionsFollowTheKey() {
        EditorScreen story(storyContent());
        QCOMPARE(shownFieldLabels(story.editor).filter(QStringLiteral(" description")).size(), 5);
        EditorScreen book(bookClubContent());
        const QStringList labels = shownFieldLabels(book.editor);
        QCOMPARE(labels.filter(QStringLiteral(" description")),
                 (QStringList{"Hero artwork description", "Book cover description"}));
        QCOMPARE(labels.filter(QStringLiteral(" URL")).size(), 4 + 1); // and "Page URL"
    }

    // Checks both ends of the field list and every rich-text button, in the order in which the
    // widgets are found. Adding or moving a part of the page means changing the lists here.
    void controlsFollowThePartsOrder() {
        EditorScreen story(storyContent());
        const QStringList labels = shownFieldLabels(story.editor);
        QCOMPARE(labels.mid(0, 4), (QStringList{"Browser title", "Page URL", "Mobile portrait URL",
                                                "Mobile portrait description"}));
        QCOMPARE(labels.last(), QStringLiteral("Link 2 destination"));
        QStringList buttons;
        // The "Edit " prefix picks out the rich-text buttons and leaves out others such as the
        // preview button.
        for (QPushButton* button : story.editor->findChildren<QPushButton*>())
            if (button->accessibleName().startsWith(QStringLiteral("Edit ")))
                buttons.append(button->accessibleName());
        // These eight follow the order of the rich-text keys in storyContent, from `heading` to
        // `first_trip_caption`.
        QCOMPARE(buttons, (QStringList{"Edit Page heading", "Edit Beginnings heading", "Edit Beginnings story",
                                       "Edit Spark heading", "Edit Spark story", "Edit Signature",
                                       "Edit First trip heading", "Edit First trip caption"}));
        EditorScreen book(bookClubContent());
        QVERIFY(buttonNamed(book.editor, QStringLiteral("Edit Why this book content")));
        QVERIFY(buttonNamed(book.editor, QStringLiteral("Preview Book Club page")));
    }

    // In the story editor the check boxes come with the links, so an empty list must leave no box
    // behind while the section's heading stays.
    void anEmptyLinkListShowsTheHeadingAlone() {
        Json content = storyContent();
        content["media_links"] = Json::array();
        EditorScreen screen(content);
        QVERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("Interviews and articles")).isEmpty());
        QVERIFY(shownFieldLabels(screen.editor).filter(QStringLiteral("Link ")).isEmpty());
        QVERIFY(screen.editor->findChildren<QCheckBox*>().isEmpty());
    }

    // The browser title is kept among the draft's named fields. Typing there marks the page as
    // changed, but the `title` in the content keeps its value.
    void pageFieldsChangeTheFieldsNotTheContent() {
        EditorScreen screen(storyContent());
        const Json before = screen.content();
        QLineEdit* title = fieldLabelled(screen.editor, QStringLiteral("Browser title"));
        // Typing over a selection replaces it, so no separate deletion is needed where the new
        // text is not empty.
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Where it began"));
        QCOMPARE(screen.page->field(QStringLiteral("Browser title")), QStringLiteral("Where it began"));
        QCOMPARE_JSON(screen.content(), before);
        QVERIFY(screen.page->dirty);
    }

    // The preview is clicked right after the last key, with no wait between, so the address opened
    // has to come from the text just typed and not from the fixture's `/our-story/`.
    void previewOpensThePathTypedAMomentAgo() {
        // Set up before the click, so that the launch is recorded instead of opening a real
        // browser.
        FakeBrowserPath browser;
        EditorScreen screen(storyContent());
        QLineEdit* path = fieldLabelled(screen.editor, QStringLiteral("Page URL"));
        path->selectAll();
        QTest::keyClicks(path, QStringLiteral("/about/story/"));
        buttonNamed(screen.editor, QStringLiteral("Preview Story page"))->click();
        QVERIFY(browser.waitForLaunches(1));
        // The address is the last argument of the launch. Only its end is compared, because the
        // test does not fix what comes before the path.
        QVERIFY(browser.launches()[0].last().endsWith(QStringLiteral("/about/story/")));
    }

    // ---- rich-text entries

    void richEntries_data() {
        QTest::addColumn<QString>("pageTemplate");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("answer"); // "cancel", "same" or "new"
        QTest::newRow("story cancelled") << "story" << "Edit Spark story" << "spark_body" << "cancel";
        QTest::newRow("story applied") << "story" << "Edit Spark story" << "spark_body" << "new";
        // Applying an unchanged text still counts as an edit: the content stays equal, yet the
        // page is expected to be marked.
        QTest::newRow("story applied unchanged") << "story" << "Edit Signature" << "signature" << "same";
        QTest::newRow("book club applied") << "book-club" << "Edit Meetup date" << "meetup_date" << "new";
        QTest::newRow("book club cancelled") << "book-club" << "Edit Introduction" << "intro" << "cancel";
    }

    // Checks three things in turn: that the editor opens on the stored entry, that its answer
    // replaces that entry alone, and that the page is marked only when an answer came.
    void richEntries() {
        QFETCH(QString, pageTemplate);
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(QString, answer);
        EditorScreen screen(pageTemplate == QStringLiteral("story") ? storyContent() : bookClubContent());
        const Json before = screen.content();
        const std::string entry = key.toStdString();
        FakeRichEditor richEditor;
        // There is no branch for "cancel": the answer then stays unset, which stands for an editor
        // closed without applying.
        if (answer == QStringLiteral("same"))
            richEditor.answer = before.at(entry);
        else if (answer == QStringLiteral("new"))
            richEditor.answer = richParagraph("Rewritten.");
        buttonNamed(screen.editor, button)->click();
        QTRY_COMPARE(richEditor.opened.size(), 1);
        QCOMPARE_JSON(richEditor.opened[0], before.at(entry));
        // A fixed wait, because a cancelled edit changes nothing that could be waited for. It
        // gives a wrong write the time to show.
        QTest::qWait(10);
        Json expected = before;
        if (richEditor.answer)
            expected[entry] = *richEditor.answer;
        QCOMPARE_JSON(screen.content(), expected);
        // The mark depends on whether an answer was applied, not on whether the content differs,
        // as the "same" row shows.
        QCOMPARE(screen.page->dirty, answer != QStringLiteral("cancel"));
        QCOMPARE(screen.state.pendingCount(), 0); // the page is not filed in the state's sections
    }

    // Deletes the page editor while the rich-text editor is still open. The answer then arrives
    // with no editor left to take it, and must neither reach the draft nor fail.
    void aRichResultAfterTheEditorHasGoneIsDropped() {
        auto screen = std::make_unique<EditorScreen>(storyContent());
        // A second hold on the draft, taken so that it can be examined without going through the
        // screen.
        const PageDraftPtr page = screen->page;
        const Json before = screen->content();
        FakeRichEditor richEditor;
        richEditor.answer = richParagraph("Too late.");
        // The delay leaves room to delete the editor between the opening and the answer.
        richEditor.delay = std::chrono::milliseconds(50);
        buttonNamed(screen->editor, QStringLiteral("Edit Page heading"))->click();
        // Waits until the entry is really open. Deleting the editor sooner would test a click that
        // had not yet led anywhere.
        QTRY_COMPARE(richEditor.opened.size(), 1);
        delete screen->editor;
        // Longer than the 50 ms delay, so the late answer has come by the time the draft is
        // checked.
        QTest::qWait(150);
        QVERIFY(!page->dirty);
        QCOMPARE_JSON(*page->websiteRecord, before);
    }

    // ---- content that lacks an entry

    void missingOrMistypedEntriesAreDisabled() {
        // Spoils four entries in different ways: a rich text is missing, a description is a
        // number, a new-tab flag is a text, and one photo is gone altogether.
        Json content = storyContent();
        content.erase("spark_body");
        content["photos"]["mountain"]["alt"] = 3;
        content["media_links"][1]["new_tab"] = "yes";
        content["photos"].erase("first_trip");
        EditorScreen screen(content);
        const Json before = screen.content();

        QPushButton* spark = buttonNamed(screen.editor, QStringLiteral("Edit Spark story"));
        QVERIFY(!spark->isEnabled());
        // The tooltip names the key at fault, so the user can tell which entry the page lacks.
        QVERIFY(spark->toolTip().contains(QStringLiteral("spark_body")));
        QLineEdit* alt = fieldLabelled(screen.editor, QStringLiteral("Mountain photo description"));
        // The widget around the field is disabled too, not just the field inside it.
        QVERIFY(!alt->parentWidget()->isEnabled());
        QVERIFY(!alt->isEnabled());
        QVERIFY(!fieldLabelled(screen.editor, QStringLiteral("First trip photo URL"))->isEnabled());
        QCheckBox* newTab = checkBoxNamed(screen.editor, QStringLiteral("Open link 2 in a new tab"));
        QVERIFY(!newTab->isEnabled());

        // The rest still works.
        QLineEdit* url = fieldLabelled(screen.editor, QStringLiteral("Mountain photo URL"));
        QVERIFY(url->isEnabled());
        // Needs no clearing, since the fixture's mountain photo has an empty `src`. The stored
        // value is therefore exactly the typed text.
        QTest::keyClicks(url, QStringLiteral("/m.jpg"));
        QVERIFY(buttonNamed(screen.editor, QStringLiteral("Edit Spark heading"))->isEnabled());
        Json expected = before;
        expected["photos"]["mountain"]["src"] = "/m.jpg";
        // The expected copy still holds the number 3 and the text "yes": editing a sound entry
        // must not repair or drop the spoilt ones.
        QCOMPARE_JSON(screen.content(), expected);

        // A missing list shows no entries.
        Json noLinks = storyContent();
        // Here the key itself is gone, whereas anEmptyLinkListShowsTheHeadingAlone keeps it with
        // an empty list.
        noLinks.erase("media_links");
        EditorScreen withoutLinks(noLinks);
        QVERIFY(withoutLinks.editor->findChildren<QCheckBox*>().isEmpty());
    }

    // The refusal has to come from the constructor, as an exception. A page whose `template` is
    // "book-club" must not get as far as a usable story editor.
    void aPageOfAnotherTemplateIsRefused() {
        EditorState state;
        auto page = std::make_shared<PageDraft>(PageDraft::fromWebsiteContent(bookClubContent()));
        try {
            StoryEditor editor(state, page);
            QFAIL("made a story editor for a book club page");
        } catch (const StateError& error) {
            QCOMPARE(error.displayText(), QStringLiteral("Bad state: This page is not a story page."));
        }
    }

    // The first photo names a file that the test does not supply, so its preview has nothing to
    // load.
    void photoPreviewShowsThePlaceholderForAMissingFile() {
        EditorScreen screen(storyContent());
        const QList<PhotoPreview*> previews = screen.editor->findChildren<PhotoPreview*>();
        QCOMPARE(previews.size(), 5);
        QVERIFY(previews[0]->unavailable());
        QCOMPARE(previews[0]->text(), QStringLiteral("Photo unavailable"));
        // The placeholder keeps the size of the preview, so a missing file does not shift the
        // fields around it.
        QCOMPARE(previews[0]->size(), QSize(120, 120));
    }
};

// The editors are widgets and need the QApplication that this macro creates. The moc file is
// included after it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(StoryAndBookClubEditorsTest)
#include "story-and-book-club-editors-test.moc"
