// The Forms tool and the trip's Waitlist tab inside the workspace: which store
// and which session each call goes with, against a fake API on loopback.
#include "foundation/errors.h"
#include "support/fake-browser-path.h"
#include "support/fake-http-service.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/sample-website.h"
#include "support/task-failure.h"
#include "support/workspace-fixtures.h"
#include "website-editor/form-answers/form-answers-store.h"
#include "website-editor/form-answers/form-answers.h"
#include "website-editor/form-answers/form-templates.h"
#include "website-editor/form-answers/forms-page.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
#include "website-editor/trips/trip-editor.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixture routes the list of submissions here, submissionRequests() filters on it as a prefix,
// and the attachment test builds its file URL by appending to it.
const QString submissionsPath = QStringLiteral("/website/submissions");
const QString reef = QStringLiteral("trip-reef-rescue-2025");
const QString bighorn = QStringLiteral("trip-bighorn-2026");
const QString submissionId = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QString fileId = QStringLiteral("f0e1d2c3-b4a5-4968-8776-655443322110");

// Wraps the given array in the envelope of a submissions reply. The null next_before means the
// reply carries no cursor for a further page, so a load that worked yields exactly the rows passed
// in.
Json pageOf(Json submissions) {
    return {{"contract_version", "website-forms-v1"}, {"submissions", std::move(submissions)}, {"next_before", nullptr}};
}

// The single row that the default reply holds. Json::array is spelled out because a bare brace
// list of text-led pairs would become an object, and empty braces would become null instead of an
// empty list.
const Json waitlisted = {{"id", submissionId.toStdString()},
                         {"form_title", "Trip waitlist"},
                         {"submitted_at", "2026-12-10T11:45:12Z"},
                         {"answers", Json::array({{{"id", "name"}, {"label", "Name"}, {"type", "text"}, {"value", "Lin"}}})},
                         {"files", Json::array()},
                         {"consents", Json::array()}};

// The saved website and catalogue with the form submissions, and the session
// the workspace restores (none: the sign-in dialog is dismissed).
struct Fixture : FakeWebsiteApi {
    // Read anew each time the workspace restores a session, so a test can change it after the
    // workspace is open and the next restore gives the new value.
    std::optional<OpsSession> stored = OpsSession(QStringLiteral("workspace-token"), QStringLiteral("ops.admin@tarnwick.test"));
    // While this is empty the route answers with the waitlisted row. With two replies A and B, the
    // first request gets A and the second and all later ones get B.
    QList<FakeResponse> submissionReplies; // one per request; the last repeats

    Fixture() {
        // The handler reads submissionReplies through this, so the fixture has to stay where it
        // was built. The tests declare it before the workspace, which is therefore destroyed
        // first.
        api.route("GET", submissionsPath, [this](const RecordedRequest&) {
            // The row is the same whatever scope or trip the query names, so tests check the
            // recorded target to know what was asked for.
            if (submissionReplies.isEmpty())
                return FakeResponse::json(200, encodeJson(pageOf(Json::array({waitlisted}))));
            // The last reply is copied and never taken out. Taking it would empty the list and
            // turn the next request back to the default success.
            return submissionReplies.size() > 1 ? submissionReplies.takeFirst() : submissionReplies.constFirst();
        });
    }

    // The session is read from the fixture when the workspace asks for it, not when the services
    // are made. The sign-in dialog answers at once with no session, so no test waits for a person
    // to sign in.
    WorkspaceServices services() {
        WorkspaceServices result;
        result.settings = settings();
        result.restoreSession = [this]() -> QCoro::Task<std::optional<OpsSession>> { co_return stored; };
        result.signInDialog = [](QWidget*) -> QCoro::Task<std::optional<OpsSession>> { co_return std::nullopt; };
        return result;
    }

    // Matches by prefix, so attachment downloads under the same path count as well as list loads.
    // The result is a copy in the order of the recorded requests; call it again to see newer ones.
    QList<RecordedRequest> submissionRequests() const {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : api.requests()) {
            if (request.path.startsWith(submissionsPath))
                found.append(request);
        }
        return found;
    }
};

} // namespace

class FormsWorkspaceTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs this after every test function and every data row, also when a check failed
    // midway, so a dialog left open cannot reach into the next test.
    void cleanup() {
        rejectShownDialogs();
        deleteOpenDialogs();
    }

    // Every choice of Forms makes a new store; the page, kept while Forms stays
    // chosen, sends its next request through the newest one.
    void formsPageUsesTheStoreOfTheLatestOpening() {
        Fixture fake;
        auto workspace = openWorkspace(fake.services());
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Forms")), Qt::LeftButton);
        // The tool changes only after work that runs through the event loop, so the check retries
        // instead of looking once.
        QTRY_COMPARE(workspace->activeTool(), WorkspaceTool::Forms);
        auto* page = workspace->findChild<FormsPage*>(QStringLiteral("ops-forms-page"));
        QVERIFY(page && page->isVisible());
        QCOMPARE(page->tab(), int(FormsPage::Submissions));
        QTRY_COMPARE(fake.submissionRequests().size(), 1);
        // The Forms tool asks for scope=forms and sends no trip_id, unlike the Waitlist tab, which
        // asks for scope=waitlist with its trip.
        QCOMPARE(fake.submissionRequests()[0].target, QByteArray("/website/submissions?scope=forms"));
        QCOMPARE(fake.submissionRequests()[0].header("authorization"), QByteArray("Bearer workspace-token"));
        QTRY_COMPARE(page->submissions()->model().rowCount(), 1);

        // Dropping the session makes the next opening restore one, which by then is the second
        // token. Both tokens carry the same account, so only the token tells the two sessions
        // apart.
        workspace->connection().forgetSession();
        fake.stored = OpsSession(QStringLiteral("second-token"), QStringLiteral("ops.admin@tarnwick.test"));
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Forms")), Qt::LeftButton);
        QTRY_COMPARE(workspace->formAnswersStoreOfOpening()->token(), QStringLiteral("second-token"));
        QCOMPARE(workspace->findChild<FormsPage*>(QStringLiteral("ops-forms-page")), page); // kept
        // Choosing Forms again makes a new store but sends nothing by itself. The count stays at 1
        // until Refresh is clicked, and that request is the one that shows the new token.
        QCOMPARE(fake.submissionRequests().size(), 1);
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Refresh")), Qt::LeftButton);
        QTRY_COMPARE(fake.submissionRequests().size(), 2);
        QCOMPARE(fake.submissionRequests()[1].header("authorization"), QByteArray("Bearer second-token"));

        // A rejected session shows on the page and is not forgotten.
        fake.submissionReplies = {FakeResponse::json(401, "{}")};
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Refresh")), Qt::LeftButton);
        // Waits for the load to end rather than for a third request, since a request having
        // arrived does not mean that its reply has reached the page.
        QTRY_VERIFY(!page->submissions()->state().loading());
        QCOMPARE(page->submissions()->state().error(),
                 std::optional(QStringLiteral("Sign in with an Ops administrator account to read answers.")));
        // This is where the Forms page differs from a trip's waitlist load: there the same 401
        // drops the workspace's session.
        QVERIFY(workspace->connection().session().has_value());
    }

    // 401 and 403 share one message and end the session. 500 stands for other failures: its
    // message includes the status and the session is kept, so the user need not sign in again.
    void waitlistLoadsForgetOnlyARejectedSession_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("forgotten");
        QTest::newRow("401") << 401 << QStringLiteral("Sign in with an Ops administrator account to read answers.") << true;
        QTest::newRow("403") << 403 << QStringLiteral("Sign in with an Ops administrator account to read answers.") << true;
        QTest::newRow("500") << 500 << QStringLiteral("Bad state: Could not load answers (500). Please try again when ready.")
                             << false;
    }
    void waitlistLoadsForgetOnlyARejectedSession() {
        QFETCH(int, status);
        QFETCH(QString, failure);
        QFETCH(bool, forgotten);
        Fixture fake;
        auto workspace = openWorkspace(fake.services());
        // Both sets of bindings come from one workspace and share its session, but each is tied to
        // the trip id given here.
        const TripEditorBindings reefTab = boundTripEditorBindings(*workspace, reef);
        const TripEditorBindings bighornTab = boundTripEditorBindings(*workspace, bighorn);
        // Each tab asks for its own trip's waitlist, whichever trip is open.
        workspace->editorState().openTrip(workspace->editorState().trips().constFirst());
        QCOMPARE_JSON(runTask(reefTab.loadTripWaitlist(std::nullopt))["submissions"][0]["id"],
                      jsonText(submissionId));
        // The cursor holds a space to show that it is encoded: "x y" goes out as before=x+y. The
        // first call passed no cursor, so its target has no before parameter at all.
        QCOMPARE(runTask(bighornTab.loadTripWaitlist(QStringLiteral("x y")))["submissions"].size(), std::size_t(1));
        QCOMPARE(fake.submissionRequests()[0].target,
                 QByteArray("/website/submissions?scope=waitlist&trip_id=trip-reef-rescue-2025"));
        QCOMPARE(fake.submissionRequests()[1].target,
                 QByteArray("/website/submissions?before=x+y&scope=waitlist&trip_id=trip-bighorn-2026"));

        // Set only after both good loads, which need the default reply. As the only entry it also
        // answers any repeated request with the same status.
        fake.submissionReplies = {FakeResponse::json(status, "{}")};
        QCOMPARE(taskFailure(reefTab.loadTripWaitlist(std::nullopt)), failure);
        QCOMPARE(workspace->connection().session().has_value(), !forgotten);
    }

    // The download goes through the system's save dialog, then forgets a rejected session.
    void attachmentDownloadForgetsARejectedSession() {
        Fixture fake;
        // The slash at the end limits this route to paths below the list, such as a submission's
        // files; the list itself keeps its own route.
        fake.api.routePrefix("GET", submissionsPath + QLatin1Char('/'),
                             [](const RecordedRequest&) { return FakeResponse::json(403, "{}"); });
        auto workspace = openWorkspace(fake.services());
        const TripEditorBindings tab = boundTripEditorBindings(*workspace, reef);
        QTemporaryDir folder;
        // Has no value while the download runs, holds an empty text after success and the error
        // text after a failure. Having a value is thus the sign that the coroutine has ended.
        std::optional<QString> failure;
        // The coroutine uses the lambda's captures after it has been suspended, so the lambda is
        // kept in a named local that lives until the test ends.
        auto download = [&]() -> QCoro::Task<> {
            try {
                // The name holds a folder part with a backslash. The save dialog must propose only
                // what follows it, so "a\cv.pdf" becomes "cv.pdf".
                const Json file{{"id", fileId.toStdString()}, {"name", "a\\cv.pdf"}};
                co_await tab.downloadFormAttachment(submissionId, file);
                failure = QString();
            } catch (...) {
                failure = errorText(std::current_exception());
            }
        };
        // Started without waiting for it: the coroutine stops at the save dialog, and the test
        // itself has to answer that dialog for the download to go on.
        download();
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = workspace->findChild<QFileDialog*>(QStringLiteral("AttachmentSaveDialog"))) &&
                    dialog->isVisible());
        // This is the object name of the name field inside Qt's own file dialog; a native dialog
        // of the platform would have no such child.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QCOMPARE(name->text(), QStringLiteral("cv.pdf"));
        // A full path into the temporary folder decides where the file would go, whatever folder
        // the dialog opened in.
        name->setText(folder.filePath(QStringLiteral("cv.pdf")));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(failure.has_value());
        QCOMPARE(*failure, QStringLiteral("Sign in with an Ops administrator account to read answers."));
        QVERIFY(!workspace->connection().session().has_value());
        // A refused download must leave nothing behind under the chosen name, not even an empty
        // file.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("cv.pdf"))));
        QCOMPARE(fake.submissionRequests().constLast().target,
                 (submissionsPath + QLatin1Char('/') + submissionId + QStringLiteral("/files/") + fileId).toLatin1());
    }

    // The Templates tab works on the workspace's drafts and opens the live form
    // through the workspace: the waitlist of the one sold-out trip that shows it.
    void templatesTabEditsTheDraftsAndOpensTheLiveForm() {
        FakeBrowserPath browser;
        Fixture fake;
        // The reef trip, sold out on the website, without a catalogue row and ending years ahead.
        savedDocument(fake.documents, "trip-reef-rescue-2025")["content"]["date_label"] = "Nov. 2nd – Nov. 9th, 2099";
        // Copies every catalogue row but the reef trip's and puts the result back before the
        // workspace opens, so that its first load already sees the trip without a row.
        Json rows = Json::array();
        for (const Json& row : fake.catalog)
            if (row["trip_id"] != reef.toStdString())
                rows.push_back(row);
        fake.catalog = rows;
        auto workspace = openWorkspace(fake.services());
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Forms")), Qt::LeftButton);
        auto* page = workspace->findChild<FormsPage*>(QStringLiteral("ops-forms-page"));
        QTRY_VERIFY(page && page->isVisible());
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Templates")), Qt::LeftButton);
        FormTemplates* templates = page->templates();
        QVERIFY(templates->isVisible());
        auto* table = templates->findChild<QTableView*>(QStringLiteral("FormTemplatesTable"));
        QCOMPARE(table->model()->rowCount(), 5);
        QCOMPARE(table->model()->index(2, 0).data().toString(), QStringLiteral("Sold Out / Waitlist"));
        // A table view takes mouse events on its viewport, and visualRect gives the cell in
        // viewport coordinates, so the click goes there and not to the table widget.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(2, 0)).center());
        QVERIFY(templates->selected() && templates->selected()->waitlist);

        QTest::mouseClick(buttonNamed(templates, QStringLiteral("View live form")), Qt::LeftButton);
        QVERIFY(browser.waitForLaunches(1));
        // The address is the last argument of the recorded launch. It leads to the reef trip's
        // page with the #waitlist fragment, not to the page that holds the template.
        QCOMPARE(browser.launches().first().last(), QStringLiteral("https://www.tarnwick.test/trips/reef-rescue/#waitlist"));

        EditorState& state = workspace->editorState();
        // The template points at the very draft the editor state holds for Contact Us. Comparing
        // the pointers proves that typing below changes the workspace's draft and not a copy.
        const PageDraftPtr contact = templates->selected()->page;
        QCOMPARE(contact, pageTitled(state, QStringLiteral("Contact Us")));
        QLineEdit* question = nullptr;
        // Takes the first field whose accessible name starts with "Question: "; the check on
        // question keeps later matches from replacing it. It has to be the one for fields[0],
        // which is compared below.
        for (QLineEdit* field : templates->findChildren<QLineEdit*>())
            if (field->accessibleName().startsWith(QStringLiteral("Question: ")) && !question)
                question = field;
        QVERIFY(question);
        giveKeyboard(question);
        // Moves the caret to the end first, so the typed text is appended to the label whatever
        // caret or selection the focus left.
        QTest::keyClick(question, Qt::Key_End);
        QTest::keyClicks(question, QStringLiteral(" (as on your passport)"));
        QVERIFY(contact->dirty);
        // The many key presses on one page count as one pending change.
        QCOMPARE(state.pendingCount(), 1);
        QCOMPARE(textOf(contact->websiteRecord->at("fields")[0]["label"]), question->text());
        QVERIFY(question->text().endsWith(QStringLiteral("(as on your passport)")));
    }

    void waitlistTabShowsTheTripsWaitlist() {
        Fixture fake;
        auto workspace = openWorkspace(fake.services());
        EditorState& state = workspace->editorState();
        // Opens the trip by its id and not by its place in the list, so the test does not depend
        // on the order of the sample trips.
        for (const TripDraftPtr& trip : state.trips()) {
            if (trip->id == reef)
                state.openTrip(trip);
        }
        auto* editor = workspace->findChild<TripEditor*>(QStringLiteral("TripEditor"));
        QTRY_VERIFY(editor && editor->isVisible());
        QTest::mouseClick(buttonNamed(editor, QStringLiteral("Waitlist")), Qt::LeftButton);
        QWidget* view = editor->tabView();
        // The view's name carries the trip id, which shows that the tab was built for the open
        // trip.
        QCOMPARE(view->objectName(), QStringLiteral("trip-waitlist-") + reef);
        auto* answers = view->findChild<FormAnswers*>();
        QVERIFY(answers);
        // The height is reached only once the layout has run, so it is waited for like the rows
        // that come from the network.
        QTRY_COMPARE(answers->height(), 600);
        QTRY_COMPARE(answers->model().rowCount(), 1);
        QCOMPARE(fake.submissionRequests().constLast().target,
                 QByteArray("/website/submissions?scope=waitlist&trip_id=trip-reef-rescue-2025"));
        QCOMPARE(shownTextStartingWith(view, QStringLiteral("Waitlist submissions")),
                 QStringLiteral("Waitlist submissions for ") + state.selectedTrip()->title + QLatin1Char('.'));
    }
};

QTEST_MAIN(FormsWorkspaceTest)
#include "forms-workspace-test.moc"
