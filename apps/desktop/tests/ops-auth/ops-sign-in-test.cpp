/*
 * Drives the sign-in gate as a user would, with clicks and keys on a shown window, and checks what
 * it displays, which requests go out and what becomes of the stored token. The HTTP service and
 * the session host are test doubles made anew for each run, so a test sets its routes and token
 * first and shows the gate afterwards: the stored session is checked once the window is up.
 * Answers arrive through the event loop, hence the QTRY_ waits ahead of plain comparisons. The
 * callbacks given to the gate count workspaces and note sign-ins, which the tests read back.
 */
#include "foundation/assets.h"
#include "ops-auth/google-sign-in.h"
#include "ops-auth/ops-sign-in.h"
#include "support/fake-browser-path.h"
#include "support/fake-http-service.h"
#include "support/find-widgets.h"
#include "support/heard-alerts.h"
#include "support/ops-auth-fixtures.h"
#include "support/session-host-fixture.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QApplication>
#include <QDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>

namespace {

const QString sessionPath = QStringLiteral("/auth/admin-session");
const QString passwordPath = QStringLiteral("/auth/ops/email/password");
const QString logoutPath = QStringLiteral("/auth/logout");
const QString unreachable =
    QStringLiteral("Could not reach Ops authentication. No automatic retry was made.");
const QString unauthorised =
    QStringLiteral("Sign-in failed or the session expired. Check your Ops credentials.");

// The texts shown in red (by the application style sheet), visible to the user.
QStringList redTexts(QWidget* root) {
    // Reads the colour that the style sheet gave each label, so it finds messages by how they look
    // and not by object name. Tests compare the whole list, which also catches a second message
    // shown beside the expected one.
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // A style sheet reaches a widget's palette only when the widget is polished; before that
        // the label would still report its default colour.
        label->ensurePolished();
        // Visibility is taken relative to root, so labels on a hidden page are left out. The
        // colour has to be the one the style sheet uses for errors; change the two together.
        if (label->isVisibleTo(root) && label->palette().color(label->foregroundRole()) == QColor(0xc6, 0x28, 0x28) &&
            !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// Calls `onExpose` at each expose event of the window it watches, before the
// window handles it.
class ExposeWatch : public QObject {
  public:
    explicit ExposeWatch(std::function<void()> onExpose) : m_onExpose(std::move(onExpose)) {}
    // Qt calls an event filter before the watched object gets the event, so onExpose sees the
    // state from before the window reacts.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose)
            m_onExpose();
        // False passes the event on. True would swallow the expose, and the window would not be
        // drawn.
        return false;
    }

  private:
    std::function<void()> m_onExpose;
};

} // namespace

class OpsSignInTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHttpService> service;
    std::unique_ptr<SessionHostFixture> channel;
    // Has to outlive the gate, which is given a credential made from a raw pointer to it.
    std::unique_ptr<GoogleSignIn> google;
    std::unique_ptr<OpsSignIn> gate;
    // How often the gate asked for a workspace; 0 shows that nobody got in.
    int childrenMade = 0;
    QList<QString> signedIn;

    // Builds the gate without showing it, for tests that have to reach its window before the first
    // expose.
    void makeGate(const Settings& settings) {
        google = std::make_unique<GoogleSignIn>(settings);
        gate = std::make_unique<OpsSignIn>(
            [this](QWidget* parent) {
                ++childrenMade;
                // The workspace belongs to the parent it is given, so Qt deletes it with that
                // parent and no test has to.
                auto* child = new QLabel(QStringLiteral("workspace"), parent);
                child->setObjectName(QStringLiteral("Workspace"));
                return child;
            },
            [this](const OpsSession& session) { signedIn << session.primaryEmail(); },
            OpsAuth(settings, googleSignInCredential(google.get())));
        gate->resize(1040, 700);
    }

    // Waits for the expose, because the gate asks for the stored token only after it. On return
    // the check of the stored session may still be running.
    void showGate(const Settings& settings) {
        makeGate(settings);
        gate->show();
        QVERIFY(QTest::qWaitForWindowExposed(gate.get()));
    }

    void showGate() { showGate(settingsWithAuth(service->url())); }

