// The workspace driven as a user would: it loads the saved website and the trip
// catalogue from fake services, navigates, and saves through "Save & publish".
#include "emails/email-templates-store.h"
#include "emails/emails-page.h"
#include "emails/google-sender-store.h"
#include "foundation/errors.h"
#include "settings/ops-users-store.h"
#include "support/bus-reading.h"
#include "support/fake-browser-path.h"
#include "support/fake-http-service.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/manual-gate.h"
#include "support/run-task.h"
#include "support/sample-website.h"
#include "support/task-failure.h"
#include "support/trip-record-fixtures.h"
#include "support/workspace-fixtures.h"
#include "website-editor/favicon-links/favicon-links-page.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/editing/media-library-scope.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/shared-pages/workspace/section-editor.h"
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
#include "website-editor/trips/trip-timeline.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The stored session that FakeServices starts with. Its token is what the header checks expect
// after "Bearer ", and tests that switch sessions use "second-token" so the two can be told apart.
const OpsSession session(QStringLiteral("workspace-token"), QStringLiteral("ops.admin@tarnwick.test"));

// The website and catalogue services on loopback, with the session the
// workspace restores or signs in, and the publication when it works.
class FakeServices : public FakeWebsiteApi {
  public:
    // What a restore finds. It starts filled, so a test meets the sign-in dialog only after
    // emptying it. It is read at the time of the restore, so a test may change it after the
    // workspace is open.
    std::optional<OpsSession> stored = session;
    // What the sign-in dialog returns. Empty stands for a dialog the user dismissed, which is the
    // default here.
    std::optional<OpsSession> signedIn;
    // Counted before the gate is awaited, so a restore that is still held already shows up in the
    // number.
    int restores = 0;
    // Holds each restore until the test opens it.
    ManualGate* restoreGate = nullptr;
    // Counts how often sign-in was asked for. A test that expects a silent restore, or a failure
    // without a question, compares this with 0.
    int dialogs = 0;
    // Tokens of the publications that succeeded. A refused one throws before it is appended, so
    // the length of the list is the number of confirmed publications.
    QStringList publishedWith;
    // False by default, so a save that stores everything still ends in "Saved · not published"
    // with the failure dialog open. Tests of the fully published outcome must turn it on before
    // they save.
    bool publicationWorks = false;

    // The callbacks capture this object by pointer, so it must outlive the workspace that holds
    // them. The tests declare the fake before the workspace, and C++ destroys locals in reverse
    // order, which keeps that rule.
    WorkspaceServices services() {
        WorkspaceServices result;
        result.settings = settings();
        // A coroutine lambda keeps its captures in the closure and not in the coroutine frame. The
        // stored callable must therefore stay alive while a restore is suspended at the gate.
        result.restoreSession = [this]() -> QCoro::Task<std::optional<OpsSession>> {
            ++restores;
            // With no gate set there is nothing to wait for. With one, the stored session is read
            // after the gate opens, so a change made during the wait counts.
            if (restoreGate)
                co_await restoreGate->opened();
            // A copy: GCC 12 moves a member named in co_return, which would empty the next restore.
            std::optional<OpsSession> restored = stored;
            co_return restored;
        };
        result.signInDialog = [this](QWidget*) -> QCoro::Task<std::optional<OpsSession>> {
            ++dialogs;
            co_return signedIn;
        };
        // The progress sink is ignored. The token is recorded, so a test can tell which session
        // the publication was made with.
        result.publishSavedWebsite = [this](QString token, ProgressSink) -> QCoro::Task<Json> {
            // The error leaves through the awaited task, and the save dialog shows it with the
            // "Bad state: " prefix, as saveSendsTheDocumentsAndTheChangedTrips expects.
            if (!publicationWorks)
                throw StateError(QStringLiteral("Publication was not confirmed."));
            publishedWith.append(token);
            co_return Json::object();
        };
        return result;
    }
};

// Builds the services from the fake and passes them to the overload that takes WorkspaceServices.
// Tests that must alter the services first, such as the one with its own authentication address,
// call that overload themselves. The default width of 1280 is one at which
// narrowWindowScrollsSideways sees no horizontal scroll bar.
std::unique_ptr<EditorWorkspace> openWorkspace(FakeServices& fake, QSize size = QSize(1280, 820)) {
    return openWorkspace(fake.services(), size);
}

QString labelText(QWidget* root, const char* objectName) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(objectName));
    return label ? label->text() : QStringLiteral("<none>");
}

// Finds the button by its idle text, which changes while a save runs, so this works only between
// saves. It returns without waiting for the save to end. A failed QVERIFY marks the test as failed
// but returns only from this helper, so the calling test runs on.
void clickSave(EditorWorkspace& workspace) {
    QPushButton* save = buttonNamed(&workspace, QStringLiteral("Save & publish"));
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
}

