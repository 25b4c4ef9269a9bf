/*
 * Publishes small made-up sites with the console's own publishing code and then reads them back
 * over HTTP as a visitor would. A site folder is written to a temporary directory, handed over
 * with the session's token and settings, and judged by the pages served and by the upload lines in
 * the service's log. Each test starts the service itself, since the refusals need it started with
 * an extra option, and cleanup() stops it.
 */
#include "foundation/errors.h"
#include "support/run-task.h"
#include "support/stand-in-sample.h"
#include "support/stand-in-session.h"
#include "support/task-failure.h"
#include "website-editor/shared-pages/publishing/website-publishing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the parent folders first, so nested paths can be given directly; the file is closed when
// the function returns. A failed check in here is recorded but leaves only this helper, and the
// calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A prepared site of revision `revision` with a home page and a trip page.
void writeSite(const QString& folder, const QByteArray& revision, const QByteArray& home) {
    // The revision is pasted into the JSON unescaped, so it must hold no quotes or backslashes;
    // "rev-1" gives {"state":"prepared","revision_id":"rev-1"}.
    writeFile(folder + "/website-revision.json", R"({"state":"prepared","revision_id":")" + revision + "\"}");
    writeFile(folder + "/_tarnwick/sandbox-host.json", "{}");
    writeFile(folder + "/index.html", home);
    writeFile(folder + "/trips/alpine/index.html", "<h1>Alpine</h1>");
    writeFile(folder + "/styles/site.css", "body { color: #123; }");
}

} // namespace

// The stand-in's publish command, upload endpoint and public website, driven by
// the console's own publication.
class StandInPublicationTest : public QObject {
    Q_OBJECT
  private:
    StandInSession m_run;

    // A failed start is recorded as a test failure but returns only from this helper, so later
    // failures in the same test may just follow from it.
    void startStandIn(const QStringList& arguments = {}) {
        QVERIFY2(m_run.start(arguments), m_run.standIn.output().constData());
    }

    HttpReply site(const QString& path) { return m_run.standIn.exchange(m_run.standIn.siteUrl(), "GET", path); }

    // Counts the successful uploads in all the output so far, not since the last call, so a test
    // has to compare two counts.
    int uploadsLogged() {
        m_run.standIn.waitForLine("ready");
        return int(m_run.standIn.output().count("api POST /hosting/assets-upload 200"));
    }

  private slots:
    void cleanup() { m_run.standIn.stop(); }

    void publishesAndServesTheSite() {
        startStandIn();
        // Before any publication: a page says so, and the media library answers its references.
        const HttpReply before = site(QStringLiteral("/"));
        QCOMPARE(before.status, 404);
        QVERIFY(before.body.contains("Nothing is published yet"));
        // The first picture of the sample library is requested before and after publishing. No
        // written site contains it, so both answers must come from the library.
        const QString medium = textOf(standInSampleFile(QStringLiteral("media-library.json"))["assets"][0]["file"]);
        const HttpReply media = site(QStringLiteral("/media/uploads/") + medium);
        QCOMPARE(media.status, 200);
        QVERIFY(!media.body.isEmpty());

        QTemporaryDir first;
        writeSite(first.path(), "rev-1", "<h1>Welcome</h1>");
        const Json receipt = runTask(publishSandboxWebsite(first.path(), m_run.token, m_run.settings));
        QCOMPARE(textOf(receipt["url"]), m_run.standIn.siteUrl().toString());
        QVERIFY(receipt["deployment_id"].is_string());
        // The log line arrives through the process's output, apart from the HTTP reply, so it is
        // waited for and not simply looked up.
        QVERIFY(m_run.standIn.waitForLine("api POST /hosting/assets-upload 200"));

        const HttpReply home = site(QStringLiteral("/"));
        QCOMPARE(home.status, 200);
        QCOMPARE(home.body, QByteArray("<h1>Welcome</h1>"));
        QCOMPARE(home.header("content-type"), QByteArray("text/html"));
        // A path ending in a slash is answered with the index.html of that folder. Without the
        // slash the visitor is redirected to the address that has it, as the next check shows.
        QCOMPARE(site(QStringLiteral("/trips/alpine/")).body, QByteArray("<h1>Alpine</h1>"));
        const HttpReply folder = site(QStringLiteral("/trips/alpine"));
        QCOMPARE(folder.status, 301);
        QCOMPARE(folder.header("location"), QByteArray("/trips/alpine/"));
        QCOMPARE(site(QStringLiteral("/missing.html")).status, 404);
        QCOMPARE(site(QStringLiteral("/media/uploads/") + medium).status, 200);

        // The same site again uploads nothing; a changed page uploads only itself.
        const int uploads = uploadsLogged();
        runTask(publishSandboxWebsite(first.path(), m_run.token, m_run.settings));
        QCOMPARE(uploadsLogged(), uploads);
        QTemporaryDir second;
        // Only the revision and the home page differ from the first site; the new home page must
        // replace the old one at the same address.
        writeSite(second.path(), "rev-2", "<h1>Welcome back</h1>");
        runTask(publishSandboxWebsite(second.path(), m_run.token, m_run.settings));
        QCOMPARE(site(QStringLiteral("/")).body, QByteArray("<h1>Welcome back</h1>"));
    }

    void refusals() {
        startStandIn({QStringLiteral("--publish-needs-credential")});
        QTemporaryDir folder;
        writeSite(folder.path(), "rev-1", "<h1>Welcome</h1>");
        // With a valid session the missing credential is named in the message. The invalid session
        // below gets only the general "not confirmed" text.
        QCOMPARE(taskFailure(publishSandboxWebsite(folder.path(), m_run.token, m_run.settings)),
                 QStringLiteral("Bad state: Sandbox publishing needs its backend Cloudflare deployment token. No "
                                "website was changed."));
        QCOMPARE(taskFailure(publishSandboxWebsite(folder.path(), QStringLiteral("not-a-session"), m_run.settings)),
                 QStringLiteral("Bad state: Sandbox publication was not confirmed. Your saved trip and drafts are "
                                "preserved."));
        // Neither attempt may leave anything behind, so the home page is still missing as it was
        // before any publication.
        QCOMPARE(site(QStringLiteral("/")).status, 404);

        // An upload without a session's token, or with parts that do not match their names.
        const HttpReply anonymous =
            m_run.standIn.exchange(m_run.standIn.apiUrl(), "POST", QStringLiteral("/hosting/assets-upload"), QByteArray("x"));
        QCOMPARE(anonymous.status, 401);
        // Here a token is sent, but it belongs to no upload: the answer is 400 with "success"
        // false, while the request without a token got 401.
        const HttpReply unknown = m_run.standIn.exchange(m_run.standIn.apiUrl(), "POST", QStringLiteral("/hosting/assets-upload"),
                                                     QByteArray("x"), QStringLiteral("no-such-upload"));
        QCOMPARE(unknown.status, 400);
        QVERIFY(parseJson(unknown.body)["success"] == false);
    }
};

QTEST_GUILESS_MAIN(StandInPublicationTest)
#include "stand-in-publication-test.moc"