    // Token and route have to be in place before the gate is shown, or the check would find
    // nothing to restore. The path is: read "tok-1", send GET to the session path, show the
    // account bar. On return one request is on record and the gate is idle, so "Sign out" can be
    // clicked.
    void showSignedIn() {
        channel->setToken(QStringLiteral("tok-1"));
        service->route(
            "GET", sessionPath,
            FakeResponse::json(200, sessionReply(QStringLiteral("tok-1"), QStringLiteral("ops@x.test"))));
        showGate();
        QTRY_COMPARE(accountBarText(gate.get()), QStringLiteral("Tarnwick Ops · ops@x.test"));
        QVERIFY(!gate->isBusy());
    }

    // Returns null when the button is missing or disabled or no dialog appears, so the calling
    // test fails at its own QVERIFY.
    QMessageBox* openSignOutDialog() {
        QPushButton* signOut = buttonNamed(gate.get(), QStringLiteral("Sign out"));
        if (!signOut || !signOut->isEnabled())
            return nullptr;
        // The click returns while the question is still open, so the gate must not block in it:
        // with a nested event loop the lines below would run only after an answer.
        QTest::mouseClick(signOut, Qt::LeftButton);
        auto* dialog = gate->findChild<QMessageBox*>();
        if (!dialog || !dialog->isVisible())
            return nullptr;
        return dialog;
    }

  private slots:
    // Runs once for all tests. redTexts() depends on this style sheet, so a test that swaps it has
    // to put the whole sheet back.
    void initTestCase() {
        qApp->setStyleSheet(opsStyleSheet());
        installFocusGuard(); // as the console's root does
    }

    // Runs before each test and each data row. The test object itself lives on between them, so
    // the count and the list have to be emptied by hand.
    void init() {
        service = std::make_unique<FakeHttpService>();
        channel = std::make_unique<SessionHostFixture>();
        childrenMade = 0;
        signedIn.clear();
    }

    // Users go before what they use: the gate first, then the Google sign-in whose pointer it was
    // given, and last the session host and the service.
    void cleanup() {
        gate.reset();
        google.reset();
        channel.reset();
        service.reset();
    }

    // The keychain is asked only once the window has been drawn.
    void restoreWaitsForTheWindow() {
        makeGate(settingsWithAuth(service->url()));
        // Stays unset if no expose comes. A plain list would be empty then as well, and the test
        // could not tell "nothing asked yet" from "never exposed".
        std::optional<QStringList> askedAtExpose;
        ExposeWatch watch([&] {
            // Later exposes may come after the token has been read, so only the first one is
            // recorded.
            if (!askedAtExpose)
                askedAtExpose = channel->operations();
        });
        // Creates the native window. Before that windowHandle() is null, and a filter installed
        // after show() could miss the first expose.
        gate->winId();
        gate->windowHandle()->installEventFilter(&watch);
        gate->show();
        QVERIFY(QTest::qWaitForWindowExposed(gate.get()));
        QCOMPARE(askedAtExpose, std::optional<QStringList>(QStringList()));
        QTRY_COMPARE(channel->operations(), QStringList{QStringLiteral("read")});
    }

    void restoreWithoutStoredToken() {
        showGate();
        // The button is looked up by the text it has during the check, and the pointer is kept:
        // the same button later takes the text "Sign in to Ops".
        QPushButton* signIn = buttonNamed(gate.get(), QStringLiteral("Checking Ops session…"));
        QVERIFY(signIn);
        QVERIFY(!signIn->isEnabled());
        QVERIFY(!fieldLabelled(gate.get(), QStringLiteral("Ops email"))->isEnabled());
        QVERIFY(!fieldLabelled(gate.get(), QStringLiteral("Password"))->isEnabled());
        QVERIFY(!buttonNamed(gate.get(), QStringLiteral("Sign in with Google"))->isEnabled());

        QTRY_COMPARE(signIn->text(), QStringLiteral("Sign in to Ops"));
        QVERIFY(signIn->isEnabled());
        QVERIFY(fieldLabelled(gate.get(), QStringLiteral("Ops email"))->isEnabled());
        QVERIFY(fieldLabelled(gate.get(), QStringLiteral("Password"))->isEnabled());
        // The form opens with the focus in "Ops email".
        QTRY_COMPARE(gate->focusWidget(), fieldLabelled(gate.get(), QStringLiteral("Ops email")));
        QVERIFY(redTexts(gate.get()).isEmpty());
        // Without a stored token there is nothing to ask the service, so the check ends without a
        // request.
        QVERIFY(service->requests().isEmpty());
        QCOMPARE(childrenMade, 0);
        QVERIFY(signedIn.isEmpty());
    }

