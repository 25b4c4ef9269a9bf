// The workspace's loading and saving without any widget: the stores against the
// fake website and catalogue services, the session, the user's answers and the
// notices through recording hooks.
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/manual-gate.h"
#include "support/run-task.h"
#include "support/timeline-fixtures.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/workspace-saving.h"
#include "website-editor/shared-pages/workspace/workspace-sync.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Declared ahead of the fixture because the publish hook in its constructor calls both functions,
// while their definitions follow the struct.
QCoro::Task<Json> receipt();
QCoro::Task<Json> refusedPublication();

// A sync over the fake services, and what its hooks were asked.
struct SyncFixture {
    FakeWebsiteApi fake;
    EditorState state;
    // Empty means no session: the connect hook then hands back nothing, which is how the tests
    // play a user who is not signed in.
    std::optional<QString> token = QStringLiteral("sync-token");
    // Starts false, so a reload question is declined unless the test says otherwise.
    bool confirms = false;
    bool publicationWorks = false;
    QList<bool> sessionAsks; // `automatic` of each ask
    int confirmations = 0;
    QStringList questions; // the text of each "Load the saved website?"
    int forgotten = 0;
    QStringList notices;
    // Each entry is a pair. The title tells a failed save from a save whose publication failed, so
    // tests compare both strings.
    QList<QStringList> failures; // title, text
    // Tokens of the publications that went through. A refused one leaves no entry, because the
    // publish hook returns before appending.
    QStringList publishedWith;
    QStringList progressSteps;
    // Declared last so that it is destroyed first, while the state it was given and the members
    // its hooks write to still exist.
    std::unique_ptr<WorkspaceSync> sync;

    // The hooks capture this fixture by pointer, so it has to stay where it was constructed for as
    // long as the sync can call them.
    SyncFixture() {
        WorkspaceSyncHooks hooks;
        hooks.connectOps = [this](bool automatic) -> QCoro::Task<std::optional<QString>> {
            sessionAsks.append(automatic);
            co_return std::optional<QString>(token); // a copy: the fixture keeps its token
        };
        hooks.forgetSession = [this] { ++forgotten; };
        hooks.confirmReload = [this](const QString& text) -> QCoro::Task<bool> {
            ++confirmations;
            questions.append(text);
            co_return confirms;
        };
        hooks.notify = [this](const QString& text) { notices.append(text); };
        hooks.saveFailed = [this](const QString& title, const QString& text) {
            failures.append({title, text});
        };
        // Not a coroutine itself: it does its bookkeeping at once and hands on the task of one of
        // the two functions declared above. The refused branch comes first so that neither the
        // token nor a progress step is recorded for it.
        hooks.publish = [this](QString sent, ProgressSink progress) {
            if (!publicationWorks)
                return refusedPublication();
            publishedWith.append(sent);
            progress({QStringLiteral("Uploading files")});
            return receipt();
        };
        hooks.progress = [this](const ProgressStep& step) { progressSteps.append(step.text); };
        sync = std::make_unique<WorkspaceSync>(state, fake.settings(), std::move(hooks));
    }

    // The first load, done.
    void load() {
        // Clears the notices and session asks of this load, so a test's expected lists hold just
        // what its own steps caused. The fake's request counts are kept, so GET /website/documents
        // already stands at 1 afterwards; a test that reloads once expects 2.
        runTask(sync->loadInitialWebsite());
        notices.clear();
        sessionAsks.clear();
    }

    void editTeamPage(const QString& title = QStringLiteral("Team")) {
        // The page lookup is dereferenced unchecked, so the website has to be loaded first and
        // must contain "Our Team". The edit leaves one pending change, which the tests see as a
        // pending count of 1.
        state.editPage(*pageTitled(state, QStringLiteral("Our Team")), PageDraft::browserTitleField, title);
    }

