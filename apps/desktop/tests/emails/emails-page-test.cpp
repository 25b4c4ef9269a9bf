// The Email tool's page driven as a user would, over a scripted catalogue
// whose replies the test holds back, fails or answers as the service would.
#include "emails/emails-page.h"
#include "foundation/errors.h"
#include "support/bus-reading.h"
#include "support/email-fixtures.h"
#include "support/email-screens.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/manual-gate.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/focus-rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

// The catalogue's calls as the page makes them: loads answer with the
// catalogue, saves store the draft as a service would (its next version; a
// new payment confirmation takes the mark and raises the selection version).
struct ScriptedStore {
    // The service's side of the data: save() changes it, so a later load() or reply carries what
    // earlier saves stored. A test that needs other contents replaces it before making the page.
    Json catalogue = sampleEmailCatalogue();
    // With no gate a call runs straight through. A gate holds the calls that begin while it is
    // set, so a test puts it in place before the action that starts the call.
    std::unique_ptr<ManualGate> loadGate;
    std::unique_ptr<ManualGate> saveGate;
    // Read after the gate has opened and never cleared here, so every load fails until the test
    // resets it.
    std::optional<QString> loadFailure;
    // Saves answer with a catalogue that lacks the saved template.
    bool dropSaved = false;
    // Counts loads begun, not finished: it rises before the gate, so a held load is counted
    // already.
    int loads = 0;
    // Rises each time a page made by page() asks for its sending-account panel, which shows how
    // often the list view was built anew.
    int senderPanels = 0;
    // The arguments of one save as the page sent them, before the store gives the draft its new
    // version.
    struct SaveCall {
        qint64 expectedVersion;
        qint64 selectionVersion;
        Json draft;
    };
    // In order of calling, and filled before the gate. A size that has grown therefore tells that
    // a save started, not that its reply has reached the page.
    QList<SaveCall> saves;

    // A coroutine that uses the store's members again after the wait, so the store must outlive
    // any load still held at the gate.
    QCoro::Task<Json> load() {
        ++loads;
        if (loadGate)
            co_await loadGate->opened();
        // The exception leaves through the task, so the page meets it where it awaits the load.
        // The page shows the text with "Bad state: " in front.
        if (loadFailure)
            throw StateError(*loadFailure);
        // The page gets a copy, so a later save changes this catalogue without touching what the
        // page holds until a reply arrives.
        co_return Json(catalogue);
    }

    // Any expected version is accepted and stored as that number plus one: a draft sent with 1
    // comes back as 2, a new one sent with 0 as 1. The tests check the recorded numbers
    // themselves.
    QCoro::Task<Json> save(qint64 expectedVersion, qint64 selectionVersion, Json draft) {
        // Recorded ahead of the gate, so a test can examine a save that is still waiting. The
        // draft is copied here because the rest of the method still needs it.
        saves.append({expectedVersion, selectionVersion, draft});
        if (saveGate)
            co_await saveGate->opened();
        // From here on the catalogue changes, and only once the gate is open: a held save leaves
        // no trace in it.
        Json& templates = catalogue["templates"];
        Json saved = draft;
        saved["version"] = expectedVersion + 1;
        // The mark is taken from every template first. The saved draft, which carries it, is
        // written in afterwards, so just one template ends up marked; the other order would clear
        // the new mark too.
        if (draft["payment_confirmation"] == true) {
            for (Json& entry : templates)
                entry["payment_confirmation"] = false;
            catalogue["selection_version"] = catalogue["selection_version"].get<qint64>() + 1;
        }
        // An entry is the same template only if both id and kind agree. Without a match the draft
        // is new and goes to the end, which is why a created template is listed last.
        bool replaced = false;
        for (Json& entry : templates) {
            if (entry["id"] == draft["id"] && entry["kind"] == draft["kind"]) {
                entry = saved;
                replaced = true;
            }
        }
        if (!replaced)
            templates.push_back(saved);
        // A copy, so that dropping an entry spoils the reply alone while the store keeps the saved
        // template. The entry dropped is the one at index 1, "Welcome" in the sample catalogue, so
        // a test using dropSaved has to save that one.
        Json reply = catalogue;
        if (dropSaved)
            reply["templates"].erase(reply["templates"].begin() + 1);
        co_return reply;
    }

