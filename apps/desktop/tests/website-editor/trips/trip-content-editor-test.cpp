// The Page content tab of the trip editor: the section chips, the section
// label and what a body reported by the inline editor does to the draft. The
// tab is not shown on screen here, so no web page is loaded; the view test
// drives the real editor.
#include "support/bus-reading.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/trip-fixtures.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-draft.h"
#include "website-editor/trips/trip-content-editor.h"
#include "website-editor/trips/trip-editor.h"

#include <QPushButton>
#include <QTest>

namespace {

const char* const newBody = R"({"format": "tiptap-v1", "document": {"type": "doc", "content": [
    {"type": "paragraph", "content": [{"type": "text", "text": "New body"}]}]}})";

// The editor is built on a reference to the state, so the state is declared first: members are
// destroyed in reverse order, and the editor goes before the trip and the state.
struct Fixture {
    std::unique_ptr<EditorState> state;
    TripDraftPtr trip;
    std::unique_ptr<TripContentEditor> editor;

    Fixture() {
        state = stateWithTrips(Json::array({tripRecord("trip-reef", "Reef Rescue", "Spring", {})}));
        trip = tripWithId(*state, "trip-reef");
        editor = std::make_unique<TripContentEditor>(*state, trip);
        editor->resize(900, 1200);
    }
    QStringList chips() const {
        QStringList labels;
        for (QPushButton* chip : editor->findChildren<QPushButton*>("SectionChip")) {
            // The editor is never shown, so isVisible would be false for every chip. isVisibleTo
            // asks whether a chip would appear if the editor did, which leaves out the hidden
            // ones.
            if (chip->isVisibleTo(editor.get()))
                labels << chip->accessibleName();
        }
        return labels;
    }
    QPushButton* chip(const QString& label) const { return buttonNamed(editor.get(), label); }
    // Returns a copy, so it has to be called again after an edit to see the change.
    Json section(int index) const { return trip->websiteRecord["sections"][index]; }
};

// Looks only at the top-level nodes of each block and takes the first text run of a heading, so a
// heading must have at least one.
QStringList headingTexts(const Json& section) {
    QStringList texts;
    for (const Json& block : section["blocks"]) {
        for (const Json& node : block["content"]["document"]["content"]) {
            if (node.value("type", "") == "heading")
                texts << textOf(node["content"][0]["text"]);
        }
    }
    return texts;
}

} // namespace

class TripContentEditorTest : public QObject {
    Q_OBJECT
  private slots:
    // One chip per section; the chips read as page tabs, the shown section's selected.
    void chipsShowTheSections() {
        Fixture fixture;
        QCOMPARE(fixture.chips(), QStringList({"Overview", "Who It’s For", "The Experience", "Itinerary",
                                               "Gear & FAQs", "CME", "Pricing", "Risks"}));
        QCOMPARE(pageTabs(fixture.editor.get()), fixture.chips());
        QCOMPARE(chosenTabs(fixture.editor.get()), QStringList{"Overview"});
        QCOMPARE(fixture.chip("Overview")->property("selected").toBool(), true);
        QCOMPARE(fieldLabelled(fixture.editor.get(), "Section label")->text(), QStringLiteral("Overview"));
        QVERIFY(fixture.editor->findChild<QWidget*>("section-label-0"));
        QVERIFY(fixture.editor->findChild<QWidget*>("trip-reef:0"));

        // Pricing is the seventh chip, hence index 6. The index also appears in the object names
        // of the label field and of the body input, which is how the checks below tell the
        // sections apart.
        QTest::mouseClick(fixture.chip("Pricing"), Qt::LeftButton);
        QCOMPARE(fixture.editor->selectedSection(), 6);
        QCOMPARE(fieldLabelled(fixture.editor.get(), "Section label")->text(), QStringLiteral("Pricing"));
        QVERIFY(fixture.editor->findChild<QWidget*>("section-label-6"));
        // The input of the section just left may go only once the event loop has run, so this
        // check is retried while the others are immediate.
        QTRY_VERIFY(!fixture.editor->findChild<QWidget*>("trip-reef:0"));
        QVERIFY(fixture.editor->findChild<QWidget*>("trip-reef:6"));
        QCOMPARE(fixture.chip("Pricing")->property("selected").toBool(), true);
        QCOMPARE(fixture.chip("Overview")->property("selected").toBool(), false);
        QCOMPARE(chosenTabs(fixture.editor.get()), QStringList{"Pricing"});
    }

