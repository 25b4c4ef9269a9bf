#include "emails/google-sender-store.h"
#include "foundation/errors.h"
#include "support/fake-browser-path.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/stand-in-session.h"
#include "support/task-failure.h"

#include <QTest>
#include <QUrlQuery>

namespace {

// Given both for a selection made from an outdated view and for verifying an account that is not
// the selected one.
const QString changedElsewhere = QStringLiteral(
    "Bad state: The selected sender changed elsewhere. Refresh the accounts before selecting again.");

// The connection of `status` with this e-mail; null when there is none.
Json connectionOf(const Json& status, const char* email) {
    for (const Json& entry : status["connections"]) {
        if (entry["email"] == email)
            return entry;
    }
    return nullptr;
}

// Connection ids are looked up by e-mail in a loaded status, so the tests do not depend on fixed
// ids.
QString idOf(const Json& status, const char* email) {
    return textOf(connectionOf(status, email)["id"]);
}

} // namespace

// The sending account of the stand-in services, driven by the console's own store.
class StandInGoogleSenderTest : public QObject {
    Q_OBJECT
  private:
    StandInSession m_run;
    std::optional<GoogleSenderStore> m_store;

  private slots:
    void init() {
        // When this fails, Qt Test skips the test function and the service's output is shown as
        // the reason.
        QVERIFY2(m_run.start(), m_run.standIn.output().constData());
        m_store.emplace(m_run.token, m_run.settings);
    }
    void cleanup() { m_run.standIn.stop(); }

    void seededStatus() {
        const Json status = runTask(m_store->load());
        QCOMPARE_JSON(status["configured"], true);
        QCOMPARE_JSON(status["grant_policy"], "testing");
        QCOMPARE(textOf(status["selected_sender_id"]), idOf(status, "office@tarnwick.example"));
        QCOMPARE_JSON(connectionOf(status, "old-desk@tarnwick.example")["needs_reconnect"], true);
        // Only the ending is compared, so the six digits of the fraction are fixed here but the
        // date is not.
        const QString expires = textOf(connectionOf(status, "trips@tarnwick.example")["refresh_expires_at"]);
        QVERIFY2(expires.endsWith(QLatin1String(".123456Z")), qPrintable(expires)); // microseconds
    }

    void selectsAgainstTheSelectedSender() {
        const Json status = runTask(m_store->load());
        const QString office = idOf(status, "office@tarnwick.example");
        const QString trips = idOf(status, "trips@tarnwick.example");
        // The first argument is the sender wanted, the second the one the caller believes is
        // selected. office is selected in the seed, so this one is accepted.
        const Json changed = runTask(m_store->select(trips, office));
        QCOMPARE(textOf(changed["selected_sender_id"]), trips);
        // What was seen before is stale now.
        QCOMPARE(taskFailure(m_store->select(office, office)), changedElsewhere);
        // std::nullopt says that no sender was seen as selected, which is just as outdated while
        // trips is.
        QCOMPARE(taskFailure(m_store->select(office, std::nullopt)), changedElsewhere);
        // The second argument is right this time, so the unknown id itself brings the 400 and not
        // the conflict text.
        QCOMPARE(taskFailure(m_store->select(QStringLiteral("00000000-0000-4000-8000-000000000000"), trips)),
                 QStringLiteral("Bad state: Google sender connection could not be completed (400). Existing "
                                "credentials are retained."));
        // None of the three refusals above may have moved the selection.
        QCOMPARE(textOf(runTask(m_store->load())["selected_sender_id"]), trips);
    }

    void verificationSequence() {
        const Json status = runTask(m_store->load());
        const QString office = idOf(status, "office@tarnwick.example");
        // The caller chooses the id of a verification, and the service tells attempts apart by it.
        const QString first = QStringLiteral("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9");
        QCOMPARE(runTask(m_store->verify(first, office)), QStringLiteral("sending"));
        // Repeating the call with the same id reports progress on that attempt: "sending" at
        // first, then "sent". A new id begins at "sending" again, as the next check shows.
        QCOMPARE(runTask(m_store->verify(first, office)), QStringLiteral("sent"));
        QCOMPARE(runTask(m_store->verify(QStringLiteral("1f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"), office)),
                 QStringLiteral("sending"));
        const QString oldDesk = idOf(status, "old-desk@tarnwick.example");
        // old-desk exists but is not selected, so it is refused until the select() below makes it
        // the sender.
        QCOMPARE(taskFailure(m_store->verify(first, oldDesk)), changedElsewhere);
        runTask(m_store->select(oldDesk, office));
        // old-desk is the account seeded as needing a reconnect; its verification is accepted as a
        // call but ends as "rejected".
        QCOMPARE(runTask(m_store->verify(QStringLiteral("2f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"), oldDesk)),
                 QStringLiteral("rejected"));
    }

