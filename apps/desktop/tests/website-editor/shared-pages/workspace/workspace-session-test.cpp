// The workspace's session: cached, restored, signed in through the dialog,
// dismissed, and shared between operations that ask at the same time.
#include "foundation/errors.h"
#include "support/fake-http-service.h"
#include "support/find-widgets.h"
#include "support/manual-gate.h"
#include "support/ops-auth-fixtures.h"
#include "support/run-task.h"
#include "support/session-host-fixture.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/workspace/workspace-session.h"

#include <QApplication>
#include <QDialog>
#include <QPromise>
#include <QTest>
#include <QWidget>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace {

// A restore and a sign-in dialog that count their calls, answer what the test
// says, and wait for the test's go when it holds them back (the restore either
// on a promise, ended through the event loop, or on a gate the test opens by hand).
struct FakeSession {
    // What the restore answers. Left empty, the restore ends without an error and finds nothing,
    // which sends the connection to the dialog, or to no answer when the call is automatic.
    std::optional<OpsSession> stored;
    // Looked at after the gates and before `stored`, so a failing restore can be held back first
    // and then throws whatever `stored` contains.
    bool restoreFails = false;
    // What the dialog answers. Empty stands for a dialog the user dismissed, since the fake opens
    // no window.
    std::optional<OpsSession> signedIn;
    // Counted on entry, before any waiting, so a test can check that a restore has begun while it
    // is still held back.
    int restores = 0;
    int dialogs = 0;
    // Null means no waiting. The test holds the same promise through this pointer and ends the
    // wait with `finish()`.
    std::shared_ptr<QPromise<void>> restoreGate;
    // Not owned: the test keeps the gate on its stack, and it has to live until the restore has
    // passed it.
    ManualGate* restoreHeld = nullptr;
    std::shared_ptr<QPromise<void>> dialogGate;

    // The promise is started but not finished, so a coroutine that awaits its future stays
    // suspended until the test calls `finish()`. The coroutine then resumes through the event
    // loop, which is why tests follow `finish()` with a QTRY macro instead of a plain check.
    static std::shared_ptr<QPromise<void>> gate() {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        return promise;
    }

    // Hands out a callable and starts nothing; the count goes up when the connection calls it. The
    // callable keeps a pointer to this fake, so changes a test makes to the fields later are seen
    // by the next restore, and the fake must outlive the connection's use of it.
    OpsConnection::Restore restore() {
        return [this]() -> QCoro::Task<std::optional<OpsSession>> {
            ++restores;
            if (restoreGate)
                co_await restoreGate->future();
            if (restoreHeld)
                co_await restoreHeld->opened();
            // Thrown from inside the coroutine, so the error reaches the connection where it
            // awaits the restore, just as a rejected session would.
            if (restoreFails)
                throw OpsAuthException(
                    QStringLiteral("Sign-in failed or the session expired. Check your Ops credentials."));
            std::optional<OpsSession> found = stored; // a copy: the fake may be asked again
            co_return found;
        };
    }

    // The same pattern as `restore()`: count first, wait if gated, then answer. The parent widget
    // passed in is ignored, and `signedIn` is read after the gate, so the answer can still be
    // chosen while the dialog is held open.
    OpsConnection::SignInDialog dialog() {
        return [this](QWidget*) -> QCoro::Task<std::optional<OpsSession>> {
            ++dialogs;
            if (dialogGate)
                co_await dialogGate->future();
            std::optional<OpsSession> session = signedIn;
            co_return session;
        };
    }
};

// Operations that ask the connection for its token, each one's answer kept when it comes.
struct Operations {
    // A reference, so the connection must outlive the asking coroutines.
    OpsConnection& connection;
    // Four slots, for the indices 0 to 3 that the tests pass to `ask`. They start empty, and empty
    // is also a valid answer, so a result means nothing until the matching `done` flag is set.
    QList<std::optional<QString>> results = QList<std::optional<QString>>(4);
    // Parentheses matter here: `(4, false)` makes four false entries, while braces would make a
    // list of two, 4 converted to bool and false.
    QList<bool> done = QList<bool>(4, false);

    // The returned task is dropped on purpose. A QCoro task starts running when it is called and
    // goes on after its Task object is destroyed, so when `ask` returns the connection has already
    // been asked and the answer is recorded later.
    void ask(int i, bool automatic) { record(this, i, automatic); }

