#include "foundation/http-exchange.h"
#include "foundation/json.h"
#include "support/run-task.h"
#include "support/stand-in-sample.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString& program = standInProgram;
const QString& sampleDir = standInSampleDir;

Json sampleFile(const QString& name) {
    return standInSampleFile(name);
}

// The first sample account with this status.
const Json& sampleAccount(const char* status) {
    static const Json admins = sampleFile(QStringLiteral("ops-admins.json"));
    for (const Json& account : admins["accounts"]) {
        if (account["status"] == status)
            return account;
    }
    qFatal("No %s account in the sample.", status);
}

QByteArray body(const Json& value) {
    return encodeJson(value);
}

} // namespace

class StandInServicesTest : public QObject {
    Q_OBJECT
  private:
    QProcess m_process;
    QUrl m_auth;
    QUrl m_api;
    QByteArray m_output;

    HttpReply exchange(const QUrl& base, const QByteArray& method, const QString& path,
                       std::optional<QByteArray> requestBody = std::nullopt,
                       const QString& token = QString()) {
        HttpRequest request;
        request.method = method;
        request.url = serviceUrl(base, path);
        request.body = std::move(requestBody);
        request.bearerToken = token;
        return runTask(httpExchange(request, HttpLimits{2000ms, 10000ms, 65536}));
    }

    HttpReply signIn(const Json& credentials) {
        return exchange(m_auth, "POST", QStringLiteral("/auth/ops/email/password"), body(credentials));
    }

    // Reads the service's lines until `line` appears; false when the process ends first.
    bool readUntil(const QByteArray& line) {
        return QTest::qWaitFor(
                   [&] {
                       m_output += m_process.readAllStandardOutput();
                       return m_output.split('\n').contains(line) ||
                              m_process.state() == QProcess::NotRunning;
                   },
                   20000) &&
               m_output.split('\n').contains(line);
    }

    static void verifySession(const HttpReply& reply, const QString& email) {
        QCOMPARE(reply.status, 200);
        const Json session = parseJson(reply.body);
        QCOMPARE(encodeJson(session["authenticated"]), QByteArray("true"));
        QVERIFY(!textOf(session["session"]["token"]).isEmpty());
        const QDateTime expiresAt =
            QDateTime::fromString(textOf(session["session"]["expiresAt"]), Qt::ISODateWithMs);
        QVERIFY(expiresAt.isValid());
        QVERIFY(expiresAt > QDateTime::currentDateTimeUtc().addSecs(3600));
        QCOMPARE(textOf(session["user"]["status"]), QStringLiteral("active"));
        QCOMPARE(textOf(session["user"]["primaryEmail"]), email);
        QCOMPARE(textOf(session["account"]["accountType"]), QStringLiteral("admin"));
        QCOMPARE(textOf(session["account"]["status"]), QStringLiteral("active"));
        QCOMPARE(encodeJson(session["permissions"]), QByteArray(R"({"isOpsAdmin":true})"));
    }

  private slots:
    void initTestCase() {
        m_process.start(program,
                        {QStringLiteral("--auth-port"), QStringLiteral("0"), QStringLiteral("--api-port"),
                         QStringLiteral("0"), QStringLiteral("--sample"), sampleDir});
        QVERIFY2(readUntil("ready"), m_output.constData());
        for (const QByteArray& line : m_output.split('\n')) {
            if (line.startsWith("auth "))
                m_auth = QUrl(QString::fromLatin1(line.mid(5)));
            if (line.startsWith("api "))
                m_api = QUrl(QString::fromLatin1(line.mid(4)));
        }
        QVERIFY(m_auth.isValid() && m_auth.port() > 0);
        QVERIFY(m_api.isValid() && m_api.port() > 0 && m_api.port() != m_auth.port());
    }

    void signInSessionAndSignOut() {
        const Json& account = sampleAccount("active");
        const QString email = textOf(account["email"]);
        const HttpReply signedIn = signIn({{"email", account["email"]}, {"password", account["password"]}});
        verifySession(signedIn, email);
        const QString token = textOf(parseJson(signedIn.body)["session"]["token"]);

        const HttpReply checked = exchange(m_auth, "GET", QStringLiteral("/auth/admin-session"), {}, token);
        verifySession(checked, email);
        QCOMPARE(textOf(parseJson(checked.body)["session"]["token"]), token);

        const HttpReply out = exchange(m_auth, "POST", QStringLiteral("/auth/logout"), {}, token);
        QCOMPARE(out.status, 200);
        QVERIFY(parseJson(out.body).is_object());
        QCOMPARE(exchange(m_auth, "GET", QStringLiteral("/auth/admin-session"), {}, token).status, 401);
        QCOMPARE(exchange(m_auth, "POST", QStringLiteral("/auth/logout"), {}, token).status, 401);
    }

