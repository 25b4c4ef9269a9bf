/*
 * Checks the list of Ops accounts through the console's own store and, where the store's own
 * requests would not do, through raw HTTP requests. A change made by the store is judged by the
 * list it returns, by a fresh load, or by whether the account can still sign in with its password.
 * Each test begins with a newly started service and a session in m_token, from which both the
 * stores and the signed-in raw requests take their access.
 */
#include "foundation/errors.h"
#include "foundation/http-exchange.h"
#include "settings/ops-users-store.h"
#include "support/ops-auth-fixtures.h"
#include "support/run-task.h"
#include "support/stand-in-run.h"
#include "support/stand-in-sample.h"
#include "support/task-failure.h"

#include <QTest>
#include <QTimeZone>

namespace {

const QString admin = QStringLiteral("ops.admin@tarnwick.test");

// The list as "<e-mail> <status>" lines, in the service's order.
QStringList listed(const OpsUsers& users) {
    QStringList lines;
    for (const OpsUserRow& row : users.users)
        lines << row.email + (row.active ? QStringLiteral(" active") : QStringLiteral(" disabled"));
    return lines;
}

// The pointer leads into the given list and is valid only as long as that list lives; a temporary
// list will do only within the same expression. Null means that the account has no row, which is
// not the same as a disabled row.
const OpsUserRow* rowOf(const OpsUsers& users, const QString& email) {
    for (const OpsUserRow& row : users.users) {
        if (row.email == email)
            return &row;
    }
    return nullptr;
}

} // namespace

// The Ops users list of the stand-in authentication service, driven by the console's own store.
class StandInOpsUsersTest : public QObject {
    Q_OBJECT
  private:
    StandInRun m_standIn;
    Settings m_settings;
    QString m_token;

    // Each call makes a new store from the present token, so init() must have signed in first.
    OpsUsersStore store() const { return OpsUsersStore(m_token, m_settings); }

  private slots:
    // A fresh service, seeded from the sample, and a session of its first active account, per test.
    void init() {
        QVERIFY2(m_standIn.start(), m_standIn.output().constData());
        // The service's address is read only once it has started, and the sign-in comes last
        // because it needs the running service.
        m_settings = settingsWithAuth(m_standIn.authUrl());
        m_token = m_standIn.signIn();
        QVERIFY(!m_token.isEmpty());
    }
    void cleanup() { m_standIn.stop(); }

    void listsTheSampleAccounts() {
        const OpsUsers users = runTask(store().load());
        // This ties the constant to the sample: the account that init() signs in must be the one
        // named by admin.
        QCOMPARE(users.currentEmail, admin);
        QStringList expected;
        const Json sample = standInSampleFile(QStringLiteral("ops-admins.json"));
        for (const Json& account : sample["accounts"])
            expected << textOf(account["email"]) + QLatin1Char(' ') + textOf(account["status"]);
        QCOMPARE(listed(users), expected);
        // The expected time is given in UTC, so the result does not depend on the time zone of the
        // machine.
        QCOMPARE(rowOf(users, admin)->createdAt, QDateTime(QDate(2025, 1, 6), QTime(9, 0), QTimeZone::utc()));
    }

    void addsRemovesAndRestores() {
        // The second taken off leaves room for a creation time cut to whole seconds: an account
        // added at 12:00:05.7 and stamped 12:00:05.0 is still later than 12:00:04.7.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        // Blanks and capitals are there on purpose; the row is looked up below under the trimmed,
        // lower-case address.
        const OpsUsers added = runTask(store().add(QStringLiteral("  New.Admin@Tarnwick.TEST ")));
        QCOMPARE(added.currentEmail, admin);
        const OpsUserRow* row = rowOf(added, QStringLiteral("new.admin@tarnwick.test"));
        QVERIFY(row && row->active);
        QVERIFY(row->createdAt >= before);

        const OpsUsers removed = runTask(store().remove(QStringLiteral("new.admin@tarnwick.test")));
        // Removing disables the account and keeps its row, which is why the row can be read here
        // without a null check.
        QVERIFY(!rowOf(removed, QStringLiteral("new.admin@tarnwick.test"))->active);
        // Adding an address that the sample lists as disabled makes its existing row active again.
        const QString former = textOf(standInSampleAccount("disabled")["email"]);
        const OpsUsers restored = runTask(store().add(former));
        QVERIFY(rowOf(restored, former)->active);
        QCOMPARE(restored.users.size(), added.users.size()); // restoring adds no row

        // The service keeps the list while it runs, for a new session too.
        const QString secondToken = m_standIn.signIn();
        // A store with another session's token must see the same rows in the same order, so the
        // changes belong to the service and not to one session.
        const OpsUsers reloaded = runTask(OpsUsersStore(secondToken, m_settings).load());
        QCOMPARE(listed(reloaded), listed(restored));
    }