    // An opening of the trip's timeline over the fake timeline services, loaded.
    std::unique_ptr<TripTimelineDrafts> openTimeline(FakeTimelineServices& services) {
        // The drafts work on the fixture's shared state, so closing this object and opening the
        // same trip again finds edits that were left there. Set the trip id in the services before
        // calling, as it is read here.
        auto timeline = std::make_unique<TripTimelineDrafts>(state, toQString(services.tripId),
                                                             QStringLiteral("2027-06-12"), services.loaders(),
                                                             services.savers());
        // Runs the fetches to their end before returning, so a test can clear the services' load
        // list afterwards and see only later fetches.
        runTask(timeline->load());
        return timeline;
    }
};

QCoro::Task<Json> receipt() {
    // An empty object is enough of a receipt for the save to end as "Published".
    co_return Json::object();
}

QCoro::Task<Json> refusedPublication() {
    throw StateError(QStringLiteral("Sandbox publication was not confirmed. Your saved trip and drafts are preserved."));
    // Never reached, but its co_return makes this function a coroutine. The exception is then kept
    // in the task and thrown where the task is awaited; without this line it would escape from the
    // call itself, before there was a task.
    co_return Json();
}

// Starts Save & publish; `done` is set when it has ended.
QCoro::Task<> saveThenMark(WorkspaceSync& sync, bool& done) {
    // Both parameters are references, so the flag must outlive the save. After the await only the
    // flag is touched, which lets a test destroy the sync meanwhile. If the save threw, the flag
    // would stay false and the waiting test would time out.
    co_await sync.saveDraft();
    done = true;
}

const QString loadedNotice = QStringLiteral("Saved website loaded. Preview opens the approved design.");
// The question when only website edits are at stake. Unsaved timeline edits change the wording, as
// the rows of reloadQuestion show.
const QString websiteQuestion = QStringLiteral(
    "This replaces unsaved working edits with the database draft. Preview or save your edits first if you want "
    "to keep them.");

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the test of the same name. Tests that need a sync build their own fixture, so nothing
// carries over between tests or rows.
class WorkspaceSyncTest : public QObject {
    Q_OBJECT

  private slots:
    // ---------------------------------------------------------------- loading

    void firstLoadNeverAsksForSignIn() {
        SyncFixture fixture;
        // Connected before the load starts, since a spy counts only the signals sent after it was
        // made.
        QSignalSpy changes(fixture.sync.get(), &WorkspaceSync::changed);
        QVERIFY(fixture.sync->initialLoading());
        QCOMPARE(fixture.sync->saveStatus(), QStringLiteral("Unsaved changes"));
        runTask(fixture.sync->loadInitialWebsite());
        QVERIFY(!fixture.sync->initialLoading());
        QVERIFY(fixture.sync->websiteLoaded());
        QVERIFY(!fixture.sync->busy());
        QVERIFY(!fixture.sync->loadError());
        QCOMPARE(fixture.sync->saveStatus(), QStringLiteral("Changes saved"));
        // The single ask is marked automatic, which is what tells the hook not to bring up a
        // sign-in. A reload by the user passes false instead.
        QCOMPARE(fixture.sessionAsks, QList<bool>{true});
        QCOMPARE(fixture.notices, QStringList{loadedNotice});
        QCOMPARE(fixture.state.trips().size(), 6); // the live trips of the sample website
        QVERIFY(fixture.sync->tripCatalog().versions().contains("trip-bighorn-2026"));
        QCOMPARE(tripWithId(fixture.state, "trip-bighorn-2026")->storedRemainingSeats,
                 std::optional<QString>(QStringLiteral("7")));
        // A lower bound, so that an additional change signal does not break the test.
        QVERIFY(changes.size() >= 3); // started, busy, done
    }

