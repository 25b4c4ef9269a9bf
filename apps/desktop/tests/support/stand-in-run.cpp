/*
 * Runs the services program as a child process and talks to it over HTTP. start() waits for the
 * line "ready", then takes the three base addresses from the output read by then, and signIn()
 * needs the first of them. Output reaches m_output only through waitForLine(), so text printed
 * later is missing there until the next wait.
 */
#include "support/stand-in-run.h"

#include "support/run-task.h"
#include "support/stand-in-sample.h"

#include <QTest>

using namespace std::chrono_literals;

StandInRun::~StandInRun() {
    stop();
}

bool StandInRun::start(const QStringList& arguments) {
    stop();
    m_output.clear();
    // Port 0 lets the system pick a free port, so the addresses can be learnt only from what the
    // program prints.
    m_process.start(standInProgram, QStringList{QStringLiteral("--auth-port"), QStringLiteral("0"),
                                                QStringLiteral("--api-port"), QStringLiteral("0"),
                                                QStringLiteral("--site-port"), QStringLiteral("0"),
                                                QStringLiteral("--sample"), standInSampleDir} +
                                        arguments);
    if (!waitForLine("ready"))
        return false;
    for (const QByteArray& line : m_output.split('\n')) {
        if (line.startsWith("auth "))
            m_auth = QUrl(QString::fromLatin1(line.mid(5)));
        if (line.startsWith("api "))
            m_api = QUrl(QString::fromLatin1(line.mid(4)));
        if (line.startsWith("site "))
            m_site = QUrl(QString::fromLatin1(line.mid(5)));
    }
    return m_auth.isValid() && m_api.isValid() && m_site.isValid();
}

bool StandInRun::waitForLine(const QByteArray& line) {
    const auto seen = [&] { return m_output.split('\n').contains(line); };
    const auto readMore = [&] {
        m_output += m_process.readAllStandardOutput();
        // The end of the program also stops the wait, so a failed start does not take the full 20
        // seconds; seen() below then tells the two outcomes apart.
        return seen() || m_process.state() == QProcess::NotRunning;
    };
    return QTest::qWaitFor(readMore, 20000) && seen();
}

void StandInRun::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // The program gets 20 seconds to end by itself before it is killed. Waiting again after kill()
    // leaves the process finished before start() reuses m_process.
    if (!m_process.waitForFinished(20000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString StandInRun::signIn() {
    const Json& account = standInSampleAccount("active");
    const Json credentials{{"email", account["email"]}, {"password", account["password"]}};
    const HttpReply reply =
        exchange(m_auth, "POST", QStringLiteral("/auth/ops/email/password"), encodeJson(credentials));
    // An empty token is the only sign of a refused sign-in.
    if (reply.status != 200)
        return {};
    return textOf(parseJson(reply.body)["session"]["token"]);
}

HttpReply StandInRun::exchange(const QUrl& base, const QByteArray& method, const QString& path,
                               std::optional<QByteArray> body, const QString& token, qint64 replyCap) {
    HttpRequest request;
    request.method = method;
    request.url = serviceUrl(base, path);
    request.body = std::move(body);
    request.bearerToken = token;
    return runTask(httpExchange(request, HttpLimits{2000ms, 10000ms, replyCap}));
}