    void restoreWithStoredToken() {
        showSignedIn();
        QCOMPARE(signedIn, QList<QString>{QStringLiteral("ops@x.test")});
        QCOMPARE(childrenMade, 1);
        QVERIFY(gate->child() && gate->child()->isVisibleTo(gate.get()));
        QVERIFY(buttonNamed(gate.get(), QStringLiteral("Sign out"))->isEnabled());
        // The form is hidden, not deleted, so the field can still be found after sign-in.
        QVERIFY(!fieldLabelled(gate.get(), QStringLiteral("Ops email"))->isVisibleTo(gate.get()));
        QCOMPARE(service->requests().size(), 1);
        QCOMPARE(service->requests()[0].header("authorization"), QByteArray("Bearer tok-1"));
    }

    // Both rows store the same token. In one the service refuses it, in the other it cannot even
    // be read, and the user is told which of the two happened.
    void restoreFailure_data() {
        QTest::addColumn<bool>("channelFails");
        QTest::addColumn<QString>("expected");
        QTest::newRow("token rejected") << false << unauthorised;
        QTest::newRow("session channel fails")
            << true << QStringLiteral("Could not access the macOS Ops session. Sign in again.");
    }

    void restoreFailure() {
        QFETCH(bool, channelFails);
        QFETCH(QString, expected);
        channel->setToken(QStringLiteral("tok-stale"));
        if (channelFails)
            channel->fail(MemorySecretStore::Operation::Read);
        service->route("GET", sessionPath, FakeResponse::json(401, "{}"));
        showGate();
        QTRY_COMPARE(redTexts(gate.get()), QStringList{expected});
        QCOMPARE(buttonNamed(gate.get(), QStringLiteral("Sign in to Ops"))->isEnabled(), true);
        // The stored token stays until a sign-in replaces it.
        QCOMPARE(channel->token(), QStringLiteral("tok-stale"));
        QCOMPARE(childrenMade, 0);
    }

    void failedSignInKeepsEmailAndEmptiesPassword() {
        service->route("POST", passwordPath, FakeResponse::json(401, "{}"));
        showGate();
        QLineEdit* email = fieldLabelled(gate.get(), QStringLiteral("Ops email"));
        QLineEdit* password = fieldLabelled(gate.get(), QStringLiteral("Password"));
        QTRY_VERIFY(email->isEnabled());
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        QTest::keyClicks(email, QStringLiteral("  ops@x.test "));
        QTest::keyClicks(password, QStringLiteral(" secret pw"));
        QPushButton* signIn = buttonNamed(gate.get(), QStringLiteral("Sign in to Ops"));
        QTest::mouseClick(signIn, Qt::LeftButton);
        // Checked straight after the click, without a wait: the form has to lock before control
        // returns to the event loop, or a second click could start another attempt.
        QCOMPARE(signIn->text(), QStringLiteral("Checking Ops session…"));
        QVERIFY(!signIn->isEnabled());
        QVERIFY(!email->isEnabled());

        QTRY_COMPARE(redTexts(gate.get()), QStringList{unauthorised});
        QCOMPARE(email->text(), QStringLiteral("  ops@x.test "));
        QCOMPARE(password->text(), QString());
        QVERIFY(signIn->isEnabled());
        QCOMPARE(signIn->text(), QStringLiteral("Sign in to Ops"));
        // One request for one click: a refused sign-in is not tried again.
        QCOMPARE(service->requests().size(), 1);
        QCOMPARE(service->requests()[0].body,
                 QByteArray(R"({"email":"ops@x.test","password":" secret pw"})"));
        // A refused sign-in must leave the stored session as it was.
        QVERIFY(channel->operations().filter(QStringLiteral("write")).isEmpty());
    }