    // Makes a page in a window of its own, wired to this store. The callbacks hold `this`, so the
    // page must be gone before the store is. Creating the page starts its first load, so gates and
    // failures for that load are set beforehand. Null means the window never came up, which each
    // caller checks.
    std::unique_ptr<EmailsPage> page() {
        auto made =
            std::make_unique<EmailsPage>([this] { return load(); },
                                         [this](qint64 expected, qint64 selection, Json draft) {
                                             return save(expected, selection, std::move(draft));
                                         },
                                         [](Json) -> QCoro::Task<Json> { co_return Json::object(); },
                                         [this](QWidget* parent) {
                                             ++senderPanels;
                                             return plainLabel(QStringLiteral("Sending account panel"),
                                                               QStringLiteral("SenderPanel"), parent);
                                         });
        // Mouse clicks and visibility checks need a window that is really shown, at a size with
        // room for the rows.
        made->resize(1100, 720);
        made->show();
        if (!QTest::qWaitForWindowExposed(made.get()))
            return nullptr;
        return made;
    }
};

// The page below an account bar, as the workspace shows it: "Sign out" comes
// before the page in the window's Tab chain, where Qt's own focus moves wrap to;
// the app's focus guard keeps the focus in the page, a screen of its own.
struct PageWindow {
    // Owns everything below: the other two pointers are children of this widget and go with it.
    // Moving the struct moves the pointer, not the widgets.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton* signOut = nullptr;
    // Null when the window was not exposed in time, so tests verify it before anything else.
    EmailsPage* page = nullptr;
};

// The callbacks hold `store` by reference, so it has to live longer than the returned window.
PageWindow pageWindow(ScriptedStore& store) {
    PageWindow made;
    auto* layout = new QVBoxLayout(made.window.get());
    // Made before the page because Qt's Tab chain follows the order in which widgets are created.
    made.signOut = new QPushButton(QStringLiteral("Sign out"), made.window.get());
    layout->addWidget(made.signOut);
    // The sender panel factory is left empty, so senderPanels stays at zero for these windows. The
    // random source is spelled out only to reach the parent argument behind it.
    made.page = new EmailsPage([&store] { return store.load(); },
                               [&store](qint64 expected, qint64 selection, Json draft) {
                                   return store.save(expected, selection, std::move(draft));
                               },
                               [](Json) -> QCoro::Task<Json> { co_return Json::object(); }, {},
                               secureRandomBytes, made.window.get());
    // The stretch of 1 gives the page the spare height, and the button keeps its own above it.
    layout->addWidget(made.page, 1);
    installFocusGuard();
    // The scope is the page and not the window, which leaves "Sign out" outside it. A focus that
    // slips out of the page can then be told from one that stays.
    markFocusScope(made.page);
    made.window->resize(1100, 760);
    made.window->show();
    if (!QTest::qWaitForWindowExposed(made.window.get()))
        made.page = nullptr;
    return made;
}

// What a screen reader calls `widget`: its accessible name, or a button's text.
QString nameOf(QWidget* widget) {
    // Words instead of a crash when nothing has the focus, so a failed comparison still prints a
    // readable list.
    if (!widget)
        return QStringLiteral("(nothing)");
    // The accessible name wins over a button's text, since it is what gets read out when both are
    // set.
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    // A widget with neither gives its class name, so a stop without a name shows up in the failure
    // message.
    return widget->metaObject()->className();
}

// A catalogue of `count` trip templates.
Json catalogueOf(int count) {
    // The second sample template serves as the model, and the copies differ in id and name alone.
    // Numbering starts at 0, so the entry at index 5 is "Template 5"; a count of 0 gives an empty
    // list.
    Json catalogue = sampleEmailCatalogue();
    // Copied before the array is replaced in the next line; a reference would point at an entry
    // that no longer exists.
    const Json model = catalogue["templates"][1];
    catalogue["templates"] = Json::array();
    for (int i = 0; i < count; ++i) {
        Json entry = model;
        // save() finds a template by id and kind, so each copy needs an id of its own.
        entry["id"] = "t-" + std::to_string(i);
        entry["name"] = "Template " + std::to_string(i);
        catalogue["templates"].push_back(entry);
    }
    return catalogue;
}

// Asks the page for the templates it lists, after the search, rather than reading the table's
// cells.
QStringList listedNames(const EmailsPage& page) {
    QStringList names;
    for (const Json& entry : page.listedTemplates())
        names << textOf(entry["name"]);
    return names;
}

// The templates table of the list view the page shows (not of one that waits to be deleted).
QTableView* table(QWidget* page) {
    // After a visit to the editor an old list view may still exist beside the new one, so the
    // first match by name could be the wrong one. The table itself may be hidden in a visible list
    // view, as on the "Sending account" tab; with no list view showing the result is null.
    for (auto* list : page->findChildren<QWidget*>(QStringLiteral("EmailsList")))
        if (list->isVisibleTo(page))
            return list->findChild<QTableView*>(QStringLiteral("EmailTemplatesTable"));
    return nullptr;
}

