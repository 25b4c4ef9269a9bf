// The home page editor as a user meets it: its groups over small home
// contents, every control's change of the saved home content, the questions
// kept by their ids, "Save draft" while busy, the previews, the rich-text
// editor (answered by a fake) and a reload under the open screen.
#include "foundation/errors.h"
#include "support/fake-browser-path.h"
#include "support/fake-rich-editor.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/sample-website.h"
#include "support/website-fixtures.h"
#include "website-editor/home/home-editor.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/web/site-preview.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/section-editor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <optional>

namespace {

// The sample's home content with `operations` applied.
Json homeContent(const QStringList& operations = {}) {
    // An operation names its place by a path such as /tiles/0/label, where list positions count
    // from zero. With no operations the sample content comes back as it is.
    return patched(sampleContent("home"), operations);
}

// Only the home part is replaced. The other sample documents stay in the snapshot, so the featured
// trip slots still have trips to offer.
Json snapshotWithHome(const Json& home) {
    Json snapshot = savedSnapshot(sampleWebsiteDocuments());
    snapshot["home"] = home;
    return snapshot;
}

// A home page editor in a window of its own over an editor state loaded with
// the sample website whose home content is `home` (or left unloaded).
struct HomeScreen {
    // Declared before the window so that it is destroyed after it: the editor inside the window
    // works on this state until it is gone.
    EditorState state;
    QWidget window;
    // Owned by the window, its parent; this is only a pointer to it.
    HomeEditor* editor = nullptr;
    // The editor asks for this through a callback. After changing it a test calls redraw(), as
    // nothing else tells the editor.
    bool busy = false;
    // Counts the calls of the save callback, which does nothing else; no test here really saves.
    int saves = 0;

    explicit HomeScreen(const std::optional<Json>& home = homeContent()) {
        // The state is loaded before the editor is built, so the editor finds a draft at once.
        // Without content it starts on its error text instead.
        if (home)
            state.loadSavedSnapshot(snapshotWithHome(*home));
        window.resize(1280, 860);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Both callbacks hold this and read the members at the time of the call, so the screen
        // must not move while the editor lives.
        editor = new HomeEditor([this] { ++saves; }, [this] { return busy; }, state, Settings::build(),
                                HomeImageSources::installed(), &window);
        layout->addWidget(editor);
        window.show();
    }

    // The saved home content the draft gives now.
    Json saved() const { return state.home()->toWebsiteContent(); }
    // Gives the notice showing at the time of the call, so it can be polled while an editor's
    // failure is still on its way.
    QString noticeShown() { return NoticeArea::of(&window)->current(); }

    // The text field of the DraftField labelled `label` (the `nth` of that label).
    QWidget* fieldEditor(const QString& label, int nth = 0) const {
        // Counts only visible fields whose label matches, since seen++ is the last part of the
        // condition but one comparison. With nth 1 and two "Question" fields, the first compares 0
        // with 1 and is passed over, the second compares 1 with 1 and is returned.
        int seen = 0;
        for (DraftField* field : editor->findChildren<DraftField*>()) {
            const auto* caption = field->findChild<QLabel*>(QStringLiteral("DraftFieldLabel"));
            if (field->isVisibleTo(editor) && caption && caption->text() == label && seen++ == nth)
                return field->editor();
        }
        // No match gives null, which typeInto() turns into a failed check.
        return nullptr;
    }
    // A drop-down is found by its accessible name, the same text a screen reader gets. Null means
    // that no such slot was built.
    QComboBox* slot(const QString& label) const {
        for (QComboBox* box : editor->findChildren<QComboBox*>())
            if (box->accessibleName() == label)
                return box;
        return nullptr;
    }
};

// The headings of the groups shown, in order.
QStringList groupHeadings(QWidget* root) {
    // isVisibleTo asks whether a label would show if the root did, so the answer does not depend
    // on the window being on screen yet. Hidden labels are left out.
    QStringList headings;
    for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("HomeGroupHeading")))
        if (label->isVisibleTo(root))
            headings.append(label->text());
    return headings;
}

