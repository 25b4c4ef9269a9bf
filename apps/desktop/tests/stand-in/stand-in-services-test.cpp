/*
 * Speaks plain HTTP to the authentication and API services of one shared process and checks
 * sign-in, sessions, refusals, the log and the exit codes. The process starts once before the
 * first test and serves them all, so sessions and log lines pile up from test to test. Qt Test
 * runs the tests in the order they are declared, and that order matters: the log test looks for
 * lines written by earlier tests, and the test that ends the process has to come last.
 */
#include "foundation/http-exchange.h"
#include "foundation/json.h"
#include "support/stand-in-run.h"
#include "support/stand-in-sample.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray body(const Json& value) {
    return encodeJson(value);
}

} // namespace

class StandInServicesTest : public QObject {
    Q_OBJECT
  private:
    StandInRun m_standIn;
    QUrl m_auth;
    QUrl m_api;

    // One request, with replies of at most the authentication client's 65,536 bytes.
    HttpReply exchange(const QUrl& base, const QByteArray& method, const QString& path,
                       std::optional<QByteArray> requestBody = std::nullopt,
                       const QString& token = QString()) {
        return m_standIn.exchange(base, method, path, std::move(requestBody), token, 65536);
    }

    HttpReply signIn(const Json& credentials) {
        return exchange(m_auth, "POST", QStringLiteral("/auth/ops/email/password"), body(credentials));
    }

    // Checks the one reply shape that password sign-in, Google sign-in and the session check have
    // in common. A failed check returns only from this helper, so the caller goes on after the
    // failure is recorded.
    static void verifySession(const HttpReply& reply, const QString& email) {
        QCOMPARE(reply.status, 200);
        const Json session = parseJson(reply.body);
        // Comparing the encoded text pins the type as well: the string "true" would be encoded
        // with its quotes and fail.
        QCOMPARE(encodeJson(session["authenticated"]), QByteArray("true"));
        QVERIFY(!textOf(session["session"]["token"]).isEmpty());
        // Text that is not an ISO date gives an invalid value, which is ruled out before the
        // comparison. The session must then have more than an hour left, measured in UTC.
        const QDateTime expiresAt =
            QDateTime::fromString(textOf(session["session"]["expiresAt"]), Qt::ISODateWithMs);
        QVERIFY(expiresAt.isValid());
        QVERIFY(expiresAt > QDateTime::currentDateTimeUtc().addSecs(3600));
        QCOMPARE(textOf(session["user"]["status"]), QStringLiteral("active"));
        QCOMPARE(textOf(session["user"]["primaryEmail"]), email);
        QCOMPARE(textOf(session["account"]["accountType"]), QStringLiteral("admin"));
        QCOMPARE(textOf(session["account"]["status"]), QStringLiteral("active"));
        // The whole object is compared, so an additional permission fails just as a missing one
        // does.
        QCOMPARE(encodeJson(session["permissions"]), QByteArray(R"({"isOpsAdmin":true})"));
    }

  private slots:
    void initTestCase() {
        QVERIFY2(m_standIn.start(), m_standIn.output().constData());
        m_auth = m_standIn.authUrl();
        m_api = m_standIn.apiUrl();
        // QUrl gives -1 for an address without a port, so asking for more than 0 rejects that too.
        // The two services must listen on different ports.
        QVERIFY(m_auth.isValid() && m_auth.port() > 0);
        QVERIFY(m_api.isValid() && m_api.port() > 0 && m_api.port() != m_auth.port());
    }

    void signInSessionAndSignOut() {
        const Json& account = standInSampleAccount("active");
        const QString email = textOf(account["email"]);
        const HttpReply signedIn = signIn({{"email", account["email"]}, {"password", account["password"]}});
        verifySession(signedIn, email);
        const QString token = textOf(parseJson(signedIn.body)["session"]["token"]);

        // The empty braces stand for no request body; the token alone identifies the session.
        const HttpReply checked = exchange(m_auth, "GET", QStringLiteral("/auth/admin-session"), {}, token);
        verifySession(checked, email);
        // Checking a session hands back the same token and does not replace it with a new one.
        QCOMPARE(textOf(parseJson(checked.body)["session"]["token"]), token);

        const HttpReply out = exchange(m_auth, "POST", QStringLiteral("/auth/logout"), {}, token);
        QCOMPARE(out.status, 200);
        QVERIFY(parseJson(out.body).is_object());
        // After signing out the token is dead for both routes; a second sign-out is refused with
        // 401 and does not quietly succeed.
        QCOMPARE(exchange(m_auth, "GET", QStringLiteral("/auth/admin-session"), {}, token).status, 401);
        QCOMPARE(exchange(m_auth, "POST", QStringLiteral("/auth/logout"), {}, token).status, 401);
    }