    void returnSignsInOnlyFromThePassword() {
        service->route("POST", passwordPath, FakeResponse::json(401, "{}"));
        showGate();
        QLineEdit* email = fieldLabelled(gate.get(), QStringLiteral("Ops email"));
        QLineEdit* password = fieldLabelled(gate.get(), QStringLiteral("Password"));
        QTRY_VERIFY(email->isEnabled());
        QTest::keyClicks(email, QStringLiteral("ops@x.test"));
        // Were this to start a sign-in, a request without the password would go out, and both the
        // count and the body checked at the end would differ.
        QTest::keyClick(email, Qt::Key_Return);
        QTest::keyClicks(password, QStringLiteral("pw"));
        QTest::keyClick(password, Qt::Key_Return);
        // Return again while the first attempt runs starts nothing.
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE(redTexts(gate.get()), QStringList{unauthorised});
        // Counted after the error has appeared, so the first attempt is over and a second one
        // would have had time to show.
        QCOMPARE(service->requests().size(), 1);
        QCOMPARE(service->requests()[0].body, QByteArray(R"({"email":"ops@x.test","password":"pw"})"));
    }

    // A sign-in takes two requests, the POST with the password and a GET of the session, so both
    // routes are needed and the count at the end is 2.
    void signInOpensTheWorkspace() {
        const QByteArray reply = sessionReply(QStringLiteral("tok-new"), QStringLiteral("ops@x.test"));
        service->route("POST", passwordPath, FakeResponse::json(200, reply));
        service->route("GET", sessionPath, FakeResponse::json(200, reply));
        showGate();
        QLineEdit* email = fieldLabelled(gate.get(), QStringLiteral("Ops email"));
        QTRY_VERIFY(email->isEnabled());
        QTest::keyClicks(email, QStringLiteral("ops@x.test"));
        QTest::keyClicks(fieldLabelled(gate.get(), QStringLiteral("Password")), QStringLiteral("pw"));
        QTest::mouseClick(buttonNamed(gate.get(), QStringLiteral("Sign in to Ops")), Qt::LeftButton);

        QTRY_COMPARE(accountBarText(gate.get()), QStringLiteral("Tarnwick Ops · ops@x.test"));
        // The password is emptied after success too, not just after a refusal, so it does not wait
        // in the hidden form.
        QCOMPARE(fieldLabelled(gate.get(), QStringLiteral("Password"))->text(), QString());
        QCOMPARE(signedIn, QList<QString>{QStringLiteral("ops@x.test")});
        QCOMPARE(childrenMade, 1);
        QCOMPARE(channel->token(), QStringLiteral("tok-new"));
        QCOMPARE(service->requests().size(), 2);
    }

    void googleWithoutConfiguration() {
        Settings settings = settingsWithAuth(service->url());
        // Changed before the gate is made, since both the Google sign-in and OpsAuth get their
        // settings when they are constructed.
        settings.googleClientId.clear();
        showGate(settings);
        QPushButton* googleButton = buttonNamed(gate.get(), QStringLiteral("Sign in with Google"));
        QTRY_VERIFY(googleButton->isEnabled());
        QTest::mouseClick(googleButton, Qt::LeftButton);
        QTRY_COMPARE(redTexts(gate.get()),
                     QStringList{QStringLiteral("Google sign-in could not complete. Check the macOS OAuth "
                                                "registration and signing configuration.")});
        // The failure is not final: the button works again, and nothing was sent to the service.
        QVERIFY(googleButton->isEnabled());
        QVERIFY(service->requests().isEmpty());
    }

    void googleCancelled() {
        // Has to exist before the click, so that it is in place when the sign-in opens the
        // browser.
        FakeBrowserPath browser; // the user leaves Google's page without answering
        Settings settings = settingsWithAuth(service->url());
        settings.googleClientId = QStringLiteral("client-1");
        // Both Google addresses lead to the fake service, so a token request sent in spite of the
        // cancel would show up in the list checked at the end.
        settings.googleAuthorizationUrl = service->url().resolved(QUrl(QStringLiteral("/o/oauth2/v2/auth")));
        settings.googleTokenUrl = service->url().resolved(QUrl(QStringLiteral("/token")));
        showGate(settings);
        QPushButton* googleButton = buttonNamed(gate.get(), QStringLiteral("Sign in with Google"));
        QTRY_VERIFY(googleButton->isEnabled());
        QTest::mouseClick(googleButton, Qt::LeftButton);
        QVERIFY(!googleButton->isEnabled());
        QVERIFY(buttonNamed(gate.get(), QStringLiteral("Checking Ops session…")));

        QVERIFY(browser.waitForLaunches(1));
        QDialog* waiting = nullptr;
        // The dialog appears some time after the browser has been launched, so the assignment is
        // part of the condition and is repeated until there is one. The inner parentheses mark it
        // as intended.
        QTRY_VERIFY((waiting = qobject_cast<QDialog*>(QApplication::activeModalWidget())));
        QTest::mouseClick(buttonNamed(waiting, QStringLiteral("Cancel")), Qt::LeftButton);

        QTRY_VERIFY(googleButton->isEnabled());
        // Cancelling is the user's own choice and not a failure, so no message is shown.
        QVERIFY(redTexts(gate.get()).isEmpty());
        QVERIFY(!gate->session());
        QVERIFY(buttonNamed(gate.get(), QStringLiteral("Sign in to Ops"))->isEnabled());
        QVERIFY(service->requests().isEmpty());
        QCOMPARE(childrenMade, 0);
    }

