// The local home page preview: the page built from the template and the draft,
// and the page handed over the host's channel to the (fake) browser.
#include "channel/binary-messenger.h"
#include "foundation/assets.h"
#include "foundation/host-channels.h"
#include "host/home-preview-host.h"
#include "support/fake-browser-path.h"
#include "support/run-task.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/web/home-preview.h"
#include "website-editor/shared-pages/website/home-draft.h"

#include <QFile>
#include <QTest>
#include <QUrl>
#include <QWidget>

namespace {

// The title goes into the JSON text as it stands, so it must hold no quotation mark or backslash.
// The angle brackets used below are harmless to JSON.
Json draftForm(const char* title) {
    return parseJson(QStringLiteral(R"({"title": "%1", "subtitle": "Sub", "heroImage": "assets/tile-ski-winter.svg",
        "buttons": [], "tripsTitle": "Trips", "tripsSubtitle": "", "links": [], "faqTitle": "", "faqSubtitle": "",
        "faqs": [{"id": "q", "question": "Why?", "answer": "Because."}]})")
                         .arg(QString::fromUtf8(title))
                         .toUtf8());
}

} // namespace

class HomePreviewTest : public QObject {
    Q_OBJECT

  private slots:
    // Each test registers a messenger that is a local variable. Qt Test calls this after the test
    // has returned, so the global pointer to it is cleared before the next test can use it.
    void cleanup() { setHostMessenger(nullptr); }

    void buildsThePage_data() {
        QTest::addColumn<QString>("templatePage");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("page");
        QTest::newRow("a text holding </script>")
            << "<html><body><p>x</p></body></html>" << R"({"title":"a</script><b>"})"
            << "<html><body><p>x</p><script>const homeDraft={\"title\":\"a\\u003c/script\\u003e\\u003cb\\u003e\"};\n"
               "run();</script></body></html>";
        QTest::newRow("line and paragraph separators")
            << "<body></body>" << QString::fromUtf8(R"({"title":"a)") + QChar(0x2028) + "b" + QChar(0x2029) + "c\"}"
            << "<body><script>const homeDraft={\"title\":\"a\\u2028b\\u2029c\"};\nrun();</script></body>";
        QTest::newRow("two </body>: only the first")
            << "<body>1</body><body>2</body>" << R"({"n":1})"
            << "<body>1<script>const homeDraft={\"n\":1};\nrun();</script></body><body>2</body>";
        // The search for the closing tag respects case, so a page with only upper-case tags gets
        // no script.
        QTest::newRow("no </body>: unchanged") << "<html><BODY></BODY></html>" << R"({"n":1})"
                                               << "<html><BODY></BODY></html>";
    }

    void buildsThePage() {
        QFETCH(QString, templatePage);
        QFETCH(QString, form);
        QFETCH(QString, page);
        // The draft is declared before the given script, which can therefore use homeDraft from
        // its first line.
        QCOMPARE(homePreviewPage(templatePage, QStringLiteral("run();"), parseJson(form.toUtf8())), page);
    }

    void handsTheDraftToTheHost() {
        FakeBrowserPath browser({QStringLiteral("google-chrome")}, FakeBrowserPath::Search::Only);
        BinaryMessenger messenger;
        HomePreviewHost::registerChannel(&messenger);
        setHostMessenger(&messenger);
        QWidget screen;
        runTask(previewHomePage(&screen, HomeDraft::fromJson(draftForm("Wild </body> medicine"))));
        // The browser is a separate process, so its start is waited for before its arguments are
        // read. The first one is the address of the page as a file URL.
        QVERIFY(browser.waitForLaunches(1));
        const QString page = QUrl(browser.launches()[0].value(0)).toLocalFile();
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(QStringLiteral("<script>const homeDraft={\"title\":\"Wild \\u003c/body\\u003e medicine\"")));
        // The title holds a closing body tag too; a count of 1 shows that only the template's own
        // is left unescaped.
        QCOMPARE(text.count(QStringLiteral("</body>")), 1);
        // The template's own files are beside the page.
        QVERIFY(QFile::exists(QFileInfo(page).dir().filePath(QStringLiteral("assets/tile-ski-winter.svg"))));
        QCOMPARE(NoticeArea::of(&screen)->current(), QString());
        closeWebsitePreview(); // leaves the folder alone
        QVERIFY(QFile::exists(page));
    }

    void aHostErrorShowsWithItsCode() {
        // An empty list of browsers, searched exclusively, makes the host answer with an error
        // even on a machine where Chrome is installed.
        FakeBrowserPath browser({}, FakeBrowserPath::Search::Only);
        BinaryMessenger messenger;
        HomePreviewHost::registerChannel(&messenger);
        setHostMessenger(&messenger);
        QWidget screen;
        runTask(previewHomePage(&screen, HomeDraft::fromJson(draftForm("Title"))));
        const QString expected =
            QStringLiteral("Could not open page preview: Google Chrome is not installed (chrome-missing)");
        QCOMPARE(NoticeArea::of(&screen)->current(), expected);
        // Shown for 4 seconds rather than the 3 of other notices.
        QTest::qWait(3500);
        QCOMPARE(NoticeArea::of(&screen)->current(), expected);
        // By now 3.5 seconds have passed, so the notice has half a second left; the 2 seconds
        // leave room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(NoticeArea::of(&screen)->current(), QString(), 2000);
    }

    void aFailureAfterTheScreenWentIsDropped() {
        FakeBrowserPath browser({}, FakeBrowserPath::Search::Only);
        BinaryMessenger messenger;
        HomePreviewHost::registerChannel(&messenger);
        setHostMessenger(&messenger);
        auto* window = new QWidget;
        auto* screen = new QWidget(window);
        // A QCoro task starts at the call, so the preview begins with a live screen, which is then
        // deleted together with its parent window while the task is held.
        QCoro::Task<> preview = previewHomePage(screen, HomeDraft::fromJson(draftForm("Title")));
        delete window;
        runTask(std::move(preview)); // nothing to show it on; nothing fails
    }
};

// The screens are widgets, which need a full application and not just an event loop.
QTEST_MAIN(HomePreviewTest)
#include "home-preview-test.moc"
