// Publish website, Export website and the live form link of the workspace, used
// as a user would: the sidebar's button and menu, the dialogs, the notices and
// the progress strip, over the fake website services and the fake renderer.
#include "foundation/errors.h"
#include "ops-auth/ops-session.h"
#include "support/fake-browser-path.h"
#include "support/fake-website-package.h"
#include "support/find-widgets.h"
#include "support/heard-alerts.h"
#include "support/stand-in-sample.h"
#include "support/task-failure.h"
#include "support/website-fixtures.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/progress-strip.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorosignal.h>

namespace {

// The stored session the fakes start with. Its first value is the token publishWebsite() expects
// the publication to receive.
const OpsSession session(QStringLiteral("workspace-token"), QStringLiteral("ops.admin@tarnwick.test"));

// The website services with the sample's media, a publication that waits for
// the test to open its gate, and an export folder chooser.
class FakeServices : public FakeWebsiteApi {
  public:
    std::optional<OpsSession> stored = session;
    QObject gate; // the publication ends when its object name changes
    // One token for each publication started, added before the wait at the gate, so a test can
    // tell that a run has begun.
    QStringList publishedWith;
    // Called only once the gate opens. A test replaces it with a function that throws to make the
    // publication fail.
    std::function<Json()> publication = [] { return Json{{"url", "https://www.tarnwick.test"}, {"revision_id", "rev-9"}}; };
    // Left empty, the chooser answers as if the user had cancelled.
    std::optional<QString> chosenFolder;
    FakeWebsitePackage renderer;

    FakeServices() {
        // Takes the last part of the request path as the file name: a path ending in "/team.jpg"
        // is read from "team.jpg" in the sample's media folder. A file that can't be opened gives
        // a 404, and everything else is sent as a JPEG whatever its extension.
        api.routePrefix("GET", "/website/media/assets/", [](const RecordedRequest& request) {
            QFile file(standInSampleDir + QStringLiteral("/media/") + request.path.section(QLatin1Char('/'), -1));
            if (!file.open(QIODevice::ReadOnly))
                return FakeResponse::json(404, "{}");
            return FakeResponse::text(200, file.readAll(), "image/jpeg");
        });
    }

    // The functions handed out capture this object, so it must outlive the workspace that uses
    // them. The tests declare the fake before the workspace, which destroys them in the right
    // order.
    WorkspaceServices services() {
        WorkspaceServices result;
        result.settings = settings();
        result.restoreSession = [this]() -> QCoro::Task<std::optional<OpsSession>> { co_return stored; };
        result.signInDialog = [](QWidget*) -> QCoro::Task<std::optional<OpsSession>> { co_return std::nullopt; };
        // The token is recorded and the step reported before the first suspension, so a test that
        // sees the token can rely on the step having been reported too. After the wait,
        // publication is reached through the captured pointer, so the lambda must still exist
        // then. An exception it throws ends the task as a failure for whoever awaits it.
        result.publishSavedWebsite = [this](QString token, ProgressSink progress) -> QCoro::Task<Json> {
            publishedWith.append(token);
            progress({QStringLiteral("Checking files 1 of 2"), 1, 2});
            co_await qCoro(&gate, &QObject::objectNameChanged);
            co_return publication();
        };
        result.chooseFolder = [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> folder = chosenFolder; // a copy: GCC 12 moves a member named in co_return
            co_return folder;
        };
        result.rendering = renderer.rendering();
        return result;
    }

    // Qt sends objectNameChanged only when the name really differs, so each call makes the name
    // one character longer. The signal isn't remembered: opening the gate before the publication
    // waits at it would leave that publication waiting.
    void openGate() { gate.setObjectName(gate.objectName() + QLatin1Char('x')); }
};

// The newest notice: the last one in the queue or, when none is waiting, the one on show. The area
// is looked up through the top-level window, not the workspace widget.
QString noticeShown(QWidget* workspace) {
    NoticeArea* notices = NoticeArea::of(workspace->window());
    return notices->waiting().isEmpty() ? notices->current() : notices->waiting().last();
}

QString labelText(QWidget* root, const char* objectName) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(objectName));
    return label ? label->text() : QStringLiteral("<none>");
}