// Clicks the row of the template named `name`, as a user would.
void openRow(EmailsPage& page, const QString& name) {
    // A failed QVERIFY or QFAIL returns from this helper alone and the test method runs on, which
    // is why callers often check the editor afterwards.
    QTableView* view = table(&page);
    QVERIFY(view);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        // The name is compared in column 0 but the click lands in column 1, so a row has to open
        // from its subject cell as well.
        const QModelIndex index = view->model()->index(row, 1);
        if (view->model()->index(row, 0).data().toString() == name) {
            // visualRect() is in viewport coordinates, so the click goes to the viewport and not
            // to the view. Nothing scrolls here: the row must already be in sight.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no row named ") + name));
}

// Null when no editor is open, and looked up afresh at each call, because the editor changes with
// the template.
QLineEdit* editorField(EmailsPage& page, const char* label) {
    return page.editor() ? fieldLabelled(page.editor(), QString::fromLatin1(label)) : nullptr;
}

// Finds the button below `root`, so passing the editor or the page decides where the name is
// looked for. As in openRow(), a failure ends this helper but not the test.
void clickButton(QWidget* root, const QString& name) {
    QPushButton* button = buttonNamed(root, name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Drives one page per test against a fresh ScriptedStore: a test sets gates or failures, acts with
// mouse or keys, then compares the page with the store's records. Replies arrive through the event
// loop, so results that depend on one are awaited with the QTRY macros. The pages are locals of
// the tests and are destroyed before cleanup() drops the store their callbacks use.
class EmailsPageTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before every test and every data row, so no row sees another's saves.
    void init() { m_store = std::make_unique<ScriptedStore>(); }
    void cleanup() {
        // A test that stopped halfway may leave a call waiting. Opening the gates lets it finish
        // while the store it uses still exists; a gate the test opened itself is opened a second
        // time here.
        for (auto* gate : {m_store->loadGate.get(), m_store->saveGate.get()}) {
            if (gate)
                gate->open();
        }
        // Gives the resumed calls their turn before the store goes.
        QApplication::processEvents();
        m_store.reset();
    }

    void firstLoadThenTheList() {
        // Set before the page is made, because its first load begins at once and would otherwise
        // pass.
        m_store->loadGate = std::make_unique<ManualGate>();
        auto page = m_store->page();
        QVERIFY(page);
        QCOMPARE(m_store->loads, 1);
        QVERIFY(page->isLoading());
        // While loading, the table is visible but empty, and the "no match" sentence must not
        // appear: nothing has been searched yet.
        QCOMPARE(table(page.get())->model()->rowCount(), 0);
        QVERIFY(table(page.get())->isVisible());
        QCOMPARE(shownText(page.get(), "EmailsEmpty"), QString());
        QVERIFY(!buttonNamed(page.get(), QStringLiteral("Create New Template"))->isEnabled());
        QVERIFY(!buttonNamed(page.get(), QStringLiteral("Refresh templates"))->isEnabled());
        QVERIFY(page->findChild<QProgressBar*>(QStringLiteral("EmailsProgress"))->isVisible());

        m_store->loadGate->open();
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(listedNames(*page), (QStringList{"Receipt", "Welcome", "Balance due"}));
        // Column 2 is worded from the payment confirmation mark, which the first sample template
        // carries and the second lacks.
        QCOMPARE(table(page.get())->model()->index(0, 2).data().toString(),
                 QStringLiteral("Payment confirmation"));
        QCOMPARE(table(page.get())->model()->index(1, 2).data().toString(), QStringLiteral("Email template"));
        // The captions say their words; the header draws them in capitals.
        QStringList captions;
        for (int column = 0; column < table(page.get())->model()->columnCount(); ++column)
            captions << table(page.get())->model()->headerData(column, Qt::Horizontal).toString();
        // The last column has an empty caption.
        QCOMPARE(captions, (QStringList{"Template", "Subject", "Used for", ""}));
        QCOMPARE(table(page.get())->horizontalHeader()->font().capitalization(), QFont::AllUppercase);
        QVERIFY(buttonNamed(page.get(), QStringLiteral("Create New Template"))->isEnabled());
        QVERIFY(!page->findChild<QProgressBar*>(QStringLiteral("EmailsProgress"))->isVisible());
    }

    void emptyCatalogueMatchesNothing() {
        m_store->catalogue["templates"] = Json::array();
        auto page = m_store->page();
        QVERIFY(page);
        QTRY_COMPARE(shownText(page.get(), "EmailsEmpty"), QStringLiteral("No templates match your search."));
    }

    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("nothing") << "" << QStringList{"Receipt", "Welcome", "Balance due"};
        QTest::newRow("a lower-case word of a name") << "welcome" << QStringList{"Welcome"};
        // "Your receipt" is a subject, so this row needs both a search beyond the name and one
        // that ignores case.
        QTest::newRow("an upper-case word of a subject") << "YOUR" << QStringList{"Receipt"};
        // The name ends in "due", so the typed text is found only if the search runs on from the
        // name into the subject.
        QTest::newRow("across name and subject") << "due balance" << QStringList{"Balance due"};
        QTest::newRow("a word in several") << "e" << QStringList{"Receipt", "Welcome", "Balance due"};
        // "Welcome aboard" ends with the word, and the typed space is kept rather than trimmed, so
        // nothing matches.
        QTest::newRow("a space typed at the end") << "aboard " << QStringList{};
        QTest::newRow("no match") << "zebra" << QStringList{};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        auto page = m_store->page();
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        QTest::keyClicks(searchField(page.get()), typed);
        QCOMPARE(listedNames(*page), listed);
        // The sentence has to appear exactly when the list is empty, so rows with matches expect
        // no text at all.
        QCOMPARE(shownText(page.get(), "EmailsEmpty"),
                 listed.isEmpty() ? QStringLiteral("No templates match your search.") : QString());
    }

    // Three loads in turn: one fails with nothing to show, one succeeds, and one fails with a list
    // already there, which must stay.
    void loadFailuresShowAndKeepTheList() {
        m_store->loadFailure =
            QStringLiteral("Email templates could not be loaded or saved. Your draft is retained.");
        auto page = m_store->page();
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(shownText(page.get(), "EmailsError"),
                 QStringLiteral(
                     "Bad state: Email templates could not be loaded or saved. Your draft is retained."));
        QCOMPARE(shownText(page.get(), "EmailsEmpty"), QStringLiteral("No templates match your search."));
        // With no catalogue loaded there is nothing a new template could be added to, so the
        // button stays off after the failure.
        QVERIFY(!buttonNamed(page.get(), QStringLiteral("Create New Template"))->isEnabled());

        m_store->loadFailure.reset();
        clickButton(page.get(), QStringLiteral("Refresh templates"));
        QTRY_COMPARE(listedNames(*page).size(), 3);
        QCOMPARE(shownText(page.get(), "EmailsError"), QString());

        // The first refresh has cleared the error, so the text awaited below can come only from
        // this failure.
        m_store->loadFailure = QStringLiteral("Down.");
        clickButton(page.get(), QStringLiteral("Refresh templates"));
        QTRY_COMPARE(shownText(page.get(), "EmailsError"), QStringLiteral("Bad state: Down."));
        QCOMPARE(listedNames(*page).size(), 3);
        // One load on opening and one for each refresh: a failure does not start another by
        // itself.
        QCOMPARE(m_store->loads, 3);
    }

    void createsTemplatesOfFreshIds() {
        auto page = m_store->page();
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        // \A and \z tie the pattern to the whole id; a plain $ would also accept a line break at
        // the end. The 32 hex digits stand for 16 bytes.
        static const QRegularExpression id(QStringLiteral("\\Atemplate-[0-9a-f]{32}\\z"));
        QStringList ids;
        for (int i = 0; i < 2; ++i) {
            clickButton(page.get(), QStringLiteral("Create New Template"));
            QVERIFY(page->editor());
            QCOMPARE(shownText(page->editor(), "EmailEditorTitle"), QStringLiteral("New template"));
            ids << textOf((*page->selected())["id"]);
            QVERIFY2(id.match(ids.last()).hasMatch(), qPrintable(ids.last()));
            // Version 0 marks a template the service has not stored yet, and it is what its first
            // save sends as the expected version.
            QCOMPARE_JSON((*page->selected())["version"], 0);
            // Leaving without saving forgets it.
            clickButton(page->editor(), QStringLiteral("All templates"));
            QVERIFY(!page->selected());
            QTRY_COMPARE(listedNames(*page), (QStringList{"Receipt", "Welcome", "Balance due"}));
        }
        QVERIFY(ids[0] != ids[1]);
        QVERIFY(m_store->saves.isEmpty());
    }

    // Follows the numbers through five saves: Welcome sends 1, Balance due sends 7 and lifts the
    // selection version from 4 to 5, Welcome sends 2, and a new template sends 0 and then 1.
    void savesWithTheCatalogueVersions() {
        auto page = m_store->page();
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        openRow(*page, QStringLiteral("Welcome"));
        QVERIFY(page->editor());
        // A QPointer turns null when its widget is deleted, so the comparison after the save also
        // notices an editor that was replaced.
        QPointer<EmailTemplateEditor> editor = page->editor();
        QTest::keyClicks(editorField(*page, "Subject"), QStringLiteral("!"));
        clickButton(editor, QStringLiteral("Save template"));
        QTRY_COMPARE(shownText(editor, "EmailEditorNotice"), QStringLiteral("Template saved."));
        QCOMPARE(m_store->saves.size(), 1);
        QCOMPARE(m_store->saves[0].expectedVersion, 1);
        QCOMPARE(m_store->saves[0].selectionVersion, 4);
        // The same editor stays, now on the saved version.
        QCOMPARE(page->editor(), editor.data());
        QCOMPARE_JSON((*page->selected())["version"], 2);
        QCOMPARE_JSON((*page->selected())["subject"], "Welcome aboard!");

        // Another template becomes the payment confirmation: the selection version rises ...
        clickButton(editor, QStringLiteral("All templates"));
        openRow(*page, QStringLiteral("Balance due"));
        // click() needs no mouse position, so neither control has to be scrolled into sight.
        page->editor()->findChild<QToolButton*>(QStringLiteral("AdvancedToggle"))->click();
        page->editor()->findChild<QCheckBox*>(QStringLiteral("Switch"))->click();
        clickButton(page->editor(), QStringLiteral("Save template"));
        // The count rises when the save starts, so the new selection version is awaited separately
        // below.
        QTRY_COMPARE(m_store->saves.size(), 2);
        QCOMPARE(m_store->saves[1].expectedVersion, 7);
        QTRY_COMPARE(encodeJson((*page->catalog())["selection_version"]), QByteArray("5"));
        QVERIFY(page->editor()); // the editor stays open

        // ... and the next save of any template sends it, with that template's own version.
        clickButton(page->editor(), QStringLiteral("All templates"));
        openRow(*page, QStringLiteral("Welcome"));
        QTest::keyClicks(editorField(*page, "Subject"), QStringLiteral("!"));
        clickButton(page->editor(), QStringLiteral("Save template"));
        QTRY_COMPARE(m_store->saves.size(), 3);
        QCOMPARE(m_store->saves[2].expectedVersion, 2);
        // The selection version belongs to the whole catalogue: it is 5 here because of the save
        // of "Balance due", although "Welcome" was never marked.
        QCOMPARE(m_store->saves[2].selectionVersion, 5);

        // A new template goes with version 0, then with the version the service gave it.
        QTRY_VERIFY(!page->editor()->isSaving());
        // The wait above matters: leaving during a save would be another case, which the late-save
        // tests cover.
        clickButton(page->editor(), QStringLiteral("All templates"));
        clickButton(page.get(), QStringLiteral("Create New Template"));
        QTest::keyClicks(editorField(*page, "Template name"), QStringLiteral("Packing list"));
        QTest::keyClicks(editorField(*page, "Subject"), QStringLiteral("Pack"));
        QTest::keyClicks(messageField(page->editor()), QStringLiteral("<p>Layers</p>"));
        clickButton(page->editor(), QStringLiteral("Save template"));
        QTRY_COMPARE(m_store->saves.size(), 4);
        QCOMPARE(m_store->saves[3].expectedVersion, 0);
        QTRY_COMPARE(shownText(page->editor(), "EmailEditorNotice"), QStringLiteral("Template saved."));
        QCOMPARE_JSON((*page->selected())["version"], 1);
        QTest::keyClicks(editorField(*page, "Subject"), QStringLiteral("!"));
        clickButton(page->editor(), QStringLiteral("Save template"));
        QTRY_COMPARE(m_store->saves.size(), 5);
        // The version came from the reply to the first save, 0 + 1. Sending 0 again would mean the
        // page had ignored that reply.
        QCOMPARE(m_store->saves[4].expectedVersion, 1);
        QTRY_VERIFY(!page->editor()->isSaving());
        clickButton(page->editor(), QStringLiteral("All templates"));
        QTRY_COMPARE(listedNames(*page), (QStringList{"Receipt", "Welcome", "Balance due", "Packing list"}));
    }

    void replyWithoutTheTemplateChangesNothing() {
        auto page = m_store->page();
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        // Both snapshots are copies, so they keep the old values whatever the page does to its
        // own.
        const Json before = *page->catalog();
        openRow(*page, QStringLiteral("Welcome"));
        const Json selected = *page->selected();
        // Set after the page has loaded; load() does not look at it, so the page starts from a
        // full catalogue.
        m_store->dropSaved = true;
        QTest::keyClicks(editorField(*page, "Subject"), QStringLiteral("!"));
        clickButton(page->editor(), QStringLiteral("Save template"));
        QTRY_COMPARE(shownText(page->editor(), "EmailEditorError"), QStringLiteral("Bad state: No element"));
        // The store has taken the draft by now, but the page must not adopt a reply in which it
        // cannot find the template. The draft stays dirty so that the user can save again.
        QCOMPARE_JSON(*page->catalog(), before);
        QCOMPARE_JSON(*page->selected(), selected);
        QVERIFY(page->editor()->isDirty());
    }

    // A save that ends while another template is open leaves that template,
    // its editor and what was typed in it alone.
    void lateSaveLeavesAnotherOpenTemplate() {
        auto page = m_store->page();
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        openRow(*page, QStringLiteral("Welcome"));
        QTest::keyClicks(editorField(*page, "Subject"), QStringLiteral("!"));
        clickButton(page->editor(), QStringLiteral("All templates")); // asks first
        // Set after the first load and before the click, so this save is the call that waits.
        m_store->saveGate = std::make_unique<ManualGate>();
        clickButton(page->editor(), QStringLiteral("Save template"));
        // The save is already under way, so discarding closes the editor but does not call the
        // save back.
        clickButton(page->editor(), QStringLiteral("Discard changes"));
        QVERIFY(!page->selected());
        QTRY_VERIFY(table(page.get()) && table(page.get())->isVisible()); // the list shows at once

        openRow(*page, QStringLiteral("Receipt"));
        QPointer<EmailTemplateEditor> receipt = page->editor();
        QTest::keyClicks(editorField(*page, "Subject"), QStringLiteral(" typed"));
        m_store->saveGate->open();
        // The reply still brings the page's catalogue up to date, even though its template is no
        // longer open. Waiting for this shows that the reply has been handled.
        QTRY_COMPARE(encodeJson(*page->catalog()), encodeJson(m_store->catalogue));
        // One more round of events, so that anything queued by the reply has run before the checks
        // that nothing else changed.
        QCoreApplication::processEvents();
        QCOMPARE(page->editor(), receipt.data());
        QCOMPARE_JSON((*page->selected())["id"], "receipt-main");
        QCOMPARE(editorField(*page, "Subject")->text(), QStringLiteral("Your receipt typed"));
        QVERIFY(receipt->isDirty());
    }

    // With the list showing, the late save's template opens again.
    void lateSaveReopensItsTemplateOverTheList() {
        auto page = m_store->page();
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        openRow(*page, QStringLiteral("Welcome"));
        QTest::keyClicks(editorField(*page, "Subject"), QStringLiteral("!"));
        clickButton(page->editor(), QStringLiteral("All templates"));
        m_store->saveGate = std::make_unique<ManualGate>();
        clickButton(page->editor(), QStringLiteral("Save template"));
        clickButton(page->editor(), QStringLiteral("Discard changes"));
        // The editor must be seen gone first, otherwise the wait after the gate could be met by
        // the old one.
        QTRY_VERIFY(!page->editor());
        m_store->saveGate->open();
        QTRY_VERIFY(page->editor());
        QCOMPARE_JSON((*page->selected())["version"], 2);
        // The discarded "!" is back because the save had carried it off before "Discard changes"
        // was pressed.
        QCOMPARE(editorField(*page, "Subject")->text(), QStringLiteral("Welcome aboard!"));
    }

    // The tabs read as page tabs, the chosen one selected, also after a visit to the editor.
    void listViewComesBackAsItWas() {
        auto page = m_store->page();
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        // The panel is built together with the list view, before its tab has been chosen.
        QCOMPARE(m_store->senderPanels, 1);
        QCOMPARE(pageTabs(page.get()), (QStringList{"Templates", "Sending account"}));
        QCOMPARE(chosenTabs(page.get()), QStringList{"Templates"});
        clickButton(page.get(), QStringLiteral("Sending account"));
        QCOMPARE(chosenTabs(page.get()), QStringList{"Sending account"});
        QCOMPARE(shownText(page.get(), "SenderPanel"), QStringLiteral("Sending account panel"));
        // table() still finds the table, since the list view around it is showing; only the tab's
        // contents are hidden.
        QVERIFY(!table(page.get())->isVisible());
        clickButton(page.get(), QStringLiteral("Templates"));
        QTest::keyClicks(searchField(page.get()), QStringLiteral("wel"));
        openRow(*page, QStringLiteral("Welcome"));
        QVERIFY(page->editor());
        clickButton(page->editor(), QStringLiteral("All templates"));
        // A new list view, with a new sending-account panel, shows the search kept.
        QTRY_COMPARE(searchField(page.get())->text(), QStringLiteral("wel"));
        QCOMPARE(listedNames(*page), QStringList{"Welcome"});
        QCOMPARE(chosenTabs(page.get()), QStringList{"Templates"});
        QCOMPARE(m_store->senderPanels, 2);
        // The new list view is filled from the catalogue the page already holds, without another
        // load.
        QCOMPARE(m_store->loads, 1);
    }

    // ---- the keyboard

    // Tab walks the list view top to bottom, left to right, and passes the
    // table in one press; the arrows move through its rows and Return opens one.
    void keyboardWalksTheListInReadingOrder() {
        // Many rows make the difference plain between a Tab that leaves the table and one that
        // steps through its cells.
        m_store->catalogue = catalogueOf(38);
        PageWindow shown = pageWindow(*m_store);
        QVERIFY(shown.page);
        QTRY_VERIFY(!shown.page->isLoading());
        QPushButton* first = buttonNamed(shown.page, QStringLiteral("Templates"));
        giveKeyboard(first);
        QStringList visited;
        QList<QWidget*> widgets;
        QWidget* focus = first;
        // The limit of 12 ends the walk if Tab never gets to "Sign out". Six stops are expected,
        // so the sixth press has to land there; a longer round would add names to the list.
        for (int i = 0; i < 12 && focus != shown.signOut; ++i) {
            visited << nameOf(focus);
            widgets << focus;
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = keyboardFocus(shown.window.get());
        }
        QCOMPARE(visited, (QStringList{"Templates", "Sending account", "Search templates", "Refresh templates",
                                       "Create New Template", "Email templates"}));
        // Positions are taken in window coordinates so that widgets of different parents compare.
        // After a widget 30 high at y 100, the next counts as lower from y 116 on; from 85 to 115
        // it is on the same line and must lie further right.
        for (int i = 1; i < widgets.size(); ++i) {
            const QPoint before = widgets[i - 1]->mapTo(shown.window.get(), QPoint());
            const QPoint at = widgets[i]->mapTo(shown.window.get(), QPoint());
            QVERIFY2(at.y() > before.y() + widgets[i - 1]->height() / 2 ||
                         (qAbs(at.y() - before.y()) <= widgets[i - 1]->height() / 2 && at.x() > before.x()),
                     qPrintable(visited[i]));
        }

        QTableView* list = table(shown.page);
        giveKeyboard(list);
        // Starts from a known row, so five presses of Down end on row 5, whose name is "Template
        // 5".
        list->setCurrentIndex(list->model()->index(0, 0));
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 5);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(shown.page->editor());
        QCOMPARE_JSON((*shown.page->selected())["name"], "Template 5");
        // The editor takes the focus on its first field.
        QCOMPARE(keyboardFocus(shown.window.get()), editorField(*shown.page, "Template name"));
    }

    // Leaving the editor from the keyboard leaves the focus on the list, on
    // the row of the template just closed.
    void leavingTheEditorFocusesTheList_data() {
        QTest::addColumn<bool>("edited");
        // The rows are named after the last button pressed: an unedited template closes at once,
        // an edited one asks first.
        QTest::newRow("All templates") << false;
        QTest::newRow("Discard changes") << true;
    }
    void leavingTheEditorFocusesTheList() {
        QFETCH(bool, edited);
        PageWindow shown = pageWindow(*m_store);
        QVERIFY(shown.page);
        QTRY_VERIFY(!shown.page->isLoading());
        QTableView* list = table(shown.page);
        giveKeyboard(list);
        // Row 1 rather than row 0, so a list that simply starts at its top would not pass the
        // check on the current row.
        QVERIFY(arrowToCell(list, 1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(shown.page->editor());
        if (edited)
            QTest::keyClicks(editorField(*shown.page, "Template name"), QStringLiteral(" 2"));
        QPushButton* back = buttonNamed(shown.page->editor(), QStringLiteral("All templates"));
        giveKeyboard(back);
        QTest::keyClick(back, Qt::Key_Space);
        if (edited) {
            QPushButton* discard = buttonNamed(shown.page->editor(), QStringLiteral("Discard changes"));
            QVERIFY(discard);
            giveKeyboard(discard);
            QTest::keyClick(discard, Qt::Key_Space);
        }
        QVERIFY(!shown.page->selected());
        // Read without waiting: the focus has to be on the list by the time the key press has been
        // handled.
        QWidget* focus = keyboardFocus(shown.window.get());
        QCOMPARE(nameOf(focus), QStringLiteral("Email templates"));
        // The table is looked up again because `list` belongs to the list view shown before the
        // editor was opened.
        QCOMPARE(focus, table(shown.page));
        QCOMPARE(table(shown.page)->currentIndex().row(), 1);
        QTest::keyClick(focus, Qt::Key_Space); // nothing asks to sign out
        QCOMPARE(keyboardFocus(shown.window.get()), focus);
    }

    // With no row listed, the search field takes the focus.
    void leavingTheEditorOverAnEmptyListFocusesTheSearch() {
        PageWindow shown = pageWindow(*m_store);
        QVERIFY(shown.page);
        QTRY_VERIFY(!shown.page->isLoading());
        // The search matches nothing but the catalogue is loaded, so "Create New Template" can
        // still be used to reach the editor.
        QTest::keyClicks(searchField(shown.page), QStringLiteral("zebra"));
        QPushButton* create = buttonNamed(shown.page, QStringLiteral("Create New Template"));
        giveKeyboard(create);
        QTest::keyClick(create, Qt::Key_Space);
        QVERIFY(shown.page->editor());
        QCOMPARE(keyboardFocus(shown.window.get()), editorField(*shown.page, "Template name"));
        QPushButton* back = buttonNamed(shown.page->editor(), QStringLiteral("All templates"));
        giveKeyboard(back);
        QTest::keyClick(back, Qt::Key_Space);
        // The search is kept over the visit, so the list is empty again and has no row that could
        // take the focus.
        QTRY_VERIFY(searchField(shown.page));
        QCOMPARE(keyboardFocus(shown.window.get()), searchField(shown.page));
    }

    // "Refresh templates" pressed from the keyboard: the focus waits in the
    // page while it is disabled and comes back to it.
    void refreshKeepsTheFocus() {
        PageWindow shown = pageWindow(*m_store);
        QVERIFY(shown.page);
        QTRY_VERIFY(!shown.page->isLoading());
        QPushButton* refresh = buttonNamed(shown.page, QStringLiteral("Refresh templates"));
        giveKeyboard(refresh);
        // Set after the first load has gone through, so only the refresh is held and the button
        // stays disabled for the checks.
        m_store->loadGate = std::make_unique<ManualGate>();
        QTest::keyClick(refresh, Qt::Key_Space);
        QVERIFY(shown.page->isLoading());
        QWidget* waiting = keyboardFocus(shown.window.get());
        QVERIFY(waiting != shown.signOut);
        // Where exactly the focus waits is left open: the page itself or any widget inside it will
        // do.
        QVERIFY(waiting == shown.page || shown.page->isAncestorOf(waiting));
        m_store->loadGate->open();
        QTRY_VERIFY(!shown.page->isLoading());
        // Compared with the pointer taken at the start, so it must be the same button and not one
        // of a rebuilt list view.
        QCOMPARE(keyboardFocus(shown.window.get()), refresh);
    }

    // A save from the keyboard keeps the focus in the editor, on "Save template" once it is back.
    void editorSaveKeepsTheFocus() {
        PageWindow shown = pageWindow(*m_store);
        QVERIFY(shown.page);
        QTRY_VERIFY(!shown.page->isLoading());
        openRow(*shown.page, QStringLiteral("Welcome"));
        QTest::keyClicks(editorField(*shown.page, "Subject"), QStringLiteral("!"));
        QPushButton* save = buttonNamed(shown.page->editor(), QStringLiteral("Save template"));
        giveKeyboard(save);
        // Holding the save keeps the editor in its saving state while the focus is examined.
        m_store->saveGate = std::make_unique<ManualGate>();
        QTest::keyClick(save, Qt::Key_Space);
        QVERIFY(keyboardFocus(shown.window.get()) != shown.signOut);
        QVERIFY(shown.page->isAncestorOf(keyboardFocus(shown.window.get())));
        m_store->saveGate->open();
        QTRY_VERIFY(!shown.page->editor()->isSaving());
        // Again the same button as before, which means that the editor outlived its own save.
        QCOMPARE(keyboardFocus(shown.window.get()), save);
    }

  private:
    // Replaced by init() and dropped by cleanup(), so it is null between tests.
    std::unique_ptr<ScriptedStore> m_store;
};

// Supplies main() with a QApplication and runs the private slots. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(EmailsPageTest)
#include "emails-page-test.moc"