    // A static coroutine that takes the object as a pointer: its parameters are kept in the
    // coroutine's own frame across the wait. The Operations object itself must still exist when
    // the answer comes.
    static QCoro::Task<> record(Operations* self, int i, bool automatic) {
        QCoro::Task<std::optional<QString>> asking = self->connection.connectOps(automatic);
        const std::optional<QString> token = co_await std::move(asking);
        // Stored before `done` is set, so a test that sees the flag reads the final answer.
        self->results[i] = token;
        self->done[i] = true;
    }
};

// The two sessions share an e-mail address and differ in the token, so the token alone shows
// whether an answer came from the restore or from the dialog.
const OpsSession storedSession(QStringLiteral("stored-token"), QStringLiteral("ops.admin@tarnwick.test"));
const OpsSession newSession(QStringLiteral("new-token"), QStringLiteral("ops.admin@tarnwick.test"));
// Compared with the notice area word for word, so it has to change together with the text the
// connection shows.
const QString restoreNotice = QStringLiteral("Ops session could not be restored. Sign in to connect.");

} // namespace

// QTest runs the private slots one by one, and a slot ending in `_data` feeds the slot of the same
// name. Each test builds its own fake or service and its own screen, so no session carries over
// from one to the next.
class WorkspaceSessionTest : public QObject {
    Q_OBJECT

  private slots:
    // The first four columns set up the fake and the call, the last three are what must come of
    // it. An empty token stands for no answer at all, and an empty notice for none shown.
    void connects_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("restoreFails");
        QTest::addColumn<bool>("signsIn");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("notice");

