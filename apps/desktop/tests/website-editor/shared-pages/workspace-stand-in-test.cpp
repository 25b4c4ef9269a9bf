// The workspace end to end against the stand-in services: the session restored
// from the keychain channel, the sample website and trips loaded, an edit saved
// and still there after a restart.
#include "support/find-widgets.h"
#include "support/session-host-fixture.h"
#include "support/stand-in-run.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/editor-state.h"
#include "website-editor/shared-pages/editor-workspace.h"
#include "website-editor/shared-pages/notice.h"

#include <QTest>

namespace {

std::unique_ptr<EditorWorkspace> startWorkspace(const Settings& settings) {
    WorkspaceServices services;
    services.settings = settings; // the console's own restore, sign-in dialog and publication
    return openWorkspace(services);
}

// Reads the label itself, so the test sees the text on screen and not just the workspace's own
// status.
QString saveStatusShown(EditorWorkspace& workspace) {
    return workspace.findChild<QLabel*>(QStringLiteral("SaveStatus"))->text();
}

} // namespace

class WorkspaceStandInTest : public QObject {
    Q_OBJECT

  private slots:
    void editSavedAndLoadedAfterARestart() {
        StandInRun standIn;
        QVERIFY2(standIn.start(), standIn.output().constData());
        Settings settings = Settings::build();
        settings.authBaseUrl = standIn.authUrl();
        settings.apiBaseUrl = standIn.apiUrl();
        SessionHostFixture keychain(settings);
        keychain.setToken(standIn.signIn());

        auto workspace = startWorkspace(settings);
        QVERIFY(workspace->websiteLoaded());
        EditorState& state = workspace->editorState();
        QCOMPARE(state.trips().size(), 5);
        const TripDraftPtr alpine = tripWithId(state, "trip-alpine-medicine-2026");
        QCOMPARE(alpine->startDate, QStringLiteral("2027-06-12"));
        QCOMPARE(alpine->storedRemainingSeats, std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(saveStatusShown(*workspace), QStringLiteral("Changes saved"));

        state.editPage(*pageTitled(state, QStringLiteral("Our Team")), PageDraft::browserTitleField,
                       QStringLiteral("Meet the team"));
        QCOMPARE(saveStatusShown(*workspace), QStringLiteral("1 unsaved change"));
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Save & publish")), Qt::LeftButton);
        // The save goes on after the click returns, so the test keeps the event loop running for
        // up to 20 seconds until it ends.
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->busy(), 20000);
        QCOMPARE(state.pendingCount(), 0);
        QCOMPARE(workspace->saveStatus(), QStringLiteral("Saved · not published"));

        // Destroys the first workspace before the second opens. `state` refers into it and must
        // not be used from here on.
        workspace.reset(); // a restart of the console
        workspace = startWorkspace(settings);
        QVERIFY(workspace->websiteLoaded());
        EditorState& reloaded = workspace->editorState();
        // Found by the new title, so an edit that was not stored gives null and the next check
        // stops the test.
        const PageDraftPtr team = pageTitled(reloaded, QStringLiteral("Meet the team"));
        QVERIFY(team);
        QCOMPARE(team->field(PageDraft::browserTitleField),
                 std::optional<QString>(QStringLiteral("Meet the team")));
        QCOMPARE(reloaded.pendingCount(), 0);
    }
};

QTEST_MAIN(WorkspaceStandInTest)
#include "workspace-stand-in-test.moc"
