// The e-mail preview: its navigation rule on its own, then real web views of
// the web engine plugin under Xvfb, clicked as a user would.
#include "emails/html-preview.h"
#include "website-editor/shared-pages/web/email-preview-engine.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <memory>

namespace {

// Milliseconds. This is an upper limit and not a pause: the waits end as soon as their condition
// holds.
constexpr int kLoadTimeout = 30000;

// A link over the whole page, so that a click anywhere follows it.
QString pageWithLink(const QString& href) {
    return QStringLiteral(
               "<html><head><title>Preview</title></head><body>"
               "<a href=\"%1\" style=\"position:fixed;left:0;top:0;right:0;bottom:0;display:block\">"
               "Open</a></body></html>")
        .arg(href);
}

// Gives null when the preview has no view or one of another class. shownPreview checks for that,
// so the tests may use the pointer once `loaded` is true.
QWebEngineView* webView(EmailHtmlPreview& preview) {
    return qobject_cast<QWebEngineView*>(preview.view());
}

// Shows a preview of `html` and waits for its first load to end.
std::unique_ptr<EmailHtmlPreview> shownPreview(const QString& html, bool& loaded) {
    // The outcome goes through `loaded` because QVERIFY contains a plain return and cannot be used
    // in a function with a result. Callers have to check it first.
    auto preview = std::make_unique<EmailHtmlPreview>(html);
    preview->resize(800, 600);
    preview->show();
    // The title tells that the page has arrived, so any HTML passed in needs the title "Preview"
    // or the wait runs its full 30 seconds. The view is tested for null before the wait uses it.
    loaded = QTest::qWaitForWindowExposed(preview.get()) && webView(*preview) &&
             QTest::qWaitFor([&] { return webView(*preview)->title() == QStringLiteral("Preview"); },
                             kLoadTimeout);
    return preview;
}

void clickMiddle(QWebEngineView* view) {
    // The web view draws and takes input through an inner widget, its focus proxy; events sent to
    // the view itself would not reach the page.
    QWidget* target = view->focusProxy();
    const QPoint middle(view->width() / 2, view->height() / 2);
    QTest::mouseMove(target, middle);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, middle);
}

// An empty text stands for a missing label as well as a hidden one.
QString errorShown(EmailHtmlPreview& preview) {
    auto* label = preview.findChild<QLabel*>(QStringLiteral("EmailPreviewError"));
    return label && label->isVisible() ? label->text() : QString();
}

} // namespace

