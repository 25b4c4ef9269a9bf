// The Templates tab of the Forms page used as a user would, on the sample
// website: the list and its search, the editor of each form with its buttons
// and boxes, edits that show in the page editors of the same page, rich texts
// answered by a fake rich-text editor, the open form following the editor
// state, and the live form opened in a fake browser.
#include "foundation/plain-text.h"
#include "support/fake-browser-path.h"
#include "support/fake-rich-editor.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/page-editor-screen.h"
#include "support/sample-website.h"
#include "support/website-fixtures.h"
#include "website-editor/contact/contact-editor.h"
#include "website-editor/form-answers/form-templates.h"
#include "website-editor/form-answers/forms-page.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/editing/application-fields-editor.h"
#include "website-editor/shared-pages/website/home-draft.h"
#include "website-editor/shared-pages/workspace/workspace-publishing.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

// Drives the tab with real clicks and key presses and then checks both sides: the widgets on show
// and the drafts in the EditorState. TemplatesScreen loads a snapshot into a state and builds the
// tab over it, and its helpers open a form by title and go back to the list. Edits travel from a
// widget to the page draft, and the state's change signal carries them to other editors. Rich
// texts and browser launches finish later, so the tests wait for those results, and wait a little
// longer where nothing may happen. The fakes must exist before the click that needs them.
const QDate today(2025, 11, 10); // the sample's reef trip ended the day before, 14 days to expire
// Paths such as "/contact/" are opened below this address, and a page URL on another host is
// refused with a notice.
const QUrl publicSite(QStringLiteral("https://www.tarnwick.test"));

// The sample website with `adjust` run on its saved documents first.
Json sampleSnapshot(const std::function<void(Json& documents)>& adjust = {}) {
    // The documents are made anew for each call, so what `adjust` changes stays within one test.
    // An empty function leaves them as they are.
    Json documents = sampleWebsiteDocuments();
    if (adjust)
        adjust(documents);
    return savedSnapshot(documents);
}

// The Templates tab over an editor state of the sample website, in a window of
// its own, opening live forms through the workspace's routine on the public site.
struct TemplatesScreen {
    // Declared before the window, so it is destroyed after it. The tab is the window's child and
    // works on this state, which must therefore outlive it.
    EditorState state;
    QWidget window;
    FormTemplates* templates = nullptr;
    QHBoxLayout* row = nullptr;

    // The state is loaded before the tab is built, so the list is there from the start. The day
    // defaults to the fixed one; a test can pass another to make trips expire.
    explicit TemplatesScreen(const Json& snapshot = sampleSnapshot(), QDate day = today) {
        state.loadSavedSnapshot(snapshot);
        window.setStyleSheet(opsStyleSheet());
        window.resize(1280, 860);
        row = new QHBoxLayout(&window);
        // The tab gets its surroundings as functions: one opens a live form's path, the other
        // tells the day. That lets a test set both without touching the clock. The window owns the
        // tab.
        templates = new FormTemplates(
            state, [](QString path) { return viewLiveForm(std::move(path), publicSite); }, [day] { return day; },
            &window);
        row->addWidget(templates, 1);
        // The tests rely on a shown window: they click at positions of laid-out rows, move the
        // keyboard focus and ask what is visible.
        window.show();
    }

    // Found by object name on each call, so the tests need no access to the tab's members.
    QTableView* table() const { return templates->findChild<QTableView*>(QStringLiteral("FormTemplatesTable")); }

    // The titles of the rows the list shows.
    QStringList rows() const {
        // Read from the table's own model, so the titles are those left by the current search, in
        // the order shown.
        QStringList titles;
        QAbstractItemModel* model = table()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles.append(model->index(row, 0).data().toString());
        return titles;
    }

    // Opens the form of the row titled `title` with a click on its line.
    void open(const QString& title) {
        // The row number counts within the filtered list, so a title hidden by the search gives
        // -1. The check stops the helper before such a row is clicked.
        const int row = int(rows().indexOf(title));
        QVERIFY2(row >= 0, qPrintable(title));
        QTableView* view = table();
        // The click goes to the viewport because visualRect gives positions within it, and that is
        // the widget that receives a view's mouse events.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
        QVERIFY(templates->selected());
        QCOMPARE(templates->selected()->title(), title);
    }