    // The browser's part: the link the store opens leads to the page that
    // connects the account, once.
    void connectThenConfirm() {
        // Must be in place before connect() so that it catches the launch, and stays for the whole
        // test because the second connect() needs it too.
        FakeBrowserPath browser({QStringLiteral("google-chrome")}, FakeBrowserPath::Search::Only);
        runTask(m_store->connect());
        QVERIFY(browser.waitForLaunches(1));
        // The link is the first argument of the launched browser; value(0) gives an empty text,
        // not an invalid access, if there was none.
        const QUrl link(browser.launches().first().value(0));
        QCOMPARE(link.path(), QStringLiteral("/email-sender/authorize"));
        const QString state = QUrlQuery(link).queryItemValue(QStringLiteral("state"));
        QCOMPARE(state.size(), 43);

        // The query is kept fully encoded, so the state reaches the service just as the browser
        // would send it.
        const QString path = QStringLiteral("/email-sender/authorize?") + link.query(QUrl::FullyEncoded);
        // No session token goes along: the page is reached by the state in the link alone.
        const HttpReply page = m_run.standIn.exchange(m_run.standIn.apiUrl(), "GET", path);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("bookings@tarnwick.example"));
        QVERIFY(page.body.contains("old-desk@tarnwick.example"));
        // The made-up state has the same 43 characters as a real one, so it is refused for its
        // value and not for its length.
        const HttpReply forged = m_run.standIn.exchange(
            m_run.standIn.apiUrl(), "GET", QStringLiteral("/email-sender/authorize?state=") + QString(43, u'A'));
        QCOMPARE(forged.status, 400);

        // A form body needs its values percent-encoded; %40 is the @ of the address.
        const QByteArray form =
            "state=" + QUrl::toPercentEncoding(state) + "&account=bookings%40tarnwick.example";
        const HttpReply confirmed =
            m_run.standIn.exchange(m_run.standIn.apiUrl(), "POST", QStringLiteral("/email-sender/authorize"), form);
        QCOMPARE(confirmed.status, 200);
        QVERIFY(confirmed.body.contains("Return to Tarnwick Ops"));
        const Json status = runTask(m_store->load());
        // The account was offered on the page but becomes a connection only through the POST.
        const Json added = connectionOf(status, "bookings@tarnwick.example");
        QCOMPARE_JSON(added["needs_reconnect"], false);
        QCOMPARE_JSON(added["grant_policy"], "testing");
        QVERIFY(added["refresh_expires_at"].is_string());
        // The state is taken once.
        QCOMPARE(
            m_run.standIn.exchange(m_run.standIn.apiUrl(), "POST", QStringLiteral("/email-sender/authorize"), form)
                .status,
            400);

        // Reconnecting an account that needs it.
        runTask(m_store->connect());
        // Launches are counted over the whole test, so 2 means one more than before.
        QVERIFY(browser.waitForLaunches(2));
        // The first state is used up, so the new one must be read from the latest launch.
        const QString second =
            QUrlQuery(QUrl(browser.launches().last().value(0))).queryItemValue(QStringLiteral("state"));
        QCOMPARE(
            m_run.standIn
                .exchange(m_run.standIn.apiUrl(), "POST", QStringLiteral("/email-sender/authorize"),
                          "state=" + QUrl::toPercentEncoding(second) + "&account=old-desk%40tarnwick.example")
                .status,
            200);
        // The seed has true here. Connecting a known account again clears the mark.
        QCOMPARE_JSON(connectionOf(runTask(m_store->load()), "old-desk@tarnwick.example")["needs_reconnect"],
                      false);
    }

    void refusesWithoutASession() {
        // Sent without a token, so the service itself must refuse and not the store.
        const HttpReply reply =
            m_run.standIn.exchange(m_run.standIn.apiUrl(), "GET", QStringLiteral("/email-sender"));
        QCOMPARE(reply.status, 401);
    }
};

QTEST_GUILESS_MAIN(StandInGoogleSenderTest)
#include "stand-in-google-sender-test.moc"
