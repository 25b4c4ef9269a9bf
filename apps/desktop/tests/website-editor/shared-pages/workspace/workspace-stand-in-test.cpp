// The workspace end to end against the stand-in services and the real renderer:
// the session restored from the keychain channel, the sample website and trips
// loaded, an edit saved, published at the public origin and still there after a
// restart.
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/participants-rows.h"
#include "support/stand-in-session.h"
#include "support/workspace-fixtures.h"
#include "website-editor/form-answers/form-templates.h"
#include "website-editor/form-answers/forms-page.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/trips/trip-editor.h"
#include "website-editor/trips/trip-participants.h"
#include "website-editor/trips/trip-payment-review.h"
#include "website-editor/trips/trip-timeline.h"

#include <QPlainTextEdit>

#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// Reads the label the user sees. The tests also ask `saveStatus()` on the workspace, which need
// not prove that the text reached the screen.
QString saveStatusShown(EditorWorkspace& workspace) {
    return workspace.findChild<QLabel*>(QStringLiteral("SaveStatus"))->text();
}

// The Timeline & Automation tab of the trip `tripId`, opened from the trips
// list and loaded; null when it does not show.
TripTimeline* openTimeline(EditorWorkspace& workspace, const char* tripId) {
    // Goes back to the trips list first, so it also works when the trip is already open: the old
    // editor is left and a new one is made. Callers must drop any timeline pointer they held and
    // use the returned one.
    EditorState& state = workspace.editorState();
    workspace.showTrips();
    state.openTrip(tripWithId(state, tripId));
    // The trip editor shown (the one closed before may wait for its deletion).
    TripEditor* editor = nullptr;
    // Looks again at each try and leaves the editor in `editor`. The wait's own result is not
    // needed, as a null editor leads to the null return below.
    QTest::qWaitFor([&] { return (editor = shownChild<TripEditor>(&workspace)) != nullptr; }, 20000);
    QPushButton* tab = editor ? buttonNamed(editor, QStringLiteral("Timeline & Automation")) : nullptr;
    if (!tab)
        return nullptr;
    QTest::mouseClick(tab, Qt::LeftButton);
    // The cast gives null when the tab did not open or shows something else. The drafts are then
    // waited for, because the tiles come from events fetched after the tab opens.
    auto* timeline = qobject_cast<TripTimeline*>(editor->tabView());
    if (!timeline || !QTest::qWaitFor([timeline] { return !timeline->drafts().loading(); }, 20000))
        return nullptr;
    QCoreApplication::processEvents(); // the tiles laid out
    return timeline;
}

// The names of the timeline's tiles, as assistive technology reads them.
QStringList tileNames(TripTimeline* timeline) {
    // Each name carries the title, the type and the date, such as "Check your kit list, Note ·
    // 2027-05-20", with "Unsaved" added for an edited event. One comparison therefore checks text
    // and state together.
    QStringList names;
    const QAbstractItemModel* tiles = timeline->tileList()->model();
    for (int row = 0; row < tiles->rowCount(); ++row)
        names << tiles->index(row, 0).data(Qt::AccessibleTextRole).toString();
    return names;
}

} // namespace

class WorkspaceStandInTest : public QObject {
    Q_OBJECT