// Returns the record with this document id from a posted body, or null when the body has none. The
// pointer leads into the static body, so it is good only until the next call, which parses another
// request over it.
const Json* sentDocument(const RecordedRequest& request, const char* id) {
    static Json body;
    body = parseJson(request.body);
    for (const Json& record : body["documents"]) {
        if (record["document_id"] == id)
            return &record;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as separate tests. Each one builds its own fake services and then
// its own workspace, so no website, session or request count carries over from one to the next.
// Widgets are found by object name or visible text, which makes those strings part of what is
// tested.
class EditorWorkspaceTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this after each test function and each data row. Several saves here end with a
    // failure dialog on screen, which must not be left for the next test.
    void cleanup() { rejectShownDialogs(); }

    // ---------------------------------------------------------------- loading

    void firstLoadGivesTheTripsTheirCatalogueSpots() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        // Nothing is awaited before this check: the helper hands the workspace over when its first
        // load has already ended, whether well or badly.
        QVERIFY(workspace->websiteLoaded());
        QVERIFY(!workspace->loadError());
        QCOMPARE(workspace->saveStatus(), QStringLiteral("Changes saved"));
        QCOMPARE(NoticeArea::of(workspace.get())->current(),
                 QStringLiteral("Saved website loaded. Preview opens the approved design."));
        // The notice takes the place of the trips footnote on the bottom line; the two never overlap.
        auto* notice = workspace->findChild<QLabel*>(QStringLiteral("Notice"));
        auto* footnote = workspace->findChild<QLabel*>(QStringLiteral("TripsFootnote"));
        QVERIFY(notice && notice->isVisible() && footnote);
        // Moves the footnote's rectangle into workspace coordinates, because its own geometry is
        // relative to its parent. The notice's geometry is used as it is, so the comparison needs
        // the notice to be a direct child of the workspace.
        const QRect footnoteArea(footnote->mapTo(workspace.get(), QPoint(0, 0)), footnote->size());
        // Either the footnote is hidden or it lies clear of the notice. Dismissing the notice must
        // then bring it back.
        QVERIFY(!footnote->isVisible() || !footnoteArea.intersects(notice->geometry()));
        NoticeArea::of(workspace.get())->dismiss();
        QVERIFY(footnote->isVisible());
        EditorState& state = workspace->editorState();
        // The spots taken over from the catalogue do not count as edits: six trips are present and
        // the pending count is still 0.
        QCOMPARE(state.trips().size(), 6);
        QCOMPARE(state.pendingCount(), 0);

        const TripDraftPtr alpine = tripWithId(state, QStringLiteral("trip-alpine-medicine-2026"));
        QCOMPARE(alpine->startDate, QStringLiteral("2026-03-01"));
        QCOMPARE(alpine->endDate, QStringLiteral("2026-03-08"));
        // The draft holds seat numbers as text. With 12 seats in total and 12 filled, 0 remain,
        // and the trip's website record reads "waitlist". Bighorn below has 7 remaining and reads
        // "booking".
        QCOMPARE(alpine->totalSeats, QStringLiteral("12"));
        QCOMPARE(alpine->filledSeats, QStringLiteral("12"));
        QCOMPARE(alpine->storedRemainingSeats, std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(textOf(alpine->websiteRecord["availability"]), QStringLiteral("waitlist"));
        const TripDraftPtr bighorn = tripWithId(state, QStringLiteral("trip-bighorn-2026"));
        QCOMPARE(bighorn->storedRemainingSeats, std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(textOf(bighorn->websiteRecord["availability"]), QStringLiteral("booking"));
        QVERIFY(state.tripCatalog().contains("trip-reef-rescue-2025"));

        // The app opens on the Trips section with nothing pending.
        QCOMPARE(labelText(workspace.get(), "BreadcrumbArea"), QStringLiteral("Public Content"));
        QCOMPARE(labelText(workspace.get(), "BreadcrumbPlace"), QStringLiteral("Trips"));
        QCOMPARE(labelText(workspace.get(), "SaveStatus"), QStringLiteral("Changes saved"));
        // The sidebar marks the current entry through the dynamic property "selected", so the test
        // reads the property and not the button's look.
        QVERIFY(buttonNamed(workspace.get(), QStringLiteral("Trips"))->property("selected").toBool());
        QVERIFY(!buttonNamed(workspace.get(), QStringLiteral("Pages"))->property("selected").toBool());
        QCOMPARE(fake.dialogs, 0);
    }

    // The first load may restore a session but must not open the sign-in dialog. With nothing
    // stored it stops before any request, and the error view offers the retry.
    void firstLoadWithoutASessionShowsTheErrorViewAndNeverAsksForSignIn() {
        FakeServices fake;
        fake.stored.reset();
        auto workspace = openWorkspace(fake);
        QCOMPARE(
            workspace->loadError(),
            std::optional<QString>(QStringLiteral(
                "The saved Tarnwick website could not be loaded. Check your connection and try again.")));
        QCOMPARE(labelText(workspace.get(), "LoadErrorText"), *workspace->loadError());
        QCOMPARE(fake.dialogs, 0);
        // The missing session is noticed before the network is used, so the website service sees
        // no request.
        QCOMPARE(fake.count("GET", "/website/documents"), 0);

        fake.stored = session; // "Try again" restores again
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Try again")), Qt::LeftButton);
        QTRY_VERIFY(workspace->websiteLoaded());
        QVERIFY(!workspace->loadError());
        // One restore belongs to the failed first load and one to the retry. The second finds the
        // session, so the load goes through without a dialog.
        QCOMPARE(fake.restores, 2);
        QCOMPARE(fake.dialogs, 0);
    }

    // Each row names a fault for loadFailuresEndInANotice to set up, and the exact notice it must
    // give. The prefix is the same in each row, and the rest is the text of the error that stopped
    // the load.
    void loadFailuresEndInANotice_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("notice");
        QTest::newRow("everything archived")
            << "archived"
            << "Could not load saved website: Bad state: No saved Tarnwick website was found.";
        // Two home documents that are both live leave no single home to pick, so the load fails
        // instead of taking one of them.
        QTest::newRow("two live homes") << "two homes"
                                        << "Could not load saved website: Bad state: Too many elements";
        // Far below the reply cap; the console stays up and shows its error view.
        QTest::newRow("document nested 100,000 deep")
            << "deep"
            << "Could not load saved website: FormatException: JSON nested 512 levels deep or more.";
        // The documents arrive in this case, but the website counts as loaded only when the trip
        // catalogue has arrived as well.
        QTest::newRow("catalogue refused")
            << "catalogue"
            << "Could not load saved website: Bad state: Sandbox trip service failed (500). "
               "Your edits are still here.";
    }

    void loadFailuresEndInANotice() {
        // QFETCH looks a column up by the variable's name, so these names and types must match the
        // addColumn calls. The fault must be in place before the workspace opens, because opening
        // starts the load.
        QFETCH(QString, fault);
        QFETCH(QString, notice);
        FakeServices fake;
        if (fault == "archived") {
            for (Json& document : fake.documents)
                document["archived_at"] = "2026-01-01T00:00:00Z";
        } else if (fault == "two homes") {
            // The copy gets an id of its own, so the reply holds two different live homes and not
            // one record sent twice.
            Json home = savedDocument(fake.documents, "home");
            home["document_id"] = "home-2";
            fake.documents.push_back(home);
        } else if (fault == "deep") {
            // The deep document is spliced in as text. A normal reply is encoded first and loses
            // its closing "]}", then one more record and a new "]}" are added. This relies on
            // "documents" being the last key of the encoded object. The 100,000 opening brackets
            // are matched by as many closing ones, so the reply is valid JSON and only its depth
            // is at fault.
            QByteArray reply =
                encodeJson(Json{{"contract_version", "website-edit-v1"}, {"documents", fake.documents}});
            reply.chop(2); // "]}"
            reply += R"(,{"document_id":"page-deep","document_type":"page","content":{"deep":)" +
                     QByteArray(100000, '[') + QByteArray(100000, ']') +
                     R"(},"content_version":1,"archived_at":null}]})";
            fake.api.route("GET", "/website/documents", FakeResponse::json(200, reply));
        } else {
            // This branch takes any fault name not matched above. A new data row therefore needs a
            // branch of its own, or it will test the refused catalogue.
            fake.api.route("GET", "/sandbox/trips", FakeResponse::json(500, "{}"));
        }
        auto workspace = openWorkspace(fake);
        QCOMPARE(NoticeArea::of(workspace.get())->current(), notice);
        QVERIFY(!workspace->websiteLoaded());
        QVERIFY(workspace->loadError()); // the first load shows the error view
        QVERIFY(!workspace->busy());
        // After a failed load the status does not claim that anything is saved, although nothing
        // has been edited.
        QCOMPARE(workspace->saveStatus(), QStringLiteral("Unsaved changes"));
    }

    // The number of document requests shows whether a reload took place: 1 after opening, 2 after
    // the reload without a question, still 2 after "Keep editing", and 3 once the replacement is
    // confirmed.
    void reloadAsksFirstOnlyWhenEditsArePending() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        QCOMPARE(fake.count("GET", "/website/documents"), 1);

        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Reload saved changes"));
        QTRY_COMPARE(fake.count("GET", "/website/documents"), 2); // nothing pending: no question
        // The count rises when the request arrives, before its reply has been applied. The edit
        // below must wait until the reload has ended, or the reload could replace it.
        QTRY_VERIFY(!workspace->busy());

        EditorState& state = workspace->editorState();
        const PageDraftPtr story = pageTitled(state, QStringLiteral("Our Story"));
        state.editPage(*story, PageDraft::browserTitleField, QStringLiteral("Our story so far"));
        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Reload saved changes"));
        QDialog* dialog = nullptr;
        // The assignment inside the condition is repeated on each try, so the pointer is set as
        // soon as the dialog appears. The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("LoadSavedWebsiteDialog"))));
        QCOMPARE(labelText(dialog, "DialogTitle"), QStringLiteral("Load the saved website?"));
        QCOMPARE(labelText(dialog, "DialogText"),
                 QStringLiteral("This replaces unsaved working edits with the database draft. Preview or save "
                                "your edits first if you want to keep them."));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Keep editing")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("LoadSavedWebsiteDialog")));
        // Gives a reload that was wrongly started the chance to run before the count is checked.
        // Without it the check could pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(fake.count("GET", "/website/documents"), 2);
        QCOMPARE(state.pendingCount(), 1);

        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Reload saved changes"));
        // The dialog is looked up anew, since the pointer from the first question belongs to a
        // dialog that has been closed.
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("LoadSavedWebsiteDialog"))));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Load saved website")), Qt::LeftButton);
        QTRY_COMPARE(fake.count("GET", "/website/documents"), 3);
        QTRY_VERIFY(workspace->websiteLoaded());
        QCOMPARE(state.pendingCount(), 0);
        // The page is fetched from the state again and not read through the earlier draft, because
        // a reload replaces the working drafts. The title is back to the saved one.
        QCOMPARE(pageTitled(state, QStringLiteral("Our Story"))->field(PageDraft::browserTitleField),
                 std::optional<QString>(QStringLiteral("Our Story")));
    }

    // ---------------------------------------------------------------- saving

    void saveSendsTheDocumentsAndTheChangedTrips() {
        // One trip and one page are edited. Both travel in the single post of the website
        // documents, and the trip goes to the catalogue as well, with a request of its own.
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        const TripDraftPtr bighorn = tripWithId(state, QStringLiteral("trip-bighorn-2026"));
        // The draft is changed inside the callable given to editTrip, and the trip then counts as
        // pending. With the page below, the header reads 2 unsaved changes.
        state.editTrip(*bighorn, [&] { bighorn->title = QStringLiteral("Bighorn Backcountry Medicine"); });
        const PageDraftPtr team = pageTitled(state, QStringLiteral("Our Team"));
        state.editPage(*team, PageDraft::browserTitleField, QStringLiteral("Meet the team"));
        QCOMPARE(labelText(workspace.get(), "SaveStatus"), QStringLiteral("2 unsaved changes"));

        clickSave(*workspace);
        QTRY_VERIFY(!workspace->busy());
        QCOMPARE(fake.count("POST", "/website/documents"), 1);
        // Only the trip whose row changed is sent to the catalogue.
        QCOMPARE(fake.tripSaves(), 1);
        QCOMPARE(fake.count("PUT", "/sandbox/trips/trip-bighorn-2026"), 1);
        const Json put = parseJson(fake.api.requests("PUT", "/sandbox/trips/trip-bighorn-2026").first().body);
        QCOMPARE(textOf(put["trip"]["title"]), QStringLiteral("Bighorn Backcountry Medicine"));
        QCOMPARE_JSON(put["expected_version"], 2);
        // The saved trip record carries the catalogue's spots.
        const RecordedRequest post = fake.api.requests("POST", "/website/documents").first();
        // This trip was not edited, yet it is in the post: the save sends unchanged documents too,
        // while the catalogue gets only the changed row.
        const Json* alpine = sentDocument(post, "trip-alpine-medicine-2026");
        QVERIFY(alpine);
        // The draft's text "12" leaves as the number 12, and the 0 remaining seats keep the
        // availability at "waitlist".
        QCOMPARE_JSON((*alpine)["content"]["total_seats"], 12);
        QCOMPARE_JSON((*alpine)["content"]["remaining_seats"], 0);
        QCOMPARE(textOf((*alpine)["content"]["availability"]), QStringLiteral("waitlist"));
        QCOMPARE(post.header("authorization"), QByteArray("Bearer workspace-token"));

        // Saved, but the publication was refused.
        QCOMPARE(state.pendingCount(), 0);
        // Storing and publishing are judged apart. The edits are stored, so none stay pending, and
        // a publication that fails afterwards changes only the status and opens the dialog.
        QCOMPARE(workspace->saveStatus(), QStringLiteral("Saved · not published"));
        QCOMPARE(labelText(workspace.get(), "SaveStatus"), QStringLiteral("Saved · not published"));
        QDialog* dialog = shownDialog(QStringLiteral("SaveFailedDialog"));
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "DialogTitle"),
                 QStringLiteral("Changes saved; publishing needs attention"));
        QCOMPARE(labelText(dialog, "DialogText"), QStringLiteral("Bad state: Publication was not confirmed."));
        // A refused publication says nothing against the session, so it is kept. Compare
        // rejectedSessionIsForgottenBySave, where a 401 drops it.
        QVERIFY(workspace->connection().session()); // kept
    }

    void publishedSaveNamesThePublicSite() {
        FakeServices fake;
        fake.publicationWorks = true;
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        state.editPage(*pageTitled(state, QStringLiteral("Our Team")), PageDraft::browserTitleField,
                       QStringLiteral("Team"));
        clickSave(*workspace);
        QTRY_VERIFY(!workspace->busy());
        // Comparing the whole list also shows that the website was published once and not twice.
        QCOMPARE(fake.publishedWith, QStringList{QStringLiteral("workspace-token")});
        QCOMPARE(workspace->saveStatus(), QStringLiteral("Published"));
        QCOMPARE(labelText(workspace.get(), "SaveStatus"), QStringLiteral("Published"));
        NoticeArea* notices = NoticeArea::of(workspace.get());
        // The notice from loading may still be on display, in which case the new one waits behind
        // it. Either place is accepted, so the test does not depend on how long a notice stays.
        QVERIFY(notices->current() == QStringLiteral("Changes published to www.tarnwick.test") ||
                notices->waiting().contains(QStringLiteral("Changes published to www.tarnwick.test")));
        QVERIFY(!shownDialog(QStringLiteral("SaveFailedDialog")));
    }

    void invalidTripRowStopsTheSaveBeforeAnyRequest() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        // Drops the requests of the first load, so that the empty list checked below speaks for
        // the save alone.
        fake.api.clearRequests();
        EditorState& state = workspace->editorState();
        const TripDraftPtr reef = tripWithId(state, QStringLiteral("trip-reef-rescue-2025"));
        // The trip now starts on 9 November and ends on 2 November. An end before the start is
        // what makes the row invalid.
        state.editTrip(*reef, [&] {
            reef->startDate = QStringLiteral("2025-11-09");
            reef->endDate = QStringLiteral("2025-11-02");
        });
        clickSave(*workspace);
        QTRY_VERIFY(!workspace->busy());
        QVERIFY(fake.api.requests().isEmpty());
        QCOMPARE(workspace->saveStatus(), QStringLiteral("Changes not saved"));
        QCOMPARE(state.pendingCount(), 1);
        // The save copies the draft's dates into the catalogue row before it checks the row. When
        // the check fails the row is not rolled back, and the edit stays pending.
        const Json& row = state.tripCatalog()["trip-reef-rescue-2025"];
        QCOMPARE(textOf(row["start_date"]), QStringLiteral("2025-11-09")); // the copied dates stay
        QCOMPARE(textOf(row["end_date"]), QStringLiteral("2025-11-02"));
        QDialog* dialog = shownDialog(QStringLiteral("SaveFailedDialog"));
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "DialogTitle"), QStringLiteral("Changes were not saved"));
        QCOMPARE(labelText(dialog, "DialogText"),
                 QStringLiteral("Bad state: Invalid saved trip configuration."));
    }

    void failedCatalogueSaveAfterTheDocumentsReadsNotSaved() {
        FakeServices fake;
        // Makes the third trip save fail, so the test needs at least three changed trips to reach
        // it.
        fake.failingTripSave = 3;
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        // The three edits are equal in kind, and the test does not say which trip is refused, so
        // it does not depend on the order in which rows are sent.
        for (const char* id : {"trip-alpine-medicine-2026", "trip-bighorn-2026", "trip-reef-rescue-2025"}) {
            const TripDraftPtr trip = tripWithId(state, id);
            state.editTrip(*trip, [&] { trip->title += QStringLiteral(" (new)"); });
        }
        clickSave(*workspace);
        QTRY_VERIFY(!workspace->busy());
        QCOMPARE(fake.count("POST", "/website/documents"), 1);
        QCOMPARE(fake.tripSaves(), 3);
        // The documents and two trips have been accepted by now, but the save counts as a whole.
        // All three trips stay pending, so the next save covers them again.
        QCOMPARE(workspace->saveStatus(), QStringLiteral("Changes not saved"));
        QCOMPARE(state.pendingCount(), 3);
        QDialog* dialog = shownDialog(QStringLiteral("SaveFailedDialog"));
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "DialogTitle"), QStringLiteral("Changes were not saved"));
        QCOMPARE(labelText(dialog, "DialogText"),
                 QStringLiteral("Bad state: Sandbox trip service failed (500). Your edits are still here."));
    }

    // An edit typed while the save waits on the network is not marked saved.
    void editTypedDuringTheSaveStaysPending() {
        FakeServices fake;
        // Holds back the reply to the post for 1.5 seconds, which leaves time to edit while the
        // save is under way.
        fake.saveDelay = std::chrono::milliseconds(1500);
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        const PageDraftPtr team = pageTitled(state, QStringLiteral("Our Team"));
        const PageDraftPtr story = pageTitled(state, QStringLiteral("Our Story"));
        state.editPage(*team, PageDraft::browserTitleField, QStringLiteral("Team"));
        state.editPage(*story, PageDraft::browserTitleField, QStringLiteral("Story"));

        clickSave(*workspace);
        // Once the request has arrived, its content is fixed. Edits made before this point might
        // still have been sent, and the test would prove nothing.
        QTRY_COMPARE(fake.count("POST", "/website/documents"), 1);
        QVERIFY(workspace->busy());
        state.editPage(*team, PageDraft::browserTitleField, QStringLiteral("Team, typed during the save"));
        // Removing a trip is tried as well as typing, because it is pending in another way:
        // through the list of removed trips and not through a changed draft.
        const TripDraftPtr ski = tripWithId(state, QStringLiteral("trip-backcountry-ski"));
        state.removeTrip(*ski);
        // The wait is set to 10 seconds, since the delayed reply alone takes 1.5 of the 5 seconds
        // that Qt Test allows by default.
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->busy(), 10000);

        // Our Story was not touched after the save began, so it is now clean. Our Team was edited
        // again and stays dirty. That page and the removed trip make the 2 pending changes.
        QVERIFY(!story->dirty);
        QVERIFY(team->dirty);
        QCOMPARE(state.removedTrips(), QList<TripDraftPtr>{ski});
        QCOMPARE(state.pendingCount(), 2);
        QCOMPARE(labelText(workspace.get(), "SaveStatus"), QStringLiteral("2 unsaved changes"));
        // What was sent is what the team page held when the save began.
        const Json* sent = sentDocument(fake.api.requests("POST", "/website/documents").first(), "page-team");
        // The title edited through browserTitleField travels as "title" in the document's content.
        QCOMPARE(textOf((*sent)["content"]["title"]), QStringLiteral("Team"));
    }

    // While a save runs: one save only, no reload, and the header says so.
    void saveRunsAlone() {
        FakeServices fake;
        fake.saveDelay = std::chrono::milliseconds(1500);
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        state.editPage(*pageTitled(state, QStringLiteral("Our Team")), PageDraft::browserTitleField,
                       QStringLiteral("Team"));

        // The button is found before the click, since its text changes as soon as the save is
        // running.
        QPushButton* save = buttonNamed(workspace.get(), QStringLiteral("Save & publish"));
        QTest::mouseClick(save, Qt::LeftButton);
        workspace->saveDraft(); // as a second click or an editor's own save would
        QVERIFY(workspace->busy());
        QTRY_COMPARE(fake.count("POST", "/website/documents"), 1);
        QVERIFY(buttonNamed(workspace.get(), QStringLiteral("Saving & publishing…")));
        QVERIFY(!buttonNamed(workspace.get(), QStringLiteral("Saving & publishing…"))->isEnabled());
        // The separate publish button is closed off too, so a publication cannot start beside the
        // running save.
        QVERIFY(!buttonNamed(workspace.get(), QStringLiteral("Publish website"))->isEnabled());
        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Reload saved changes"));
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->busy(), 10000);
        // A reload or a question that was only put off until the save ended would appear here,
        // before the counts are checked.
        QCoreApplication::processEvents();
        QCOMPARE(fake.count("POST", "/website/documents"), 1);
        QCOMPARE(fake.count("GET", "/website/documents"), 1); // the reload was refused
        QVERIFY(!shownDialog(QStringLiteral("LoadSavedWebsiteDialog")));
        QVERIFY(buttonNamed(workspace.get(), QStringLiteral("Save & publish"))->isEnabled());
    }

    void manualReloadSaysItIsLoading() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        // Replaced after the first load, so only the reload is slow. The handler encodes the
        // fake's documents when the request comes in, and thus answers with whatever they hold
        // then.
        fake.api.route("GET", "/website/documents", [&fake](const RecordedRequest&) {
            FakeResponse response = FakeResponse::json(
                200,
                encodeJson(Json{{"contract_version", "website-edit-v1"}, {"documents", fake.documents}}));
            response.delay = std::chrono::milliseconds(1500);
            return response;
        });
        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Reload saved changes"));
        // The menu action need not have begun the load by the time it returns, so the busy state
        // is waited for.
        QTRY_VERIFY(workspace->busy());
        QVERIFY(buttonNamed(workspace.get(), QStringLiteral("Loading saved website…")));
        workspace->saveDraft(); // refused: the website is being loaded
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->busy(), 10000);
        QCOMPARE(fake.count("POST", "/website/documents"), 0);
        // The button shows its idle text again, which is also the text clickSave looks for.
        QVERIFY(buttonNamed(workspace.get(), QStringLiteral("Save & publish")));
    }

    void saveBeforeAnyLoadIsRefused() {
        FakeServices fake;
        // With the catalogue refused the first load fails, so the workspace has no website that it
        // could save.
        fake.api.route("GET", "/sandbox/trips", FakeResponse::json(500, "{}"));
        auto workspace = openWorkspace(fake);
        // Clears the notice about the failed load. Otherwise current() could still return that one
        // and not the refusal.
        NoticeArea::of(workspace.get())->dismiss();
        workspace->saveDraft();
        QCOMPARE(NoticeArea::of(workspace.get())->current(),
                 QStringLiteral("Load the saved website and sandbox trip catalog before saving."));
        // The refusal comes before anything asynchronous starts, so these checks need no waiting.
        QVERIFY(!workspace->busy());
        QCOMPARE(fake.count("POST", "/website/documents"), 0);
    }

    void rejectedSessionIsForgottenBySave() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        state.editPage(*pageTitled(state, QStringLiteral("Our Team")), PageDraft::browserTitleField,
                       QStringLiteral("Team"));
        // Set after the load, so the session was accepted at first and is rejected only when the
        // save posts.
        fake.api.route("POST", "/website/documents", FakeResponse::json(401, "{}"));
        clickSave(*workspace);
        QTRY_VERIFY(!workspace->busy());
        // A 401 means the token is of no more use. Keeping it would make the next save fail in the
        // same way without trying a restore.
        QVERIFY(!workspace->connection().session());
        QCOMPARE(workspace->saveStatus(), QStringLiteral("Changes not saved"));
        QCOMPARE(labelText(shownDialog(QStringLiteral("SaveFailedDialog")), "DialogText"),
                 QStringLiteral("An active Ops administrator session is required to save the website."));
        // The next save restores again.
        const int restores = fake.restores;
        // Now the post fails for a reason that has nothing to do with the session. Only the
        // restore at the start of this second save matters here, not its outcome.
        fake.api.route("POST", "/website/documents", FakeResponse::json(500, "{}"));
        rejectShownDialogs();
        clickSave(*workspace);
        QTRY_VERIFY(!workspace->busy());
        // The edit is still pending, and the save had to fetch a session first. That adds exactly
        // one restore.
        QCOMPARE(fake.restores, restores + 1);
    }

    void dismissedSignInDuringASaveSendsNothing() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        // Both steps are needed to reach the dialog. If only the held session were forgotten, a
        // restore would bring it back silently. With nothing stored either, the save has to ask.
        workspace->connection().forgetSession();
        fake.stored.reset();
        EditorState& state = workspace->editorState();
        state.editPage(*pageTitled(state, QStringLiteral("Our Team")), PageDraft::browserTitleField,
                       QStringLiteral("Team"));
        clickSave(*workspace);
        QTRY_VERIFY(!workspace->busy());
        QCOMPARE(fake.dialogs, 1);
        QCOMPARE(fake.count("POST", "/website/documents"), 0);
        QCOMPARE(state.pendingCount(), 1);
        // A dismissed sign-in counts as a save that never started, not as a failure. The status
        // goes back to what it was and no dialog opens, while the pending count still holds the
        // edit.
        QCOMPARE(workspace->saveStatus(), QStringLiteral("Changes saved"));
        QVERIFY(!shownDialog(QStringLiteral("SaveFailedDialog")));
    }

    // ---------------------------------------------------------------- navigation

    void pagesTabsAndTheSaveArea() {
        // Follows one path through the sidebar and the page tabs. The save area disappears for
        // Favicon & Links alone, and the workspace remembers that tab while other sections are
        // shown.
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        auto* saveArea = workspace->findChild<QWidget*>(QStringLiteral("SaveArea"));

        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Pages")), Qt::LeftButton);
        QCOMPARE(state.section(), WebsiteSection::home); // Pages from Trips opens Home
        QCOMPARE(labelText(workspace.get(), "BreadcrumbPlace"), QStringLiteral("Pages"));
        QVERIFY(buttonNamed(workspace.get(), QStringLiteral("Home"))->property("selected").toBool());

        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Favicon & Links")), Qt::LeftButton);
        QVERIFY(workspace->faviconSelected());
        QVERIFY(!buttonNamed(workspace.get(), QStringLiteral("Home"))->property("selected").toBool());
        // isHidden() asks about the area itself, not its ancestors, so it tells a deliberate hide
        // from a parent that is not on screen.
        QVERIFY(saveArea->isHidden());
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Trips")), Qt::LeftButton);
        QVERIFY(!saveArea->isHidden());
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Pages")), Qt::LeftButton);
        QVERIFY(workspace->faviconSelected()); // the tab survives
        QVERIFY(saveArea->isHidden());
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Media")), Qt::LeftButton);
        QVERIFY(!saveArea->isHidden()); // Media keeps the save area
        QCOMPARE(labelText(workspace.get(), "BreadcrumbPlace"), QStringLiteral("Media"));
        QVERIFY(!buttonNamed(workspace.get(), QStringLiteral("Pages"))->property("selected").toBool());

        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Pages")), Qt::LeftButton);
        // Choosing an ordinary page tab ends the remembered favicon choice and brings the save
        // area back.
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("About Us")), Qt::LeftButton);
        QCOMPARE(state.section(), WebsiteSection::aboutUs);
        QVERIFY(!workspace->faviconSelected());
        QVERIFY(!saveArea->isHidden());
    }

    void pageTabsShowTheSectionEditorAndTheFaviconPage() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        // Picks the section editor that would be on screen, as the workspace may contain more than
        // one. It is called anew for each check because the editor shown can change with the tab.
        // It gives null when none is shown.
        auto sectionEditor = [&] {
            for (SectionEditor* editor : workspace->findChildren<SectionEditor*>())
                if (editor->isVisibleTo(workspace.get()))
                    return editor;
            return static_cast<SectionEditor*>(nullptr);
        };
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Pages")), Qt::LeftButton);
        // The tabs read as page tabs on the accessibility bus, the chosen one selected.
        auto* panel = workspace->findChild<QWidget*>(QStringLiteral("PagesPanel"));
        QVERIFY(panel);
        QCOMPARE(pageTabs(panel),
                 (QStringList{"Home", "About Us", "Opportunities", "Contact Us", "Menu & Footer", "Favicon & Links"}));
        QCOMPARE(chosenTabs(panel), QStringList{"Home"});
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("About Us")), Qt::LeftButton);
        QCOMPARE(sectionEditor()->section(), WebsiteSection::aboutUs);
        QCOMPARE(chosenTabs(panel), QStringList{"About Us"});
        // Our Story is the third page of its section, which is index 2.
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Our Story")), Qt::LeftButton);
        QCOMPARE(sectionEditor()->selectedPage(), 2);
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Opportunities")), Qt::LeftButton);
        QCOMPARE(sectionEditor()->section(), WebsiteSection::opportunities);
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("About Us")), Qt::LeftButton);
        // The chosen page is not remembered across sections: after a visit to Opportunities, About
        // Us starts at its first page again.
        QCOMPARE(sectionEditor()->selectedPage(), 0);

        // "Save draft" is the workspace's Save & publish; while it runs it reads "Saving…".
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Save draft")), Qt::LeftButton);
        QVERIFY(workspace->busy());
        // Searched for inside the editor, so the header's own button cannot be taken for it.
        QPushButton* saving = buttonNamed(sectionEditor(), QStringLiteral("Saving…"));
        QVERIFY(saving && !saving->isEnabled());
        QTRY_VERIFY(!workspace->busy());
        // Nothing was edited in this test, and the documents are posted all the same. An empty
        // pending list does not cancel a save.
        QCOMPARE(fake.count("POST", "/website/documents"), 1);
        QVERIFY(buttonNamed(sectionEditor(), QStringLiteral("Save draft")));
        QCOMPARE(state.pendingCount(), 0);

        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Favicon & Links")), Qt::LeftButton);
        auto* favicon = workspace->findChild<FaviconLinksPage*>();
        QVERIFY(favicon && favicon->isVisibleTo(workspace.get()));
        QCOMPARE(chosenTabs(panel), QStringList{"Favicon & Links"});
    }

    void tripsClosesTheOpenTrip() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        state.openTrip(tripWithId(state, QStringLiteral("trip-bighorn-2026")));
        QVERIFY(workspace->findChild<QLabel*>()); // redrawn for the trip
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Media")), Qt::LeftButton);
        // The trip stays open behind the Media screen, and the Trips entry carries emphasis
        // meanwhile. The click below then closes the trip and shows the list.
        QVERIFY(buttonNamed(workspace.get(), QStringLiteral("Trips"))->property("emphasis").toBool());
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Trips")), Qt::LeftButton);
        QVERIFY(!state.selectedTrip());
        QCOMPARE(workspace->activeTool(), WorkspaceTool::None);
    }

    void emailScreenIsKeptAndHidesTheSaveArea() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Email")), Qt::LeftButton);
        // Opening a tool first has to obtain a session, which is asynchronous, so the switch is
        // waited for.
        QTRY_COMPARE(workspace->activeTool(), WorkspaceTool::Email);
        // A QPointer turns null when its widget is deleted. The comparison after the detour
        // through Media therefore shows that the same screen was kept, not that a new one was made
        // at the same address.
        QPointer<QWidget> email = workspace->emailsPage();
        QVERIFY(email && email->isVisible());
        QCOMPARE(email->objectName(), QStringLiteral("ops-email-page"));
        QVERIFY(workspace->findChild<QWidget*>(QStringLiteral("SaveArea"))->isHidden());
        QCOMPARE(labelText(workspace.get(), "BreadcrumbArea"), QStringLiteral("Operations"));

        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Media")), Qt::LeftButton);
        QVERIFY(!email->isVisible());
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Email")), Qt::LeftButton);
        QTRY_COMPARE(workspace->activeTool(), WorkspaceTool::Email);
        QCOMPARE(workspace->emailsPage(), email.data()); // the same screen, as it was left
        QVERIFY(email->isVisible());
    }

    void toolOpeningsNeedASession() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        // The held session and the stored one both have to go. If either remained, the tool would
        // open without the dialog.
        workspace->connection().forgetSession();
        fake.stored.reset();
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Forms")), Qt::LeftButton);
        QTRY_COMPARE(fake.dialogs, 1);
        // Lets the code that follows the dismissed dialog run, so that a tool opened in spite of
        // the dismissal would be seen.
        QCoreApplication::processEvents();
        QCOMPARE(workspace->activeTool(), WorkspaceTool::None); // dismissed: the screen stays
        triggerMenu(workspace.get(), "ops-settings-menu", QStringLiteral("Ops Users"));
        QTRY_COMPARE(fake.dialogs, 2);
        QCOMPARE(workspace->activeTool(), WorkspaceTool::None);

        // From here the dialog yields a session. Nothing is stored yet, so this opening still
        // asks, which makes three dialogs in total.
        fake.signedIn = session;
        triggerMenu(workspace.get(), "ops-settings-menu", QStringLiteral("Ops Users"));
        QTRY_COMPARE(workspace->activeTool(), WorkspaceTool::OpsUsers);
        QCOMPARE(labelText(workspace.get(), "BreadcrumbArea"), QStringLiteral("Settings"));
        QVERIFY(workspace->findChild<QWidget*>(QStringLiteral("ops-users-page")));
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Forms")), Qt::LeftButton);
        QTRY_COMPARE(workspace->activeTool(), WorkspaceTool::Forms);
        QVERIFY(workspace->findChild<QWidget*>(QStringLiteral("ops-forms-page")));
        // Still three: the session gained while opening Ops Users is held by the workspace and
        // serves Forms without another question.
        QCOMPARE(fake.dialogs, 3);
    }

    // Each opening of Ops Users makes a new store with the token of that moment;
    // the screen lists the authentication service's users with it.
    void opsUsersToolUsesTheTokenOfItsOpening() {
        FakeServices fake;
        // The users come from a server of their own, so the requests recorded here are not mixed
        // with those to the website service.
        FakeHttpService auth;
        auth.route("GET", "/auth/ops/users", [](const RecordedRequest&) {
            return FakeResponse::json(200, encodeJson(Json{
                {"contract_version", "tarnwick-ops-users-v1"},
                {"users", Json::array({{{"email", "ops.admin@tarnwick.test"}, {"status", "active"},
                                        {"created_at", "2025-01-06T09:00:00Z"},
                                        {"updated_at", "2025-01-06T09:00:00Z"}}})},
                {"current_email", "ops.admin@tarnwick.test"}}));
        });
        // The services are changed before the workspace is built from them, as the authentication
        // address has to point to the second server.
        WorkspaceServices services = fake.services();
        services.settings.authBaseUrl = auth.url();
        auto workspace = openWorkspace(services);
        QVERIFY(!workspace->opsUsersStore());
        triggerMenu(workspace.get(), "ops-settings-menu", QStringLiteral("Ops Users"));
        QTRY_COMPARE(workspace->activeTool(), WorkspaceTool::OpsUsers);
        QCOMPARE(workspace->opsUsersStore()->token(), session.token());
        QWidget* page = workspace->findChild<QWidget*>(QStringLiteral("ops-users-page"));
        QVERIFY(page && page->isVisible());
        QTRY_COMPARE(auth.requests("GET", "/auth/ops/users").size(), 1);
        // The label for the user's own account appears because the reply's current_email matches
        // the one user listed.
        QTRY_VERIFY(page->findChild<QLabel*>(QStringLiteral("OpsUserOwnAccount")));
        QCOMPARE(auth.requests().at(0).header("authorization"), QByteArray("Bearer workspace-token"));

        // A new session, then Ops Users again: Refresh goes with the new token.
        workspace->connection().forgetSession();
        fake.stored = OpsSession(QStringLiteral("second-token"), QStringLiteral("ops.admin@tarnwick.test"));
        triggerMenu(workspace.get(), "ops-settings-menu", QStringLiteral("Ops Users"));
        // Waits for the token and not for the active tool. The tool is Ops Users already, so
        // waiting for that would pass before the new store exists.
        QTRY_COMPARE(workspace->opsUsersStore()->token(), QStringLiteral("second-token"));
        // The page found at the first opening is used again. It stays in place while the store
        // behind it is exchanged.
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Refresh")), Qt::LeftButton);
        QTRY_COMPARE(auth.requests("GET", "/auth/ops/users").size(), 2);
        QCOMPARE(auth.requests().at(1).header("authorization"), QByteArray("Bearer second-token"));
    }

    // The Email screen is bound to the store of the tool's first opening: it
    // lives on with its open template and typed text, and never reloads by itself.
    void emailToolKeepsTheStoreOfItsFirstOpening() {
        FakeServices fake;
        fake.api.route("GET", "/email-templates", FakeResponse::json(200, R"({
            "contract_version": "tarnwick-email-templates-v1", "mode": "live", "selection_version": 0,
            "templates": [{"id": "welcome", "kind": "trip", "name": "Welcome", "subject": "Welcome aboard",
                           "body": "Hello", "format": "text", "version": 1, "days_before_due": null,
                           "payment_confirmation": false}],
            "variables": []})"));
        // Both helpers read the recorded requests afresh at each call, so they can be polled by
        // the waiting macros.
        const auto templateLoads = [&fake] { return fake.api.requests("GET", "/email-templates"); };
        const auto senderLoads = [&fake] { return fake.api.requests("GET", "/email-sender"); };
        auto workspace = openWorkspace(fake);
        QVERIFY(!workspace->emailTemplatesStore());
        QVERIFY(!workspace->googleSenderStore());
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Email")), Qt::LeftButton);
        QTRY_COMPARE(workspace->activeTool(), WorkspaceTool::Email);
        QCOMPARE(workspace->emailTemplatesStore()->token(), session.token());
        QCOMPARE(workspace->googleSenderStore()->token(), session.token());
        // Held weakly, so a page deleted and rebuilt during the detour below would show up as
        // null.
        QPointer<EmailsPage> page = qobject_cast<EmailsPage*>(workspace->emailsPage());
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->listedTemplates().size(), 1);
        QCOMPARE(templateLoads().at(0).header("authorization"), QByteArray("Bearer workspace-token"));
        page->openTemplate(0);
        // The keys go in after the existing text, so the subject becomes "Welcome aboard typed".
        // That text is the sign that the page was not rebuilt.
        QTest::keyClicks(fieldLabelled(page->editor(), QStringLiteral("Subject")), QStringLiteral(" typed"));

        // Trips, a new session, then Email again: the same page as it was left.
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Trips")), Qt::LeftButton);
        QVERIFY(!page->isVisible());
        workspace->connection().forgetSession();
        fake.stored = OpsSession(QStringLiteral("second-token"), QStringLiteral("ops.admin@tarnwick.test"));
        const int restores = fake.restores;
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Email")), Qt::LeftButton);
        // The second opening does ask for a session and gets the new token. The checks below show
        // that the page and its stores stay as they were in spite of this.
        QTRY_COMPARE(fake.restores, restores + 1);
        QTRY_COMPARE(workspace->activeTool(), WorkspaceTool::Email);
        QCOMPARE(workspace->emailsPage(), page.data());
        QVERIFY(page->isVisible());
        QCOMPARE(fieldLabelled(page->editor(), QStringLiteral("Subject"))->text(),
                 QStringLiteral("Welcome aboard typed"));
        // The templates were not fetched again. A reload here could put the typed subject at risk.
        QCOMPARE(templateLoads().size(), 1);
        QCOMPARE(workspace->emailTemplatesStore()->token(), session.token()); // the second pair went unused
        QCOMPARE(workspace->googleSenderStore()->token(), session.token());
        QCOMPARE(senderLoads().size(), 1); // the sending account's panel was made once so far

        // The page's calls still go with the first opening's token.
        QTest::mouseClick(buttonNamed(page->editor(), QStringLiteral("All templates")), Qt::LeftButton);
        // Leaving the editor with a changed subject asks first, so the changes have to be
        // discarded before the list comes back.
        QTest::mouseClick(buttonNamed(page->editor(), QStringLiteral("Discard changes")), Qt::LeftButton);
        // The list appears only after the discard has been handled, so its button is waited for
        // before it is clicked.
        QTRY_VERIFY(buttonNamed(page, QStringLiteral("Refresh templates")));
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Refresh templates")), Qt::LeftButton);
        QTRY_COMPARE(templateLoads().size(), 2);
        QCOMPARE(templateLoads().at(1).header("authorization"), QByteArray("Bearer workspace-token"));
        // The list came back with a new sending-account panel, which loaded with the same token.
        QTRY_COMPARE(senderLoads().size(), 2);
        for (const RecordedRequest& load : senderLoads())
            QCOMPARE(load.header("authorization"), QByteArray("Bearer workspace-token"));
    }

    void narrowWindowScrollsSideways() {
        FakeServices fake;
        auto workspace = openWorkspace(fake, QSize(900, 700));
        // At 900 wide the window is narrower than the layout allows. The content keeps its minimum
        // width and the scroll area moves it, so the sidebar and header below keep their fixed
        // sizes too.
        auto* scroll = workspace->findChild<QScrollArea*>(QStringLiteral("WorkspaceScroll"));
        QVERIFY(scroll->horizontalScrollBar()->isVisible());
        QCOMPARE(scroll->widget()->width(), EditorWorkspace::minimumLayoutWidth);
        QCOMPARE(workspace->findChild<QWidget*>(QStringLiteral("Sidebar"))->width(),
                 EditorWorkspace::sidebarWidth);
        QCOMPARE(workspace->findChild<QWidget*>(QStringLiteral("WorkspaceHeader"))->height(),
                 EditorWorkspace::headerHeight);
        workspace->resize(1280, 700);
        // At 1280 the content fits, and the scroll bar goes once the new layout has been worked
        // out.
        QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
    }

    void previewOpensThePublicHomePage() {
        FakeServices fake;
        // Stands in for the browser and records what it is started with, so the test opens no real
        // window.
        FakeBrowserPath browser;
        auto workspace = openWorkspace(fake);
        NoticeArea::of(workspace.get())->dismiss();
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Preview website")), Qt::LeftButton);
        QVERIFY(browser.waitForLaunches(1));
        // Comparing the complete list shows one launch with one argument, the public home page.
        QCOMPARE(browser.launches(),
                 QList<QStringList>{QStringList{QStringLiteral("https://www.tarnwick.test/")}});
        QCOMPARE(NoticeArea::of(workspace.get())->current(),
                 QStringLiteral("Hosted preview opened. Save & publish to show your latest changes."));
    }

    // ---------------------------------------------------------------- bindings

    void tripBindingsStayWithTheirTrip() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        state.openTrip(tripWithId(state, QStringLiteral("trip-bighorn-2026")));
        // Taken while this trip is open. The rest of the test shows that the bindings keep to it
        // when another trip is opened.
        const TripEditorBindings bighorn = boundTripEditorBindings(*workspace, "trip-bighorn-2026");
        const TripDraftPtr glacier = state.addTrip(QStringLiteral("Glacier Medicine")); // opens it
        const TripEditorBindings fresh = boundTripEditorBindings(*workspace, glacier->id);
        QCOMPARE(state.selectedTrip(), glacier);
        QCOMPARE(bighorn.tripId, QStringLiteral("trip-bighorn-2026"));
        QCOMPARE(bighorn.trip, tripWithId(state, QStringLiteral("trip-bighorn-2026")));
        QVERIFY(bighorn.inSavedCatalog());
        QCOMPARE(fresh.trip, glacier);
        // A trip that was just added is not in the saved catalogue until a save puts it there.
        QVERIFY(!fresh.inSavedCatalog());
        QVERIFY(bighorn.websiteLoaded());
        QVERIFY(!bighorn.busy());
        QCOMPARE(bighorn.state, &state);

        // The finance callbacks reach the finance endpoints of their own trip, with the session's token.
        const auto refused = [](const RecordedRequest&) { return FakeResponse::json(500, "{}"); };
        fake.api.routePrefix("GET", QStringLiteral("/sandbox/ops/trips/"), refused);
        fake.api.routePrefix("POST", QStringLiteral("/sandbox/ops/trips/"), refused);
        const QString payment = QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001");
        const QString booking = QStringLiteral("0b7c5a5e-1f1d-4c3a-9b2e-5d6f7a8b9c0d");
        // The elements of a braced list are evaluated from left to right, and taskFailure gives
        // the outcome of each call before the next begins. The requests are thus recorded in the
        // order written, which the path comparison below relies on.
        const QStringList failures{
            taskFailure(bighorn.loadTripParticipants()),
            taskFailure(bighorn.loadTripPaymentReview(payment, 100000)),
            taskFailure(bighorn.refundTripPayment(payment, Json{{"request_id", "r"}, {"amount", 1}})),
            taskFailure(bighorn.submitTripDisputeEvidence(payment, QStringLiteral("du_1"), Json::object())),
            taskFailure(bighorn.collectTripBalance(booking))};
        QCOMPARE(failures.first(), QStringLiteral("Bad state: Could not load trip financial data (500)."));
        const QString trip = QStringLiteral("/sandbox/ops/trips/trip-bighorn-2026");
        QStringList paths;
        for (const RecordedRequest& request : fake.api.requests()) {
            // The requests of the first load are in the same record and are passed over here.
            if (request.path.startsWith(QStringLiteral("/sandbox/ops/"))) {
                paths << request.path;
                QCOMPARE(request.header("authorization"), QByteArray("Bearer workspace-token"));
            }
        }
        QCOMPARE(paths, QStringList({trip + "/trip-plans", trip + "/payments/" + payment + "/review",
                                     trip + "/payments/" + payment + "/refunds",
                                     trip + "/payments/" + payment + "/disputes/du_1/evidence",
                                     trip + "/bookings/" + booking + "/collect-final-payment"}));
    }

    // A finance call the service refuses for the session forgets it: the next one restores again.
    void financeAuthFailureForgetsTheSession() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        fake.api.route("GET", QStringLiteral("/sandbox/ops/trips/trip-bighorn-2026/trip-plans"),
                       FakeResponse::json(401, "{}"));
        // Obtains the session beforehand, so the restore counted at the end can only come from the
        // finance call after the rejection.
        QVERIFY(runTask(workspace->connectOps()));
        const int restores = fake.restores;
        const TripEditorBindings bighorn = boundTripEditorBindings(*workspace, QStringLiteral("trip-bighorn-2026"));
        QCOMPARE(taskFailure(bighorn.loadTripParticipants()),
                 QStringLiteral("An active Ops administrator connection is required for trip finances."));
        QVERIFY(!workspace->connection().session());
        // The result is ignored on purpose. What counts is that this second call needs a new
        // restore.
        taskFailure(bighorn.loadTripParticipants());
        QCOMPARE(fake.restores, restores + 1);
    }

    // The timeline's record callbacks reach the records of their own trip, and
    // the template library, each with the session's token.
    void tripRecordBindingsStayWithTheirTrip() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        const TripEditorBindings bighorn = boundTripEditorBindings(*workspace, QStringLiteral("trip-bighorn-2026"));
        state.addTrip(QStringLiteral("Glacier Medicine")); // another trip is open now
        const auto refused = [](const RecordedRequest&) { return FakeResponse::json(500, "{}"); };
        // Loads, saves and new templates use different methods, so each method is refused under
        // both prefixes.
        for (const char* method : {"GET", "PUT", "POST"}) {
            fake.api.routePrefix(method, QStringLiteral("/sandbox/trips/"), refused);
            fake.api.routePrefix(method, QStringLiteral("/sandbox/intake-templates"), refused);
        }
        // Each record is loaded and then saved, in a fixed order. The versions handed in are 4, 2
        // and 7, different from each other so that a mix-up between the records would show.
        const QStringList failures{
            taskFailure(bighorn.loadTripPaymentSchedule()),
            taskFailure(bighorn.saveTripPaymentSchedule(4, nullptr)),
            taskFailure(bighorn.loadTripPreparation()),
            taskFailure(bighorn.saveTripPreparation(2, Json::array())),
            taskFailure(bighorn.loadTripIntake()),
            taskFailure(bighorn.saveTripIntake(7, Json::array())),
            taskFailure(bighorn.loadIntakeTemplates()),
            taskFailure(bighorn.saveIntakeTemplate(intakeTemplate("intake-template-1")))};
        // The wording differs between the three kinds of record. Indexes 4 and 7 share a message
        // because templates are saved through the same service as the intake.
        QCOMPARE(failures[0], QStringLiteral("Bad state: Payment settings service failed (500). Your edits are kept here."));
        QCOMPARE(failures[2], QStringLiteral("Bad state: Preparation service failed (500). Your edits are kept here."));
        QCOMPARE(failures[4], QStringLiteral("Bad state: Intake service failed (500). Your edits are retained."));
        QCOMPARE(failures[7], QStringLiteral("Bad state: Intake service failed (500). Your edits are retained."));
        const QString trip = QStringLiteral("/sandbox/trips/trip-bighorn-2026");
        QStringList sent;
        for (const RecordedRequest& request : fake.api.requests()) {
            if (request.path.startsWith(trip) || request.path.startsWith(QStringLiteral("/sandbox/intake-templates"))) {
                // The request is added before its version is checked, so the size tells its place.
                // The saves come second, fourth and sixth: size 2 expects version 4, size 4
                // expects 2, and size 6 falls through to 7.
                sent << QString::fromLatin1(request.method) + u' ' + request.path;
                QCOMPARE(request.header("authorization"), QByteArray("Bearer workspace-token"));
                if (request.method == "PUT")
                    QCOMPARE_JSON(parseJson(request.body)["expected_version"],
                                  sent.size() == 2 ? 4 : sent.size() == 4 ? 2 : 7);
            }
        }
        QCOMPARE(sent, QStringList({"GET " + trip + "/payment-schedule", "PUT " + trip + "/payment-schedule",
                                    "GET " + trip + "/preparation", "PUT " + trip + "/preparation",
                                    "GET " + trip + "/intake", "PUT " + trip + "/intake",
                                    "GET /sandbox/intake-templates", "POST /sandbox/intake-templates"}));
    }

    // Without a session each callback fails before any store is made; a
    // rejected session is passed on and kept.
    void tripRecordBindingsKeepTheSession() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        const TripEditorBindings bighorn = boundTripEditorBindings(*workspace, QStringLiteral("trip-bighorn-2026"));
        // Only this one endpoint rejects the session, and the test holds a session before it calls
        // it.
        fake.api.route("PUT", QStringLiteral("/sandbox/trips/trip-bighorn-2026/intake"), FakeResponse::json(401, "{}"));
        QVERIFY(runTask(workspace->connectOps()));
        const int restores = fake.restores;
        QCOMPARE(taskFailure(bighorn.saveTripIntake(0, Json::array())),
                 QStringLiteral("An active Ops connection is required."));
        // Unlike the finance callbacks in financeAuthFailureForgetsTheSession, the record
        // callbacks report a 401 and leave the session alone. The restore count below therefore
        // stays the same.
        QVERIFY(workspace->connection().session());
        QCOMPARE(fake.restores, restores);

        workspace->connection().forgetSession();
        fake.stored.reset(); // and the dialog is dismissed
        // Clears what was recorded so far, so the empty list at the end shows that none of the
        // eight calls reached the network.
        fake.api.clearRequests();
        const QString required = QStringLiteral("Bad state: An Ops connection is required.");
        QCOMPARE(taskFailure(bighorn.loadTripPaymentSchedule()), required);
        QCOMPARE(taskFailure(bighorn.saveTripPaymentSchedule(0, nullptr)), required);
        QCOMPARE(taskFailure(bighorn.loadTripPreparation()), required);
        QCOMPARE(taskFailure(bighorn.saveTripPreparation(0, Json::array())), required);
        QCOMPARE(taskFailure(bighorn.loadTripIntake()), required);
        QCOMPARE(taskFailure(bighorn.saveTripIntake(0, Json::array())), required);
        QCOMPARE(taskFailure(bighorn.loadIntakeTemplates()), required);
        QCOMPARE(taskFailure(bighorn.saveIntakeTemplate(intakeTemplate("intake-template-1"))), required);
        QVERIFY(fake.api.requests().isEmpty());
    }

    // The e-mail callbacks reach the e-mails of their own trip, even when
    // another trip opens while the session is being restored, and the
    // templates, each with the session's token. The timeline gets the records'
    // callbacks by kind, in their order.
    void tripEmailBindingsStayWithTheirTrip() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        EditorState& state = workspace->editorState();
        state.openTrip(tripWithId(state, QStringLiteral("trip-bighorn-2026")));
        const TripEditorBindings bighorn = boundTripEditorBindings(*workspace, QStringLiteral("trip-bighorn-2026"));
        const auto refused = [](const RecordedRequest&) { return FakeResponse::json(500, "{}"); };
        for (const char* method : {"GET", "PUT", "POST"}) {
            fake.api.routePrefix(method, QStringLiteral("/sandbox/trips/"), refused);
            fake.api.routePrefix(method, QStringLiteral("/sandbox/trip-email-templates"), refused);
            fake.api.routePrefix(method, QStringLiteral("/email-templates"), refused);
        }
        // Without a held session the save below has to restore one first, and that is where the
        // gate stops it.
        workspace->connection().forgetSession();
        ManualGate restoring;
        fake.restoreGate = &restoring;
        // A QCoro task starts running when it is called, so this save is already waiting at the
        // gate when the next line opens another trip.
        QCoro::Task<Json> saving = bighorn.saveTripEmails(6, Json::array({tripEmail("email-1")}));
        state.openTrip(tripWithId(state, QStringLiteral("trip-alpine-medicine-2026")));
        // The save goes on only now, with the other trip open. Its request must still name the
        // trip it was bound to.
        restoring.open();
        const QString failed = QStringLiteral("Bad state: Email service failed (500). Your edits are retained.");
        // A task cannot be copied, so it is moved into the helper, which waits for it to end.
        QCOMPARE(taskFailure(std::move(saving)), failed);
        QCOMPARE(taskFailure(bighorn.loadTripEmails()), failed);
        QCOMPARE(taskFailure(bighorn.saveEmailTemplate(tripEmailTemplate("email-template-1"))), failed);
        // Only the failure itself is checked here. The request it sent is covered by the list of
        // paths below.
        QVERIFY(!taskFailure(bighorn.loadEmailTemplates()).isEmpty());

        const QString emails = QStringLiteral("/sandbox/trips/trip-bighorn-2026/emails");
        QStringList sent;
        for (const RecordedRequest& request : fake.api.requests()) {
            // Picks out the trip's e-mails and both kinds of template path, and leaves out the
            // requests of the first load.
            if (request.path.contains(QStringLiteral("email"))) {
                sent << QString::fromLatin1(request.method) + u' ' + request.path;
                QCOMPARE(request.header("authorization"), QByteArray("Bearer workspace-token"));
            }
        }
        QCOMPARE(sent, QStringList({"PUT " + emails, "GET " + emails, "POST /sandbox/trip-email-templates",
                                    "GET /email-templates"}));
        // The version given to the held save arrives unchanged, so the wait at the gate lost
        // nothing of the call.
        QCOMPARE_JSON(parseJson(fake.api.requests(QByteArray("PUT"), emails).first().body)["expected_version"], 6);

        QStringList kinds;
        // The loaders and the savers come as pairs of kind and callback. Both lists must have the
        // same four kinds in the same order, with no callback empty.
        for (const auto& [kind, loader] : timelineLoaders(bighorn)) {
            kinds << kind;
            QVERIFY(loader);
        }
        QCOMPARE(kinds, QStringList({"payment", "form", "note", "email"}));
        kinds.clear();
        for (const auto& [kind, saver] : timelineSavers(bighorn)) {
            kinds << kind;
            QVERIFY(saver);
        }
        QCOMPARE(kinds, QStringList({"payment", "form", "note", "email"}));
    }

    // A rejected session met by an e-mail callback is passed on and kept;
    // without a session nothing is sent.
    void tripEmailBindingsKeepTheSession() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        const TripEditorBindings bighorn = boundTripEditorBindings(*workspace, QStringLiteral("trip-bighorn-2026"));
        fake.api.route("GET", QStringLiteral("/sandbox/trips/trip-bighorn-2026/emails"), FakeResponse::json(401, "{}"));
        // One endpoint answers 401 and the other 403. Both must lead to the same message, and
        // neither may drop the session.
        fake.api.route("GET", QStringLiteral("/email-templates"), FakeResponse::json(403, "{}"));
        QVERIFY(runTask(workspace->connectOps()));
        const int restores = fake.restores;
        const QString rejected = QStringLiteral("An active Ops session is required.");
        QCOMPARE(taskFailure(bighorn.loadTripEmails()), rejected);
        QCOMPARE(taskFailure(bighorn.loadEmailTemplates()), rejected);
        QVERIFY(workspace->connection().session());
        QCOMPARE(fake.restores, restores);

        workspace->connection().forgetSession();
        fake.stored.reset(); // and the dialog is dismissed
        // As in the record test, the list starts empty, so any request sent without a session
        // would be noticed.
        fake.api.clearRequests();
        const QString required = QStringLiteral("Bad state: An Ops connection is required.");
        QCOMPARE(taskFailure(bighorn.loadTripEmails()), required);
        QCOMPARE(taskFailure(bighorn.saveTripEmails(0, Json::array())), required);
        QCOMPARE(taskFailure(bighorn.loadEmailTemplates()), required);
        QCOMPARE(taskFailure(bighorn.saveEmailTemplate(tripEmailTemplate("email-template-1"))), required);
        QVERIFY(fake.api.requests().isEmpty());
    }

    void mediaStoreCarriesTheSessionToken() {
        FakeServices fake;
        auto workspace = openWorkspace(fake);
        QCOMPARE(runTask(workspace->mediaStore()).token(), QStringLiteral("workspace-token"));

        // With nothing held, nothing stored and the dialog dismissed, the task fails instead of
        // handing out a store without a token.
        workspace->connection().forgetSession();
        fake.stored.reset(); // and the dialog is dismissed
        QCOMPARE(taskFailure(workspace->mediaStore()), QStringLiteral("Bad state: An Ops connection is required."));
    }

    void theRenderingsMediaFolderIsTheWorkspacesOne() {
        FakeServices fake;
        WorkspaceServices services = fake.services();
        // Set before the workspace is opened, because the folder is passed in with the services.
        services.rendering.mediaFolder = QStringLiteral("/media/of/this/workspace");
        auto workspace = openWorkspace(services);
        // The media stores (the Media tool's, the export's) and the screens' previews use it.
        QCOMPARE(runTask(workspace->mediaStore()).workingMedia(), QStringLiteral("/media/of/this/workspace"));
        // The getter returns a callable, hence the second pair of brackets. It must lead to the
        // same folder as the direct call above.
        QCOMPARE(runTask(workspace->mediaStoreGetter()()).workingMedia(), QStringLiteral("/media/of/this/workspace"));
        QCOMPARE(workspace->mediaFolders().workingMedia, QStringLiteral("/media/of/this/workspace"));
        QCOMPARE(workspace->mediaFolders().rendererPublic, services.rendering.package.publicFolder);
        // The page editors' photo previews, inside the workspace, read the same folders.
        QWidget* inside = workspace->findChild<QStackedWidget*>();
        QVERIFY(inside);
        QCOMPARE(MediaLibraryScope::foldersOf(inside).workingMedia,
                 QStringLiteral("/media/of/this/workspace"));
    }
};

// Supplies main() with an application object for the widgets and runs the slots. The class is
// declared in a source file and not in a header, so the moc output has to be included after it.
QTEST_MAIN(EditorWorkspaceTest)
#include "editor-workspace-test.moc"
