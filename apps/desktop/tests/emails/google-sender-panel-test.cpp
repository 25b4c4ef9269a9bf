// The sending-account panel driven as a user would, over scripted operations
// whose replies the test holds back, fails or answers as the service would.
#include "emails/google-sender-panel.h"
#include "foundation/errors.h"
#include "support/find-widgets.h"
#include "support/google-sender-fixtures.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/manual-gate.h"
#include "support/tab-walk.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

// The panel's four operations as the store would run them.
struct ScriptedSender {
    // What load() replies with. A successful select() changes it, so a later load reports the new
    // selection, as a server would.
    Json status = sampleSenderStatus();
    // While null, load() answers at once. When set, each load waits until the test opens the gate,
    // which holds the panel busy for as long as the test needs.
    std::unique_ptr<ManualGate> loadGate;
    // A text set in one of these four makes that operation throw it as a StateError until the test
    // resets it. The panel shows it with "Bad state: " in front.
    std::optional<QString> loadFailure;
    std::optional<QString> connectFailure;
    std::optional<QString> selectFailure;
    std::optional<QString> verifyFailure;
    // The word verify() answers with; verificationMessages() goes through the words and the
    // message for each.
    QString verification = QStringLiteral("sending");
    // Counts loads begun, not finished: one still held at the gate is already included.
    int loads = 0;
    int connects = 0;
    // Each call's new account with the account the panel believed selected until then, in order of
    // the calls.
    QList<QPair<QString, std::optional<QString>>> selects;
    // Each call's request id with the account it was for. Failed calls are recorded too, which
    // lets a test see that a retry kept its id.
    QList<QPair<QString, QString>> verifies;

    QCoro::Task<Json> load() {
        ++loads;
        // The gate comes before the failure, so a load that is held back can still be made to fail
        // before it is let go.
        if (loadGate)
            co_await loadGate->opened();
        if (loadFailure)
            throw StateError(*loadFailure);
        // A copy, so that changing the script afterwards does not reach into a reply already
        // given.
        co_return Json(status);
    }
    QCoro::Task<> connect() {
        ++connects;
        if (connectFailure)
            throw StateError(*connectFailure);
        co_return;
    }
    // The expected account is only recorded, not compared with the status; a selection changed
    // elsewhere is played by setting selectFailure.
    QCoro::Task<Json> select(QString id, std::optional<QString> expected) {
        selects.append({id, expected});
        if (selectFailure)
            throw StateError(*selectFailure);
        status["selected_sender_id"] = jsonText(id);
        co_return Json(status);
    }
    QCoro::Task<QString> verify(QString requestId, QString sender) {
        verifies.append({requestId, sender});
        if (verifyFailure)
            throw StateError(*verifyFailure);
        co_return verification;
    }

    // The first load starts without any press, so a gate, a failure or a changed status meant for
    // it must be set before this call. Gives null when the window does not get onto the screen,
    // which callers check before using the panel.
    std::unique_ptr<GoogleSenderPanel> panel() {
        auto made = unplacedPanel();
        made->resize(900, 700);
        made->show();
        if (!QTest::qWaitForWindowExposed(made.get()))
            return nullptr;
        // The application is active before the test acts, so that no real activation comes later.
        QApplication::setActiveWindow(made.get());
        return made;
    }
    // The panel below the account bar of `window`, which owns it.
    GoogleSenderPanel* panelIn(AccountBarWindow& window) {
        return static_cast<GoogleSenderPanel*>(window.place(unplacedPanel().release()));
    }
    // The four operations hold a pointer to this object, so it must outlive the panel. The tests
    // declare it first for that reason: locals are destroyed in reverse order.
    std::unique_ptr<GoogleSenderPanel> unplacedPanel() {
        return std::make_unique<GoogleSenderPanel>([this] { return load(); }, [this] { return connect(); },
                                                [this](QString id, std::optional<QString> expected) {
                                                    return select(std::move(id), std::move(expected));
                                                },
                                                [this](QString requestId, QString sender) {
                                                    return verify(std::move(requestId), std::move(sender));
                                                });
    }
};