    // Also confirms that leaving the form clears the selection, so a following open starts from
    // the list.
    void backToList() {
        QTest::mouseClick(buttonNamed(templates, QStringLiteral("All templates")), Qt::LeftButton);
        QVERIFY(!templates->selected());
    }

    PageDraftPtr page(const QString& title) const { return pageTitled(state, title); }
    // Looks the notice area up from the window, so it reads the messages shown for this screen.
    QString notice() { return NoticeArea::of(&window)->current(); }
};

// The check boxes below `root` that it shows, by name, in order.
QStringList boxNames(QWidget* root) {
    // isVisibleTo asks whether a box would show if `root` did, so boxes scrolled out of sight
    // still count. Names starting with "Required: " are skipped, which leaves the consent boxes
    // such as "Require contact consent".
    QStringList names;
    for (QCheckBox* box : root->findChildren<QCheckBox*>())
        if (box->isVisibleTo(root) && !box->accessibleName().startsWith(QStringLiteral("Required: ")))
            names.append(box->accessibleName());
    return names;
}

} // namespace

class FormTemplatesTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // a dialog left open cannot disturb the next.
    void cleanup() { deleteOpenDialogs(); }

    // The sample's forms, the contact form twice, and a search by part of a path.
    void listShowsTheSampleFormsAndSearches() {
        TemplatesScreen screen;
        QCOMPARE(screen.rows(), (QStringList{"Contact Us", "Scholarship", "Sold Out / Waitlist", "Teach with us",
                                             "Trip Notifications / Email List"}));
        // Row 2 is the waitlist use. It names the page it shares where the others show a path.
        QCOMPARE(screen.table()->model()->index(2, 1).data().toString(),
                 QStringLiteral("Sold-out trips · shares Contact Us fields"));
        QCOMPARE(screen.table()->model()->index(0, 1).data().toString(), QStringLiteral("/contact/"));
        // Rows 0 and 2 are two uses of one page, so their counts must agree. Comparing them avoids
        // fixing the sample's number of questions here.
        QCOMPARE(screen.table()->model()->index(0, 2).data(), screen.table()->model()->index(2, 2).data());
        QCOMPARE(screen.table()->model()->index(0, 3).data().toString(), QStringLiteral("Edit →"));

        auto* search = screen.templates->findChild<QLineEdit*>(QStringLiteral("FormTemplatesSearch"));
        QCOMPARE(search->placeholderText(), QStringLiteral("Search templates"));
        // Starts in the middle of a word, so the search must match anywhere in the text and not
        // just at the start of a word.
        QTest::keyClicks(search, QStringLiteral("ntact/"));
        QCOMPARE(screen.rows(), (QStringList{"Contact Us", "Sold Out / Waitlist"}));
        // The keys are added to what is already typed, making "ntact/nowhere". With no match the
        // table gives way to a message.
        QTest::keyClicks(search, QStringLiteral("nowhere"));
        QVERIFY(!screen.table()->isVisible());
        QCOMPARE(shownTextStartingWith(screen.templates, QStringLiteral("No saved")),
                 QStringLiteral("No saved forms match your search."));
    }

    // The row's "Edit →" opens the form from the keyboard too.
    void editOpensFromTheKeyboard() {
        TemplatesScreen screen;
        QTableView* table = screen.table();
        giveKeyboard(table);
        // Both numbers count from 0: the fourth row in title order and the fourth column.
        QVERIFY(arrowToCell(table, 3, 3)); // "Teach with us", "Edit →"
        QTest::keyClick(table, Qt::Key_Space);
        QVERIFY(screen.templates->selected());
        QCOMPARE(screen.templates->selected()->title(), QStringLiteral("Teach with us"));
        QVERIFY(!table->isVisible());

        // Tab goes from "View live form" into the form's fields: the scroll area holding them is no stop.
        QPushButton* view = buttonNamed(screen.templates, QStringLiteral("View live form"));
        // The focus is put on the button first, so the Tab key below has a known starting point.
        giveKeyboard(view);
        QTest::keyClick(view, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        // The null check comes first, since there may be no focused widget at all. The checks
        // after it demand a named control inside the scroll area, not merely something other than
        // the area.
        QVERIFY(next && !qobject_cast<QScrollArea*>(next));
        QVERIFY(!next->accessibleName().isEmpty());
        QVERIFY(screen.templates->findChild<QScrollArea*>(QStringLiteral("FormTemplateScroll"))->isAncestorOf(next));
    }

    // The names are listed in the order they appear on screen. "sharedNote" is true for the two
    // uses of the contact page, the only forms here that share their content.
    void editorShowsTheFormsControls_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("sharedNote");
        QTest::newRow("contact") << "Contact Us"
                                 << QStringList{"Edit Submit button", "Edit Contact consent",
                                                "Edit Privacy and terms links"}
                                 << QStringList{"Require contact consent"} << true;
        QTest::newRow("waitlist: no submit button")
            << "Sold Out / Waitlist" << QStringList{"Edit Contact consent", "Edit Privacy and terms links"}
            << QStringList{"Require contact consent"} << true;
        QTest::newRow("e-mail list") << "Trip Notifications / Email List"
                                     << QStringList{"Edit Submit button", "Edit Form heading",
                                                    "Edit Transactional consent", "Edit Marketing consent",
                                                    "Edit Privacy and terms links"}
                                     << QStringList{"Require transactional consent", "Require marketing consent"}
                                     << false;
        QTest::newRow("instructor") << "Teach with us"
                                    << QStringList{"Edit Submit button", "Edit Contact consent",
                                                   "Edit Privacy and terms links"}
                                    << QStringList{"Require contact consent"} << false;
        QTest::newRow("scholarship") << "Scholarship"
                                     << QStringList{"Edit Submit button", "Edit Contact consent",
                                                    "Edit Rules consent", "Edit Privacy and terms links"}
                                     << QStringList{"Require contact consent", "Require rules consent"} << false;
    }

    void editorShowsTheFormsControls() {
        QFETCH(QString, form);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, boxes);
        QFETCH(bool, sharedNote);
        TemplatesScreen screen;
        screen.open(form);
        QCOMPARE(shownTextStartingWith(screen.templates, form), form); // the heading
        // Compares the whole list, so an extra button fails as well as one left out. The waitlist
        // must not offer the submit button.
        QCOMPARE(editButtonNames(screen.templates), buttons);
        for (const QString& name : buttons)
            QVERIFY2(buttonNamed(screen.templates, name)->isEnabled(), qPrintable(name));
        QCOMPARE(boxNames(screen.templates), boxes);
        QVERIFY(buttonNamed(screen.templates, QStringLiteral("View live form")));
        // The helper's result is empty when no such text is shown, so the negated test turns it
        // into a yes or no to compare with the row.
        QCOMPARE(!shownTextStartingWith(screen.templates, QStringLiteral("Contact Us and Sold Out")).isEmpty(),
                 sharedNote);
        // One question row per field of the form.
        const std::optional<qsizetype> fields = screen.templates->selected()->fieldCount();
        // The count is optional and must be checked before it is read. Requiring more than 0 keeps
        // the comparison below from passing on an empty form.
        QVERIFY(fields && *fields > 0);
        QCOMPARE(rowLabels(screen.templates).filter(QStringLiteral("Question: ")).size(), *fields);
    }

    // A question reworded in the contact form shows in its waitlist use and in
    // the Contact Us page editor, marks the page once, and the field being typed
    // in keeps its caret.
    void rewordedQuestionShowsEverywhere() {
        TemplatesScreen screen;
        const PageDraftPtr contact = screen.page(QStringLiteral("Contact Us"));
        // A second editor of the same page in the same window. It is refreshed by hand through the
        // state's signal, and serves as that connection's context, so the connection ends when the
        // editor is destroyed.
        auto* pageEditor = new ContactEditor(screen.state, contact, Settings::build(), &screen.window);
        QObject::connect(&screen.state, &EditorState::changed, pageEditor, [pageEditor] { pageEditor->refresh(); });
        screen.row->addWidget(pageEditor, 1);
        pageEditor->show();
        screen.open(QStringLiteral("Contact Us"));
        // The question's field is found by its id and not by its wording, because the wording is
        // what changes in this test.
        const std::string firstId = contact->websiteRecord->at("fields")[0]["id"].get<std::string>();
        const QString question = QStringLiteral("Question: ") + QString::fromStdString(firstId);

        QLineEdit* field = fieldLabelled(screen.templates, question);
        QVERIFY(field && field->isEnabled());
        giveKeyboard(field);
        // With everything selected, the first key replaces the old wording. Home then moves the
        // caret to the front, so the last two keys are typed before existing text.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Your full name"));
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClicks(field, QStringLiteral("> "));
        // Comparing the pointers shows that the row was not rebuilt while typing. A new field with
        // the same text would fail here.
        QCOMPARE(fieldLabelled(screen.templates, question), field); // the same field, still typed in
        QCOMPARE(field->text(), QStringLiteral("> Your full name"));
        // The caret stands behind the two characters just typed. Had a refresh set the text again,
        // it would have jumped to the end, position 16.
        QCOMPARE(field->cursorPosition(), 2);
        QVERIFY(field->hasFocus());
        QCOMPARE(textOf(contact->websiteRecord->at("fields")[0]["label"]), QStringLiteral("> Your full name"));
        QCOMPARE(fieldLabelled(pageEditor, question)->text(), QStringLiteral("> Your full name"));
        QVERIFY(contact->dirty);
        // Sixteen typed characters changed one page, so one change is pending: pages are counted,
        // not edits.
        QCOMPARE(screen.state.pendingCount(), 1);

        screen.backToList();
        screen.open(QStringLiteral("Sold Out / Waitlist"));
        QCOMPARE(fieldLabelled(screen.templates, question)->text(), QStringLiteral("> Your full name"));
        // A tick in the waitlist use is the contact page's too.
        clickBox(checkBoxNamed(screen.templates, QStringLiteral("Require contact consent")));
        // Compares the other editor's box with the stored value instead of a fixed one, so the
        // test doesn't depend on how the sample starts out.
        QCOMPARE(checkBoxNamed(pageEditor, QStringLiteral("Require contact consent"))->isChecked(),
                 contact->websiteRecord->at("consent_required").get<bool>());
        // The waitlist use writes to the contact page's draft, so the tick adds no second pending
        // page.
        QCOMPARE(screen.state.pendingCount(), 1);
    }

    // "path" is a JSON list of the keys leading to the entry, and "apply" tells whether the fake
    // editor answers with a document or is cancelled.
    void richTexts_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path"); // in the page content
        QTest::addColumn<bool>("apply");
        QTest::newRow("contact submit button") << "Contact Us" << "Edit Submit button" << R"(["submit_label"])"
                                               << true;
        QTest::newRow("waitlist consent cancelled") << "Sold Out / Waitlist" << "Edit Contact consent"
                                                    << R"(["consent"])" << false;
        QTest::newRow("e-mail list heading") << "Trip Notifications / Email List" << "Edit Form heading"
                                             << R"(["form_heading"])" << true;
        // The scholarship's texts lie inside "application", so this path has two steps where those
        // of the other forms have one.
        QTest::newRow("scholarship rules, in its application")
            << "Scholarship" << "Edit Rules consent" << R"(["application","rules_consent"])" << true;
        QTest::newRow("scholarship submit button cancelled")
            << "Scholarship" << "Edit Submit button" << R"(["application","submit_label"])" << false;
    }

    void richTexts() {
        QFETCH(QString, form);
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(bool, apply);
        TemplatesScreen screen;
        screen.open(form);
        const PageDraftPtr page = screen.templates->selected()->page;
        // A copy of the whole record, not a reference, because the draft itself changes when the
        // answer is applied.
        const Json before = *page->websiteRecord;
        const Json steps = parseJson(path.toUtf8());
        // Without an answer the fake behaves as a cancelled editor, so only the applied rows set
        // one.
        FakeRichEditor richEditor;
        if (apply)
            richEditor.answer = richParagraph("Rewritten.");
        QTest::mouseClick(buttonNamed(screen.templates, button), Qt::LeftButton);
        // The editor opens some time after the click, so this waits for it. Exactly one may open.
        QTRY_COMPARE(richEditor.opened.size(), 1);
        QCOMPARE_JSON(richEditor.opened[0], *contentAt(before, steps));
        // Gives the answer time to be written, and in the cancelled rows gives a wrong write time
        // to show.
        QTest::qWait(10);
        // Starts from the old record and replaces just the one entry, so the comparison also fails
        // if anything else in the page was touched.
        Json expected = before;
        if (apply)
            *contentAt(expected, steps) = richParagraph("Rewritten.");
        QCOMPARE_JSON(*page->websiteRecord, expected);
        // A cancelled editor must leave the page unmarked as well as unchanged.
        QCOMPARE(page->dirty, apply);
        QCOMPARE(screen.state.pendingCount(), apply ? 1 : 0);
    }

    // A scholarship button label saved as a plain text opens as a document of
    // that text; the applied document replaces it.
    void plainScholarshipButtonLabelOpensAsItsDocument() {
        // The label is replaced before the snapshot is loaded, so the tab meets the plain text as
        // saved content and not as an edit.
        TemplatesScreen screen(sampleSnapshot([](Json& documents) {
            savedDocument(documents, "page-scholarship")["content"]["application"]["submit_label"] = "Apply now";
        }));
        screen.open(QStringLiteral("Scholarship"));
        FakeRichEditor richEditor;
        richEditor.answer = richParagraph("Send my application");
        QTest::mouseClick(buttonNamed(screen.templates, QStringLiteral("Edit Submit button")), Qt::LeftButton);
        QTRY_COMPARE(richEditor.opened.size(), 1);
        // The fake records what it was given, which shows that the text was turned into a document
        // on the way to the editor.
        QCOMPARE_JSON(richEditor.opened[0], plainDocument(QStringLiteral("Apply now")));
        const PageDraftPtr page = screen.page(QStringLiteral("Scholarship"));
        // Waits, as the answer arrives after the editor has opened. The entry then holds a
        // document in place of the plain text.
        QTRY_VERIFY(page->websiteRecord->at("application").at("submit_label") == richParagraph("Send my application"));
    }

    // A document that comes back after the tab has gone is dropped.
    void richTextAfterTheTabHasGoneChangesNothing() {
        TemplatesScreen screen;
        screen.open(QStringLiteral("Contact Us"));
        // Fetched through the state, so the draft can still be read once the tab is deleted.
        const PageDraftPtr page = screen.page(QStringLiteral("Contact Us"));
        const Json before = *page->websiteRecord;
        FakeRichEditor richEditor;
        richEditor.answer = richParagraph("Late.");
        // Long enough for the tab to be deleted between the opening of the editor and its answer.
        richEditor.delay = std::chrono::milliseconds(50);
        QTest::mouseClick(buttonNamed(screen.templates, QStringLiteral("Edit Contact consent")), Qt::LeftButton);
        // The editor must be open before the tab goes; otherwise there would be no answer on its
        // way and the test would prove nothing.
        QTRY_COMPARE(richEditor.opened.size(), 1);
        // Deleting a child takes it out of its parent, so the window will not delete it again. The
        // screen's helpers that use the tab must not be called after this.
        delete screen.templates;
        // Well over the 50 ms delay, so the late answer has come back by the time the record is
        // compared.
        QTest::qWait(120);
        QCOMPARE_JSON(*page->websiteRecord, before);
        QVERIFY(!page->dirty);
    }

    // The open form follows the editor state: a reload keeps it on the new
    // draft of its page; the page gone, the list shows.
    void openFormFollowsTheState() {
        TemplatesScreen screen;
        auto* search = screen.templates->findChild<QLineEdit*>(QStringLiteral("FormTemplatesSearch"));
        QTest::keyClicks(search, QStringLiteral("contact"));
        screen.open(QStringLiteral("Sold Out / Waitlist"));
        // Kept to tell the old draft from the new one, and to read the question's id further down.
        const PageDraftPtr before = screen.templates->selected()->page;

        // Loads the whole site again with one label changed. The change lets the test see that the
        // form shows the new content and does not just stay open.
        screen.state.loadSavedSnapshot(sampleSnapshot([](Json& documents) {
            savedDocument(documents, "page-contact")["content"]["fields"][0]["label"] = "Name, as on your passport";
        }));
        QVERIFY(screen.templates->selected());
        // Both uses belong to the same page, so finding the page again is not enough: the tab must
        // return to the waitlist use, not to the contact one.
        QVERIFY(screen.templates->selected()->waitlist);
        // A reload makes new drafts. A tab holding on to the old one would write its edits where
        // nobody reads them.
        QVERIFY(screen.templates->selected()->page != before);
        const std::string firstId = before->websiteRecord->at("fields")[0]["id"].get<std::string>();
        // Waits for the text, since the open form may be refreshed a little after the reload.
        QTRY_COMPARE(fieldLabelled(screen.templates, QStringLiteral("Question: ") + QString::fromStdString(firstId))
                         ->text(),
                     QStringLiteral("Name, as on your passport"));

        // Saves the site without its contact page. The other documents are moved into a new array,
        // which replaces the old one after the loop, so the array isn't changed while it is
        // walked.
        screen.state.loadSavedSnapshot(sampleSnapshot([](Json& documents) {
            Json kept = Json::array();
            for (Json& document : documents)
                if (document["document_id"] != "page-contact")
                    kept.push_back(std::move(document));
            documents = std::move(kept);
        }));
        QVERIFY(!screen.templates->selected());
        QCOMPARE(search->text(), QStringLiteral("contact")); // the search stays
        // The kept search "contact" now matches nothing, because the contact page stood behind
        // both rows it used to find.
        QCOMPARE(screen.rows(), QStringList());
    }

    // Entries the form lacks, or holds in another shape, leave their controls
    // disabled with a tooltip, and nothing is written to them.
    void missingEntriesDisableTheirControls() {
        TemplatesScreen screen(sampleSnapshot([](Json& documents) {
            // One entry is taken away and two are given the wrong shape: a text where a true or
            // false value belongs, and a text where a document belongs.
            Json& teach = savedDocument(documents, "page-careers")["content"];
            teach.erase("fields");
            teach["consent_required"] = "yes";
            teach["legal_links"] = "Privacy";
        }));
        screen.open(QStringLiteral("Teach with us"));
        auto* fields = screen.templates->findChild<ApplicationFieldsEditor*>();
        QVERIFY(fields && !fields->isEnabled());
        // The tooltip must name both the kind of entry expected, a list, and its path in the page
        // content.
        QCOMPARE(fields->toolTip(), plainToolTip(missingEntryTip(QStringLiteral("list"), Json::array({"fields"}))));
        QVERIFY(rowLabels(screen.templates).filter(QStringLiteral("Question: ")).isEmpty());
        QCheckBox* consent = checkBoxNamed(screen.templates, QStringLiteral("Require contact consent"));
        QVERIFY(!consent->isEnabled());
        QVERIFY(!consent->toolTip().isEmpty());
        QPushButton* legal = buttonNamed(screen.templates, QStringLiteral("Edit Privacy and terms links"));
        QVERIFY(!legal->isEnabled());
        // Controls are disabled one by one: the consent text is intact in this page, so its button
        // still works.
        QVERIFY(buttonNamed(screen.templates, QStringLiteral("Edit Contact consent"))->isEnabled());
        // Placed before the clicks so that an editor opened by mistake would be recorded, and seen
        // by the check below.
        FakeRichEditor richEditor;
        clickBox(consent);
        QTest::mouseClick(legal, Qt::LeftButton);
        // Opening an editor takes a moment, so this gives a wrong one the chance to appear before
        // its absence is checked.
        QTest::qWait(10);
        QVERIFY(richEditor.opened.isEmpty());
        QVERIFY(!screen.page(QStringLiteral("Teach with us"))->dirty);
    }

    // In each row either "opened" or "notice" is filled: a form that opens says nothing, and one
    // that doesn't open explains why.
    void viewLiveForm_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("pageUrl"); // typed into the page's "Page URL" first, unless empty
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("browserFound");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("notice");
        // The reef trip ended on 9 November and has 14 days, so it expires on 23 November and
        // still counts on the 10th.
        QTest::newRow("waitlist: the sold-out trip's waitlist")
            << "Sold Out / Waitlist" << "" << today << true
            << "https://www.tarnwick.test/trips/reef-rescue/#waitlist" << "";
        QTest::newRow("contact: its page") << "Contact Us" << "" << today << true
                                           << "https://www.tarnwick.test/contact/" << "";
        // The path is typed but not saved, so the address must come from the current draft.
        QTest::newRow("the page path typed a moment ago")
            << "Scholarship" << "/apply/scholarship/" << today << true
            << "https://www.tarnwick.test/apply/scholarship/" << "";
        QTest::newRow("off the public site")
            << "Contact Us" << "https://elsewhere.test/contact/" << today << true << ""
            << "Could not open the form: Bad state: Form previews must use the Tarnwick website.";
        QTest::newRow("no browser") << "Contact Us" << "" << today << false << ""
                                    << "Could not open the form: Bad state: Chrome could not open the form.";
        // The day lies far past the expiry of every trip in the sample. The notice then explains
        // why there is nothing to open.
        QTest::newRow("waitlist: every trip expired")
            << "Sold Out / Waitlist" << "" << QDate(2099, 1, 1) << true << ""
            << "No unexpired, launched sold-out trip currently shows the waitlist. Its shared fields are "
               "editable here.";
    }

    void viewLiveForm() {
        QFETCH(QString, form);
        QFETCH(QString, pageUrl);
        QFETCH(QDate, day);
        QFETCH(bool, browserFound);
        QFETCH(QString, opened);
        QFETCH(QString, notice);
        // Set up before the screen, and with an empty list of names for the row in which no
        // browser can be found.
        FakeBrowserPath browser(browserFound ? FakeBrowserPath::allNames() : QStringList(),
                                FakeBrowserPath::Search::Only);
        TemplatesScreen screen(sampleSnapshot(), day);
        screen.open(form);
        // Typed after the form was opened, so the address has to be worked out at the click and
        // not when the form is shown.
        if (!pageUrl.isEmpty())
            screen.state.editPage(*screen.templates->selected()->page, PageDraft::pageUrlField, pageUrl);
        QTest::mouseClick(buttonNamed(screen.templates, QStringLiteral("View live form")), Qt::LeftButton);
        if (opened.isEmpty()) {
            // Waits for the notice, as the attempt to open the form finishes after the click.
            QTRY_COMPARE(screen.notice(), notice);
            // The notice alone doesn't rule out a launch that comes late, so this waits a little
            // more before checking that none was made.
            QTest::qWait(50);
            QVERIFY(browser.launches().isEmpty());
        } else {
            QVERIFY(browser.waitForLaunches(1));
            // The address is the last argument handed to the browser; the arguments before it are
            // not checked.
            QCOMPARE(browser.launches().first().last(), opened);
            QCOMPARE(screen.notice(), QString());
        }
        // The editor stays usable.
        QVERIFY(screen.templates->selected());
        // Whether the form opened or not, the button must be ready for another try.
        QVERIFY(buttonNamed(screen.templates, QStringLiteral("View live form"))->isEnabled());
    }

    // On the Forms page the search and the open form outlive a visit to "Submissions".
    void formsPageKeepsTheOpenForm() {
        // Declared before the page, so it outlives the page that works on it.
        EditorState state;
        state.loadSavedSnapshot(sampleSnapshot());
        // The page loads its submissions through the functions it is given. The first answers with
        // an empty list and no further page, and the other two do nothing, so the test needs no
        // server.
        FormsPage page(
            state,
            [](std::optional<QString>) -> QCoro::Task<Json> {
                co_return Json{{"contract_version", "website-forms-v1"},
                               {"submissions", Json::array()},
                               {"next_before", nullptr}};
            },
            [](QString, Json) -> QCoro::Task<> { co_return; }, [](QString) -> QCoro::Task<> { co_return; });
        page.resize(1040, 700);
        page.show();
        QTest::mouseClick(buttonNamed(&page, QStringLiteral("Templates")), Qt::LeftButton);
        FormTemplates* templates = page.templates();
        QVERIFY(templates->isVisible());
        QTest::keyClicks(templates->findChild<QLineEdit*>(QStringLiteral("FormTemplatesSearch")),
                         QStringLiteral("scholar"));
        QTableView* table = templates->findChild<QTableView*>(QStringLiteral("FormTemplatesTable"));
        QCOMPARE(table->model()->rowCount(), 1);
        // Clicks the cell in column 3, the "Edit →" one, while the other tests click the title.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 3)).center());
        QCOMPARE(templates->selected()->title(), QStringLiteral("Scholarship"));

        QTest::mouseClick(buttonNamed(&page, QStringLiteral("Submissions")), Qt::LeftButton);
        // The tab is only hidden here, not destroyed: the same pointer is used again below and
        // still has its form open.
        QVERIFY(!templates->isVisible());
        QTest::mouseClick(buttonNamed(&page, QStringLiteral("Templates")), Qt::LeftButton);
        QCOMPARE(templates->selected()->title(), QStringLiteral("Scholarship"));
        QTest::mouseClick(buttonNamed(templates, QStringLiteral("All templates")), Qt::LeftButton);
        // The search was typed before the form was opened, so it has survived both the open form
        // and the visit to the other tab.
        QCOMPARE(templates->search(), QStringLiteral("scholar"));
        QCOMPARE(table->model()->rowCount(), 1);
    }
};

// Creates a full QApplication, which widgets, focus and mouse events need.
QTEST_MAIN(FormTemplatesTest)
#include "form-templates-test.moc"