    void signOutAnsweredCancel_data() {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("Cancel") << false;
        QTest::newRow("dialog closed") << true;
    }

    void signOutAnsweredCancel() {
        QFETCH(bool, closeWindow);
        showSignedIn();
        // The dialog is deleted after its answer. The QPointer turns null then, which the test
        // waits for below; a plain pointer would dangle.
        QPointer<QMessageBox> dialog = openSignOutDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Sign out of Ops?"));
        QCOMPARE(dialog->text(),
                 QStringLiteral(
                     "Unsaved website changes will be discarded. Save your drafts before signing out."));
        // "Sign out" is the filled, default answer; Escape answers "Cancel".
        QPushButton* confirm = buttonNamed(dialog, QStringLiteral("Sign out"));
        QCOMPARE(dialog->defaultButton(), confirm);
        QCOMPARE(confirm->objectName(), QStringLiteral("SignOutConfirmButton"));
        QCOMPARE(confirm->property("variant").toString(), QStringLiteral("filled"));
        QCOMPARE(dialog->escapeButton(), buttonNamed(dialog, QStringLiteral("Cancel")));
        // Closing a QMessageBox counts as pressing its escape button, so both rows have to end in
        // the same way, still signed in.
        if (closeWindow)
            dialog->close();
        else
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(accountBarText(gate.get()), QStringLiteral("Tarnwick Ops · ops@x.test"));
        QVERIFY(!gate->isBusy());
        // Neither the service nor the stored token has been touched: the question comes before any
        // step of the sign-out.
        QVERIFY(service->requests("POST", logoutPath).isEmpty());
        QCOMPARE(channel->token(), QStringLiteral("tok-1"));
    }

    void signOutWithServiceUnreachable() {
        showSignedIn();
        FakeResponse dropped;
        dropped.dropWithoutAnswer = true;
        service->route("POST", logoutPath, dropped);
        // Turns null if the workspace is deleted, so the check below proves that it outlived the
        // failed sign-out, with any drafts in it.
        QPointer<QWidget> child = gate->child();
        QMessageBox* dialog = openSignOutDialog();
        QVERIFY(dialog);
        // Made before the click, so that it is listening when the message appears.
        HeardAlerts heard;
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Sign out")), Qt::LeftButton);
        QTRY_COMPARE(redTexts(gate.get()), QStringList{unreachable});
        QTRY_COMPARE(heard.texts(), QStringList{unreachable}); // said as it appears
        QCOMPARE(accountBarText(gate.get()), QStringLiteral("Tarnwick Ops · ops@x.test"));
        QVERIFY(buttonNamed(gate.get(), QStringLiteral("Sign out"))->isEnabled());
        QVERIFY(child);
        QCOMPARE(channel->token(), QStringLiteral("tok-1"));
        // The token alone would look the same had it been removed and written back; the list of
        // operations rules that out.
        QVERIFY(!channel->operations().contains(QStringLiteral("remove")));
    }