// The "tarnwick-deployment-" folders in `folder`.
QStringList deployments(const QString& folder) {
    // QDir sorts by name unless told otherwise, so callers that take the last entry depend on
    // later folders having names that sort later.
    return QDir(folder).entryList({QStringLiteral("tarnwick-deployment-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// The visible file dialog; null when there is none.
QFileDialog* shownFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Counts each recorded request that isn't a GET. Zero means the test changed nothing on the fake
// server.
int writeRequests(const FakeWebsiteApi& fake) {
    int writes = 0;
    for (const RecordedRequest& request : fake.api.requests())
        writes += request.method == "GET" ? 0 : 1;
    return writes;
}

} // namespace

// Apart from progressStripKeepsUp(), each test opens its own workspace over a fresh FakeServices.
// Publishing and exporting run as coroutines, so results are polled for with the QTRY macros while
// the event loop turns, and the plain checks between them look at a state that is holding still.
class WorkspacePublishingTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs after each data row, also one that failed halfway, so a dialog left open can't be found
    // by the next row.
    void cleanup() { rejectShownDialogs(); }

    // Publish website: its button, the progress strip, and the notice it ends in.
    void publishWebsite_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("notice");
        // The notice is built from the receipt: its url, then its revision_id.
        QTest::newRow("published") << "receipt" << "Sandbox published: https://www.tarnwick.test · revision rev-9";
        // A StateError is shown with "Bad state: " in front, while the session error in the next
        // row is shown exactly as thrown.
        QTest::newRow("refused") << "refused" << "Bad state: Publication was not confirmed.";
        QTest::newRow("session refused") << "session refused" << "Your session has ended.";
    }
    void publishWebsite() {
        QFETCH(QString, outcome);
        QFETCH(QString, notice);
        FakeServices fake;
        if (outcome == "refused")
            fake.publication = []() -> Json { throw StateError(QStringLiteral("Publication was not confirmed.")); };
        else if (outcome == "session refused")
            fake.publication = []() -> Json { throw OpsAuthException(QStringLiteral("Your session has ended.")); };
        auto workspace = openWorkspace(fake.services());
        EditorState& state = workspace->editorState();
        // One unsaved edit gives the blocked save below something it could have sent, and lets the
        // pending count at the end show that publishing left the edit alone.
        state.editPage(*pageTitled(state, QStringLiteral("Our Team")), PageDraft::browserTitleField,
                       QStringLiteral("Team"));

        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Publish website")), Qt::LeftButton);
        // From here until openGate() the publication is held at the gate, so all checks in between
        // see a run in progress.
        QTRY_COMPARE(fake.publishedWith, QStringList{QStringLiteral("workspace-token")});
        QVERIFY(workspace->publishing());
        QPushButton* publishing = buttonNamed(workspace.get(), QStringLiteral("Publishing…"));
        QVERIFY(publishing && !publishing->isEnabled());
        ProgressStrip* strip = workspace->progressStrip();
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->text(), QStringLiteral("Checking files 1 of 2"));
        QCOMPARE(strip->findChild<QWidget*>(QStringLiteral("ProgressBar"))->accessibleName(),
                 QStringLiteral("Checking files 1 of 2"));

        // Meanwhile Save & publish and Reload saved changes do nothing.
        QPushButton* save = buttonNamed(workspace.get(), QStringLiteral("Save & publish"));
        QVERIFY(save && !save->isEnabled());
        // Calling this directly goes round the disabled button, so it tests that the workspace
        // itself refuses to save during a publication.
        workspace->saveDraft();
        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Reload saved changes"));
        // Gives a request or dialog that shouldn't come the time to appear before the checks say
        // there is none.
        QTest::qWait(50);
        QCOMPARE(fake.count("POST", "/website/documents"), 0);
        // The single GET is the load made when the workspace opened; a reload would make it two.
        QCOMPARE(fake.count("GET", "/website/documents"), 1);
        QVERIFY(!shownDialog(QStringLiteral("LoadSavedWebsiteDialog")));

        // Must be listening before the gate opens, or the outcome could be announced unheard.
        HeardAlerts heard;
        fake.openGate();
        QTRY_VERIFY(!workspace->publishing());
        QCOMPARE(noticeShown(workspace.get()), notice);
        QVERIFY(buttonNamed(workspace.get(), QStringLiteral("Publish website"))->isEnabled());
        QVERIFY(buttonNamed(workspace.get(), QStringLiteral("Save & publish"))->isEnabled());
        // The outcome is said as it shows; a failure also stays at the bottom
        // to be read again after the notice has gone, until it is dismissed.
        const bool failed = outcome != "receipt";
        // A failure is expected twice with the same words, once for the notice and once for the
        // strip that keeps it. A success is heard once, and the strip goes away.
        QTRY_COMPARE(heard.texts(), failed ? QStringList({notice, notice}) : QStringList{notice});
        QCOMPARE(strip->isVisible(), failed);
        if (failed) {
            QCOMPARE(strip->failure(), notice);
            QCOMPARE(strip->text(), QStringLiteral("Checking files 1 of 2")); // the run's last step, no longer shown
            QVERIFY(!strip->findChild<QWidget*>(QStringLiteral("ProgressBar"))->isVisible());
            QTest::mouseClick(buttonNamed(strip, QStringLiteral("Dismiss")), Qt::LeftButton);
            QVERIFY(!strip->isVisible());
        }
        QCOMPARE(state.pendingCount(), 1); // the saved website was published, the edit stays pending
        QVERIFY(workspace->connection().session()); // kept, also after a refused session
        QCOMPARE(writeRequests(fake), 0);
    }

    // The strip redraws at most ten times a second, the latest step winning.
    void progressStripKeepsUp() {
        ProgressStrip strip;
        // The first report is drawn at once, with no redraw interval to wait for.
        strip.report({QStringLiteral("Uploading files: group 1 of 3"), 0, 3});
        QVERIFY(strip.isVisibleTo(nullptr) || !strip.isHidden());
        QCOMPARE(strip.text(), QStringLiteral("Uploading files: group 1 of 3"));
        strip.report({QStringLiteral("Uploading files: group 2 of 3"), 1, 3});
        strip.report({QStringLiteral("Uploading files: group 3 of 3"), 2, 3});
        // The event loop hasn't run since the first report, so no redraw can have happened. Group
        // 2 is then replaced by group 3 before it is ever drawn.
        QCOMPARE(strip.text(), QStringLiteral("Uploading files: group 1 of 3"));
        QTRY_COMPARE(strip.text(), QStringLiteral("Uploading files: group 3 of 3"));
        // This step arrives just after a redraw and is still undrawn when finish() is called. It
        // must be dropped: a late redraw would bring a finished strip back.
        strip.report({QStringLiteral("Publishing the website")});
        strip.finish();
        QVERIFY(strip.isHidden());
        // Two whole intervals are enough for a redraw left over from before finish() to show
        // itself.
        QTest::qWait(2 * ProgressStrip::redrawIntervalMs);
        QVERIFY(strip.isHidden());
        QCOMPARE(strip.text(), QStringLiteral("Uploading files: group 3 of 3"));
    }

    // Export website writes a new folder each time and sends nothing.
    void exportWritesANewFolder() {
        FakeServices fake;
        QTemporaryDir chosen;
        fake.chosenFolder = chosen.path();
        auto workspace = openWorkspace(fake.services());
        EditorState& state = workspace->editorState();
        state.editPage(*pageTitled(state, QStringLiteral("Our Team")), PageDraft::browserTitleField,
                       QStringLiteral("Unsaved team title"));

        for (int run = 1; run <= 2; ++run) {
            triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Export website"));
            // The plain QTRY_VERIFY gives up after five seconds. The export has to render the
            // website and write its files first, so it gets twenty.
            QTRY_VERIFY_WITH_TIMEOUT(shownDialog(QStringLiteral("DeploymentPreparedDialog")), 20000);
            QDialog* dialog = shownDialog(QStringLiteral("DeploymentPreparedDialog"));
            QCOMPARE(labelText(dialog, "DialogTitle"), QStringLiteral("Deployment files prepared"));
            QCOMPARE(dialog->width(), 560);
            QVERIFY(workspace->publishing()); // until the dialog is closed
            QVERIFY(!workspace->progressStrip()->isVisible()); // its steps are over
            const QStringList folders = deployments(chosen.path());
            // One folder after the first run and two after the second, which shows that the second
            // run didn't reuse or replace the first one's folder.
            QCOMPARE(folders.size(), run);
            // The list is sorted by name, so the last folder is the one this run has just made.
            QCOMPARE(labelText(dialog, "DeploymentFolder"), QDir::toNativeSeparators(QDir(chosen.path()).filePath(folders.last())));
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Done")), Qt::LeftButton);
            QTRY_VERIFY(!workspace->publishing());
            QTest::qWait(2); // the next folder's name is another microsecond
        }
        QCOMPARE(writeRequests(fake), 0);
        // The working drafts were rendered, the unsaved edit included.
        const QList<Json> runs = fake.renderer.runs();
        QCOMPARE(runs.size(), 2);
        // With no snapshot in the run, value() gives an empty text, and the check fails instead of
        // throwing.
        QVERIFY(runs[0].at("files").value("snapshot.json", "").find("Unsaved team title") != std::string::npos);
        // Exporting renders the edit but doesn't save it, so it still counts as pending.
        QCOMPARE(state.pendingCount(), 1);
    }

    // Export website with the console's own folder chooser: the real dialog,
    // opened on the chosen folder and answered with its "Choose" button, as a user would.
    void exportThroughTheFolderDialog() {
        FakeServices fake;
        QTemporaryDir chosen;
        WorkspaceServices services = fake.services();
        services.chooseFolder = nullptr; // the workspace's own chooser
        auto workspace = openWorkspace(std::move(services));

        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Export website"));
        QFileDialog* dialog = nullptr;
        // The assignment is made again at each poll, so the pointer is set as soon as the dialog
        // is visible. The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((dialog = shownFileDialog()));
        QVERIFY(dialog->fileMode() == QFileDialog::Directory);
        dialog->setDirectory(chosen.path());
        // The dialog has to have reached the folder before the click, because nothing is selected
        // in it and the folder on show becomes the answer.
        QTRY_COMPARE(dialog->directory().absolutePath(), QDir(chosen.path()).absolutePath());
        auto* answers = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(answers);
        // Asked for by its standard role, so the lookup doesn't depend on the button's wording.
        QPushButton* choose = answers->button(QDialogButtonBox::Open);
        QVERIFY(choose && choose->isEnabled());
        QTest::mouseClick(choose, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(shownDialog(QStringLiteral("DeploymentPreparedDialog")), 20000);
        QDialog* prepared = shownDialog(QStringLiteral("DeploymentPreparedDialog"));
        const QStringList folders = deployments(chosen.path());
        QCOMPARE(folders.size(), 1);
        QCOMPARE(labelText(prepared, "DeploymentFolder"),
                 QDir::toNativeSeparators(QDir(chosen.path()).filePath(folders.first())));
        QVERIFY(QFileInfo(QDir(chosen.path()).filePath(folders.first())).isDir());
        QCOMPARE(fake.renderer.runs().size(), 1);
        QTest::mouseClick(buttonNamed(prepared, QStringLiteral("Done")), Qt::LeftButton);
        QTRY_VERIFY(!workspace->publishing());
    }

    void exportFailures_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure"); // empty: no dialog at all
        QTest::newRow("trip without dates")
            << "no dates" << "Bad state: Choose a valid start and end date for Bighorn Wilderness Medicine.";
        QTest::newRow("folder chooser cancelled") << "cancelled" << QString();
        QTest::newRow("catalogue refused")
            << "catalogue" << "Bad state: Sandbox trip service failed (500). Your edits are still here.";
    }
    void exportFailures() {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        FakeServices fake;
        QTemporaryDir chosen;
        // For the cancelled row the folder stays unset, which the fake chooser returns as no
        // choice.
        if (change != "cancelled")
            fake.chosenFolder = chosen.path();
        auto workspace = openWorkspace(fake.services());
        EditorState& state = workspace->editorState();
        if (change == "no dates") {
            const TripDraftPtr trip = tripWithId(state, "trip-bighorn-2026");
            state.editTrip(*trip, [&] { trip->startDate.clear(); });
        } else if (change == "catalogue") {
            // Set only after the workspace has opened, so the opening can't meet this error and
            // the export is what runs into it.
            fake.api.route("GET", "/sandbox/trips", FakeResponse::json(500, "{}"));
        }
        triggerMenu(workspace.get(), "MoreMenu", QStringLiteral("Export website"));
        if (failure.isEmpty()) {
            // A cancelled export leaves nothing to wait for, so the test pauses for a moment and
            // then checks that no run and no dialog came of it.
            QTest::qWait(100);
            QVERIFY(!workspace->publishing());
            QVERIFY(!shownDialog(QStringLiteral("DeploymentFailedDialog")));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(shownDialog(QStringLiteral("DeploymentFailedDialog")), 20000);
            QDialog* dialog = shownDialog(QStringLiteral("DeploymentFailedDialog"));
            QCOMPARE(labelText(dialog, "DialogTitle"), QStringLiteral("Deployment preparation failed"));
            QCOMPARE(labelText(dialog, "DialogText"), failure);
            // The run counts as going on until its failure dialog is closed, just as it does with
            // the dialog for a finished export.
            QVERIFY(workspace->publishing());
            QVERIFY(!workspace->progressStrip()->isVisible());
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Close")), Qt::LeftButton);
            QTRY_VERIFY(!workspace->publishing());
        }
        // Each of these exports stops before rendering, and none leaves a folder behind, not even
        // an empty one.
        QCOMPARE(fake.renderer.runs().size(), 0);
        QCOMPARE(deployments(chosen.path()), QStringList());
    }

    // In each row exactly one of opened and failure is empty: either an address reaches the
    // browser or the call fails with a message.
    void viewLiveForm_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("browserFound");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("failure");
        const QString offSite = QStringLiteral("Bad state: Form previews must use the Tarnwick website.");
        QTest::newRow("a path") << "/apply/alpine/" << true << "https://www.tarnwick.test/apply/alpine/" << QString();
        // A path without a leading slash is resolved against the root of the website and keeps its
        // query.
        QTest::newRow("relative") << "apply?trip=7" << true << "https://www.tarnwick.test/apply?trip=7" << QString();
        QTest::newRow("full address on the site")
            << "https://www.tarnwick.test/forms/" << true << "https://www.tarnwick.test/forms/" << QString();
        QTest::newRow("another host") << "https://elsewhere.test/forms/" << true << QString() << offSite;
        // This starts with a slash like a path on the site, but the double slash makes the next
        // part a host name. The address has to be resolved before its host is compared.
        QTest::newRow("another host, scheme-relative") << "//elsewhere.test/forms/" << true << QString() << offSite;
        // The port counts as well: the right host on 8443 is still refused.
        QTest::newRow("another port") << "https://www.tarnwick.test:8443/forms/" << true << QString() << offSite;
        // The path itself is allowed, so this row gets past the address check and fails at
        // starting the browser.
        QTest::newRow("no browser") << "/apply/" << false << QString()
                                    << QStringLiteral("Bad state: Chrome could not open the form.");
    }
    void viewLiveForm() {
        QFETCH(QString, path);
        QFETCH(bool, browserFound);
        QFETCH(QString, opened);
        QFETCH(QString, failure);
        // An empty list of names sets up the case where no browser can be found.
        FakeBrowserPath browser(browserFound ? FakeBrowserPath::allNames() : QStringList(),
                                FakeBrowserPath::Search::Only);
        FakeServices fake;
        auto workspace = openWorkspace(fake.services());
        QCOMPARE(taskFailure(workspace->viewLiveForm(path)), failure);
        if (opened.isEmpty()) {
            // A launch may take a moment to be recorded, so the rows that expect none pause before
            // looking.
            QTest::qWait(100);
            QVERIFY(browser.launches().isEmpty());
        } else {
            QVERIFY(browser.waitForLaunches(1));
            // The address is the last argument of the browser's command line.
            QCOMPARE(browser.launches().first().last(), opened);
        }
    }
};

QTEST_MAIN(WorkspacePublishingTest)
#include "workspace-publishing-test.moc"
