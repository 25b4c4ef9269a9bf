// The section editor as a user meets it: the page list of a section beside the
// chosen page's editor, "Add page" with its dialog, the general and text page
// editors, and the rich-text editing of text pages (answered by a fake editor).
#include "support/fake-browser-path.h"
#include "support/fake-rich-editor.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/sample-website.h"
#include "support/workspace-fixtures.h"
#include "website-editor/menu-footer/menu-footer-editor.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/status-pill.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/section-editor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace {

// A section editor in a window of its own, over an editor state loaded with
// the sample website (or left empty).
struct SectionScreen {
    // Members are destroyed in reverse order, so the window and the section editor it owns go
    // before the state that editor works on. Keep the state declared above the window.
    EditorState state;
    QWidget window;
    // Owned by the window as its parent, so there is no delete at the end. It starts as null
    // because the first open() deletes whatever it points to.
    SectionEditor* editor = nullptr;
    // The section editor reads this through a callback. Changing it shows nothing until a test
    // calls redraw().
    bool busy = false;
    // Counts calls of the save callback; nothing is really saved.
    int saves = 0;

    explicit SectionScreen(int section, const std::optional<Json>& snapshot = savedSnapshot(sampleWebsiteDocuments())) {
        // Loading comes before open(), so the first section editor is built over pages that are
        // already there. Passing std::nullopt skips this and leaves the state as it is before any
        // load.
        if (snapshot)
            state.loadSavedSnapshot(*snapshot);
        window.resize(1280, 860);
        // The layout has to exist before open() runs, since open() adds the new editor through
        // window.layout().
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        open(section);
        window.show();
    }

    // A fresh section editor for `section`, as the workspace makes one per section.
    void open(int section) {
        // An immediate delete, not deleteLater(), so the old editor and its children are gone
        // before the new one is built and cannot be found by a later search. Deleting also takes
        // it out of the layout.
        delete editor;
        // Both callbacks capture this screen by pointer, so the screen must stay where it was
        // built for as long as the editor lives. The state passed in is the same one for each
        // section opened, so edits and loads carry over while the editor is new.
        editor = new SectionEditor(
            section, [this] { ++saves; }, [this] { return busy; }, state, Settings::build(), &window);
        window.layout()->addWidget(editor);
    }

    // Titles are read from the accessible names of the rows, in the order findChildren returns
    // them. Hidden rows are left out.
    QStringList rowTitles() const {
        QStringList titles;
        for (QPushButton* row : editor->findChildren<QPushButton*>(QStringLiteral("PageListRow")))
            if (row->isVisibleTo(editor))
                titles.append(row->accessibleName());
        return titles;
    }

    // The text page editors shown, in order (replaced ones may wait for deletion).
    QList<TextPageEditor*> textPageEditors() const {
        QList<TextPageEditor*> shown;
        // isVisibleTo() asks whether the page editor would show if the section editor did, so the
        // result does not depend on the window being on screen yet.
        for (TextPageEditor* pageEditor : editor->findChildren<TextPageEditor*>())
            if (pageEditor->isVisibleTo(editor))
                shown.append(pageEditor);
        return shown;
    }

    QString noticeShown() { return NoticeArea::of(&window)->current(); }
};

// Gathers labels by object name in the order of the widget tree, which is what lets tests check
// the order of fields. There is no visibility check, so hidden labels count as well.
QStringList shownFieldLabels(QWidget* root) {
    QStringList labels;
    for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("DraftFieldLabel")))
        labels.append(label->text());
    return labels;
}

// A snapshot of the sample without the pages `droppedIds`.
Json sampleWithout(const QStringList& droppedIds) {
    // Works on a new snapshot each time and builds a second array, which keeps the order of the
    // remaining pages and avoids erasing while looping. An id that matches no page is ignored; a
    // page without a string id would throw.
    Json snapshot = savedSnapshot(sampleWebsiteDocuments());
    Json pages = Json::array();
    for (const Json& page : snapshot["pages"])
        if (!droppedIds.contains(QString::fromStdString(page["id"].get<std::string>())))
            pages.push_back(page);
    snapshot["pages"] = pages;
    return snapshot;
}

} // namespace