    // Answered with a click on "Sign out" or with Return (its default), the
    // question signs out: the form comes back with the focus in "Ops email".
    void signOutReturnsToTheForm_data() {
        QTest::addColumn<bool>("pressReturn");
        QTest::newRow("click") << false;
        QTest::newRow("Return") << true;
    }
    void signOutReturnsToTheForm() {
        QFETCH(bool, pressReturn);
        showSignedIn();
        service->route("POST", logoutPath, FakeResponse::json(200, "{}"));
        QPointer<QWidget> child = gate->child();
        QMessageBox* dialog = openSignOutDialog();
        QVERIFY(dialog);
        QPushButton* confirm = buttonNamed(dialog, QStringLiteral("Sign out"));
        // The key goes to the dialog and not to the button, so the answer has to come from the
        // default button. The dialog is made the active window first, as it would be for a user.
        if (pressReturn) {
            QApplication::setActiveWindow(dialog);
            QTest::keyClick(dialog, Qt::Key_Return);
        } else {
            QTest::mouseClick(confirm, Qt::LeftButton);
        }
        QTRY_VERIFY(fieldLabelled(gate.get(), QStringLiteral("Ops email"))->isVisibleTo(gate.get()));
        QTRY_VERIFY(!gate->isBusy());
        QTRY_COMPARE(gate->focusWidget(), fieldLabelled(gate.get(), QStringLiteral("Ops email")));
        // The workspace has to be gone for good, not merely hidden, so nothing of the old session
        // can be seen after the next sign-in.
        QVERIFY(!child);
        QVERIFY(channel->token().isEmpty());
        QCOMPARE(service->requests("POST", logoutPath).size(), 1);
        // The request has to carry the token it ends, so the token is still needed until the
        // request has been made.
        QCOMPARE(service->requests("POST", logoutPath)[0].header("authorization"),
                 QByteArray("Bearer tok-1"));
        QCOMPARE(buttonNamed(gate.get(), QStringLiteral("Sign in to Ops"))->isEnabled(), true);
        QVERIFY(redTexts(gate.get()).isEmpty());

        // A new session makes a new workspace.
        const QByteArray reply = sessionReply(QStringLiteral("tok-2"), QStringLiteral("ops@x.test"));
        service->route("POST", passwordPath, FakeResponse::json(200, reply));
        // showSignedIn() set this path to answer with "tok-1"; it is set again so that both
        // replies name the new token.
        service->route("GET", sessionPath, FakeResponse::json(200, reply));
        QTest::keyClicks(fieldLabelled(gate.get(), QStringLiteral("Password")), QStringLiteral("pw"));
        QTest::keyClick(fieldLabelled(gate.get(), QStringLiteral("Password")), Qt::Key_Return);
        QTRY_VERIFY(gate->child());
        // One workspace from showSignedIn() and one from the sign-in just made.
        QCOMPARE(childrenMade, 2);
    }

    // The first window draws the gate with the start of the style sheet alone;
    // the whole sheet, which follows, must draw it alike: checking the stored
    // session, the usable form, and the form with an error.
    void theSignInSheetDrawsTheGateAsTheWholeSheetDoes_data() {
        // A stored token with a silent service holds the gate in its check; no token leads
        // straight to the form; a stored token that is refused leads to the form with an error.
        QTest::addColumn<bool>("tokenStored");
        QTest::addColumn<bool>("serviceSilent");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("red");
        QTest::newRow("checking") << true << true << QStringLiteral("Checking Ops session…") << QStringList();
        QTest::newRow("form") << false << false << QStringLiteral("Sign in to Ops") << QStringList();
        QTest::newRow("error") << true << false << QStringLiteral("Sign in to Ops") << QStringList{unauthorised};
    }

    void theSignInSheetDrawsTheGateAsTheWholeSheetDoes() {
        QFETCH(bool, tokenStored);
        QFETCH(bool, serviceSilent);
        QFETCH(QString, button);
        QFETCH(QStringList, red);
        const QString whole = opsStyleSheet();
        const QString signIn = signInStyleSheet();
        // The short sheet has to be the exact beginning of the whole one, and shorter than it, so
        // that the rest only adds rules.
        QVERIFY(signIn.size() < whole.size() && whole.startsWith(signIn));

        if (tokenStored)
            channel->setToken(QStringLiteral("tok-1"));
        FakeResponse session = FakeResponse::json(401, "{}");
        // Silence takes the place of the 401: the request arrives and gets no answer, so the
        // checking state lasts long enough to be drawn.
        session.silent = serviceSilent;
        service->route("GET", sessionPath, session);
        // Set before the gate is made, so the gate is first polished with the short sheet alone.
        qApp->setStyleSheet(signIn);
        showGate();
        QTRY_VERIFY(buttonNamed(gate.get(), button));
        // Waits until the request is on its way, so the gate has settled in its checking state
        // before the picture is taken.
        if (serviceSilent)
            QTRY_COMPARE(service->requests().size(), 1);
        QTRY_COMPARE(redTexts(gate.get()), red);
        const QImage first = gate->grab().toImage();

        // This also restores the sheet that the following tests rely on.
        qApp->setStyleSheet(whole);
        // Compared pixel by pixel, so a rule in the later part that shifts or recolours anything
        // in the gate fails here.
        QCOMPARE(gate->grab().toImage(), first);
    }