  private slots:
    void editSavedAndLoadedAfterARestart() {
        SignedInStandIn run;
        // On failure the output of the services is shown, since the reason for a failed start is
        // found there.
        QVERIFY2(run.start(), run.standIn.output().constData());
        const Settings& settings = run.settings;

        auto workspace = openConsoleWorkspace(settings);
        QVERIFY(workspace->websiteLoaded());
        EditorState& state = workspace->editorState();
        // Facts of the sample data. They show that trips and stored seat counts were really loaded
        // before anything is edited.
        QCOMPARE(state.trips().size(), 6);
        const TripDraftPtr alpine = tripWithId(state, "trip-alpine-medicine-2026");
        QCOMPARE(alpine->startDate, QStringLiteral("2027-06-12"));
        QCOMPARE(alpine->storedRemainingSeats, std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(saveStatusShown(*workspace), QStringLiteral("Changes saved"));

        // The edited field is the browser title, by which the page is also looked up later: it is
        // found as "Our Team" here and as "Meet the team" after the restart.
        state.editPage(*pageTitled(state, QStringLiteral("Our Team")), PageDraft::browserTitleField,
                       QStringLiteral("Meet the team"));
        QCOMPARE(saveStatusShown(*workspace), QStringLiteral("1 unsaved change"));
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Save & publish")), Qt::LeftButton);
        // Relies on the click having made the workspace busy before it returns; otherwise the wait
        // would end before the save began. The two minutes leave room for the real renderer and
        // the publishing.
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->busy(), 120000);
        QCOMPARE(state.pendingCount(), 0);
        // If publishing failed, the message shown is the text of the failure dialog when one is
        // open, and the plain status otherwise.
        QVERIFY2(workspace->saveStatus() == QStringLiteral("Published"),
                 qPrintable(shownDialog("SaveFailedDialog")
                                ? shownDialog("SaveFailedDialog")->findChild<QLabel*>("DialogText")->text()
                                : workspace->saveStatus()));
        // The public origin serves the edited page.
        const HttpReply teamPage = run.standIn.exchange(run.standIn.siteUrl(), "GET", QStringLiteral("/team/"));
        // Asked of the public site and not of the editor, so it proves that the page was rendered
        // and delivered, not just saved.
        QCOMPARE(teamPage.status, 200);
        QVERIFY(teamPage.body.contains("Meet the team"));

        // An immediate Publish website announces the same site and uploads nothing.
        run.standIn.waitForLine("ready");
        // Counts the successful uploads logged so far. The check that there are some matters: if
        // the log line were worded differently, both counts would be 0 and the comparison further
        // down would pass for nothing.
        const qsizetype uploads = run.standIn.output().count("api POST /hosting/assets-upload 200");
        QVERIFY(uploads > 0);
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Publish website")), Qt::LeftButton);
        // First waits for publishing to begin, then for it to end. With the second wait alone, a
        // publish that had not started yet would look finished.
        QTRY_VERIFY(workspace->publishing());
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->publishing(), 120000);
        // The notice may be on show or still queued behind an earlier one, so both places are
        // searched.
        QVERIFY(NoticeArea::of(workspace->window())->current().startsWith(QStringLiteral("Sandbox published: ")) ||
                NoticeArea::of(workspace->window())->waiting().join('\n').contains(QStringLiteral("Sandbox published: ")));
        run.standIn.waitForLine("ready");
        // An unchanged count means the second publish sent no assets, as the site was the same as
        // the one just published.
        QCOMPARE(run.standIn.output().count("api POST /hosting/assets-upload 200"), uploads);