    void eachSignInHasItsOwnToken() {
        const Json& account = standInSampleAccount("active");
        const Json credentials{{"email", account["email"]}, {"password", account["password"]}};
        const QString first = textOf(parseJson(signIn(credentials).body)["session"]["token"]);
        const QString second = textOf(parseJson(signIn(credentials).body)["session"]["token"]);
        QVERIFY(first != second);
        QVERIFY(first.size() >= 32);
        // Signing out ends only the session whose token is sent. The second session of the same
        // account must still answer 200.
        QCOMPARE(exchange(m_auth, "POST", QStringLiteral("/auth/logout"), {}, first).status, 200);
        QCOMPARE(exchange(m_auth, "GET", QStringLiteral("/auth/admin-session"), {}, second).status, 200);
    }

    void googleSignIn() {
        const Json identities = standInSampleFile(QStringLiteral("google-identities.json"));
        const Json& identity = identities["identities"][0];
        // The sample pairs each idToken with an e-mail address, and the session must come back for
        // the address paired with the token sent.
        const HttpReply reply = exchange(m_auth, "POST", QStringLiteral("/auth/ops/google"),
                                         body({{"idToken", identity["idToken"]}}));
        verifySession(reply, textOf(identity["email"]));
    }

    // The statuses fall into three groups: 400 for a body of the wrong form, 401 for credentials
    // that match nothing, and 403 for the right password of a disabled account. Some rows also
    // feed logLinesNameNoSecrets(), which later looks for the 403 line and for the absence of
    // "forged-token".
    void refusals_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("requestBody");
        QTest::addColumn<int>("status");
        const Json& active = standInSampleAccount("active");
        const Json& disabled = standInSampleAccount("disabled");
        const QString password = QStringLiteral("/auth/ops/email/password");
        const QString google = QStringLiteral("/auth/ops/google");
        QTest::newRow("wrong password")
            << password << body({{"email", active["email"]}, {"password", "nope"}}) << 401;
        // Passwords are compared as they are, without trimming; one added blank is enough for a
        // 401.
        QTest::newRow("password with a trailing blank")
            << password
            << body(
                   {{"email", active["email"]}, {"password", textOf(active["password"]).toStdString() + " "}})
            << 401;
        QTest::newRow("unknown e-mail")
            << password << body({{"email", "nobody@tarnwick.test"}, {"password", active["password"]}}) << 401;
        QTest::newRow("another account's password")
            << password << body({{"email", active["email"]}, {"password", disabled["password"]}}) << 401;
        QTest::newRow("access removed")
            << password << body({{"email", disabled["email"]}, {"password", disabled["password"]}}) << 403;
        QTest::newRow("missing password") << password << body({{"email", active["email"]}}) << 400;
        QTest::newRow("extra key")
            << password << body({{"email", active["email"]}, {"password", active["password"]}, {"x", 1}})
            << 400;
        // A number is refused as the wrong type and is not turned into the text "1234".
        QTest::newRow("password not text")
            << password << body({{"email", active["email"]}, {"password", 1234}}) << 400;
        QTest::newRow("not JSON") << password << QByteArray("email=a&password=b") << 400;
        QTest::newRow("unknown Google identity") << google << body({{"idToken", "forged-token"}}) << 401;
        QTest::newRow("empty Google identity") << google << body({{"idToken", ""}}) << 400;
        // The body is valid JSON, but an array where an object is needed, so it gets the same 400
        // as text that does not parse.
        QTest::newRow("Google body not an object") << google << QByteArray(R"(["token"])") << 400;
    }
    void refusals() {
        QFETCH(QString, path);
        QFETCH(QByteArray, requestBody);
        QFETCH(int, status);
        const HttpReply reply = exchange(m_auth, "POST", path, requestBody);
        QCOMPARE(reply.status, status);
        // Refusals answer in JSON with an "error" entry, also when the request itself was not
        // JSON.
        QVERIFY(parseJson(reply.body).contains("error"));
    }

    void sessionNeedsAValidToken_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QString();
        QTest::newRow("unknown") << QStringLiteral("not-a-session");
    }
    // A missing token and an unknown one must get the same 401.
    void sessionNeedsAValidToken() {
        QFETCH(QString, token);
        QCOMPARE(exchange(m_auth, "GET", QStringLiteral("/auth/admin-session"), {}, token).status, 401);
    }

    void unknownRoutes() {
        // The query is there for the log test further down, which expects this path to be logged
        // without "?x=1".
        const HttpReply api = exchange(m_api, "GET", QStringLiteral("/no-such-endpoint?x=1"));
        QCOMPARE(api.status, 404);
        QCOMPARE(textOf(parseJson(api.body)["error"]), QStringLiteral("not_found"));
        QCOMPARE(exchange(m_auth, "GET", QStringLiteral("/auth/nothing")).status, 404);
        // The path exists but takes no GET, hence 405 and not the 404 of an unknown path.
        QCOMPARE(exchange(m_auth, "GET", QStringLiteral("/auth/logout")).status, 405);
    }

    // One line per request, "<service> <method> <path> <status>", and never a secret.
    void logLinesNameNoSecrets() {
        // A sign-in of its own gives this test a token to search the log for.
        const Json& active = standInSampleAccount("active");
        const HttpReply reply = signIn({{"email", active["email"]}, {"password", active["password"]}});
        const QByteArray token = parseJson(reply.body)["session"]["token"].get<std::string>().c_str();
        QVERIFY(m_standIn.waitForLine("auth POST /auth/ops/email/password 200"));
        const QByteArray& output = m_standIn.output();
        // This line comes from unknownRoutes() and the 403 line below from the "access removed"
        // row of refusals(), so the test fails when run by itself. The line break in the pattern
        // makes the status the end of the line.
        QVERIFY(output.contains("api GET /no-such-endpoint 404\n"));
        QVERIFY(output.contains("auth POST /auth/ops/email/password 403\n"));
        QVERIFY(!output.contains(QByteArray::fromStdString(active["password"].get<std::string>())));
        QVERIFY(!output.contains(token));
        QVERIFY(!output.contains("forged-token"));
        QVERIFY(!output.contains("x=1"));
    }

    void secondInstanceOnTheSamePortFails() {
        QProcess second;
        // Port 0 lets the system choose a free API port, so only the authentication port, already
        // held by the shared process, can clash.
        second.start(standInProgram, {QStringLiteral("--auth-port"), QString::number(m_auth.port()),
                                      QStringLiteral("--api-port"), QStringLiteral("0"),
                                      QStringLiteral("--sample"), standInSampleDir});
        QVERIFY(second.waitForFinished(20000));
        // A port in use has an exit code of its own, apart from the 2 of a malformed sample below.
        QCOMPARE(second.exitCode(), 3);
    }

    void malformedSampleFails() {
        QTemporaryDir dir;
        QFile admins(dir.filePath(QStringLiteral("ops-admins.json")));
        QVERIFY(admins.open(QIODevice::WriteOnly));
        // The account has an e-mail address but no password, and the error output must name the
        // missing key.
        admins.write(R"({"accounts":[{"email":"a@b.c"}]})");
        // Closing writes the file out before the new process reads it.
        admins.close();
        QProcess process;
        process.start(standInProgram,
                      {QStringLiteral("--sample"), dir.path(), QStringLiteral("--auth-port"),
                       QStringLiteral("0"), QStringLiteral("--api-port"), QStringLiteral("0")});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("password"));
    }

    void stopsCleanlyOnSigterm() {
        QProcess& process = m_standIn.process();
        // On Unix this sends SIGTERM to the process the other tests share, so nothing that needs
        // the service can follow.
        process.terminate();
        QVERIFY(process.waitForFinished(20000));
        // A process killed by the signal would be reported as a crash. NormalExit with code 0 and
        // the "stopping" line show that it caught the signal and ended by itself.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("stopping"));
    }

    // After a full run the process has already ended in the test above; this call matters when
    // only some tests were selected or that one failed.
    void cleanupTestCase() { m_standIn.stop(); }
};

QTEST_GUILESS_MAIN(StandInServicesTest)
#include "stand-in-services-test.moc"