    void removedAccountLosesAccess() {
        const Json sample = standInSampleFile(QStringLiteral("ops-admins.json"));
        // The second account is used because the session's own account cannot be removed. The
        // index relies on the sample's order, and the check below stops the test if that entry is
        // not active.
        const Json& other = sample["accounts"][1];
        QCOMPARE(textOf(other["status"]), QStringLiteral("active"));
        const Json credentials{{"email", other["email"]}, {"password", other["password"]}};
        // Both attempts send the same credentials, so only the removal between them can explain
        // the change from 200 to 403.
        const auto signIn = [&] {
            return m_standIn.exchange(m_standIn.authUrl(), "POST", QStringLiteral("/auth/ops/email/password"),
                                      encodeJson(credentials));
        };
        QCOMPARE(signIn().status, 200);
        runTask(store().remove(textOf(other["email"])));
        QCOMPARE(signIn().status, 403);
    }

    void ownAccessCannotBeRemoved() {
        // The 409 reaches the user as the store's general message. The load afterwards shows that
        // the refused request changed nothing.
        QCOMPARE(taskFailure(store().remove(admin)),
                 QStringLiteral("Ops authentication failed (HTTP 409). Please try again when ready."));
        QVERIFY(rowOf(runTask(store().load()), admin)->active);
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        // A body the service accepts in form: the rows without a session use it so that their 401
        // cannot come from the body. Its address is not in the list, which gives the last row its
        // 404.
        const QByteArray good = R"({"contract_version":"tarnwick-ops-users-v1","email":"a@tarnwick.test"})";
        const QString users = QStringLiteral("/auth/ops/users");
        const QString remove = QStringLiteral("/auth/ops/users/remove");
        QTest::newRow("list without a session") << QByteArray("GET") << users << QByteArray() << false << 401;
        QTest::newRow("add without a session") << QByteArray("POST") << users << good << false << 401;
        QTest::newRow("remove without a session") << QByteArray("POST") << remove << good << false << 401;
        QTest::newRow("wrong contract")
            << QByteArray("POST") << users
            << QByteArray(R"({"contract_version":"tarnwick-ops-users-v2","email":"a@tarnwick.test"})") << true
            << 400;
        // The domain "tarnwick" has no dot, and that is enough for a 400.
        QTest::newRow("not an address")
            << QByteArray("POST") << users
            << QByteArray(R"({"contract_version":"tarnwick-ops-users-v1","email":"a@tarnwick"})") << true << 400;
        QTest::newRow("extra key")
            << QByteArray("POST") << users
            << QByteArray(R"({"contract_version":"tarnwick-ops-users-v1","email":"a@tarnwick.test","x":1})")
            << true << 400;
        QTest::newRow("remove an unknown account") << QByteArray("POST") << remove << good << true << 404;
    }
    // Sends the raw request because rows such as the wrong contract or the extra key need bodies
    // the store does not let a caller choose. An empty body column means no body, and a row that
    // is not signed in sends a null token. Each refusal must also be JSON with an "error" entry.
    void refusals() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        const HttpReply reply = m_standIn.exchange(m_standIn.authUrl(), method, path,
                                                   body.isEmpty() ? std::nullopt : std::optional(body),
                                                   signedIn ? m_token : QString());
        QCOMPARE(reply.status, status);
        QVERIFY(parseJson(reply.body).contains("error"));
    }

    // An account added through the list has no password: password sign-in refuses it,
    // with an empty password too.
    void addedAccountHasNoPasswordSignIn() {
        runTask(store().add(QStringLiteral("new.admin@tarnwick.test")));
        for (const char* password : {"", "anything"}) {
            const Json credentials{{"email", "new.admin@tarnwick.test"}, {"password", password}};
            const HttpReply reply = m_standIn.exchange(
                m_standIn.authUrl(), "POST", QStringLiteral("/auth/ops/email/password"), encodeJson(credentials));
            // The answer is 401 and not the 403 that a removed account gets: the new account is
            // active, but no password opens it.
            QCOMPARE(reply.status, 401);
        }
    }
};

QTEST_GUILESS_MAIN(StandInOpsUsersTest)
#include "stand-in-ops-users-test.moc"