        // The old workspace is destroyed before the new one opens, so nothing can be handed over
        // in memory. This also ends the life of `state`, which is why the new editor state gets a
        // name of its own.
        workspace.reset(); // a restart of the console
        workspace = openConsoleWorkspace(settings);
        QVERIFY(workspace->websiteLoaded());
        EditorState& reloaded = workspace->editorState();
        const PageDraftPtr team = pageTitled(reloaded, QStringLiteral("Meet the team"));
        QVERIFY(team);
        QCOMPARE(team->field(PageDraft::browserTitleField),
                 std::optional<QString>(QStringLiteral("Meet the team")));
        QCOMPARE(reloaded.pendingCount(), 0);
    }

    // A question reworded in the Forms page's Templates tab is saved by Save &
    // publish and is there after Reload saved changes, the form still open.
    void formTemplateEditSavedAndReloaded() {
        // The path covered here runs from a form's question through the website draft to the saved
        // website and back into a form that stays open during the reload.
        SignedInStandIn run;
        QVERIFY2(run.start(), run.standIn.output().constData());
        auto workspace = openConsoleWorkspace(run.settings);
        QVERIFY(workspace->websiteLoaded());
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Forms")), Qt::LeftButton);
        FormsPage* page = nullptr;
        QTRY_VERIFY((page = workspace->findChild<FormsPage*>(QStringLiteral("ops-forms-page"))) && page->isVisible());
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Templates")), Qt::LeftButton);
        FormTemplates* templates = page->templates();
        auto* table = templates->findChild<QTableView*>(QStringLiteral("FormTemplatesTable"));
        // The search narrows the table to two rows, so the checks and the click on row 0 do not
        // depend on how many templates the sample website has.
        QTest::keyClicks(templates->findChild<QLineEdit*>(QStringLiteral("FormTemplatesSearch")),
                         QStringLiteral("contact/"));
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("Contact Us"));
        QCOMPARE(table->model()->index(1, 0).data().toString(), QStringLiteral("Sold Out / Waitlist"));
        // Item views take mouse events on their viewport, so the click goes there, at the centre
        // of a cell in the first row; clicking any column of the row is meant to select its
        // template.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 3)).center());
        QVERIFY(templates->selected());

        QLineEdit* question = fieldLabelled(templates, QStringLiteral("Question: email"));
        QVERIFY(question);
        giveKeyboard(question);
        // Selects the old wording so that the typed text replaces it instead of being added to it.
        question->selectAll();
        QTest::keyClicks(question, QStringLiteral("Your e-mail address"));
        // The template belongs to a page of the website, so its edit counts as one pending website
        // change, unlike the timeline edit in the next test.
        QCOMPARE(workspace->editorState().pendingCount(), 1);
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Save & publish")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->busy(), 120000);
        QVERIFY2(workspace->saveStatus() == QStringLiteral("Published"),
                 qPrintable(shownDialog("SaveFailedDialog")
                                ? shownDialog("SaveFailedDialog")->findChild<QLabel*>("DialogText")->text()
                                : workspace->saveStatus()));

        // Remembers which page object is in use. The reloaded text equals the text just typed, so
        // the text could not show that a reload took place; a different page object can.
        const PageDraftPtr before = templates->selected()->page;
        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Reload saved changes"));
        QTRY_VERIFY(pageTitled(workspace->editorState(), QStringLiteral("Contact Us")) != before);
        QTRY_VERIFY(!workspace->busy());
        // The template is still selected after the pages were replaced, and the checks that follow
        // read the form again to see that it shows the reloaded page.
        QVERIFY(templates->selected());
        QCOMPARE(templates->selected()->title(), QStringLiteral("Contact Us"));
        QCOMPARE(fieldLabelled(templates, QStringLiteral("Question: email"))->text(),
                 QStringLiteral("Your e-mail address"));
        QCOMPARE(workspace->editorState().pendingCount(), 0);
    }

    // A note's title typed in a trip's timeline, and no website edit: Reload
    // saved changes asks first and says the note's edits will be lost; "Keep
    // editing" keeps the text, "Load saved website" drops it, and the timeline
    // opened next fetches the saved note.
    void timelineEditAskedAboutBeforeAReload() {
        SignedInStandIn run;
        QVERIFY2(run.start(), run.standIn.output().constData());
        auto workspace = openConsoleWorkspace(run.settings);
        QVERIFY(workspace->websiteLoaded());
        TripTimeline* timeline = openTimeline(*workspace, "trip-alpine-medicine-2026");
        QVERIFY(timeline);
        // The position is -1 when no tile has that name; the check then prints the names that are
        // there.
        const int row = tileNames(timeline).indexOf(QStringLiteral("Check your kit list, Note · 2027-05-20"));
        QVERIFY2(row >= 0, qPrintable(tileNames(timeline).join(u'\n')));
        TimelineTileList* tiles = timeline->tileList();
        QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {},
                          tiles->visualRect(tiles->model()->index(row, 0)).center());
        QLineEdit* title = fieldLabelled(timeline, QStringLiteral("Note title"));
        QVERIFY(title);
        giveKeyboard(title);
        // Moves the cursor to the end without selecting, so the typed words are added: "Check your
        // kit list" becomes "Check your kit list and boots".
        title->end(false);
        QTest::keyClicks(title, QStringLiteral(" and boots"));
        // Timeline edits are kept apart from the website's pending changes. The count stays 0, so
        // the reload has to look at the timeline drafts as well before it decides that nothing
        // would be lost.
        QCOMPARE(workspace->editorState().pendingCount(), 0);
        const QString question = QStringLiteral(
            "This replaces unsaved timeline edits with the saved events: the edits of 1 event type (Note) in 1 trip "
            "will be lost. Save those events first if you want to keep them.");

        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Reload saved changes"));
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("LoadSavedWebsiteDialog"))));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("DialogText"))->text(), question);
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Keep editing")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("LoadSavedWebsiteDialog")));
        // Declining must leave the workspace at rest, with no reload begun behind the dialog.
        QVERIFY(!workspace->busy());
        QCOMPARE(title->text(), QStringLiteral("Check your kit list and boots"));
        // Opening the trip again makes a new timeline, so finding the edit there, marked as
        // unsaved, shows that it is kept outside the widget it was typed in.
        timeline = openTimeline(*workspace, "trip-alpine-medicine-2026");
        QVERIFY(timeline);
        QVERIFY2(tileNames(timeline).contains(QStringLiteral("Check your kit list and boots, Note · 2027-05-20 · Unsaved")),
                 qPrintable(tileNames(timeline).join(u'\n')));

        // The same question must come a second time: having answered "Keep editing" once does not
        // count as consent to lose the edits.
        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Reload saved changes"));
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("LoadSavedWebsiteDialog"))));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("DialogText"))->text(), question);
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Load saved website")), Qt::LeftButton);
        // The reload closes the selected trip, which serves as the sign that the trips were
        // replaced. The loaded and idle state is waited for after that, because it could still be
        // the state from before the reload.
        QTRY_VERIFY(!workspace->editorState().selectedTrip()); // the saved trips are loaded
        QTRY_VERIFY_WITH_TIMEOUT(workspace->websiteLoaded() && !workspace->busy(), 20000);
        timeline = openTimeline(*workspace, "trip-alpine-medicine-2026");
        QVERIFY(timeline);
        QVERIFY2(tileNames(timeline).contains(QStringLiteral("Check your kit list, Note · 2027-05-20")),
                 qPrintable(tileNames(timeline).join(u'\n')));
        // The old title is back on the tile, and the drafts no longer hold a change for notes, so
        // a later reload would have nothing to ask about on their account.
        QVERIFY(!timeline->drafts().isChanged(QStringLiteral("note")));
    }

    // Two kinds of change to trips, an added product and a removed trip, are saved separately and
    // then read back together by a new workspace.
    void pricedProductsAndARemovalSavedAndReadBack() {
        SignedInStandIn run;
        QVERIFY2(run.start(), run.standIn.output().constData());
        const Settings& settings = run.settings;

        auto workspace = openConsoleWorkspace(settings);
        QVERIFY(workspace->websiteLoaded());
        EditorState& state = workspace->editorState();
        state.openTrip(tripWithId(state, "trip-bighorn-2026"));
        auto* editor = workspace->findChild<TripEditor*>();
        QVERIFY(editor);
        QVERIFY(buttonNamed(editor, "Spots & payments"));
        QTest::mouseClick(buttonNamed(editor, "Spots & payments"), Qt::LeftButton);
        QTRY_VERIFY(buttonNamed(editor, "Add product"));
        QTest::mouseClick(buttonNamed(editor, "Add product"), Qt::LeftButton);
        QTRY_VERIFY(fieldLabelled(editor, "Product title"));
        // Two levels up from the title field is the block of the new product. Searching inside it
        // keeps the price from going into a field of the same name elsewhere in the editor.
        QWidget* addOn = fieldLabelled(editor, "Product title")->parentWidget()->parentWidget();
        QTest::keyClicks(fieldLabelled(addOn, "Product title"), "Rafting day");
        // Typed in dollars and stored in cents: 120.5 becomes 12050, the value read back at the
        // end.
        QTest::keyClicks(fieldLabelled(addOn, "Total price (USD)"), "120.5");
        QTest::mouseClick(buttonNamed(editor, "Save & publish"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->busy(), 120000);
        QVERIFY2(workspace->saveStatus() == QStringLiteral("Published"),
                 qPrintable(shownDialog("SaveFailedDialog")
                                ? shownDialog("SaveFailedDialog")->findChild<QLabel*>("DialogText")->text()
                                : QString()));
        QCOMPARE(state.pendingCount(), 0);

        // The gravel trip, never in the catalogue, removed and saved.
        state.openTrip(tripWithId(state, "trip-gravel-medicine-2026"));
        // An editor closed earlier may still exist while it waits for deletion, so the first one
        // found could belong to the other trip. The trip id picks the right one.
        editor = nullptr;
        for (TripEditor* made : workspace->findChildren<TripEditor*>()) {
            if (made->bindings().tripId == "trip-gravel-medicine-2026")
                editor = made;
        }
        QVERIFY(editor);
        QTest::mouseClick(editor->findChild<QPushButton*>("RemoveTrip"), Qt::LeftButton);
        QTRY_VERIFY(shownDialog("MessageDialog"));
        QTest::mouseClick(buttonNamed(shownDialog("MessageDialog"), "Remove trip"), Qt::LeftButton);
        // The trip leaves the editor state as soon as the removal is confirmed, yet counts as one
        // pending change: the saved website still has it until the draft is saved.
        QTRY_VERIFY(!tripWithId(state, "trip-gravel-medicine-2026"));
        QCOMPARE(state.pendingCount(), 1);
        // Saves the draft directly, without the button that also publishes, so the removal is
        // tested through the other way of saving.
        workspace->saveDraft();
        // The pending change has to be gone before the workspace is closed, or the restart could
        // read the trips from before the removal.
        QTRY_COMPARE_WITH_TIMEOUT(state.pendingCount(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->busy(), 120000);

        workspace.reset(); // a restart of the console
        workspace = openConsoleWorkspace(settings);
        QVERIFY(workspace->websiteLoaded());
        EditorState& reloaded = workspace->editorState();
        QVERIFY(!tripWithId(reloaded, "trip-gravel-medicine-2026"));
        const Json addOns = reloaded.tripCatalog()["trip-bighorn-2026"]["add_ons"];
        QCOMPARE(addOns.size(), std::size_t(1));
        QCOMPARE(textOf(addOns[0]["title"]), QStringLiteral("Rafting day"));
        QCOMPARE_JSON(addOns[0]["total_price"], Json(12050));
        // The deposit was left blank, and it must be stored as null and not as 0, which would be a
        // price.
        QCOMPARE_JSON(addOns[0]["deposit_price"], Json());
    }

    // Alpine Medicine's bookings in the Participants tab, as a new user meets
    // them: Maya Chen's due balance collected and the table reloaded with her
    // booking paid; Noah Kim's first collection needing his authentication.
    void participantsOfTheSampleTrip() {
        SignedInStandIn run;
        QVERIFY2(run.start(), run.standIn.output().constData());
        auto workspace = openConsoleWorkspace(run.settings);
        QVERIFY(workspace->websiteLoaded());
        EditorState& state = workspace->editorState();
        state.openTrip(tripWithId(state, "trip-alpine-medicine-2026"));
        auto* editor = workspace->findChild<TripEditor*>();
        QVERIFY(editor);
        QTest::mouseClick(buttonNamed(editor, "Participants"), Qt::LeftButton);
        TripParticipants* tab = qobject_cast<TripParticipants*>(editor->tabView());
        QVERIFY(tab);
        QTRY_VERIFY(!tab->isLoading());
        QCOMPARE(tab->loadError(), QString());
        // The table has eight rows, but the summary counts five bookings, because it covers the
        // confirmed ones.
        QCOMPARE(tab->table()->model()->rowCount(), 8);
        QCOMPARE(shownTextStartingWith(tab, "5 confirmed"),
                 QStringLiteral("5 confirmed bookings · $14,440.00 paid · $13,580.00 remaining"));

        // The booking's id is part of its button's object name, which is how the test finds the
        // button of one row among many with the same text.
        const QString maya = QStringLiteral("3f1c2a9e-5b7d-4e21-9a6c-1d2e3f4a5b61");
        QTest::mouseClick(participantsButton(tab, QStringLiteral("collect-balance-") + maya), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog("TripBalanceCollection")));
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirm-due-balance"), Qt::LeftButton);
        // The Close button becomes usable once the collection has ended, so it serves as the sign
        // that the result is on show.
        QTRY_VERIFY(buttonNamed(dialog, "Close")->isEnabled());
        QCOMPARE(shownTextStartingWith(dialog, "Payment verified"), QStringLiteral("Payment verified."));
        QCOMPARE(shownTextStartingWith(dialog, "Remaining"), QStringLiteral("Remaining: $0.00"));
        // A paid booking has no balance left to collect, so its button is gone, even while the
        // dialog is still open.
        QVERIFY(!participantsButton(tab, QStringLiteral("collect-balance-") + maya));
        // The collected amount moves from one side to the other: 14,440 + 3,895 = 18,335 paid and
        // 13,580 - 3,895 = 9,685 remaining. The sum stays at 28,020.
        QCOMPARE(shownTextStartingWith(tab, "5 confirmed"),
                 QStringLiteral("5 confirmed bookings · $18,335.00 paid · $9,685.00 remaining"));
        QTest::mouseClick(buttonNamed(dialog, "Close"), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog("TripBalanceCollection"));

        const QString noah = QStringLiteral("3f1c2a9e-5b7d-4e21-9a6c-1d2e3f4a5b67");
        // Brings the row into view first; its button is then waited for, as it may not exist while
        // the row is out of sight.
        tab->table()->showRow(6);
        QTRY_VERIFY(participantsButton(tab, QStringLiteral("collect-balance-") + noah));
        QTest::mouseClick(participantsButton(tab, QStringLiteral("collect-balance-") + noah), Qt::LeftButton);
        QTRY_VERIFY((dialog = shownDialog("TripBalanceCollection")));
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirm-due-balance"), Qt::LeftButton);
        QTRY_VERIFY(buttonNamed(dialog, "Close")->isEnabled());
        // The collection ends without an error and without money: the dialog says what is needed,
        // and the next check makes sure that it does not also claim a verified payment.
        QCOMPARE(shownTextStartingWith(dialog, "Customer"),
                 QStringLiteral("Customer authentication is required. The balance is still due."));
        QVERIFY(shownTextStartingWith(dialog, "Verified").isEmpty());
        QTest::mouseClick(buttonNamed(dialog, "Close"), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog("TripBalanceCollection"));
    }

    // A payment's details in the sample trip: Sam Patel's refund, whose first
    // answer is lost, sent again as the same request and then in the history
    // once; evidence for Jonas Weber's dispute, which then is under review.
    void paymentDetailsOfTheSampleTrip() {
        // Covers the risky part of a refund: the request may have succeeded although its answer
        // was lost, so trying again must not pay the money out twice.
        SignedInStandIn run;
        QVERIFY2(run.start(), run.standIn.output().constData());
        auto workspace = openConsoleWorkspace(run.settings);
        EditorState& state = workspace->editorState();
        state.openTrip(tripWithId(state, "trip-alpine-medicine-2026"));
        auto* editor = workspace->findChild<TripEditor*>();
        QTest::mouseClick(buttonNamed(editor, "Participants"), Qt::LeftButton);
        TripParticipants* tab = qobject_cast<TripParticipants*>(editor->tabView());
        QTRY_VERIFY(!tab->isLoading());

        const QString sam = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e49");
        tab->table()->showRow(5);
        QTRY_VERIFY(participantsButton(tab, QStringLiteral("review-payment-") + sam));
        QTest::mouseClick(participantsButton(tab, QStringLiteral("review-payment-") + sam), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog("TripPaymentReview")));
        QTRY_VERIFY(!dialog->findChild<TripPaymentReview*>()->isLoading());
        QCOMPARE(shownTextStartingWith(dialog, "Available"), QStringLiteral("Available to refund: $9,790.00"));
        fieldLabelled(dialog, "Refund amount (USD)")->setText(QStringLiteral("250"));
        dialog->findChild<QPushButton*>("review-sandbox-refund")->click();
        QPushButton* confirm = dialog->findChild<QPushButton*>("confirm-sandbox-refund");
        // The amount typed as 250 appears as $250.00 in the name of the confirming button, so the
        // user sees the exact sum before agreeing.
        QCOMPARE(confirm->accessibleName(), QStringLiteral("Refund $250.00 in sandbox"));
        confirm->click();
        // After the lost answer the same button offers to repeat the same request. The error text
        // keeps the status code 502, so the user knows the result is unknown and not refused.
        QTRY_COMPARE(confirm->accessibleName(), QStringLiteral("Retry same refund request"));
        QVERIFY(shownTextStartingWith(dialog, "Bad state: Refund result was not confirmed.").endsWith("(502)"));
        confirm->click();
        QTRY_VERIFY(!shownTextStartingWith(dialog, "Refund $250.00 · succeeded").isEmpty());
        QTRY_VERIFY(!dialog->findChild<TripPaymentReview*>()->isLoading());
        // The total is 250 and not 500, although the button was pressed twice: the repeated
        // request was taken as the one already sent.
        QCOMPARE(shownTextStartingWith(dialog, "Successful refunds"), QStringLiteral("Successful refunds: $250.00"));
        // Counts the refund blocks by the start of their object names, leaving out hidden ones.
        // Exactly one must show, so the history agrees with the total.
        int refunds = 0;
        for (QWidget* block : dialog->findChildren<QWidget*>(QRegularExpression("^refund-re_")))
            refunds += block->isVisibleTo(dialog) ? 1 : 0;
        QCOMPARE(refunds, 1);
        buttonNamed(dialog, "Close")->click();
        QTRY_VERIFY(!shownDialog("TripPaymentReview"));

        const QString jonas = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e43");
        tab->table()->showRow(1);
        QTRY_VERIFY(participantsButton(tab, QStringLiteral("review-payment-") + jonas));
        participantsButton(tab, QStringLiteral("review-payment-") + jonas)->click();
        QTRY_VERIFY((dialog = shownDialog("TripPaymentReview")));
        // The button carries the dispute's id and appears when the payment's details have loaded,
        // so waiting for it also waits for the loading.
        QTRY_VERIFY(dialog->findChild<QPushButton*>("submit-evidence-du_alpineWeber1"));
        dialog->findChild<QPushButton*>("submit-evidence-du_alpineWeber1")->click();
        QDialog* evidence = nullptr;
        QTRY_VERIFY((evidence = shownDialog("TripDisputeEvidence")));
        evidence->findChild<QPlainTextEdit*>("dispute-evidence-text")->setPlainText("Signed delivery record.");
        // The evidence is entered, reviewed and then confirmed, in that order; the dialog stays
        // open afterwards to show the new status.
        evidence->findChild<QPushButton*>("review-dispute-evidence")->click();
        evidence->findChild<QPushButton*>("confirm-dispute-evidence")->click();
        QTRY_COMPARE(shownTextStartingWith(evidence, "Current"), QStringLiteral("Current dispute status: under_review"));
        buttonNamed(evidence, "Close")->click();
        QTRY_VERIFY(!shownDialog("TripDisputeEvidence"));
        // The payment dialog underneath must take over the new status too, without being closed
        // and opened again. The evidence button is then gone, so the same dispute cannot be
        // answered twice from there.
        QTRY_VERIFY(!shownTextStartingWith(dialog, "$1,000.00 · under_review").isEmpty());
        QVERIFY(!dialog->findChild<QPushButton*>("submit-evidence-du_alpineWeber1"));
        buttonNamed(dialog, "Close")->click();
        QTRY_VERIFY(!shownDialog("TripPaymentReview"));
    }
};

QTEST_MAIN(WorkspaceStandInTest)
#include "workspace-stand-in-test.moc"