    // The logo fills the column's width and the Google icon its 22 pixels,
    // drawn for the screen's pixels (here one a point: the plain logo asset);
    // the high-density logo asset is the same drawing at twice the size.
    void theGateShowsItsImagesAtTheirSize() {
        showGate();
        const QPixmap logo = gate->findChild<QLabel*>(QStringLiteral("OpsLogo"))->pixmap();
        QCOMPARE(logo.size(), QSize(420, 120));
        QCOMPARE(logo.devicePixelRatio(), 1.0);

        // Asked for at the size it is shown in and converted to a format with an alpha channel, so
        // that each pixel's opacity can be read.
        const QImage icon = buttonNamed(gate.get(), QStringLiteral("Sign in with Google"))
                                ->icon()
                                .pixmap(QSize(22, 22))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(22, 22));
        int drawn = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x)
                drawn += qAlpha(icon.pixel(x, y)) > 0 ? 1 : 0;
        }
        // 22 * 22 / 4 is 121: more than a quarter of the pixels have to show something, which an
        // empty or tiny drawing would not reach. The count is printed on failure.
        QVERIFY2(drawn > 22 * 22 / 4, qPrintable(QString::number(drawn)));

        QImageReader twice(assetPath(QStringLiteral("ops-login@2x.png")), "png");
        QCOMPARE(twice.size(), QSize(840, 240));
        // Has to be set before read(), which then delivers the 840 by 240 image at half its size.
        twice.setScaledSize(QSize(420, 120));
        QImage halved = twice.read().convertToFormat(QImage::Format_ARGB32);
        halved.setDevicePixelRatio(1); // read as drawn for two pixels a point, by its name
        // Equality is exact, so the two files have to be changed together: the plain logo must
        // match what this scaling makes of the large one.
        QCOMPARE(halved, QImage(assetPath(QStringLiteral("ops-login.png"))).convertToFormat(QImage::Format_ARGB32));
    }

    void resultForAGateThatWentAwayIsDropped() {
        const QByteArray reply = sessionReply(QStringLiteral("tok-new"), QStringLiteral("ops@x.test"));
        FakeResponse slow = FakeResponse::json(200, reply);
        // Long enough for the gate to be deleted while the answer is still outstanding.
        slow.delay = std::chrono::milliseconds(200);
        service->route("POST", passwordPath, slow);
        // A sign-in asks for the session as well, so this has to be answered for it to reach its
        // end without the gate.
        service->route("GET", sessionPath, FakeResponse::json(200, reply));
        showGate();
        QTRY_VERIFY(fieldLabelled(gate.get(), QStringLiteral("Password"))->isEnabled());
        QTest::keyClicks(fieldLabelled(gate.get(), QStringLiteral("Password")), QStringLiteral("pw"));
        QTest::mouseClick(buttonNamed(gate.get(), QStringLiteral("Sign in to Ops")), Qt::LeftButton);
        // Only the gate goes. The Google sign-in, the session host and the service stay until
        // cleanup(), since the running attempt may still need them.
        gate.reset();
        // The sign-in itself runs to its end; nothing is shown and nothing breaks.
        QTRY_COMPARE(channel->token(), QStringLiteral("tok-new"));
        // Read after the token has been stored, when the result is there, so a callback that still
        // reached the deleted gate's owner would have been counted.
        QCOMPARE(childrenMade, 0);
        QVERIFY(signedIn.isEmpty());
    }
};

// Makes a QApplication, which widgets, style sheets and key events need.
QTEST_MAIN(OpsSignInTest)
#include "ops-sign-in-test.moc"