    void firstLoadWithoutASessionSetsTheLoadErrorUntilTriedAgain() {
        SyncFixture fixture;
        // With no token the load stops before any website request. The failure shows only as the
        // load error, without a notice, unlike a service failure in failedLoadEndsInANotice.
        fixture.token.reset();
        runTask(fixture.sync->loadInitialWebsite());
        QCOMPARE(fixture.sync->loadError(),
                 std::optional<QString>(QStringLiteral("The saved Tarnwick website could not be loaded. "
                                                       "Check your connection and try again.")));
        QVERIFY(!fixture.sync->initialLoading());
        QCOMPARE(fixture.fake.count("GET", "/website/documents"), 0);
        QVERIFY(fixture.notices.isEmpty());

        fixture.token = QStringLiteral("sync-token");
        runTask(fixture.sync->loadInitialWebsite());
        QVERIFY(!fixture.sync->loadError());
        QVERIFY(fixture.sync->websiteLoaded());
        // The fixture keeps the ask of the failed attempt too, so two entries are expected. Trying
        // again is still an automatic ask.
        QCOMPARE(fixture.sessionAsks, (QList<bool>{true, true}));
    }

    void failedLoadEndsInANotice() {
        SyncFixture fixture;
        // Only the trip catalogue fails here. That is enough for the website to count as not
        // loaded, so a load needs both services to succeed.
        fixture.fake.api.route("GET", "/sandbox/trips", FakeResponse::json(500, "{}"));
        runTask(fixture.sync->loadInitialWebsite());
        QCOMPARE(fixture.notices, QStringList{QStringLiteral(
                                      "Could not load saved website: Bad state: Sandbox trip service failed "
                                      "(500). Your edits are still here.")});
        QVERIFY(!fixture.sync->websiteLoaded());
        QVERIFY(fixture.sync->loadError());
        QVERIFY(!fixture.sync->busy());
    }

    void reload_data() {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("confirms");
        // Also the number of questions expected, since each confirmation records its text.
        QTest::addColumn<int>("confirmations");
        QTest::addColumn<bool>("loads");
        QTest::newRow("nothing pending: no question") << false << false << 0 << true;
        QTest::newRow("pending, kept") << true << false << 1 << false;
        QTest::newRow("pending, replaced") << true << true << 1 << true;
    }

    void reload() {
        QFETCH(bool, pending);
        QFETCH(bool, confirms);
        QFETCH(int, confirmations);
        QFETCH(bool, loads);
        SyncFixture fixture;
        fixture.load();
        fixture.confirms = confirms;
        if (pending)
            fixture.editTeamPage();
        // A trip's timeline kind, fetched once and not edited: a reload drops
        // it without asking, so the trip's timeline fetches it again.
        fixture.state.timelineDrafts()["trip-a"] = {
            {"email", {{"version", 4}, {"loaded", true}, {"changed", false}, {"emails", Json::array()}}}};
        // Called without an argument, this is the user's own reload, not an automatic one; the
        // session ask below is therefore false.
        runTask(fixture.sync->loadSavedWebsite());
        QCOMPARE(fixture.sessionAsks, QList<bool>{false}); // a reload may ask for sign-in
        // After a reload the kind is marked as not loaded, which makes the next opening fetch it.
        // When the user declines, it stays loaded.
        QCOMPARE_JSON(fixture.state.timelineDrafts()["trip-a"]["email"]["loaded"], !loads);
        QCOMPARE(fixture.confirmations, confirmations);
        // Builds a list with that many copies of the question: empty for 0, one entry for 1.
        QCOMPARE(fixture.questions, QStringList(confirmations, websiteQuestion));
        // One request comes from the fixture's load; a reload that goes ahead makes it 2, and a
        // declined one leaves it at 1.
        QCOMPARE(fixture.fake.count("GET", "/website/documents"), loads ? 2 : 1);
        QCOMPARE(fixture.state.pendingCount(), loads ? 0 : 1);
        QCOMPARE(fixture.notices, loads ? QStringList{loadedNotice} : QStringList{});
        QVERIFY(fixture.sync->websiteLoaded());
    }