    void eachSignInHasItsOwnToken() {
        const Json& account = sampleAccount("active");
        const Json credentials{{"email", account["email"]}, {"password", account["password"]}};
        const QString first = textOf(parseJson(signIn(credentials).body)["session"]["token"]);
        const QString second = textOf(parseJson(signIn(credentials).body)["session"]["token"]);
        QVERIFY(first != second);
        QVERIFY(first.size() >= 32);
        QCOMPARE(exchange(m_auth, "POST", QStringLiteral("/auth/logout"), {}, first).status, 200);
        QCOMPARE(exchange(m_auth, "GET", QStringLiteral("/auth/admin-session"), {}, second).status, 200);
    }

    void googleSignIn() {
        const Json identities = sampleFile(QStringLiteral("google-identities.json"));
        const Json& identity = identities["identities"][0];
        const HttpReply reply = exchange(m_auth, "POST", QStringLiteral("/auth/ops/google"),
                                         body({{"idToken", identity["idToken"]}}));
        verifySession(reply, textOf(identity["email"]));
    }

    void refusals_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("requestBody");
        QTest::addColumn<int>("status");
        const Json& active = sampleAccount("active");
        const Json& disabled = sampleAccount("disabled");
        const QString password = QStringLiteral("/auth/ops/email/password");
        const QString google = QStringLiteral("/auth/ops/google");
        QTest::newRow("wrong password")
            << password << body({{"email", active["email"]}, {"password", "nope"}}) << 401;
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
        QTest::newRow("password not text")
            << password << body({{"email", active["email"]}, {"password", 1234}}) << 400;
        QTest::newRow("not JSON") << password << QByteArray("email=a&password=b") << 400;
        QTest::newRow("unknown Google identity") << google << body({{"idToken", "forged-token"}}) << 401;
        QTest::newRow("empty Google identity") << google << body({{"idToken", ""}}) << 400;
        QTest::newRow("Google body not an object") << google << QByteArray(R"(["token"])") << 400;
    }
    void refusals() {
        QFETCH(QString, path);
        QFETCH(QByteArray, requestBody);
        QFETCH(int, status);
        const HttpReply reply = exchange(m_auth, "POST", path, requestBody);
        QCOMPARE(reply.status, status);
        QVERIFY(parseJson(reply.body).contains("error"));
    }

    void sessionNeedsAValidToken_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QString();
        QTest::newRow("unknown") << QStringLiteral("not-a-session");
    }
    void sessionNeedsAValidToken() {
        QFETCH(QString, token);
        QCOMPARE(exchange(m_auth, "GET", QStringLiteral("/auth/admin-session"), {}, token).status, 401);
    }

    void unknownRoutes() {
        const HttpReply api = exchange(m_api, "GET", QStringLiteral("/no-such-endpoint?x=1"));
        QCOMPARE(api.status, 404);
        QCOMPARE(textOf(parseJson(api.body)["error"]), QStringLiteral("not_found"));
        QCOMPARE(exchange(m_auth, "GET", QStringLiteral("/auth/nothing")).status, 404);
        QCOMPARE(exchange(m_auth, "GET", QStringLiteral("/auth/logout")).status, 405);
    }

    // One line per request, "<service> <method> <path> <status>", and never a secret.
    void logLinesNameNoSecrets() {
        const Json& active = sampleAccount("active");
        const HttpReply reply = signIn({{"email", active["email"]}, {"password", active["password"]}});
        const QByteArray token = parseJson(reply.body)["session"]["token"].get<std::string>().c_str();
        QVERIFY(readUntil("auth POST /auth/ops/email/password 200"));
        QVERIFY(m_output.contains("api GET /no-such-endpoint 404\n"));
        QVERIFY(m_output.contains("auth POST /auth/ops/email/password 403\n"));
        QVERIFY(!m_output.contains(QByteArray::fromStdString(active["password"].get<std::string>())));
        QVERIFY(!m_output.contains(token));
        QVERIFY(!m_output.contains("forged-token"));
        QVERIFY(!m_output.contains("x=1"));
    }

    void secondInstanceOnTheSamePortFails() {
        QProcess second;
        second.start(program, {QStringLiteral("--auth-port"), QString::number(m_auth.port()),
                               QStringLiteral("--api-port"), QStringLiteral("0"), QStringLiteral("--sample"),
                               sampleDir});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 3);
    }

    void malformedSampleFails() {
        QTemporaryDir dir;
        QFile admins(dir.filePath(QStringLiteral("ops-admins.json")));
        QVERIFY(admins.open(QIODevice::WriteOnly));
        admins.write(R"({"accounts":[{"email":"a@b.c"}]})");
        admins.close();
        QProcess process;
        process.start(program, {QStringLiteral("--sample"), dir.path(), QStringLiteral("--auth-port"),
                                QStringLiteral("0"), QStringLiteral("--api-port"), QStringLiteral("0")});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("password"));
    }

    void stopsCleanlyOnSigterm() {
        m_process.terminate();
        QVERIFY(m_process.waitForFinished(20000));
        QCOMPARE(m_process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_process.exitCode(), 0);
        QVERIFY(m_process.readAllStandardOutput().contains("stopping"));
    }

    void cleanupTestCase() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(StandInServicesTest)
#include "stand-in-services-test.moc"
