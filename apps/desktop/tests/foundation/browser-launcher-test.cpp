#include "foundation/browser-launcher.h"
#include "support/fake-browser-path.h"

#include <QTest>

class BrowserLauncherTest : public QObject {
    Q_OBJECT
  private slots:
    void findsTheFirstBrowserInOrder_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all four") << FakeBrowserPath::allNames() << "google-chrome";
        // Chromium is listed first here, yet google-chrome-stable is expected: the preference is
        // the launcher's own, not the order of the list.
        QTest::newRow("stable and chromium")
            << QStringList{"chromium", "google-chrome-stable"} << "google-chrome-stable";
        QTest::newRow("both chromiums") << QStringList{"chromium-browser", "chromium"} << "chromium";
        QTest::newRow("chromium-browser only") << QStringList{"chromium-browser"} << "chromium-browser";
        QTest::newRow("none") << QStringList{} << "";
    }

    void findsTheFirstBrowserInOrder() {
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        FakeBrowserPath path(installed, FakeBrowserPath::Search::Only);
        QCOMPARE(chromeBrowserProgram(), expected.isEmpty() ? QString() : path.programPath(expected));
    }

    void opensTheAddressAsItsOnlyArgument() {
        FakeBrowserPath path;
        // Characters a shell would act on reach the browser untouched.
        const QUrl url(QStringLiteral("https://www.tarnwick.example/trips/a b/?q=$(id)&x=`id`;echo #top"));
        QVERIFY(openInChrome(url));
        QVERIFY(path.waitForLaunches(1));
        // The encoded form is what arrives, so the blank in "a b" is %20. Comparing the whole list
        // also fails on a second launch or an extra argument.
        QCOMPARE(path.launches(), QList<QStringList>{{QString::fromLatin1(url.toEncoded())}});
    }

    void refuses_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("no browser") << QStringList{} << QUrl(QStringLiteral("https://www.tarnwick.example/"));
        QTest::newRow("a file") << FakeBrowserPath::allNames() << QUrl(QStringLiteral("file:///etc/passwd"));
        QTest::newRow("a script") << FakeBrowserPath::allNames()
                                  << QUrl(QStringLiteral("javascript:alert(1)"));
        // As a URL this text has no scheme. Passed on, a browser would read it as a command-line
        // switch.
        QTest::newRow("an option") << FakeBrowserPath::allNames()
                                   << QUrl(QStringLiteral("--remote-debugging-port=9"));
        QTest::newRow("no host") << FakeBrowserPath::allNames() << QUrl(QStringLiteral("https:///path"));
    }

    void refuses() {
        QFETCH(QStringList, installed);
        QFETCH(QUrl, url);
        FakeBrowserPath path(installed, FakeBrowserPath::Search::Only);
        QVERIFY(!openInChrome(url));
        // A later launch proves the refused one never started.
        if (!installed.isEmpty()) {
            // The row without browsers is left out, as even a good address has nothing to start
            // there.
            QVERIFY(openInChrome(QUrl(QStringLiteral("https://www.tarnwick.example/"))));
            QVERIFY(path.waitForLaunches(1));
            QCOMPARE(path.launches(), QList<QStringList>{{QStringLiteral("https://www.tarnwick.example/")}});
        }
    }
};

QTEST_GUILESS_MAIN(BrowserLauncherTest)
#include "browser-launcher-test.moc"
