#include "support/fake-browser-path.h"
#include "support/fake-http-service.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class FakeBrowserTest : public QObject {
    Q_OBJECT
  private slots:
    void linkedNamesAreFoundOnPath_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all") << FakeBrowserPath::allNames();
        QTest::newRow("chromium only") << QStringList{QStringLiteral("chromium")};
        QTest::newRow("none") << QStringList();
    }
    void linkedNamesAreFoundOnPath() {
        QFETCH(QStringList, names);
        // With Search::Only a browser installed on the machine must not be found, or the names
        // left out of the row would still resolve.
        FakeBrowserPath browser(names, FakeBrowserPath::Search::Only);
        for (const QString& name : FakeBrowserPath::allNames()) {
            const QString found = QStandardPaths::findExecutable(name);
            // In the "chromium only" row, chromium must resolve to the fake program and each other
            // known name to an empty string, which is what findExecutable gives when it finds
            // nothing.
            QCOMPARE(found, names.contains(name) ? browser.programPath(name) : QString());
        }
    }

    void environmentIsRestored() {
        const QByteArray path = qgetenv("PATH");
        {
            FakeBrowserPath browser;
            // Set so that the checks after the scope also cover the exit code's variable.
            browser.setExitCode(3);
            // The fake directory has to come first, ahead of the old entries, to win over an
            // installed browser of the same name.
            QVERIFY(qgetenv("PATH").startsWith(QFile::encodeName(browser.directory()) + ':'));
            QVERIFY(qEnvironmentVariableIsSet("TARNWICK_FAKE_BROWSER_LOG"));
        }
        // The inner scope has ended, so the destructor has already put the environment back.
        QCOMPARE(qgetenv("PATH"), path);
        QVERIFY(!qEnvironmentVariableIsSet("TARNWICK_FAKE_BROWSER_LOG"));
        QVERIFY(!qEnvironmentVariableIsSet("TARNWICK_FAKE_BROWSER_EXIT"));
    }

    void launchesAreRecordedInOrderWithTheirExitCode() {
        FakeBrowserPath browser({QStringLiteral("google-chrome")});
        // The arguments hold a space, quotes, non-ASCII text and an empty string, which a record
        // that joined or split words would lose.
        const QStringList first{QStringLiteral("--new-window"),
                                QStringLiteral("http://127.0.0.1:9/a b?x=\"1\"")};
        const QStringList second{QString::fromUtf8("caf\xc3\xa9 \xe2\x80\x94"), QString()};
        // execute() waits for the program to end and returns its exit code, so the first launch is
        // recorded before the second starts.
        QCOMPARE(QProcess::execute(QStringLiteral("google-chrome"), first), 0);
        browser.setExitCode(7);
        QCOMPARE(QProcess::execute(QStringLiteral("google-chrome"), second), 7);
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        QCOMPARE(browser.launches(), (QList<QStringList>{first, second}));
    }

    // An OAuth-style hop: the page redirects to a loopback callback, which the fake browser reaches.
    void followsRedirectsToLoopback() {
        FakeHttpService provider;
        FakeHttpService console;
        QUrl callback = console.url();
        callback.setPath(QStringLiteral("/callback"));
        callback.setQuery(QStringLiteral("code=abc&state=xyz"));
        provider.route("GET", "/authorize", FakeResponse::redirect(302, callback.toEncoded()));
        console.route("GET", "/callback", FakeResponse::text(200, "You may close this window."));
        FakeBrowserPath browser;
        browser.setFollowRedirects(true);
        QUrl start = provider.url();
        start.setPath(QStringLiteral("/authorize"));
        // Started detached because a blocking wait here would stop both services from answering
        // the browser.
        QVERIFY(QProcess::startDetached(QStringLiteral("chromium"),
                                        {QStringLiteral("--new-window"), start.toString()}));
        QTRY_COMPARE_WITH_TIMEOUT(console.requests("GET", "/callback").size(), 1, 10000);
        const RecordedRequest& reached = console.requests().first();
        QCOMPARE(reached.query.queryItemValue("code"), QStringLiteral("abc"));
        QCOMPARE(reached.query.queryItemValue("state"), QStringLiteral("xyz"));
        // One request to the provider shows that the redirect was followed without asking the
        // first page again.
        QCOMPARE(provider.requests().size(), 1);
        QVERIFY(browser.waitForLaunches(1));
    }

    void followsAtMostTenRedirects() {
        FakeHttpService service;
        FakeBrowserPath browser;
        browser.setFollowRedirects(true);
        // The page redirects to itself, so only the browser's own limit can end the run.
        service.route("GET", "/loop", FakeResponse::redirect(302, "/loop"));
        QUrl start = service.url();
        start.setPath(QStringLiteral("/loop"));
        QProcess process;
        process.start(QStringLiteral("google-chrome-stable"), {start.toString()});
        // (the fake service answers on this thread's event loop: wait without blocking it)
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
        // Reaching the limit is not a failure: the browser still exits with 0.
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(service.requests("GET", "/loop").size(), 11); // the first visit and ten redirects
    }
};

QTEST_GUILESS_MAIN(FakeBrowserTest)
#include "fake-browser-test.moc"