    // A reload with unsaved timeline edits asks first, saying how many event
    // types will be lost; declining keeps them all (and loads nothing), and
    // confirming drops them, so that the next opening fetches the saved events.
    void reloadAsksBeforeTimelineEditsAreLost_data() {
        QTest::addColumn<bool>("websiteEdit");
        QTest::addColumn<bool>("confirms");
        QTest::addColumn<QString>("question");
        const QString timelineOnly = QStringLiteral(
            "This replaces unsaved timeline edits with the saved events: the edits of 1 event type (Note) in 1 "
            "trip will be lost. Save those events first if you want to keep them.");
        QTest::newRow("timeline edit, kept") << false << false << timelineOnly;
        QTest::newRow("timeline edit, lost") << false << true << timelineOnly;
        QTest::newRow("website and timeline edits, lost")
            << true << true
            << QStringLiteral("This replaces unsaved working edits with the database draft, and the unsaved "
                              "timeline edits of 1 event type (Note) in 1 trip will be lost. Preview or save your "
                              "edits first if you want to keep them.");
    }

    void reloadAsksBeforeTimelineEditsAreLost() {
        QFETCH(bool, websiteEdit);
        QFETCH(bool, confirms);
        QFETCH(QString, question);
        SyncFixture fixture;
        fixture.load();
        fixture.confirms = confirms;
        FakeTimelineServices services;
        services.tripId = "trip-alpine-medicine-2026";
        const QString note = QStringLiteral("note");
        // Read before the edit, to compare with what the reopened timeline shows: this title if
        // the edits were dropped, or this title with the suffix if they were kept.
        const QString saved = textOf(services.stored[note]["notes"][0]["title"]);
        auto timeline = fixture.openTimeline(services);
        QVERIFY(timeline->changeEvent(note, QStringLiteral("note-1"), [&](Json& event) {
            event["title"] = jsonText(saved + QStringLiteral(" and the gear list"));
        }));
        if (websiteEdit)
            fixture.editTeamPage();
        // The edits must outlive this object, because they are held in the editor state. The
        // reload therefore has to find them there, with no timeline open.
        timeline.reset(); // the trip editor closes with the reload
        // Drops the fetches of the first opening, so the list checked below holds only those of
        // the second.
        services.loads.clear();

        runTask(fixture.sync->loadSavedWebsite());
        QCOMPARE(fixture.questions, QStringList{question});
        QCOMPARE(fixture.fake.count("GET", "/website/documents"), confirms ? 2 : 1);
        timeline = fixture.openTimeline(services);
        // Confirming resets every kind of the trip, not just the edited note, so all four are
        // fetched again. After declining, the kinds are still loaded and nothing is fetched.
        QCOMPARE(services.loads, confirms ? QStringList({"payment", "form", "email", "note"}) : QStringList());
        QCOMPARE(timeline->isChanged(note), !confirms);
        QCOMPARE(textOf(timeline->values(note)[0]["title"]),
                 confirms ? saved : saved + QStringLiteral(" and the gear list"));
        // Timeline edits are not part of this count: in the row that keeps the note edit it is 0.
        // The reload has to look for them separately from the website's pending edits.
        QCOMPARE(fixture.state.pendingCount(), websiteEdit && !confirms ? 1 : 0);
    }

    // The question counts the event types with unsaved edits and the trips they are in.
    void reloadQuestion_data() {
        QTest::addColumn<bool>("websiteEdits");
        QTest::addColumn<QStringList>("edits"); // "<trip> <kind>"
        QTest::addColumn<QString>("question");
        QTest::newRow("website only") << true << QStringList{} << websiteQuestion;
        // Note is edited in both trips but counts once, so four edits give 3 event types in 2
        // trips. The names come out as payment, email, note, whatever order the edits were given
        // in.
        QTest::newRow("three kinds of two trips")
            << false << QStringList{"trip-a note", "trip-b email", "trip-b note", "trip-b payment"}
            << QStringLiteral("This replaces unsaved timeline edits with the saved events: the edits of 3 event "
                              "types (Payment Due Date, Email, Note) in 2 trips will be lost. Save those events "
                              "first if you want to keep them.");
        // The same kind in two trips: 1 event type, 2 trips, and the singular "type" beside the
        // plural "trips".
        QTest::newRow("website and one kind of two trips")
            << true << QStringList{"trip-a form", "trip-b form"}
            << QStringLiteral("This replaces unsaved working edits with the database draft, and the unsaved "
                              "timeline edits of 1 event type (Form) in 2 trips will be lost. Preview or save your "
                              "edits first if you want to keep them.");
    }