class HtmlPreviewTest : public QObject {
    Q_OBJECT
  private slots:
    void navigationRule_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("about") << "about:blank" << true;
        QTest::newRow("data") << "data:text/html,<p>x</p>" << true;
        QTest::newRow("the base address") << "https://email-preview.invalid/" << true;
        QTest::newRow("a fragment of it") << "https://email-preview.invalid/#top" << true;
        // Only the host is compared, not the path, which is what lets a relative link in an e-mail
        // through to a failed load.
        QTest::newRow("another path of the host") << "https://email-preview.invalid/other.html" << true;
        QTest::newRow("the host in capitals") << "https://EMAIL-PREVIEW.invalid/" << true;
        QTest::newRow("a served preview") << "tarnwick-email-preview://email-preview.invalid/abc" << true;
        QTest::newRow("another site") << "https://example.org/" << false;
        // This row and the next rule out comparing just the end or just the beginning of the host.
        QTest::newRow("a host ending like it") << "https://mail-email-preview.invalid/" << false;
        QTest::newRow("a host starting like it") << "https://email-preview.invalid.example.org/" << false;
        QTest::newRow("mail") << "mailto:avery@example.org" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "other.html" << false;
        QTest::newRow("empty") << "" << false;
        // The bracket opens an IPv6 address that is not closed, so QUrl holds an invalid URL.
        QTest::newRow("not a URL") << "https://[email-preview.invalid/" << false;
    }
    void navigationRule() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(emailPreviewMayNavigate(QUrl(url)), allowed);
    }

    void scriptsDoNotRun() {
        bool loaded = false;
        auto preview = shownPreview(QStringLiteral("<html><head><title>Preview</title></head><body><p>Hi</p>"
                                                   "<script>document.title = 'ran';</script></body></html>"),
                                    loaded);
        QVERIFY(loaded);
        // Gives the script time to run after the title was first seen; if it did, the title would
        // now be "ran".
        QTest::qWait(300);
        QCOMPARE(webView(*preview)->title(), QStringLiteral("Preview"));
        QCOMPARE(webView(*preview)->url(), emailPreviewBaseUrl());
        QVERIFY(!preview->error());
    }

    void linkToAnotherSiteLeavesThePage() {
        bool loaded = false;
        auto preview = shownPreview(pageWithLink(QStringLiteral("https://example.org/")), loaded);
        QVERIFY(loaded);
        // Made after the first load, so that it records only what the click sets off.
        QSignalSpy urls(webView(*preview), &QWebEngineView::urlChanged);
        clickMiddle(webView(*preview));
        // That nothing happens cannot be waited for with a condition, hence the fixed second.
        // aboutLinkIsFollowed uses the same page and click, which shows that the click does reach
        // the link.
        QTest::qWait(1000);
        QVERIFY(urls.isEmpty());
        QCOMPARE(webView(*preview)->url(), emailPreviewBaseUrl());
        // A refused link is not a failed load: the message stays away and the page remains in
        // view.
        QVERIFY(!preview->error());
        QVERIFY(webView(*preview)->isVisible());
    }

    void aboutLinkIsFollowed() {
        bool loaded = false;
        auto preview = shownPreview(pageWithLink(QStringLiteral("about:blank")), loaded);
        QVERIFY(loaded);
        clickMiddle(webView(*preview));
        QTRY_COMPARE_WITH_TIMEOUT(webView(*preview)->url(), QUrl(QStringLiteral("about:blank")),
                                  kLoadTimeout);
        QVERIFY(!preview->error());
    }

    // A relative link stays on the preview host, which nothing answers: the
    // view reports the failure, and its text replaces the view for good.
    void relativeLinkEndsInTheErrorForGood() {
        bool loaded = false;
        auto preview = shownPreview(pageWithLink(QStringLiteral("other.html")), loaded);
        QVERIFY(loaded);
        clickMiddle(webView(*preview));
        // The link resolves to the preview host, which the navigation rule allows. Names under
        // ".invalid" are reserved and do not resolve, so the load fails without depending on any
        // real site.
        QTRY_VERIFY_WITH_TIMEOUT(preview->error(), kLoadTimeout);
        QVERIFY(!preview->error()->isEmpty());
        QCOMPARE(errorShown(*preview), *preview->error());
        QVERIFY(!webView(*preview)->isVisible());

        QSignalSpy loads(webView(*preview), &QWebEngineView::loadFinished);
        preview->setHtml(QStringLiteral("<html><head><title>Later</title></head><body>Fine</body></html>"));
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), kLoadTimeout);
        // The argument of loadFinished is true, so the later page did load. The view stays hidden
        // because of the earlier error and not because of a second one.
        QCOMPARE(loads.first().first().toBool(), true);
        QVERIFY(!webView(*preview)->isVisible());
        QVERIFY(!errorShown(*preview).isEmpty());
    }

    void newHtmlLoadsAndTheSameDoesNot() {
        bool loaded = false;
        const QString first = pageWithLink(QStringLiteral("#top"));
        auto preview = shownPreview(first, loaded);
        QVERIFY(loaded);
        QSignalSpy loads(webView(*preview), &QWebEngineView::loadStarted);
        preview->setHtml(first);
        // Time for an unwanted load to start; the same text must not cause one.
        QTest::qWait(300);
        QVERIFY(loads.isEmpty());
        preview->setHtml(QStringLiteral("<html><head><title>Second</title></head></html>"));
        QTRY_COMPARE_WITH_TIMEOUT(webView(*preview)->title(), QStringLiteral("Second"), kLoadTimeout);
        // Counts across both setHtml calls, so the one load belongs to the second text.
        QCOMPARE(loads.size(), 1);
    }

    // About a million characters of multi-byte text is more than setHtml can
    // take; it shows all the same.
    void millionCharactersShow() {
        QString html = QStringLiteral("<html><head><title>Preview</title></head><body><p>");
        const QString word = QStringLiteral("Grüße aus Zürich – ");
        // A word is 19 characters but 24 bytes in UTF-8, as its four non-ASCII characters take
        // nine bytes. The loop ends at 999,018 characters at most, which leaves room for the
        // closing tags below 1,000,000, while the bytes come to about 1.26 million.
        while (html.size() < 999000)
            html += word;
        html += QStringLiteral("</p><p id=\"end\">Ende</p></body></html>");
        QVERIFY(html.size() <= 1000000);
        QVERIFY(html.toUtf8().size() > 1000000);
        bool loaded = false;
        auto preview = shownPreview(html, loaded);
        // When nothing loaded, the output shows the preview's error, or "no title" if the wait
        // just ran out.
        QVERIFY2(loaded, qPrintable(preview->error().value_or(QStringLiteral("no title"))));
        QVERIFY(!preview->error());
        // Only the host is compared, because a page of this size may be shown under another
        // address than the base one.
        QCOMPARE(webView(*preview)->url().host(), emailPreviewHost);
        QVERIFY(webView(*preview)->isVisible());
    }
};

// Widgets and web views need a full QApplication, and with it a display.
QTEST_MAIN(HtmlPreviewTest)
#include "html-preview-test.moc"