    void renamingDropsTheRepeatedHeading() {
        Fixture fixture;
        // The body opens with a heading that repeats the section label, and the section has a
        // mobile label of its own. A rename is expected to clear both.
        fixture.trip->websiteRecord["sections"][3]["blocks"] = parseJson(R"([{"kind": "paragraph", "content":
            {"format": "tiptap-v1", "document": {"type": "doc", "content": [
                {"type": "heading", "attrs": {"level": 2}, "content": [{"type": "text", "text": "Itinerary"}]},
                {"type": "paragraph", "content": [{"type": "text", "text": "Day one"}]}]}}}])");
        fixture.trip->websiteRecord["sections"][3]["mobile_label"] = "Days";
        // Makes sure the heading is there to begin with; otherwise its absence after the rename
        // would prove nothing.
        QVERIFY(headingTexts(fixture.section(3)).contains("Itinerary"));
        QTest::mouseClick(fixture.chip("Itinerary"), Qt::LeftButton);
        QLineEdit* label = fieldLabelled(fixture.editor.get(), "Section label");
        label->setFocus();
        // Moves the cursor behind "Itinerary", so the typed text is appended. Each key is an edit
        // of its own, so the heading has to be gone and the section still selected after a whole
        // run of small renames.
        QTest::keyClick(label, Qt::Key_End);
        QTest::keyClicks(label, " & days");
        QCOMPARE(textOf(fixture.section(3)["label"]), QStringLiteral("Itinerary & days"));
        QVERIFY(!headingTexts(fixture.section(3)).contains("Itinerary"));
        // Holds for a null value as well as for a key that was taken out, because reading an
        // absent key of this temporary copy yields null.
        QVERIFY(fixture.section(3)["mobile_label"].is_null());
        QVERIFY(fixture.trip->dirty);
        QVERIFY(fixture.chip("Itinerary & days"));
        QVERIFY(!fixture.chip("Itinerary"));
        QCOMPARE(fixture.editor->selectedSection(), 3);
        // The field found before the typing is still in use, so the edits have not replaced it
        // under the cursor.
        QCOMPARE(label->text(), QStringLiteral("Itinerary & days"));
    }

    void aBodyEditReplacesTheSection_data() {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("asideEmptied");
        // The aside belongs to the overview, so only an edit of section 0 empties it; section 5
        // leaves it alone.
        QTest::newRow("the first section") << "Overview" << 0 << true;
        QTest::newRow("another section") << "CME" << 5 << false;
    }
    void aBodyEditReplacesTheSection() {
        QFETCH(QString, chip);
        QFETCH(int, index);
        QFETCH(bool, asideEmptied);

        Fixture fixture;
        fixture.trip->websiteRecord["sections"][index]["mobile_content"] = "Tap to read";
        // The aside must have content beforehand, or the check that it was emptied could not fail.
        QVERIFY(!fixture.trip->websiteRecord["overview_aside"].empty());
        QTest::mouseClick(fixture.chip(chip), Qt::LeftButton);
        const QString identity = "trip-reef:" + QString::number(index);
        // Kept to compare after the edit: an input that had been rebuilt would be a different
        // widget.
        QWidget* input = fixture.editor->findChild<QWidget*>(identity);
        QVERIFY(input);

        // Called directly with a body, in place of a report from the inline editor, which loads no
        // page here.
        fixture.editor->editBody(parseJson(newBody));
        const Json section = fixture.section(index);
        QCOMPARE_JSON(section["blocks"][0]["content"], parseJson(newBody));
        // The new body replaces all blocks of the section with a single one instead of being added
        // to them.
        QCOMPARE(int(section["blocks"].size()), 1);
        QVERIFY(section["mobile_label"].is_null());
        QVERIFY(section["mobile_content"].is_null());
        QCOMPARE(fixture.trip->websiteRecord["overview_aside"].empty(), asideEmptied);
        QVERIFY(fixture.trip->dirty);
        // The echo of the edit keeps the same editor.
        QCOMPARE(fixture.editor->findChild<QWidget*>(identity), input);
    }

    void everyVisitStartsAtTheFirstSection() {
        auto state = stateWithTrips(Json::array({tripRecord("trip-reef", "Reef Rescue", "Spring", {})}));
        TripEditorBindings bindings;
        bindings.tripId = "trip-reef";
        bindings.trip = tripWithId(*state, "trip-reef");
        bindings.state = state.get();
        state->openTrip(bindings.trip);
        TripEditor editor(bindings);
        editor.selectTab(TripEditor::PageContent);
        auto* content = qobject_cast<TripContentEditor*>(editor.tabView());
        QVERIFY(content);
        QTest::mouseClick(buttonNamed(content, "Itinerary"), Qt::LeftButton);
        // Shows that the selection has really moved, so that the return to 0 below means
        // something.
        QCOMPARE(content->selectedSection(), 3);
        editor.selectTab(TripEditor::Details);
        editor.selectTab(TripEditor::PageContent);
        // Fetched again, because the pointer from the first visit may not outlive the change of
        // tab.
        content = qobject_cast<TripContentEditor*>(editor.tabView());
        QCOMPARE(content->selectedSection(), 0);
        QCOMPARE(fieldLabelled(content, "Section label")->text(), QStringLiteral("Overview"));
    }

    void aRefusedTripShowsTheRefusal() {
        Fixture fixture;
        // The seat count is kept as text, so a value that is not a number can be in the draft. The
        // change is made through editTrip so that the open editor takes notice of it.
        fixture.state->editTrip(*fixture.trip, [&] { fixture.trip->totalSeats = "abc"; });
        QCOMPARE(shownTextStartingWith(fixture.editor.get(), "Bad state"),
                 QStringLiteral("Bad state: Seat counts must be whole numbers from 0 to 100000."));
        QVERIFY(fixture.chips().isEmpty());
        // The label field is hidden and not removed: it can still be found, and it shows again
        // once the trip is accepted.
        QVERIFY(!fieldLabelled(fixture.editor.get(), "Section label")->isVisibleTo(fixture.editor.get()));
        QCOMPARE(shownTextStartingWith(fixture.editor.get(), "Page content"), QStringLiteral("Page content"));

        // A valid count lifts the refusal in the same editor, and all eight chips return without
        // it being built anew.
        fixture.state->editTrip(*fixture.trip, [&] { fixture.trip->totalSeats = "12"; });
        QVERIFY(shownTextStartingWith(fixture.editor.get(), "Bad state").isEmpty());
        QCOMPARE(fixture.chips().size(), 8);
        QVERIFY(fieldLabelled(fixture.editor.get(), "Section label")->isVisibleTo(fixture.editor.get()));
    }

    void noSectionsShowNoChips() {
        Fixture fixture;
        // An empty list is a valid state and not a refusal: the chips go, the tab keeps its
        // heading and no error text appears.
        fixture.state->editTrip(*fixture.trip,
                                [&] { fixture.trip->websiteRecord["sections"] = Json::array(); });
        QVERIFY(fixture.chips().isEmpty());
        QCOMPARE(shownTextStartingWith(fixture.editor.get(), "Page content"), QStringLiteral("Page content"));
        QVERIFY(shownTextStartingWith(fixture.editor.get(), "Bad state").isEmpty());
    }
};

// Widgets need a full application object, so this uses QTEST_MAIN and not the guiless variant.
QTEST_MAIN(TripContentEditorTest)
#include "trip-content-editor-test.moc"