    void reloadQuestion() {
        QFETCH(bool, websiteEdits);
        QFETCH(QStringList, edits);
        QFETCH(QString, question);
        QList<TripTimelineKind> kinds;
        // Splits at the space: "trip-b email" becomes trip "trip-b" and kind "email".
        for (const QString& edit : edits)
            kinds.append({edit.section(u' ', 0, 0), edit.section(u' ', 1, 1)});
        // The leading colons are needed because this test slot has the same name and would
        // otherwise hide the function under test.
        QCOMPARE(::reloadQuestion(websiteEdits, kinds), question);
    }

    // A reload while a timeline kind is being saved does not ask about it: the
    // save lands, and the kind holds the version the service now holds, so its
    // next save is not refused as changed elsewhere.
    void reloadDuringATimelineSave() {
        SyncFixture fixture;
        fixture.load();
        ManualGate gate;
        FakeTimelineServices services;
        services.tripId = "trip-alpine-medicine-2026";
        // The gate holds the save open until it is opened below, so the reload is certain to
        // happen in the middle of it.
        services.saveGate = &gate;
        const QString email = QStringLiteral("email");
        auto timeline = fixture.openTimeline(services);
        timeline->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["subject"] = "Soon"; });
        // The task starts running at once and stops at the gate. It is kept so that its result can
        // be checked after the reload.
        QCoro::Task<bool> saving = timeline->saveKind(email);
        services.loads.clear();

        runTask(fixture.sync->loadSavedWebsite());
        QCOMPARE(fixture.confirmations, 0);
        QCOMPARE(fixture.fake.count("GET", "/website/documents"), 2);
        // The timeline is still open, so it fetches the dropped kinds again by itself. This waits
        // for that while events are processed.
        QTRY_VERIFY(!timeline->loading());
        // Email is missing on purpose: its save is under way, so the reload leaves the kind alone
        // and does not fetch it over the edit.
        QCOMPARE(services.loads, (QStringList{"payment", "form", "note"}));
        gate.open();
        QVERIFY(runTask(std::move(saving)));
        QCOMPARE_JSON(timeline->part(email)["version"], services.stored[email]["version"]);
        QVERIFY(!timeline->isChanged(email));

        // Takes the gate away, so the second save does not depend on it.
        services.saveGate = nullptr;
        timeline->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["subject"] = "Sooner"; });
        QVERIFY(runTask(timeline->saveKind(email)));
        QCOMPARE(std::get<1>(services.saves.last()), 5);
    }

    // An automatic load keeps pending edits: it asks nothing and loads nothing.
    void automaticLoadKeepsPendingEdits() {
        SyncFixture fixture;
        fixture.load();
        fixture.editTeamPage();
        // With the same pending edit, a reload by the user would ask first. The automatic one
        // gives up silently, so the only website request is the one from the fixture's load.
        runTask(fixture.sync->loadSavedWebsite(true));
        QCOMPARE(fixture.confirmations, 0);
        QCOMPARE(fixture.fake.count("GET", "/website/documents"), 1);
        QCOMPARE(fixture.state.pendingCount(), 1);
    }

    // ---------------------------------------------------------------- saving

    void save_data() {
        QTest::addColumn<bool>("publicationWorks");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QList<QStringList>>("failures");
        QTest::newRow("published") << true << "Published"
                                   << QStringList{"Changes published to www.tarnwick.test"}
                                   << QList<QStringList>{};
        // The save itself has succeeded in this row, so the test expects no pending edits in
        // either row. The failure's title and the status say that only publishing is left.
        QTest::newRow("saved, publication refused")
            << false << "Saved · not published" << QStringList{}
            << QList<QStringList>{{"Changes saved; publishing needs attention",
                                   "Bad state: Sandbox publication was not confirmed. Your saved trip and drafts "
                                   "are preserved."}};
    }

    void save() {
        QFETCH(bool, publicationWorks);
        QFETCH(QString, status);
        QFETCH(QStringList, notices);
        QFETCH(QList<QStringList>, failures);
        SyncFixture fixture;
        fixture.publicationWorks = publicationWorks;
        fixture.load();
        const TripDraftPtr bighorn = tripWithId(fixture.state, "trip-bighorn-2026");
        // One edit of each sort, as they are saved by different routes: the trip by a PUT to the
        // trip service, the page by a POST of the website documents.
        fixture.state.editTrip(*bighorn, [&] { bighorn->title = QStringLiteral("Bighorn Backcountry Medicine"); });
        fixture.editTeamPage();
        runTask(fixture.sync->saveDraft());
        QVERIFY(!fixture.sync->busy());
        // A single ask covers both steps: the token it returned is sent with the save and later
        // given to the publish hook.
        QCOMPARE(fixture.sessionAsks, QList<bool>{false});
        QCOMPARE(fixture.fake.count("POST", "/website/documents"), 1);
        QCOMPARE(fixture.fake.api.requests("POST", "/website/documents").first().header("authorization"),
                 QByteArray("Bearer sync-token"));
        // Six trips were loaded, but only the edited one is sent.
        QCOMPARE(fixture.fake.tripSaves(), 1);
        const Json put =
            parseJson(fixture.fake.api.requests("PUT", "/sandbox/trips/trip-bighorn-2026").first().body);
        QCOMPARE(textOf(put["trip"]["title"]), QStringLiteral("Bighorn Backcountry Medicine"));
        QCOMPARE(fixture.state.pendingCount(), 0);
        QCOMPARE(fixture.sync->saveStatus(), status);
        QCOMPARE(fixture.notices, notices);
        QCOMPARE(fixture.failures, failures);
        QCOMPARE(fixture.publishedWith,
                 publicationWorks ? QStringList{QStringLiteral("sync-token")} : QStringList{});
        QCOMPARE(fixture.progressSteps, publicationWorks ? QStringList{QStringLiteral("Uploading files")} : QStringList{});
        // A refused publication does not count as a refused session, so the sign-in is kept in
        // both rows.
        QCOMPARE(fixture.forgotten, 0);
    }

    // While Publish website or Export website runs, Save & publish and Reload
    // saved changes do nothing: an older publication could otherwise commit last.
    void publicationHoldsSaveAndReload() {
        SyncFixture fixture;
        fixture.publicationWorks = true;
        // If the reload were not held back, it would now go through and replace the edit, so the
        // counts below would show it.
        fixture.confirms = true;
        fixture.load();
        fixture.editTeamPage();
        QSignalSpy changes(fixture.sync.get(), &WorkspaceSync::changed);
        fixture.sync->setPublishing(true);
        QVERIFY(fixture.sync->publishing());
        // The change signal is sent on the switch itself, so views that depend on it can update
        // before anything else happens.
        QCOMPARE(changes.size(), 1);
        runTask(fixture.sync->saveDraft());
        runTask(fixture.sync->loadSavedWebsite(false));
        QVERIFY(fixture.sessionAsks.isEmpty());
        QCOMPARE(fixture.confirmations, 0);
        QCOMPARE(fixture.fake.count("POST", "/website/documents"), 0);
        QCOMPARE(fixture.fake.count("GET", "/website/documents"), 1); // the first load's
        QCOMPARE(fixture.state.pendingCount(), 1);

        // The held save was dropped, not queued, so it has to be started again. The edit is still
        // pending and is saved now.
        fixture.sync->setPublishing(false);
        runTask(fixture.sync->saveDraft());
        QCOMPARE(fixture.fake.count("POST", "/website/documents"), 1);
        QCOMPARE(fixture.sync->saveStatus(), QStringLiteral("Published"));
    }

    void saveBeforeAnyLoadIsRefused() {
        SyncFixture fixture;
        runTask(fixture.sync->saveDraft());
        QCOMPARE(fixture.notices,
                 QStringList{QStringLiteral("Load the saved website and sandbox trip catalog before saving.")});
        // The check for a loaded website comes before the session is asked for, so the user is not
        // made to sign in for a save that cannot go ahead.
        QVERIFY(fixture.sessionAsks.isEmpty());
        QCOMPARE(fixture.fake.count("POST", "/website/documents"), 0);
    }

    void refusedSessionIsForgotten() {
        SyncFixture fixture;
        fixture.load();
        fixture.editTeamPage();
        // Set after the load, so that only the save meets the refusal. A 401 makes the sync forget
        // the session, and the edit stays pending so that it can be saved again after a new
        // sign-in.
        fixture.fake.api.route("POST", "/website/documents", FakeResponse::json(401, "{}"));
        runTask(fixture.sync->saveDraft());
        QCOMPARE(fixture.forgotten, 1);
        QCOMPARE(fixture.sync->saveStatus(), QStringLiteral("Changes not saved"));
        QCOMPARE(fixture.failures,
                 (QList<QStringList>{{"Changes were not saved",
                                      "An active Ops administrator session is required to save the website."}}));
        QCOMPARE(fixture.state.pendingCount(), 1);
    }

    void noSessionSavesNothing() {
        SyncFixture fixture;
        fixture.load();
        fixture.editTeamPage();
        // Removed after the load, which needs it. A save that gets no session ends quietly:
        // nothing is sent and no failure is reported.
        fixture.token.reset();
        runTask(fixture.sync->saveDraft());
        QVERIFY(!fixture.sync->busy());
        QCOMPARE(fixture.fake.count("POST", "/website/documents"), 0);
        QCOMPARE(fixture.sync->saveStatus(), QStringLiteral("Changes saved"));
        QVERIFY(fixture.failures.isEmpty());
    }

    // While a save waits on the network, a second save and a reload start nothing.
    void oneOperationAtATime() {
        SyncFixture fixture;
        fixture.load();
        fixture.editTeamPage();
        // Long enough for the save to be still waiting while the two calls below run.
        fixture.fake.saveDelay = std::chrono::milliseconds(800);
        bool saved = false;
        // Not awaited: it runs up to its first wait and returns, so the sync is already busy on
        // the next line.
        saveThenMark(*fixture.sync, saved);
        QVERIFY(fixture.sync->busy());
        runTask(fixture.sync->saveDraft());
        runTask(fixture.sync->loadSavedWebsite());
        QTRY_VERIFY_WITH_TIMEOUT(saved, 10000);
        QCOMPARE(fixture.fake.count("POST", "/website/documents"), 1);
        QCOMPARE(fixture.fake.count("GET", "/website/documents"), 1);
        // The page edit is pending, so a reload would normally ask. Being busy is checked before
        // that, and no question appears.
        QCOMPARE(fixture.confirmations, 0);
        QCOMPARE(fixture.sessionAsks, QList<bool>{false});
    }

    void goneSyncEndsItsTasksQuietly() {
        SyncFixture fixture;
        fixture.load();
        fixture.editTeamPage();
        fixture.fake.saveDelay = std::chrono::milliseconds(300);
        bool saved = false;
        saveThenMark(*fixture.sync, saved);
        // Destroys the sync while its request is still out. The state and the fake service live on
        // in the fixture.
        fixture.sync.reset();
        // The task must still reach its end, and has to do so before the flag it writes to goes
        // out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(saved, 10000);
        QVERIFY(fixture.failures.isEmpty());
    }
};

// Runs the tests with an event loop but no GUI, which the delays and waits above rely on. The moc
// include after it is needed because the test class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(WorkspaceSyncTest)
#include "workspace-sync-test.moc"