        QTest::newRow("restored") << true << false << false << false << "stored-token" << 0 << "";
        QTest::newRow("restored, automatic") << true << false << false << true << "stored-token" << 0 << "";
        QTest::newRow("nothing stored: dialog at once")
            << false << false << true << false << "new-token" << 1 << "";
        QTest::newRow("nothing stored, dismissed") << false << false << false << false << "" << 1 << "";
        // The fake would sign in if it were asked, so zero dialogs shows that an automatic call
        // does not open one, and not merely that the dialog gave nothing.
        QTest::newRow("nothing stored, automatic") << false << false << true << true << "" << 0 << "";
        // A rejected restore does not end the call: the user is told by a notice and then gets the
        // dialog, whose token is the answer.
        QTest::newRow("rejected: notice, then dialog")
            << false << true << true << false << "new-token" << 1 << restoreNotice;
        QTest::newRow("rejected, automatic: notice only")
            << false << true << true << true << "" << 0 << restoreNotice;
    }

    void connects() {
        QFETCH(bool, stored);
        QFETCH(bool, restoreFails);
        QFETCH(bool, signsIn);
        QFETCH(bool, automatic);
        QFETCH(QString, token);
        QFETCH(int, dialogs);
        QFETCH(QString, notice);
        FakeSession fake;
        if (stored)
            fake.stored = storedSession;
        fake.restoreFails = restoreFails;
        if (signsIn)
            fake.signedIn = newSession;
        // Declared before the connection, so it is destroyed after it. Deleting a screen deletes
        // its connection too, which must not happen to one that lives on the stack.
        QWidget screen;
        OpsConnection connection(&screen, fake.restore(), fake.dialog());
        const std::optional<QString> result = runTask(connection.connectOps(automatic));
        QCOMPARE(result.value_or(QString()), token);
        // The comparison before this turns no answer into an empty string, so the two would look
        // alike there; this one tells them apart.
        QCOMPARE(result.has_value(), !token.isEmpty());
        // One restore in each row, automatic or not: a call without a cached session tries the
        // stored one before anything else, and a rejected restore is not repeated.
        QCOMPARE(fake.restores, 1);
        QCOMPARE(fake.dialogs, dialogs);
        QCOMPARE(NoticeArea::of(&screen)->current(), notice);
        // The session is cached exactly when a token was given, so a dismissed dialog or a refused
        // restore leaves nothing behind.
        QCOMPARE(connection.session().has_value(), !token.isEmpty());
    }

    // After the first call the fake is changed so that a second restore could not succeed. The
    // same token coming back, with the count still at 1, can then only be the cached session.
    void cachedSessionAnswersAtOnce() {
        FakeSession fake;
        fake.stored = storedSession;
        QWidget screen;
        OpsConnection connection(&screen, fake.restore(), fake.dialog());
        QCOMPARE(runTask(connection.connectOps()), std::optional<QString>(QStringLiteral("stored-token")));
        fake.stored.reset();                    // a restore now would find nothing
        fake.restoreGate = FakeSession::gate(); // and would never end
        QCOMPARE(runTask(connection.connectOps()), std::optional<QString>(QStringLiteral("stored-token")));
        QCOMPARE(fake.restores, 1);
    }

    // Forgetting drops the cached session and nothing more. The next call starts over with a
    // restore, finds nothing now that `stored` is cleared, and goes on to the dialog: two
    // restores, one dialog, the new token.
    void forgottenSessionIsRestoredAgain() {
        FakeSession fake;
        fake.stored = storedSession;
        QWidget screen;
        OpsConnection connection(&screen, fake.restore(), fake.dialog());
        runTask(connection.connectOps());
        connection.forgetSession();
        fake.stored.reset();
        fake.signedIn = newSession;
        QCOMPARE(runTask(connection.connectOps()), std::optional<QString>(QStringLiteral("new-token")));
        QCOMPARE(fake.restores, 2);
        QCOMPARE(fake.dialogs, 1);
    }

    // Operations asking while no session is cached share one restore and one dialog.
    void concurrentOperationsShareOneRestoreAndOneDialog() {
        FakeSession fake;
        fake.restoreFails = true;
        fake.signedIn = newSession;
        // Both steps are held back, so the test can add operations while the restore runs and
        // again while the dialog is open.
        fake.restoreGate = FakeSession::gate();
        fake.dialogGate = FakeSession::gate();
        QWidget screen;
        OpsConnection connection(&screen, fake.restore(), fake.dialog());

        Operations operations{connection};
        operations.ask(0, false);
        operations.ask(1, false);
        operations.ask(2, true);
        // The three calls have run up to their first wait by now, so a second restore would
        // already have been counted.
        QCOMPARE(fake.restores, 1);
        fake.restoreGate->finish();
        QTRY_VERIFY(operations.done[2]); // the automatic one gives up after the restore
        QVERIFY(!operations.results[2]);
        // The two other operations were waiting for the same restore, and both need a sign-in, yet
        // one dialog is open for them.
        QCOMPARE(fake.dialogs, 1);
        operations.ask(3, false); // asks while the dialog is open: waits for the same dialog
        QCOMPARE(fake.restores, 1);
        QCOMPARE(fake.dialogs, 1);
        fake.dialogGate->finish();
        QTRY_VERIFY(operations.done[0] && operations.done[1] && operations.done[3]);
        // Operation 2 is left out: it was automatic and has already ended without a token.
        for (int i : {0, 1, 3})
            QCOMPARE(operations.results[i], std::optional<QString>(QStringLiteral("new-token")));
        // The notice about the failed restore is still showing after the sign-in. A second one
        // would have queued behind it, so the empty waiting list checked next shows it was posted
        // once.
        QCOMPARE(NoticeArea::of(&screen)->current(), restoreNotice);
        QVERIFY(NoticeArea::of(&screen)->waiting().isEmpty()); // one restore, one notice
    }

    // Operations that ask right after the restore ended, before those waiting
    // for it have resumed, share that restore and its dialog: one restore, at
    // most one notice, one dialog.
    void askingAsTheRestoreEndsSharesIt_data() {
        // The two ways a restore can end without a session. They differ in the notice alone; the
        // sharing must be the same for both.
        QTest::addColumn<bool>("restoreFails");
        QTest::addColumn<QString>("notice");
        QTest::newRow("restore failed") << true << restoreNotice;
        QTest::newRow("nothing stored") << false << QString();
    }

    // Covers the short moment when the restore has ended but the operations waiting for it may not
    // have resumed. A gate opened by hand is used because a finished promise would go through the
    // event loop and close that moment before the test could ask.
    void askingAsTheRestoreEndsSharesIt() {
        QFETCH(bool, restoreFails);
        QFETCH(QString, notice);
        FakeSession fake;
        fake.restoreFails = restoreFails;
        fake.signedIn = newSession;
        ManualGate restoreHeld;
        fake.restoreHeld = &restoreHeld;
        fake.dialogGate = FakeSession::gate();
        QWidget screen;
        OpsConnection connection(&screen, fake.restore(), fake.dialog());

        Operations operations{connection};
        operations.ask(0, false);
        operations.ask(1, false);
        restoreHeld.open(); // the restore ends here, and these ask before any event is processed
        operations.ask(2, false);
        operations.ask(3, true);
        // Plain checks, with no QTRY before them: waiting would process events and hide a second
        // restore or dialog that was started too early or too late.
        QCOMPARE(fake.restores, 1);
        QCOMPARE(fake.dialogs, 1);
        QVERIFY(operations.done[3]); // the automatic one does not wait for the dialog
        QVERIFY(!operations.results[3]);
        fake.dialogGate->finish();
        QTRY_VERIFY(operations.done[0] && operations.done[1] && operations.done[2]);
        for (int i : {0, 1, 2})
            QCOMPARE(operations.results[i], std::optional<QString>(QStringLiteral("new-token")));
        // Counted again after everyone has been answered, in case a late resumption started
        // another restore or dialog.
        QCOMPARE(fake.restores, 1);
        QCOMPARE(fake.dialogs, 1);
        QCOMPARE(NoticeArea::of(&screen)->current(), notice);
        QVERIFY(NoticeArea::of(&screen)->waiting().isEmpty());
    }

    // A dismissal is an answer too: both operations waiting for the dialog get none, and neither
    // opens another one for itself. Nothing is remembered, so the call that follows goes through
    // the restore and the dialog again.
    void dismissedDialogAnswersEveryoneWithNone() {
        FakeSession fake;
        fake.dialogGate = FakeSession::gate();
        QWidget screen;
        OpsConnection connection(&screen, fake.restore(), fake.dialog());
        // Filled with a text no call returns, so that an empty entry means an operation was
        // answered with none and not that it is still waiting.
        QList<std::optional<QString>> results(2, QStringLiteral("unset"));
        // The coroutine reaches `results` and `connection` through this lambda's captures, so the
        // lambda has to stay alive until both calls have ended; keeping it in a named local does
        // that.
        auto ask = [&](int i) -> QCoro::Task<> { results[i] = co_await connection.connectOps(); };
        ask(0);
        ask(1);
        fake.dialogGate->finish();
        QTRY_VERIFY(!results[0] && !results[1]);
        QCOMPARE(fake.dialogs, 1);
        // The next operation asks again.
        fake.dialogGate.reset();
        // With the gate gone and a session to give, the second dialog answers at once. The totals
        // of two restores and two dialogs show that the dismissal was not cached as an answer.
        fake.signedIn = newSession;
        QCOMPARE(runTask(connection.connectOps()), std::optional<QString>(QStringLiteral("new-token")));
        QCOMPARE(fake.restores, 2);
        QCOMPARE(fake.dialogs, 2);
    }

    // The sign-in gate in its dialog: closed, it gives nothing; signed in, the session.
    void signInDialog_data() {
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("closed") << false;
        QTest::newRow("signed in") << true;
    }

    // Runs the real dialog, not the fake, against an HTTP service in the test. Settings point the
    // sign-in at that service, and the session host fixture takes the place where the session is
    // kept.
    void signInDialog() {
        QFETCH(bool, signsIn);
        FakeHttpService auth;
        const Settings settings = settingsWithAuth(auth.url());
        SessionHostFixture channel(settings); // nothing stored: the form shows
        // Both routes give the same reply, so the token is the same whether it is read from the
        // sign-in answer or from the session lookup.
        const QByteArray reply = sessionReply(QStringLiteral("tok-new"), QStringLiteral("ops@tarnwick.test"));
        auth.route("POST", "/auth/ops/email/password", FakeResponse::json(200, reply));
        auth.route("GET", "/auth/admin-session", FakeResponse::json(200, reply));
        QWidget screen;
        screen.show();
        // Two levels of optional: the outer one is empty while the dialog is open, the inner one
        // is empty when it closed without a session. With one level, a closed dialog and an
        // unanswered one would look the same.
        std::optional<std::optional<OpsSession>> result;
        auto ask = [&]() -> QCoro::Task<> { result = co_await opsSignInDialog(&screen, settings); };
        ask();
        QDialog* dialog = nullptr;
        // The lookup is repeated at each try, because the dialog may appear some time after the
        // call has started.
        QTRY_VERIFY((dialog = screen.findChild<QDialog*>(QStringLiteral("OpsSignInDialog"))) &&
                    dialog->isVisible());
        QCOMPARE(dialog->size(), QSize(1040, 720));
        QPushButton* signIn = nullptr;
        // Waits until the button can be used, as a click on a disabled button would do nothing and
        // the wait for the result would run out.
        QTRY_VERIFY((signIn = buttonNamed(dialog, QStringLiteral("Sign in to Ops"))) && signIn->isEnabled());
        if (signsIn) {
            QTest::keyClicks(fieldLabelled(dialog, QStringLiteral("Ops email")),
                             QStringLiteral("ops@tarnwick.test"));
            QTest::keyClicks(fieldLabelled(dialog, QStringLiteral("Password")), QStringLiteral("secret"));
            QTest::mouseClick(signIn, Qt::LeftButton);
        } else {
            dialog->reject();
        }
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->has_value(), signsIn);
        if (signsIn) {
            QCOMPARE((*result)->token(), QStringLiteral("tok-new"));
            // The session is not just returned: the host's channel has the token as well, which is
            // where a later restore would look.
            QCOMPARE(channel.token(), QStringLiteral("tok-new"));
        }
    }

    // Follows one connection through its states: a token call that succeeds, one rejected with the
    // session kept, one rejected with it forgotten, and one that can get no session at all.
    void tokenCallsFailWithoutASessionAndForgetItOnlyWhenAsked() {
        FakeSession fake;
        fake.stored = storedSession;
        QWidget screen;
        OpsConnection connection(&screen, fake.restore(), fake.dialog());
        // The `co_return` after the throw is what makes this lambda a coroutine. Without it the
        // error would leave the plain call, before there was a task to await.
        auto rejected = [](QString) -> QCoro::Task<int> {
            throw OpsAuthException(QStringLiteral("An Ops connection was rejected."));
            co_return 0;
        };
        auto echo = [](QString token) -> QCoro::Task<QString> { co_return token; };

        // The second argument says whether a rejected token makes the connection forget its
        // session. The call succeeds here, so it has no effect and the session stays cached for
        // the next lines.
        QCOMPARE(runTask(connection.withToken<QString>(echo, true)), QStringLiteral("stored-token"));
        QVERIFY_THROWS_EXCEPTION(OpsAuthException, runTask(connection.withToken<int>(rejected, false)));
        QVERIFY(connection.session()); // kept
        QVERIFY_THROWS_EXCEPTION(OpsAuthException, runTask(connection.withToken<int>(rejected, true)));
        QVERIFY(!connection.session()); // forgotten

        fake.stored.reset(); // and the dialog is dismissed
        // Written out instead of using the exception macro because the message is checked too. The
        // type differs from the rejections above: having no session is a StateError, a refused one
        // an OpsAuthException.
        try {
            runTask(connection.withToken<QString>(echo, true));
            QFAIL("no error");
        } catch (const StateError& error) {
            QCOMPARE(error.displayText(), QStringLiteral("Bad state: An Ops connection is required."));
        }
        // The dialog belongs to the last call. The rejections before it did not lead to a new
        // sign-in by themselves.
        QCOMPARE(fake.dialogs, 1);
    }

    // The screen is deleted while an operation waits for its restore. The waiting operation must
    // still end, and with none, although the restore has a stored session to give.
    void screenGoneDuringTheRestoreEndsWithNone() {
        FakeSession fake;
        fake.stored = storedSession;
        fake.restoreGate = FakeSession::gate();
        // On the heap, together with the connection, because the test deletes the screen itself
        // and the connection goes as its child.
        auto* screen = new QWidget;
        auto* connection = new OpsConnection(screen, fake.restore(), fake.dialog());
        std::optional<std::optional<QString>> result;
        auto ask = [&]() -> QCoro::Task<> { result = co_await connection->connectOps(); };
        ask();
        delete screen; // takes the connection with it
        fake.restoreGate->finish();
        // The outer optional shows that the operation ended at all; without it, one left waiting
        // for good would look like an answer of none.
        QTRY_VERIFY(result.has_value());
        QVERIFY(!*result);
        QCOMPARE(fake.dialogs, 0);
    }
};

QTEST_MAIN(WorkspaceSessionTest)
#include "workspace-session-test.moc"
