// The Email tool's sending account end to end in the workspace, against the
// stand-in services: the accounts listed with their grants, the sending
// account chosen, a verification sent and checked, and a new account
// connected in the browser and shown once the console is active again.
#include "emails/emails-page.h"
#include "emails/google-sender-panel.h"
#include "support/fake-browser-path.h"
#include "support/find-widgets.h"
#include "support/stand-in-session.h"
#include "support/workspace-fixtures.h"

#include <QGuiApplication>
#include <QTest>
#include <QUrlQuery>

namespace {

constexpr int kStepTimeout = 20000;

QWidget* rowOf(QWidget* panel, const QString& email) {
    for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("GoogleSenderRow"))) {
        if (!row->isVisibleTo(panel))
            continue;
        if (shownTexts(row, "GoogleSenderEmail") == QStringList{email})
            return row;
    }
    return nullptr;
}

} // namespace

class SendingAccountStandInTest : public QObject {
    Q_OBJECT

  private slots:
    void sendingAccountChosenVerifiedAndConnected() {
        qputenv("TZ", "UTC");
        SignedInStandIn run;
        QVERIFY2(run.start(), run.standIn.output().constData());
        auto workspace = openConsoleWorkspace(run.settings);
        QVERIFY(workspace->websiteLoaded());

        QPointer<EmailsPage> page = openEmailTool(*workspace);
        QVERIFY(page);
        QCOMPARE(workspace->activeTool(), WorkspaceTool::Email);
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Sending account")), Qt::LeftButton);
        auto* panel = page->findChild<GoogleSenderPanel*>();
        QVERIFY(panel && panel->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(panel->status().has_value() && !panel->isBusy(), kStepTimeout);
        QVERIFY(!panel->error());
        // Rows added to a shown panel are shown by a queued call: wait for them as a user would.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(panel, QStringLiteral("trips@tarnwick.example")), kStepTimeout);
        QWidget* trips = rowOf(panel, QStringLiteral("trips@tarnwick.example"));
        QCOMPARE(shownTexts(trips, "GoogleSenderSubtitle"),
                 QStringList{QStringLiteral("Grant expires 2026-12-24 14:40:12.123456")});

        // The trips account becomes the sender.
        QTest::mouseClick(buttonNamed(trips, QStringLiteral("Use this account")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isBusy(), kStepTimeout);
        QTRY_VERIFY(rowOf(panel, QStringLiteral("trips@tarnwick.example")));
        QCOMPARE(shownTexts(rowOf(panel, QStringLiteral("trips@tarnwick.example")), "GoogleSenderSelected"),
                 QStringList{QStringLiteral("Selected sender")});

        // A verification, then its result.
        QTest::mouseClick(buttonNamed(panel, QStringLiteral("Send verification email")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            shownTexts(panel, "GoogleSenderMessage"),
            QStringList{QStringLiteral("Verification is being processed. Refresh the result to check it.")},
            kStepTimeout);
        QTest::mouseClick(buttonNamed(panel, QStringLiteral("Check verification result")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            shownTexts(panel, "GoogleSenderMessage"),
            QStringList{QStringLiteral("Verification email sent to the selected account.")}, kStepTimeout);

        // "Connect Google" opens the authorization page; confirmed there, the
        // account shows once the console is active again.
        FakeBrowserPath browser({QStringLiteral("google-chrome")}, FakeBrowserPath::Search::Only);
        QTest::mouseClick(buttonNamed(panel, QStringLiteral("Connect Google")), Qt::LeftButton);
        QVERIFY(browser.waitForLaunches(1));
        QTRY_VERIFY(!panel->isBusy());
        const QUrl link(browser.launches().first().value(0));
        const QString state = QUrlQuery(link).queryItemValue(QStringLiteral("state"));
        QCOMPARE(
            run.standIn
                .exchange(run.standIn.apiUrl(), "POST", QStringLiteral("/email-sender/authorize"),
                          "state=" + QUrl::toPercentEncoding(state) + "&account=bookings%40tarnwick.example")
                .status,
            200);
        QVERIFY(!rowOf(panel, QStringLiteral("bookings@tarnwick.example")));
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(panel, QStringLiteral("bookings@tarnwick.example")), kStepTimeout);
        QVERIFY(!panel->error());
    }
};

QTEST_MAIN(SendingAccountStandInTest)
#include "sending-account-stand-in-test.moc"