// The row of the account `email`.
QWidget* rowOf(QWidget* panel, const QString& email) {
    // Rows are looked up by the address they show, and those not shown in the panel are passed
    // over. A row just added may still be waiting for its queued show, so null can mean "not yet";
    // tests wait for the row where that matters.
    for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("GoogleSenderRow"))) {
        if (!row->isVisibleTo(panel))
            continue;
        for (QLabel* label : row->findChildren<QLabel*>(QStringLiteral("GoogleSenderEmail")))
            if (label->text() == email)
                return row;
    }
    return nullptr;
}

// Empty both for a missing row and for a row without a subtitle.
QString subtitleOf(QWidget* panel, const QString& email) {
    QWidget* row = rowOf(panel, email);
    return row ? shownTexts(row, "GoogleSenderSubtitle").value(0) : QString();
}

// Plays the user leaving for another application and coming back, by sending the application's own
// signal and leaving the windows alone. Both states are sent, so that the second reads as a
// return.
void activate() {
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
}

// Two labels of the same button: it offers to send until a request has been made, and to check
// that request from then on. Tests tell the state of the verification by which of the two they
// find.
const QString sendLabel = QStringLiteral("Send verification email");
const QString checkLabel = QStringLiteral("Check verification result");

} // namespace

// Most tests here follow one path: script the sender, build the panel, wait until its first load
// is done, press a button, wait again, then compare what is shown with what the sender recorded.
// Each has a sender of its own, so counts start at zero; the time zone and the style sheet set in
// initTestCase() are shared.
class GoogleSenderPanelTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs once before the tests. In this notation the sign is reversed: minus means ahead of UTC,
    // so 14:40:12 UTC reads as 20:10:12 local. The expiry texts expected further down rest on it.
    void initTestCase() {
        // Local time is 5 h 30 min ahead of UTC, without summer time.
        qputenv("TZ", "XST-05:30");
        qApp->setStyleSheet(opsStyleSheet());
    }

    void firstLoadFailing() {
        ScriptedSender sender;
        sender.loadFailure = QStringLiteral("Google sender connection could not be completed (502). Existing "
                                            "credentials are retained.");
        auto panel = sender.panel();
        QVERIFY(panel);
        QTRY_VERIFY(!panel->isBusy());
        QCOMPARE(shownTexts(panel.get(), "GoogleSenderTitle"),
                 QStringList{QStringLiteral("Sending account")});
        QCOMPARE(
            shownTexts(panel.get(), "GoogleSenderIntro"),
            QStringList{QStringLiteral("Connect a Google account, then choose which account sends Tarnwick "
                                       "emails. Sending credentials are retained on the server.")});
        QCOMPARE(
            shownTexts(panel.get(), "GoogleSenderError"),
            QStringList{QStringLiteral("Bad state: Google sender connection could not be completed (502). "
                                       "Existing credentials are retained.")});
        // The notes are drawn from a status, and none has arrived.
        QVERIFY(shownTexts(panel.get(), "NoteText").isEmpty());
        // Without a status the panel cannot know that the server is configured, so connecting
        // stays closed, and with no selected sender known there is no verification button either.
        // Refreshing stays open as the way out.
        QVERIFY(!buttonNamed(panel.get(), QStringLiteral("Connect Google"))->isEnabled());
        QVERIFY(!buttonNamed(panel.get(), sendLabel));
        QVERIFY(!buttonNamed(panel.get(), checkLabel));
        QPushButton* refresh = buttonNamed(panel.get(), QStringLiteral("Refresh sending accounts"));
        QVERIFY(refresh->isEnabled());

        // Refreshing tries again, and a status then shows.
        sender.loadFailure.reset();
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY(panel->status().has_value());
        QVERIFY(shownTexts(panel.get(), "GoogleSenderError").isEmpty());
        // The failed load and the one from the button.
        QCOMPARE(sender.loads, 2);
    }

    // Each row gives changes to the sample status, the notes expected in their order, and whether
    // connecting is offered.
    void warnings_data() {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<bool>("canConnect");
        const QString notConfigured = QStringLiteral("Google sending is not configured on the server yet.");
        const QString testing = QStringLiteral("Google Testing grants expire after 7 days. Long-term sending "
                                               "requires the approved Google consent setup.");
        const QString unverified = QStringLiteral("Long-term Google access has not been verified.");
        const QString none = QStringLiteral("No Google sending accounts connected.");
        const QString noAccounts = set(QStringLiteral("/connections"), QStringLiteral("[]"));
        const QString noSelection = set(QStringLiteral("/selected_sender_id"), QStringLiteral("null"));
        // The sample's own grant policy is the testing one, so its note appears with no change
        // made.
        QTest::newRow("testing") << QStringList() << QStringList{testing} << true;
        QTest::newRow("production") << QStringList{set("/grant_policy", R"("production")")} << QStringList()
                                    << true;
        QTest::newRow("internal") << QStringList{set("/grant_policy", R"("internal")")} << QStringList()
                                  << true;
        QTest::newRow("unverified") << QStringList{set("/grant_policy", R"("unverified")")}
                                    << QStringList{unverified} << true;
        // Three causes at once, to fix the order of the notes: configuration, then grant policy,
        // then missing accounts. The policy is left as in the sample, hence the testing note. The
        // selection is cleared together with the accounts, so that it does not name an account
        // that is gone.
        QTest::newRow("not configured, testing, no accounts")
            << QStringList{set("/configured", "false"), noSelection, noAccounts}
            << QStringList{notConfigured, testing, none} << false;
        // Of the things changed in these rows, only the configuration closes the connect button;
        // an unverified policy alone, as in the row before last, leaves it open.
        QTest::newRow("not configured, unverified")
            << QStringList{set("/configured", "false"), set("/grant_policy", R"("unverified")")}
            << QStringList{notConfigured, unverified} << false;
    }
    void warnings() {
        QFETCH(QStringList, changes);
        QFETCH(QStringList, warnings);
        QFETCH(bool, canConnect);
        ScriptedSender sender;
        sender.status = patched(sender.status, changes);
        auto panel = sender.panel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->status().has_value() && !panel->isBusy());
        // Comparing the whole list also catches a note too many or one out of order.
        QCOMPARE(shownTexts(panel.get(), "NoteText"), warnings);
        QCOMPARE(buttonNamed(panel.get(), QStringLiteral("Connect Google"))->isEnabled(), canConnect);
    }

    // The sample holds an account of each kind: the selected one, which has no button to choose
    // it; one that must be reconnected, whose button is disabled; and one with an expiring grant,
    // which can be chosen.
    void rowsOfEachKind() {
        ScriptedSender sender;
        auto panel = sender.panel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->status().has_value() && !panel->isBusy());
        // Rows added to a shown panel are shown by a queued call.
        QTRY_VERIFY(rowOf(panel.get(), QStringLiteral("office@tarnwick.example")));
        QWidget* office = rowOf(panel.get(), QStringLiteral("office@tarnwick.example"));
        QWidget* oldDesk = rowOf(panel.get(), QStringLiteral("old-desk@tarnwick.example"));
        QWidget* trips = rowOf(panel.get(), QStringLiteral("trips@tarnwick.example"));
        QVERIFY(office && oldDesk && trips);
        QCOMPARE(subtitleOf(panel.get(), QStringLiteral("office@tarnwick.example")),
                 QStringLiteral("Connected · production consent"));
        QCOMPARE(shownTexts(office, "GoogleSenderSelected"), QStringList{QStringLiteral("Selected sender")});
        QVERIFY(!buttonNamed(office, QStringLiteral("Use this account")));
        QCOMPARE(subtitleOf(panel.get(), QStringLiteral("old-desk@tarnwick.example")),
                 QStringLiteral("Reconnect this account"));
        QVERIFY(!buttonNamed(oldDesk, QStringLiteral("Use this account"))->isEnabled());
        // The same text that the first row of grantExpiry_data() expects for 14:40:12.123456 UTC,
        // shown here through a row of the panel.
        QCOMPARE(subtitleOf(panel.get(), QStringLiteral("trips@tarnwick.example")),
                 QStringLiteral("Grant expires 2026-12-24 20:10:12.123456"));

        // "Use this account" moves the selection, sending the one seen before.
        QPushButton* use = buttonNamed(trips, QStringLiteral("Use this account"));
        QVERIFY(use->isEnabled());
        QTest::mouseClick(use, Qt::LeftButton);
        QTRY_VERIFY(!panel->isBusy());
        QCOMPARE(sender.selects.size(), 1);
        QCOMPARE(sender.selects[0].first, QString::fromLatin1(tripsSender));
        // The account selected until now goes along with the new one, which lets the service
        // refuse when the selection was changed elsewhere in the meantime.
        QCOMPARE(sender.selects[0].second, QString::fromLatin1(officeSender));
        // The rows are made anew after a selection. The row pointers taken above belong to the old
        // ones, so from here on each row is looked up again.
        QTRY_VERIFY(rowOf(panel.get(), QStringLiteral("trips@tarnwick.example")));
        QCOMPARE(
            shownTexts(rowOf(panel.get(), QStringLiteral("trips@tarnwick.example")), "GoogleSenderSelected"),
            QStringList{QStringLiteral("Selected sender")});
        QVERIFY(buttonNamed(rowOf(panel.get(), QStringLiteral("office@tarnwick.example")),
                            QStringLiteral("Use this account")));
    }

    // The expected column is the whole text the panel shows, prefix included. The reload row has
    // another prefix, because there the panel's own check of the reply fails and not the
    // operation.
    void failuresLeaveTheStatus_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const QString& operation, const QString& expected) {
            QTest::newRow(name) << operation << expected;
        };
        row("select changed elsewhere", "select",
            "Bad state: The selected sender changed elsewhere. Refresh the accounts before selecting again.");
        row("reload breaking the contract", "reload", "FormatException: Invalid Google sender account.");
        row("browser not starting", "connect",
            "Bad state: Google Chrome could not open. No sending account was changed.");
    }
    void failuresLeaveTheStatus() {
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        ScriptedSender sender;
        auto panel = sender.panel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->status().has_value() && !panel->isBusy());
        // A copy taken before the failure, to show afterwards that the panel kept the status it
        // had.
        const Json before = *panel->status();
        if (operation == QLatin1String("select")) {
            // The prefix is cut off, as the panel's text for a StateError puts it back: without
            // its first 11 characters the expected text is what the service itself would say.
            sender.selectFailure = expected.mid(int(qstrlen("Bad state: ")));
            QTest::mouseClick(buttonNamed(rowOf(panel.get(), QStringLiteral("trips@tarnwick.example")),
                                          QStringLiteral("Use this account")),
                              Qt::LeftButton);
        } else if (operation == QLatin1String("reload")) {
            // The panel checks what it is given again, whatever gave it.
            sender.status = patched(sender.status, {set("/connections/2/email", R"("trips@tarnwick")")});
            // The load itself succeeds here; its reply has an address without a dot in the domain,
            // and the panel refuses the whole reply, not just that row.
            QTest::mouseClick(buttonNamed(panel.get(), QStringLiteral("Refresh sending accounts")),
                              Qt::LeftButton);
        } else {
            sender.connectFailure = expected.mid(int(qstrlen("Bad state: ")));
            QTest::mouseClick(buttonNamed(panel.get(), QStringLiteral("Connect Google")), Qt::LeftButton);
        }
        QTRY_COMPARE(shownTexts(panel.get(), "GoogleSenderError"), QStringList{expected});
        QVERIFY(!panel->isBusy());
        QCOMPARE_JSON(*panel->status(), before);
        QVERIFY(rowOf(panel.get(), QStringLiteral("trips@tarnwick.example")));
        // Connecting that failed must not leave the panel waiting for the user's return. So the
        // activation below loads nothing: the count stays at the first load, plus the pressed
        // refresh in the reload case.
        QVERIFY(!panel->isAwaitingBrowser());
        activate();
        QCOMPARE(sender.loads, operation == QLatin1String("reload") ? 2 : 1);
    }

    // A verification keeps one request id from its first press on, through a pending result and a
    // failed check, so that asking again does not ask for another email. A new id is made only
    // when the selected account has changed and the button is pressed again.
    void verificationKeepsItsRequest() {
        ScriptedSender sender;
        auto panel = sender.panel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->status().has_value() && !panel->isBusy());
        QTest::mouseClick(buttonNamed(panel.get(), sendLabel), Qt::LeftButton);
        QTRY_VERIFY(!panel->isBusy());
        QCOMPARE(
            shownTexts(panel.get(), "GoogleSenderMessage"),
            QStringList{QStringLiteral("Verification is being processed. Refresh the result to check it.")});
        QVERIFY(!buttonNamed(panel.get(), sendLabel));
        sender.verifyFailure = QStringLiteral("Down");
        QTest::mouseClick(buttonNamed(panel.get(), checkLabel), Qt::LeftButton);
        QTRY_VERIFY(!panel->isBusy());
        QCOMPARE(shownTexts(panel.get(), "GoogleSenderError"),
                 QStringList{QStringLiteral("Bad state: Down")});
        // The message of the last result stays.
        QCOMPARE(shownTexts(panel.get(), "GoogleSenderMessage").size(), 1);
        sender.verifyFailure.reset();
        sender.verification = QStringLiteral("sent");
        QTest::mouseClick(buttonNamed(panel.get(), checkLabel), Qt::LeftButton);
        QTRY_VERIFY(!panel->isBusy());
        QCOMPARE(shownTexts(panel.get(), "GoogleSenderMessage"),
                 QStringList{QStringLiteral("Verification email sent to the selected account.")});
        QCOMPARE(sender.verifies.size(), 3);
        const QString first = sender.verifies[0].first;
        // A random UUID in lower case without braces: the third group starts with 4, its version,
        // and the fourth with 8, 9, a or b, its variant. The anchors \A and \z allow nothing
        // around it, not even a final line break.
        QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                                  "[0-9a-f]{12}\\z"))
                    .match(first)
                    .hasMatch());
        // All three presses, the failed one among them, carried the same id and the same account.
        for (const auto& [requestId, senderId] : sender.verifies) {
            QCOMPARE(requestId, first);
            QCOMPARE(senderId, QString::fromLatin1(officeSender));
        }

        // Another sender: the button still asks about the old request until the next press.
        QTest::mouseClick(buttonNamed(rowOf(panel.get(), QStringLiteral("trips@tarnwick.example")),
                                      QStringLiteral("Use this account")),
                          Qt::LeftButton);
        QTRY_VERIFY(!panel->isBusy());
        // Selecting alone changes neither the label nor the message, so what is shown still
        // belongs to the account selected before.
        QVERIFY(buttonNamed(panel.get(), checkLabel));
        QCOMPARE(shownTexts(panel.get(), "GoogleSenderMessage"),
                 QStringList{QStringLiteral("Verification email sent to the selected account.")});
        QTest::mouseClick(buttonNamed(panel.get(), checkLabel), Qt::LeftButton);
        QTRY_VERIFY(!panel->isBusy());
        QCOMPARE(sender.verifies.size(), 4);
        // The fourth press is the first for the other account: a fresh id, sent with that account.
        QVERIFY(sender.verifies[3].first != first);
        QCOMPARE(sender.verifies[3].second, QString::fromLatin1(tripsSender));
    }

    // Pressed from the keyboard, a button leaves the focus on the panel while
    // its operation runs, never on "Sign out", and gets it back after; "Use
    // this account", gone with its row, leaves it on the rows made anew (the
    // account selected before now offers "Use this account").
    void keyboardStaysOnThePanel_data() {
        // An empty row means that the button is looked for in the whole panel; otherwise only in
        // that account's row, since several rows have a button of the same name.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("refresh") << "" << "Refresh sending accounts" << "Refresh sending accounts";
        // The button takes its other label once the request is made, so the focus is expected back
        // under the new name.
        QTest::newRow("send verification") << "" << sendLabel << checkLabel;
        QTest::newRow("use this account") << "trips@tarnwick.example" << "Use this account" << "Use this account";
    }
    void keyboardStaysOnThePanel() {
        QFETCH(QString, row);
        QFETCH(QString, button);
        QFETCH(QString, focusAfter);
        ScriptedSender sender;
        AccountBarWindow window;
        GoogleSenderPanel* panel = sender.panelIn(window);
        QTRY_VERIFY(panel->status().has_value() && !panel->isBusy());
        // Set after the first load, so that only a load started by the key press is held.
        // Selecting and verifying do not pass the gate and finish without it.
        sender.loadGate = std::make_unique<ManualGate>();
        QPushButton* pressed = buttonNamed(row.isEmpty() ? panel : rowOf(panel, row), button);
        QVERIFY(pressed);
        QSignalSpy signOuts(window.signOut(), &QPushButton::clicked);
        QWidget* focus = pressFromKeyboard(pressed);
        // True for the refresh row alone. With the load held, the pressed button cannot keep the
        // focus, and the panel itself must have it.
        if (sender.loadGate->waiting() > 0) {
            QVERIFY(panel->isBusy());
            QCOMPARE(focus, panel);
            // An impatient second press while the operation runs. It must reach nothing, above all
            // not the sign-out button, which the spy watches.
            QTest::keyClick(focus, Qt::Key_Space);
            sender.loadGate->open();
            settleScreen();
        }
        QVERIFY(!panel->isBusy());
        // A button is described by its label in quotes, so the expected label is quoted as well.
        QCOMPARE(describeWidget(QApplication::focusWidget()), QLatin1Char('"') + focusAfter + QLatin1Char('"'));
        // The label alone would not show where the button is; this ties it to the panel.
        QVERIFY(panel->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(signOuts.size(), 0);
    }

    // One row for each word the service may answer with. "sending" and "unknown" must read
    // differently: the first invites another check, the second says that the request is not sent
    // again.
    void verificationMessages_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        const auto row = [](const char* name, const QString& status, const QString& message) {
            QTest::newRow(name) << status << message;
        };
        row("sent", "sent", "Verification email sent to the selected account.");
        row("rejected", "rejected",
            "Google rejected this email. Reconnect the account before trying a new "
            "verification.");
        row("sending", "sending", "Verification is being processed. Refresh the result to check it.");
        row("unknown", "unknown", "Google did not confirm delivery. This request will not be sent again.");
    }
    void verificationMessages() {
        QFETCH(QString, status);
        QFETCH(QString, message);
        ScriptedSender sender;
        sender.verification = status;
        auto panel = sender.panel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->status().has_value() && !panel->isBusy());
        QTest::mouseClick(buttonNamed(panel.get(), sendLabel), Qt::LeftButton);
        // The message appears only once the reply is in, so this waits for the text itself.
        QTRY_COMPARE(shownTexts(panel.get(), "GoogleSenderMessage"), QStringList{message});
    }

    void noVerificationWithoutASelectedSender() {
        ScriptedSender sender;
        sender.status = patched(sender.status, {set("/selected_sender_id", "null")});
        auto panel = sender.panel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->status().has_value() && !panel->isBusy());
        QVERIFY(!buttonNamed(panel.get(), sendLabel));
        // There is no button to press, so the method is called directly: it has to refuse by
        // itself and not rely on the button being absent.
        panel->verify();
        QVERIFY(sender.verifies.isEmpty());
    }

    // A successful connect hands over to the browser and brings no new status. The panel therefore
    // notes that it is waiting, and the next activation reloads once and clears the note. The
    // loads counted run 1 at the start, 2 after the return, 3 for the pressed refresh and 4 for
    // the activation that had to wait.
    void comingBackAfterConnectReloadsOnce() {
        ScriptedSender sender;
        auto panel = sender.panel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->status().has_value() && !panel->isBusy());
        activate();
        QCOMPARE(sender.loads, 1); // nothing armed yet
        QTest::mouseClick(buttonNamed(panel.get(), QStringLiteral("Connect Google")), Qt::LeftButton);
        QTRY_VERIFY(!panel->isBusy());
        QCOMPARE(sender.connects, 1);
        QCOMPARE(sender.loads, 1); // not reloaded at once
        QVERIFY(panel->isAwaitingBrowser());
        activate();
        QTRY_VERIFY(!panel->isBusy());
        QCOMPARE(sender.loads, 2);
        // The return has been used up, so coming back a second time loads nothing.
        activate();
        QCOMPARE(sender.loads, 2);

        // An activation while an operation runs waits for the next one.
        QTest::mouseClick(buttonNamed(panel.get(), QStringLiteral("Connect Google")), Qt::LeftButton);
        QTRY_VERIFY(panel->isAwaitingBrowser() && !panel->isBusy());
        // Holds the refresh pressed next, so that the activation arrives while the panel is busy.
        sender.loadGate = std::make_unique<ManualGate>();
        QTest::mouseClick(buttonNamed(panel.get(), QStringLiteral("Refresh sending accounts")),
                          Qt::LeftButton);
        QVERIFY(panel->isBusy());
        QVERIFY(panel->findChild<QProgressBar*>(QStringLiteral("GoogleSenderProgress"))->isVisible());
        QVERIFY(!buttonNamed(panel.get(), QStringLiteral("Connect Google"))->isEnabled());
        QVERIFY(!buttonNamed(panel.get(), sendLabel)->isEnabled());
        QVERIFY(!buttonNamed(panel.get(), QStringLiteral("Refresh sending accounts"))->isEnabled());
        // The panel is busy, so this neither starts a second load nor uses up the wait for the
        // browser, which still stands after the refresh has finished.
        activate();
        QCOMPARE(sender.loads, 3);
        sender.loadGate->open();
        QTRY_VERIFY(!panel->isBusy());
        QVERIFY(panel->isAwaitingBrowser());
        // The held load has finished, so the gate can go; the load of the next activation then
        // answers at once.
        sender.loadGate.reset();
        activate();
        QTRY_COMPARE(sender.loads, 4);
        QVERIFY(!panel->isAwaitingBrowser());
    }

    void lateRepliesChangeNothing() {
        ScriptedSender sender;
        sender.loadGate = std::make_unique<ManualGate>();
        auto panel = sender.panel();
        QVERIFY(panel);
        QVERIFY(panel->isBusy());
        // The panel is destroyed while its first load is still held. The sender lives on, so the
        // load can resume and deliver its reply with no panel left; the test passes if that does
        // no harm and starts no further load.
        panel.reset();
        sender.loadGate->open(); // resumes into a panel that is gone
        QCOMPARE(sender.loads, 1);
    }

    // Expected texts are local time, 5 h 30 min ahead. At least three digits of the second are
    // shown, and six when the microseconds are not zero.
    void grantExpiry_data() {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* name, const QString& timestamp, const QString& shown) {
            QTest::newRow(name) << timestamp << shown;
        };
        row("UTC with microseconds", "2026-12-24T14:40:12.123456Z", "2026-12-24 20:10:12.123456");
        row("UTC, milliseconds only", "2026-12-24T14:40:12.120Z", "2026-12-24 20:10:12.120");
        row("microseconds zero", "2026-12-24T14:40:12.123000Z", "2026-12-24 20:10:12.123");
        // Digits below the microsecond are dropped, not rounded: 123000999 nanoseconds are 123000
        // whole microseconds, shown as .123.
        row("nanoseconds below a microsecond", "2026-12-24T14:40:12.123000999Z", "2026-12-24 20:10:12.123");
        row("microseconds 1", "2026-12-24T14:40:12.000001Z", "2026-12-24 20:10:12.000001");
        // Two steps: 14:40:12 at two hours ahead is 12:40:12 UTC, and that is 18:10:12 local.
        row("no fraction, an offset", "2026-12-24T14:40:12+02:00", "2026-12-24 18:10:12.000");
        // Without a zone the time is taken as local already and is not shifted; only the fraction
        // is filled up to three digits.
        row("no zone: local", "2026-12-24T14:40:12.5", "2026-12-24 14:40:12.500");
        // 20:00 UTC plus 5 h 30 min is 01:30 the next day, which here carries into the month and
        // the year too.
        row("across midnight", "2026-12-31T20:00:00Z", "2027-01-01 01:30:00.000");
    }
    // Needs no panel, but does need the time zone from initTestCase().
    void grantExpiry() {
        QFETCH(QString, timestamp);
        QFETCH(QString, shown);
        QCOMPARE(senderGrantExpiry(timestamp), shown);
    }
};

QTEST_MAIN(GoogleSenderPanelTest)
#include "google-sender-panel-test.moc"