// Qt Test runs each private slot as a test, once per row when a slot of the same name ending in
// _data exists. Each test builds its own SectionScreen, so edits do not reach the next one.
// Section numbers are the indexes used with state.pages().
class SectionEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this after each test function and each data row, also when a check has failed,
    // so a dialog left open cannot be picked up by the next row's search.
    void cleanup() { deleteOpenDialogs(); }

    // ---- dispatch

    void pageKindChoosesItsEditor_data() {
        // An empty addedKind means the row uses a page of the sample website. Rows whose fields
        // hold only "Page URL" also demand that no "Browser title" label exists, through the last
        // check of the test.
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("addedKind"); // a page "Join Us" of this kind is added and chosen
        QTest::addColumn<QString>("pageTitle");
        QTest::addColumn<QString>("editorName");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("reviews page") << 2 << "" << "Reviews" << "GeneralPageEditor"
                                      << QStringList{"Page URL", "Review feed ID"};
        // The section matters as well as the kind: a text page in section 2 gets the general
        // editor, while the text pages of section 6 are edited in TextPageEditor widgets.
        QTest::newRow("text page added to About Us")
            << 2 << "Text page" << "Join Us" << "GeneralPageEditor" << QStringList{"Browser title", "Page URL"};
        QTest::newRow("story page") << 2 << "" << "Our Story" << "StoryEditor"
                                    << QStringList{"Browser title", "Page URL"};
        QTest::newRow("book club page") << 2 << "" << "Book Club" << "BookClubEditor"
                                        << QStringList{"Browser title", "Page URL"};
        QTest::newRow("team page") << 2 << "" << "Our Team" << "TeamEditor" << QStringList{"Page URL"};
        QTest::newRow("advertising page") << 3 << "" << "Partner with us" << "AdvertisingEditor"
                                          << QStringList{"Browser title", "Page URL"};
        QTest::newRow("signup page") << 2 << "" << "Trip alerts" << "EmailListEditor"
                                     << QStringList{"Browser title", "Page URL"};
        QTest::newRow("signup page added to About Us")
            << 2 << "Signup page" << "Join Us" << "EmailListEditor" << QStringList{"Browser title", "Page URL"};
        QTest::newRow("scholarship page") << 3 << "" << "Scholarship" << "ScholarshipEditor"
                                          << QStringList{"Browser title", "Page URL"};
        QTest::newRow("scholarship page added to Opportunities")
            << 3 << "Scholarship page" << "Join Us" << "ScholarshipEditor" << QStringList{"Browser title", "Page URL"};
        QTest::newRow("contact page") << 5 << "" << "Contact Us" << "ContactEditor" << QStringList{"Page URL"};
        QTest::newRow("instructor application")
            << 4 << "" << "Teach with us" << "InstructorEditor" << QStringList{"Page URL"};
    }

    void pageKindChoosesItsEditor() {
        QFETCH(int, section);
        QFETCH(QString, addedKind);
        QFETCH(QString, pageTitle);
        QFETCH(QString, editorName);
        QFETCH(QStringList, fields);
        SectionScreen screen(section);
        // The page is added after the section editor was built, so finding its row below also
        // proves that the list follows changes of the state.
        if (!addedKind.isEmpty())
            screen.state.addPage(section, QStringLiteral("Join Us"), addedKind);
        QPushButton* row = buttonNamed(screen.editor, pageTitle);
        // A failed QVERIFY returns from the test, so a missing row is reported here instead of
        // crashing at the click.
        QVERIFY(row);
        row->click();
        PageEditorView* editor = screen.editor->pageEditor();
        QVERIFY(editor);
        QCOMPARE(editor->objectName(), editorName);
        // The page fields come first; a reviews page leaves out its "Browser title".
        const QStringList shown = shownFieldLabels(editor);
        // Only the leading labels are compared. For the reviews page the first two must be "Page
        // URL" and "Review feed ID"; whatever follows is free to change. Too few labels fail,
        // since mid() then returns a shorter list.
        QCOMPARE(shown.mid(0, fields.size()), fields);
        QCOMPARE(shown.contains(QStringLiteral("Browser title")), fields.contains(QStringLiteral("Browser title")));
    }

    // The sample website's pages hold every entry their editors read, so none of their
    // controls is shown disabled.
    void theSamplePagesOfferEveryControl_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("pageTitle"); // empty: every text page of the section
        QTest::newRow("story page") << 2 << "Our Story";
        QTest::newRow("book club page") << 2 << "Book Club";
        QTest::newRow("text pages") << 6 << "";
    }

    void theSamplePagesOfferEveryControl() {
        QFETCH(int, section);
        QFETCH(QString, pageTitle);
        SectionScreen screen(section);
        QList<QWidget*> editors;
        // The text pages of section 6 have an editor each, so there is no row to click and all of
        // them are gathered. The other rows choose one page and check its single editor.
        if (pageTitle.isEmpty()) {
            for (TextPageEditor* editor : screen.textPageEditors())
                editors.append(editor);
        } else {
            QPushButton* row = buttonNamed(screen.editor, pageTitle);
            QVERIFY(row);
            row->click();
            editors.append(screen.editor->pageEditor());
        }
        // With no editor the loop below would run zero times and the test would pass without
        // checking anything. The control count inside the loop guards against the same thing for
        // each editor.
        QVERIFY(!editors.isEmpty());
        for (QWidget* editor : editors) {
            int controls = 0;
            for (QWidget* control : editor->findChildren<QWidget*>()) {
                // Buttons, check boxes and the like come in through QAbstractButton; text entry
                // through the two edit classes. Labels and containers are not controls here and
                // are skipped.
                const bool isControl = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                                       qobject_cast<QPlainTextEdit*>(control);
                if (!isControl || !control->isVisibleTo(editor))
                    continue;
                ++controls;
                // On failure the message gives the control's name and its tooltip, which is where
                // a disabled heading button states its reason.
                QVERIFY2(control->isEnabled(), qPrintable(control->accessibleName() + QStringLiteral(": ") +
                                                          control->toolTip()));
            }
            QVERIFY(controls > 0);
        }
    }

    void longerFieldsGetFiveLines_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("severalLines");
        // The match depends on letter case. "Page content" gets a box of several lines but
        // "Content" does not, while "Introduction" and "Short introduction" both do.
        QTest::newRow("content") << "Page content" << true;
        QTest::newRow("Introduction") << "Introduction" << true;
        QTest::newRow("introduction") << "Short introduction" << true;
        QTest::newRow("capital Content") << "Content" << false;
        QTest::newRow("page path") << "Page URL" << false;
    }

    void longerFieldsGetFiveLines() {
        QFETCH(QString, key);
        QFETCH(bool, severalLines);
        SectionScreen screen(2);
        // Page 0 of section 2 is the reviews page, which a new section editor chooses by itself.
        // The field is set on the draft directly, and reopening then builds an editor that
        // includes it.
        screen.state.pages()[2][0]->setField(key, QStringLiteral("text"));
        screen.open(2); // the reviews page, made with the extra field
        QWidget* editor = screen.editor->pageEditor();
        bool found = false;
        // Several-line boxes are recognised by their accessible name, single-line fields through
        // fieldLabelled().
        for (QPlainTextEdit* box : editor->findChildren<QPlainTextEdit*>())
            found = found || box->accessibleName() == key;
        QCOMPARE(found, severalLines);
        // The opposite of the check above: a key must appear as exactly one of the two, never as
        // both and never as neither.
        QCOMPARE(fieldLabelled(editor, key) != nullptr, !severalLines);
    }

    void menuAndFooterShowsATextPageEditorPerPage() {
        SectionScreen screen(6);
        QVERIFY(screen.editor->findChild<MenuFooterEditor*>());
        const QList<TextPageEditor*> editors = screen.textPageEditors();
        QCOMPARE(editors.size(), 2);
        QCOMPARE(shownFieldLabels(editors[0]), (QStringList{"Browser title", "Page URL"}));
        QVERIFY(buttonNamed(editors[0], QStringLiteral("Preview text page")));
        // Each keystroke edits the page field in place; the editor is kept.
        QLineEdit* title = fieldLabelled(editors[1], QStringLiteral("Browser title"));
        // The cursor starts at the front so that a rebuild or a rewritten text would show.
        // QLineEdit::setText() moves the cursor to the end, so after "O" the next letters would
        // land behind "Terms" instead of giving "Our Terms".
        title->setFocus();
        title->setCursorPosition(0);
        QTest::keyClicks(title, QStringLiteral("Our "));
        QCOMPARE(screen.state.pages()[6][1]->field(QStringLiteral("Browser title")), QStringLiteral("Our Terms"));
        // Four is the length of "Our ", so the cursor moved only by what was typed.
        QCOMPARE(title->cursorPosition(), 4);
        // The same pointer means the editor was not replaced while typing. value(1) gives null for
        // a shorter list, which fails the comparison instead of reading past the end.
        QCOMPARE(screen.textPageEditors().value(1), editors[1]);
        // Four keystrokes in one page count as one pending change.
        QCOMPARE(screen.state.pendingCount(), 1);
    }

    // ---- list sections

    void contactUsOffersNoNewPage() {
        SectionScreen screen(5);
        QVERIFY(!buttonNamed(screen.editor, QStringLiteral("Add page")));
        QVERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("Update the content inside your existing page design."))
                     .isEmpty());
        // A second screen with its own state and window, so both sections can be compared side by
        // side.
        SectionScreen about(2);
        QVERIFY(buttonNamed(about.editor, QStringLiteral("Add page")));
        QVERIFY(!shownTextStartingWith(about.editor, QStringLiteral("Create and edit pages using the templates")).isEmpty());
    }

    void choosingAnotherSectionStartsAtTheFirstPage() {
        SectionScreen screen(2);
        QCOMPARE(screen.rowTitles(), (QStringList{"Reviews", "Our Team", "Our Story", "Book Club", "Trip alerts"}));
        buttonNamed(screen.editor, QStringLiteral("Our Story"))->click();
        // Rows count from zero, so "Our Story", third in the list above, is page 2.
        QCOMPARE(screen.editor->selectedPage(), 2);
        QCOMPARE(screen.editor->pageEditor()->objectName(), QStringLiteral("StoryEditor"));
        QCOMPARE(screen.editor->findChildren<QPushButton*>(QStringLiteral("PageListRow"))[2]->property("selected"),
                 QVariant(true));
        // The state outlives both switches, so a choice remembered there would come back. Starting
        // at 0 each time shows that the choice belongs to the section editor.
        screen.open(3);
        QCOMPARE(screen.editor->selectedPage(), 0);
        screen.open(2);
        QCOMPARE(screen.editor->selectedPage(), 0);
        QCOMPARE(screen.editor->pageEditor()->objectName(), QStringLiteral("GeneralPageEditor"));
    }

    void aShorterListAfterAReloadFallsBackToTheFirstPage() {
        SectionScreen screen(2);
        buttonNamed(screen.editor, QStringLiteral("Our Story"))->click();
        // Dropping three of the five pages leaves indexes 0 and 1, so the chosen index 2 no longer
        // exists. The editor is not reopened here; it has to react to the load by itself.
        screen.state.loadSavedSnapshot(sampleWithout({"page-story", "page-book-club", "page-email-list"}));
        QCOMPARE(screen.editor->selectedPage(), 0);
        QCOMPARE(screen.rowTitles(), (QStringList{"Reviews", "Our Team"}));
        QCOMPARE(screen.editor->pageEditor()->objectName(), QStringLiteral("GeneralPageEditor"));
    }

    void anEmptySectionShowsItsHeadingAlone() {
        // The contact page is the only page of section 5, so without it there is neither a row nor
        // a page editor.
        SectionScreen screen(5, sampleWithout({"page-contact"}));
        QVERIFY(screen.rowTitles().isEmpty());
        QVERIFY(!screen.editor->pageEditor());
        QVERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("Contact Us")).isEmpty());
        SectionScreen empty(2, std::nullopt); // nothing loaded at all
        QVERIFY(empty.rowTitles().isEmpty());
        // The button is offered even before a load; the "before any load" row of addPageDialog
        // covers what pressing it then does.
        QVERIFY(buttonNamed(empty.editor, QStringLiteral("Add page")));
    }

    void browserTitleEditsLeaveTheLoadedTitle() {
        SectionScreen screen(2);
        screen.state.addPage(2, QStringLiteral("Join Us"), QStringLiteral("Text page"));
        buttonNamed(screen.editor, QStringLiteral("Join Us"))->click();
        QLineEdit* title = fieldLabelled(screen.editor->pageEditor(), QStringLiteral("Browser title"));
        // Selecting everything first makes the typed text replace the old title instead of adding
        // to it.
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Become a guide"));
        QCOMPARE(screen.state.pages()[2].last()->field(QStringLiteral("Browser title")),
                 QStringLiteral("Become a guide"));
        // The row and the heading keep the name the page was added with; only the "Browser title"
        // field and the status follow the typing.
        QCOMPARE(screen.rowTitles().last(), QStringLiteral("Join Us"));
        const QLabel* heading =
            screen.editor->pageEditor()->findChild<QLabel*>(QStringLiteral("PageEditorTitle"));
        QCOMPARE(heading->text(), QStringLiteral("Join Us"));
        QCOMPARE(shownChild<StatusPill>(screen.editor->pageEditor())->status(),
                 QStringLiteral("Draft changes"));
    }

    void saveDraftWhileBusyReadsSavingAndDoesNothing() {
        SectionScreen screen(2);
        // The button is looked up once and used to the end, because its accessible name changes
        // while busy. This relies on redraw() updating the button instead of making a new one.
        QPushButton* save = buttonNamed(screen.editor, QStringLiteral("Save draft"));
        save->click();
        QCOMPARE(screen.saves, 1);
        screen.busy = true;
        screen.editor->redraw();
        QCOMPARE(save->accessibleName(), QStringLiteral("Saving…"));
        QVERIFY(!save->isEnabled());
        // Tries both ways in, a mouse event and a direct click(). A disabled button ignores both,
        // so the count stays at 1.
        QTest::mouseClick(save, Qt::LeftButton);
        save->click();
        QCOMPARE(screen.saves, 1);
        screen.busy = false;
        screen.editor->redraw();
        QCOMPARE(save->accessibleName(), QStringLiteral("Save draft"));
    }

    void previewOpensTheReviewsPagePath() {
        // The fake must be in place before the preview button is pressed, so that the launch
        // reaches it and not a real browser.
        FakeBrowserPath browser;
        SectionScreen screen(2);
        QLineEdit* path = fieldLabelled(screen.editor->pageEditor(), QStringLiteral("Page URL"));
        path->selectAll();
        QTest::keyClicks(path, QStringLiteral("/kind-words/"));
        buttonNamed(screen.editor, QStringLiteral("Preview reviews page"))->click();
        // The launch may arrive some time after the click, so it is awaited. Only the end of the
        // last argument is checked, which leaves the site's address open. Nothing was saved, so
        // the preview uses the path as typed.
        QVERIFY(browser.waitForLaunches(1));
        QVERIFY(browser.launches()[0].last().endsWith(QStringLiteral("/kind-words/")));
    }

    // ---- Add page

    void addPageDialog_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("closeWith"); // "Create page", "Cancel" or "Escape"
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<QString>("added");  // the new page's title, or none
        QTest::addColumn<QString>("notice");
        // Three spaces are blank once trimmed, so the dialog stays open and no page is added.
        QTest::newRow("blank name") << true << "   " << "Create page" << true << "" << "";
        QTest::newRow("trimmed name") << true << "  Join Us  " << "Create page" << false << "Join Us" << "";
        QTest::newRow("cancel") << true << "Join Us" << "Cancel" << false << "" << "";
        QTest::newRow("escape") << true << "Join Us" << "Escape" << false << "" << "";
        // Here the dialog closes although nothing was added, and the reason appears as a notice in
        // the window.
        QTest::newRow("before any load") << false << "Join Us" << "Create page" << false << ""
                                         << "Bad state: Load website content before adding a page.";
    }

    void addPageDialog() {
        QFETCH(bool, loaded);
        QFETCH(QString, typed);
        QFETCH(QString, closeWith);
        QFETCH(bool, stillOpen);
        QFETCH(QString, added);
        QFETCH(QString, notice);
        SectionScreen screen(2, loaded ? std::optional<Json>(savedSnapshot(sampleWebsiteDocuments())) : std::nullopt);
        const QStringList before = screen.rowTitles();
        buttonNamed(screen.editor, QStringLiteral("Add page"))->click();
        QDialog* dialog = nullptr;
        // The dialog is polled for, and the assignment inside the check keeps the pointer for the
        // steps below.
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("AddPageDialog"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add a page"));
        auto* type = dialog->findChild<QComboBox*>(QStringLiteral("PageType"));
        QCOMPARE(type->currentText(), QStringLiteral("Story page"));
        QCOMPARE(type->count(), 5);
        type->setCurrentIndex(4); // "Text page"
        QLineEdit* name = fieldLabelled(dialog, QStringLiteral("Page name"));
        // Nothing here sets the focus; the dialog must give it to the name field on its own.
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, typed);
        if (closeWith == QStringLiteral("Escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            buttonNamed(dialog, closeWith)->click();
        // Gives the event loop time to close the dialog and finish adding. In the blank row it
        // also gives a dialog that closes late the chance to be noticed.
        QTest::qWait(20);
        QCOMPARE(shownDialog(QStringLiteral("AddPageDialog")) != nullptr, stillOpen);

        QStringList expected = before;
        if (!added.isEmpty())
            expected.append(added);
        QCOMPARE(screen.rowTitles(), expected);
        if (!added.isEmpty()) {
            const PageDraftPtr page = screen.state.pages()[2].last();
            QCOMPARE(page->kind, QStringLiteral("Text page"));
            QCOMPARE(page->status, QStringLiteral("Draft"));
            // A new page goes last and is chosen at once: five sample pages and one more make six
            // rows, so the index is 5.
            QCOMPARE(screen.editor->selectedPage(), expected.size() - 1);
            QCOMPARE(screen.editor->pageEditor()->findChild<QLabel*>(QStringLiteral("PageEditorTitle"))->text(), added);
            QCOMPARE(screen.state.pendingCount(), 1);
        } else {
            QCOMPARE(screen.state.pendingCount(), 0);
        }
        QCOMPARE(screen.noticeShown(), notice);
    }

    // ---- rich text of text pages

    void editingATextPageBody_data() {
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("sameDocument");
        // With no answer applied, the sameDocument column has no effect.
        QTest::newRow("cancelled") << false << false;
        QTest::newRow("applied") << true << false;
        // Applying counts as an edit even if the document is equal to the old one, so this row
        // expects a dirty page and one pending change.
        QTest::newRow("applied unchanged") << true << true;
    }

    void editingATextPageBody() {
        QFETCH(bool, applied);
        QFETCH(bool, sameDocument);
        SectionScreen screen(6);
        const PageDraftPtr page = screen.state.pages()[6][0];
        // A copy, taken before the edit, because the record itself may change below.
        const Json body = page->websiteRecord->at("body");
        FakeRichEditor richEditor;
        // Leaving the answer unset makes the fake act as if the user cancelled.
        if (applied)
            richEditor.answer = sameDocument ? body : richParagraph("We keep your data safe.");
        TextPageEditor* editor = screen.textPageEditors()[0];
        buttonNamed(editor, QStringLiteral("Edit page body"))->click();
        QTRY_COMPARE(richEditor.opened.size(), 1);
        QCOMPARE_JSON(richEditor.opened[0], body);
        // The answer arrives after the editor opens. The cancelled row has no change to wait for,
        // so a short fixed wait stands in for all rows.
        QTest::qWait(10);
        QCOMPARE(page->dirty, applied);
        QCOMPARE(screen.state.pendingCount(), applied ? 1 : 0);
        // The answer is dereferenced only when applied, since it is empty in the cancelled row.
        QCOMPARE_JSON(page->websiteRecord->at("body"), applied ? *richEditor.answer : body);
        QCOMPARE(page->field(QStringLiteral("Browser title")), QStringLiteral("Privacy"));
    }

    void aResultForAGoneEditorIsDropped() {
        SectionScreen screen(6);
        const PageDraftPtr page = screen.state.pages()[6][0];
        const Json body = page->websiteRecord->at("body");
        FakeRichEditor richEditor;
        richEditor.answer = richParagraph("Too late.");
        // The answer takes 50 ms, which leaves time to switch sections first. The 150 ms wait
        // below then outlasts it, so an unchanged page means the answer was dropped and not merely
        // still on its way.
        richEditor.delay = std::chrono::milliseconds(50);
        buttonNamed(screen.textPageEditors()[0], QStringLiteral("Edit page body"))->click();
        QTRY_COMPARE(richEditor.opened.size(), 1);
        screen.open(2); // the Menu & footer section editor goes away
        QTest::qWait(150);
        QVERIFY(!page->dirty);
        QCOMPARE_JSON(page->websiteRecord->at("body"), body);
    }

    void aTextPageWithoutAHeadingDocumentOffersNoHeadingEdit() {
        Json withoutHeadings = savedSnapshot(sampleWebsiteDocuments());
        // Pages are taken by reference so that the erase changes the snapshot itself.
        for (Json& content : withoutHeadings["pages"])
            if (content["template"] == "text-page")
                content.erase("heading");
        SectionScreen screen(6, withoutHeadings);
        TextPageEditor* editor = screen.textPageEditors()[0];
        QPushButton* heading = buttonNamed(editor, QStringLiteral("Edit page heading"));
        // The button stays visible but disabled, with a tooltip that names what is absent. The
        // body is judged separately and can still be edited.
        QVERIFY(!heading->isEnabled());
        QVERIFY(heading->toolTip().contains(QStringLiteral("heading")));
        QVERIFY(buttonNamed(editor, QStringLiteral("Edit page body"))->isEnabled());
        // A heading that arrives with a reload (the sample's text pages have one) enables it in place.
        screen.state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        // The editors are looked up again after the load, so these checks do not depend on a
        // pointer from before it.
        QCOMPARE(screen.textPageEditors().size(), 2);
        QVERIFY(buttonNamed(screen.textPageEditors()[0], QStringLiteral("Edit page heading"))->isEnabled());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SectionEditorTest)
#include "section-editor-test.moc"