// The field and drop-down labels shown, in order.
QStringList fieldLabels(QWidget* root) {
    QStringList labels;
    for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("DraftFieldLabel")))
        if (label->isVisibleTo(root))
            labels.append(label->text());
    return labels;
}

// Reads the data behind each entry, the trip id, since the text shown is the trip's title.
QStringList itemIds(QComboBox* box) {
    QStringList ids;
    for (int i = 0; i < box->count(); ++i)
        ids.append(box->itemData(i).toString());
    return ids;
}

// Replaces the text of a field as a user would: select everything, type.
void typeInto(QWidget* field, const QString& text) {
    // A failed check here marks the test as failed but returns only from this helper; the calling
    // test carries on with its next line.
    QVERIFY(field);
    field->setFocus();
    // A field that is not a line edit is taken to be a plain text edit without a check, so callers
    // must pass one of these two.
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else
        static_cast<QPlainTextEdit*>(field)->selectAll();
    // The first key replaces the selected text, and each key goes through the field's own input
    // handling as a user's would, which setting the text directly would skip.
    QTest::keyClicks(field, text);
}

const QString alpine = QStringLiteral("trip-alpine-medicine-2026");
const QString bighorn = QStringLiteral("trip-bighorn-2026");
const QString reef = QStringLiteral("trip-reef-rescue-2025");
const QString ski = QStringLiteral("trip-backcountry-ski");
const QString gravel = QStringLiteral("trip-gravel-medicine-2026");
const QString photography = QStringLiteral("trip-field-photography-2026");

// The ids are fixed because the editor names its widgets after them: faq-b/q is the question field
// of the second entry and faq-b/a its answer button.
const QString threeQuestions = set(
    QStringLiteral("/faqs"),
    QString::fromUtf8(encodeJson(Json::array({
        {{"id", "faq-a"}, {"question", "First?"}, {"answer", richParagraph("One.")}},
        {{"id", "faq-b"}, {"question", "Second?"}, {"answer", richParagraph("Two.")}},
        {{"id", "faq-c"}, {"question", "Third?"}, {"answer", richParagraph("Three.")}},
    }))));

} // namespace

class HomeEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // The rich-text editor is set for the whole process. Resetting it after each test and data row
    // keeps a replacement, such as the one that throws, from answering in a later test.
    void cleanup() { setRichContentEditor({}); }

    // ---- structure

    void groupsFollowTheContent_data() {
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("labels");
        // The sample has two links, each with three fields; the lists below are joined in the
        // order of the groups on the page.
        const QStringList links = {"Link 1 title", "Link 1 URL", "Link 1 image",
                                   "Link 2 title", "Link 2 URL", "Link 2 image"};
        const QStringList postcard = {"Main postcard photograph", "Mobile background photograph"};
        const QStringList featured = {"Featured trip 1", "Featured trip 2"};
        const QStringList questions = {"Question", "Question"};
        // Neither key is one the editor offers a field for, so these images add a group heading
        // but no label.
        const QString onlyUnknownKeys =
            set("/postcard_images", R"({"front": {"src": "a"}, "back": {"src": "b"}})");

        // "Postcard photographs" is expected twice: first over the main and mobile photographs,
        // then over the images held by key. Here the second group has a heading and no fields.
        QTest::newRow("every group; postcard images of unknown keys only")
            << QStringList{onlyUnknownKeys}
            << QStringList{"Postcard photographs", "Postcard welcome", "Postcard photographs",
                           "Featured homepage trips", "Adventure categories", "FAQs"}
            << postcard + featured + links + questions;
        // front is passed over while the three other keys each get a field. The empty src of
        // learning and smiles does not matter: having the key is enough.
        QTest::newRow("postcard photographs of the four keys, in the map's order")
            << QStringList{set("/postcard_images", R"({"learning": {"src": ""}, "front": {"src": "a"},
                                                       "smiles": {"src": ""}, "walking": {"src": "c", "alt": "d"}})")}
            << QStringList{"Postcard photographs", "Postcard welcome", "Postcard photographs",
                           "Featured homepage trips", "Adventure categories", "FAQs"}
            << postcard + QStringList{"learning photo URL", "smiles photo URL", "walking photo URL"} + featured +
                   links + questions;
        // Without the images only the first "Postcard photographs" heading is left, and without
        // the note the welcome group goes too.
        QTest::newRow("no postcard note, no postcard images")
            << QStringList{removed("/postcard_note"), removed("/postcard_images")}
            << QStringList{"Postcard photographs", "Featured homepage trips", "Adventure categories", "FAQs"}
            << postcard + featured + links + questions;
        QTest::newRow("no featured trip ids")
            << QStringList{onlyUnknownKeys, removed("/featured_trip_ids")}
            << QStringList{"Postcard photographs", "Postcard welcome", "Postcard photographs",
                           "Adventure categories", "FAQs"}
            << postcard + links + questions;
        // Optional keys holding something else: those groups are left out, the rest is built.
        QTest::newRow("featured trip ids null")
            << QStringList{onlyUnknownKeys, set("/featured_trip_ids", "null")}
            << QStringList{"Postcard photographs", "Postcard welcome", "Postcard photographs",
                           "Adventure categories", "FAQs"}
            << postcard + links + questions;
        // A list whose entries are not texts counts as no list of ids, so the whole group is left
        // out rather than shown with empty slots.
        QTest::newRow("featured trip ids numbers")
            << QStringList{onlyUnknownKeys, set("/featured_trip_ids", "[1, 2]")}
            << QStringList{"Postcard photographs", "Postcard welcome", "Postcard photographs",
                           "Adventure categories", "FAQs"}
            << postcard + links + questions;
        // Here the keys exist but hold the wrong kind of value, and the result is the same as when
        // they are removed.
        QTest::newRow("postcard note a text, postcard images a list")
            << QStringList{set("/postcard_note", R"("Wish you were here")"), set("/postcard_images", "[]")}
            << QStringList{"Postcard photographs", "Featured homepage trips", "Adventure categories", "FAQs"}
            << postcard + featured + links + questions;
        QTest::newRow("postcard images null")
            << QStringList{removed("/postcard_note"), set("/postcard_images", "null")}
            << QStringList{"Postcard photographs", "Featured homepage trips", "Adventure categories", "FAQs"}
            << postcard + featured + links + questions;
        // An empty featured list drops its group, as there is no slot to show. Empty links and
        // questions keep their headings, because questions can still be added there. The only
        // field labels left are the two photographs'.
        QTest::newRow("an empty list of featured trip ids")
            << QStringList{removed("/postcard_images"), set("/featured_trip_ids", "[]"), set("/tiles", "[]"),
                           set("/faqs", "[]")}
            << QStringList{"Postcard photographs", "Postcard welcome", "Adventure categories", "FAQs"} << postcard;
    }

    void groupsFollowTheContent() {
        QFETCH(QStringList, operations);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, labels);
        HomeScreen screen(homeContent(operations));
        // Headings and labels are compared as whole lists, so an extra group, a missing one or a
        // wrong order fails as well.
        QCOMPARE(groupHeadings(screen.editor), headings);
        QCOMPARE(fieldLabels(screen.editor), labels);
        QVERIFY(buttonNamed(screen.editor, QStringLiteral("Save draft"))); // built to its end
        QVERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("Your website / Home Page")).isEmpty());
        QVERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("Edit the page in the same order")).isEmpty());
    }

    void featuredSlotsOfferTheirTripAndTheUnfeatured_data() {
        QTest::addColumn<QString>("featured");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("offered");
        // The sample's live trips, in order: alpine, bighorn, reef, ski, gravel, photography.
        QTest::newRow("first of A and B") << R"(["trip-alpine-medicine-2026", "trip-bighorn-2026"])"
                                          << "Featured trip 1" << alpine
                                          << QStringList{alpine, reef, ski, gravel, photography};
        // A slot offers its own trip and those in no slot. The second slot therefore has bighorn
        // but not alpine, which the first one holds.
        QTest::newRow("second of A and B") << R"(["trip-alpine-medicine-2026", "trip-bighorn-2026"])"
                                           << "Featured trip 2" << bighorn
                                           << QStringList{bighorn, reef, ski, gravel, photography};
        // The unknown id selects nothing, yet its slot still offers every free trip. Only bighorn
        // is missing from the list, since the second slot has it.
        QTest::newRow("an id of no trip") << R"(["trip-gone", "trip-bighorn-2026"])" << "Featured trip 1" << ""
                                          << QStringList{alpine, reef, ski, gravel, photography};
    }

    void featuredSlotsOfferTheirTripAndTheUnfeatured() {
        QFETCH(QString, featured);
        QFETCH(QString, slot);
        QFETCH(QString, chosen);
        QFETCH(QStringList, offered);
        HomeScreen screen(homeContent({set("/featured_trip_ids", featured)}));
        QComboBox* box = screen.slot(slot);
        QVERIFY(box);
        QCOMPARE(itemIds(box), offered);
        // An empty expected id must go with no selection at all, not with the first entry chosen
        // by default.
        QCOMPARE(box->currentIndex() < 0, chosen.isEmpty());
        QCOMPARE(box->currentData().toString(), chosen);
        // The title is looked up only when a trip is expected, as there is no trip to find for an
        // empty id.
        QCOMPARE(box->currentText(), chosen.isEmpty() ? QString() : tripWithId(screen.state, chosen)->title);
    }

    void scrollingOverASlotChangesNothing() {
        HomeScreen screen;
        QComboBox* box = screen.slot(QStringLiteral("Featured trip 1"));
        // The test is about scrolling the page with the pointer over a slot, so the box must not
        // have the focus.
        QVERIFY(box && !box->hasFocus());
        // An angle delta of -120 is one notch downwards. A plain QComboBox would answer it by
        // moving to its next entry, which here would swap the featured trip unnoticed.
        QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        QCOMPARE(box->currentData().toString(), alpine);
        QCOMPARE(screen.state.pendingCount(), 0);
    }

    // ---- the controls

    void eachControlChangesItsKey_data() {
        QTest::addColumn<QStringList>("operations"); // applied to the sample's home content first
        QTest::addColumn<QString>("action");         // "type", "choose", "rich" or "click"
        QTest::addColumn<QString>("control");        // its label, or its button's name
        QTest::addColumn<QStringList>("change");     // of the saved content

        // The JSON text of the document that the fake editor answers with, used as the expected
        // value in both "rich" rows.
        const QString edited = QString::fromUtf8(encodeJson(richParagraph("Edited")));
        QTest::newRow("main postcard photograph") << QStringList{} << "type" << "Main postcard photograph"
                                                  << QStringList{set("/hero_image/src", R"("typed")")};
        QTest::newRow("mobile background photograph")
            << QStringList{} << "type" << "Mobile background photograph"
            << QStringList{set("/mobile_hero_image/src", R"("typed")")};
        // The image starts with an alt text and the expected change touches only src, so the row
        // also shows that typing a new address keeps the alt.
        QTest::newRow("postcard photo")
            << QStringList{set("/postcard_images/dive", R"({"src": "old", "alt": "Reef"})")} << "type"
            << "dive photo URL" << QStringList{set("/postcard_images/dive/src", R"("typed")")};
        QTest::newRow("link title") << QStringList{} << "type" << "Link 1 title"
                                    << QStringList{set("/tiles/0/label", R"("typed")")};
        // Labels count from one and the saved list from zero, so link 2 is /tiles/1.
        QTest::newRow("link URL") << QStringList{} << "type" << "Link 2 URL"
                                  << QStringList{set("/tiles/1/href", R"("typed")")};
        QTest::newRow("link image") << QStringList{} << "type" << "Link 2 image"
                                    << QStringList{set("/tiles/1/image/src", R"("typed")")};
        // Both questions have the same label; fieldEditor() takes the first one by default, hence
        // /faqs/0.
        QTest::newRow("question") << QStringList{} << "type" << "Question"
                                  << QStringList{set("/faqs/0/question", R"("typed")")};
        // The expected value is the whole list: slot 2 turns from bighorn to ski while alpine
        // stays in slot 1.
        QTest::newRow("featured trip") << QStringList{} << "choose" << "Featured trip 2"
                                       << QStringList{set("/featured_trip_ids", QString::fromUtf8(encodeJson(
                                                                                    Json::array({alpine.toStdString(), ski.toStdString()}))))};
        QTest::newRow("postcard welcome") << QStringList{} << "rich" << "Edit postcard welcome"
                                          << QStringList{set("/postcard_note", edited)};
        QTest::newRow("FAQ answer") << QStringList{} << "rich" << "Edit FAQ answer 2"
                                    << QStringList{set("/faqs/1/answer", edited)};
        // Each question has a button of this name. The one found is the first question's, so
        // /faqs/0 goes.
        QTest::newRow("remove FAQ") << QStringList{} << "click" << "Remove FAQ" << QStringList{removed("/faqs/0")};
        // The sample has two questions, so the new one lands at index 2. It gets the id new-0, an
        // empty question and an empty document as its answer.
        QTest::newRow("add FAQ")
            << QStringList{} << "click" << "Add FAQ"
            << QStringList{set("/faqs/2", QString::fromUtf8(encodeJson(
                                              {{"id", "new-0"}, {"question", ""}, {"answer", plainDocument("")}})))};
    }

    void eachControlChangesItsKey() {
        QFETCH(QStringList, operations);
        QFETCH(QString, action);
        QFETCH(QString, control);
        QFETCH(QStringList, change);
        HomeScreen screen(homeContent(operations));
        // Taken from the draft and not from the sample, so that the comparison below shows only
        // what the control changed.
        const Json before = screen.saved();
        // Stands in for the rich-text editor in every row, also those that should not open it; the
        // count at the end tells the two apart.
        FakeRichEditor richEditor;
        richEditor.answer = richParagraph("Edited");
        QCOMPARE(screen.state.pendingCount(), 0);

        if (action == QLatin1String("type")) {
            typeInto(screen.fieldEditor(control), QStringLiteral("typed"));
        } else if (action == QLatin1String("choose")) {
            QComboBox* box = screen.slot(control);
            QVERIFY(box);
            const int index = box->findData(ski);
            QVERIFY(index >= 0);
            box->setCurrentIndex(index);
            // setCurrentIndex alone does not emit activated, which Qt sends only for a choice made
            // by the user, so the test sends it itself.
            emit box->activated(index);
        } else {
            QPushButton* button = buttonNamed(screen.editor, control);
            QVERIFY(button);
            button->click();
        }
        // A rich-text answer comes back through a task, so the change may arrive after the click
        // has returned. One action must make exactly one pending change.
        QTRY_COMPARE(screen.state.pendingCount(), 1);
        // Compares the entire home content, so a control that also disturbed another key would
        // fail here.
        QCOMPARE_JSON(screen.saved(), patched(before, change));
        QCOMPARE(richEditor.opened.size(), action == QLatin1String("rich") ? 1 : 0);
    }

    void removingAQuestionKeepsTheOthersAndTheirText() {
        HomeScreen screen(homeContent({threeQuestions}));
        auto* second = screen.editor->findChild<DraftField*>(QStringLiteral("faq-b/q"))->findChild<QPlainTextEdit*>();
        auto* third = screen.editor->findChild<DraftField*>(QStringLiteral("faq-c/q"))->findChild<QPlainTextEdit*>();
        typeInto(second, QStringLiteral("Typed second"));
        // After typing, the caret stands at 12, the end of "Typed second". Moving it to 5 gives a
        // position that neither a rebuilt field nor one whose text was set again would have.
        QTextCursor caret = second->textCursor();
        caret.setPosition(5);
        second->setTextCursor(caret);

        // The first button of this name belongs to faq-a, so the two later questions move up by
        // one.
        buttonNamed(screen.editor, QStringLiteral("Remove FAQ"))->click();
        QCOMPARE(screen.state.home()->faqs.size(), 2);
        QCOMPARE(screen.state.home()->faqs[0].id, QStringLiteral("faq-b"));
        // The same fields, with their text and caret; renumbered.
        QCOMPARE(screen.editor->findChild<DraftField*>(QStringLiteral("faq-b/q"))->findChild<QPlainTextEdit*>(),
                 second);
        QCOMPARE(second->toPlainText(), QStringLiteral("Typed second"));
        QCOMPARE(second->textCursor().position(), 5);
        QCOMPARE(third->toPlainText(), QStringLiteral("Third?"));
        // The removed question's widgets may be deleted only when the event loop runs, so their
        // absence is waited for.
        QTRY_VERIFY(!screen.editor->findChild<QWidget*>(QStringLiteral("faq-a")));
        QVERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("Question 1")).isEmpty());
        QVERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("Question 2")).isEmpty());
        QVERIFY(shownTextStartingWith(screen.editor, QStringLiteral("Question 3")).isEmpty());
        // The object name follows the question's id and the accessible name its position: the
        // button faq-b/a stays the same while its name goes from answer 2 to answer 1.
        QCOMPARE(screen.editor->findChild<QPushButton*>(QStringLiteral("faq-b/a"))->accessibleName(),
                 QStringLiteral("Edit FAQ answer 1"));
        QCOMPARE(screen.editor->findChild<QPushButton*>(QStringLiteral("faq-c/a"))->accessibleName(),
                 QStringLiteral("Edit FAQ answer 2"));
        // Typing in one question and removing another are both changes of the home page and count
        // as one.
        QCOMPARE(screen.state.pendingCount(), 1);
    }

    void addingTheFirstQuestion() {
        HomeScreen screen(homeContent({set("/faqs", "[]")}));
        // Shows that the list really starts empty, so the Question 1 found after the click is the
        // added one.
        QVERIFY(shownTextStartingWith(screen.editor, QStringLiteral("Question 1")).isEmpty());
        buttonNamed(screen.editor, QStringLiteral("Add FAQ"))->click();
        QVERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("Question 1")).isEmpty());
        QVERIFY(buttonNamed(screen.editor, QStringLiteral("Edit FAQ answer 1")));
        // The first question added gets the id new-0, from which its field takes its name.
        auto* question = screen.editor->findChild<DraftField*>(QStringLiteral("new-0/q"));
        QVERIFY(question);
        QCOMPARE(question->text(), QString());
    }

    void busySaveDoesNothingWhilePreviewsWork() {
        FakeBrowserPath browser;
        HomeScreen screen;
        QPushButton* save = buttonNamed(screen.editor, QStringLiteral("Save draft"));
        QVERIFY(save);
        // A click while not busy reaches the callback once; this is the count that the busy click
        // below must leave alone.
        save->click();
        QCOMPARE(screen.saves, 1);

        screen.busy = true;
        // The busy state is read when the editor redraws. The same button object is kept and
        // changes its text, so the pointer stays good.
        screen.editor->redraw();
        QCOMPARE(save->text(), QStringLiteral("Saving…"));
        QVERIFY(!save->isEnabled());
        // A real mouse event, so the disabled button has to swallow it; the count of saves stays
        // at 1.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(screen.saves, 1);

        // Both preview buttons have the same accessible name, so they are collected in a loop; a
        // search by name would give only one.
        QList<QPushButton*> previews;
        for (QPushButton* button : screen.editor->findChildren<QPushButton*>())
            if (button->accessibleName() == QLatin1String("Preview page"))
                previews.append(button);
        QCOMPARE(previews.size(), 2);
        for (QPushButton* preview : previews) {
            QVERIFY(preview->isEnabled());
            preview->click();
        }
        QVERIFY(browser.waitForLaunches(2));
        // Both buttons must open the hosted preview of the site's root. value(0) gives an empty
        // text for a launch without arguments, so the comparison fails instead of reading past the
        // end.
        for (const QStringList& launch : browser.launches())
            QCOMPARE(launch.value(0), QString::fromLatin1(hostedPreviewUri(QStringLiteral("/")).toEncoded()));
    }

    void richTextCancelAndFailureChangeNothing() {
        HomeScreen screen;
        const Json before = screen.saved();
        // No answer is set on this fake, which stands for a user who closes the editor without
        // saving.
        FakeRichEditor cancelling;
        buttonNamed(screen.editor, QStringLiteral("Edit postcard welcome"))->click();
        QTRY_COMPARE(cancelling.opened.size(), 1);
        // The editor is opened with the note as the draft holds it, so an edit starts from the
        // current text.
        QCOMPARE_JSON(cancelling.opened[0], *screen.state.home()->postcardNote());
        QCOMPARE(screen.state.pendingCount(), 0);
        QCOMPARE_JSON(screen.saved(), before);

        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception then travels inside the task and comes out where the task is awaited, not from
        // the call itself.
        setRichContentEditor([](QWidget*, Json) -> QCoro::Task<std::optional<Json>> {
            throw StateError(QStringLiteral("The editor broke."));
            co_return std::nullopt;
        });
        buttonNamed(screen.editor, QStringLiteral("Edit FAQ answer 1"))->click();
        // The notice names the control that was used and then the error's text, where "Bad state:
        // " comes from StateError.
        QTRY_COMPARE(screen.noticeShown(),
                     QStringLiteral("Could not edit FAQ answer 1: Bad state: The editor broke."));
        QCOMPARE(screen.state.pendingCount(), 0);
        QCOMPARE_JSON(screen.saved(), before);
    }

    // ---- loading

    void aDraftThatCannotLoadShowsWhy() {
        HomeScreen screen(std::nullopt);
        QCOMPARE(shownTextStartingWith(screen.editor, QStringLiteral("Could not load homepage: ")),
                 QStringLiteral("Could not load homepage: Bad state: Load the saved website before editing."));
        QVERIFY(fieldLabels(screen.editor).isEmpty());
        // Without a draft there is nothing to save, so the button is not built at all rather than
        // disabled.
        QVERIFY(!buttonNamed(screen.editor, QStringLiteral("Save draft")));

        // A saved-website load brings the draft to the open screen.
        screen.state.loadSavedSnapshot(snapshotWithHome(homeContent()));
        // The open screen follows the load by itself, though not necessarily within the call, so
        // the button is waited for.
        QTRY_VERIFY(buttonNamed(screen.editor, QStringLiteral("Save draft")));
        // Compares the pointers: the screen must edit the state's own draft, since changes to any
        // other would not be saved.
        QCOMPARE(screen.editor->draft(), screen.state.home());
        QVERIFY(shownTextStartingWith(screen.editor, QStringLiteral("Could not load homepage: ")).isEmpty());
    }

    void aReloadThenAnEditChangesTheNewDraft() {
        HomeScreen screen;
        // Keeps the old draft alive past the reload, so that the test can show at the end that it
        // was not written to.
        const HomeDraftPtr first = screen.state.home();
        screen.state.loadSavedSnapshot(snapshotWithHome(homeContent({set("/hero_image/src", R"("reloaded")")})));
        const HomeDraftPtr second = screen.state.home();
        QVERIFY(second != first);
        // The fields are looked up only after the editor has taken the new draft; those found
        // earlier could still belong to the old one.
        QTRY_COMPARE(screen.editor->draft(), second);
        QWidget* hero = screen.fieldEditor(QStringLiteral("Main postcard photograph"));
        QCOMPARE(static_cast<QLineEdit*>(hero)->text(), QStringLiteral("reloaded"));
        typeInto(hero, QStringLiteral("typed"));
        // The typed text must land in the new draft alone. A control still tied to the first draft
        // would take the edit without it ever being saved.
        QCOMPARE(second->heroImage, QStringLiteral("typed"));
        QVERIFY(first->heroImage != QStringLiteral("typed"));
        QCOMPARE(screen.state.pendingCount(), 1);
    }

    void theSectionEditorShowsItForTheHomePage() {
        EditorState state;
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        // Section 0 is the home page. The callbacks do nothing and never report busy, as only the
        // choice of editor is tested here.
        SectionEditor section(0, [] {}, [] { return false; }, state);
        QVERIFY(section.homeEditor());
        QCOMPARE(section.homeEditor()->draft(), state.home());
        // The "Unavailable" widget must be absent, so that the section shows the home editor and
        // no placeholder beside it.
        QVERIFY(!section.findChild<QWidget*>(QStringLiteral("Unavailable")));
    }
};

QTEST_MAIN(HomeEditorTest)
#include "home-editor-test.moc"
