// The e-mail preview: its navigation rule on its own, then real web views of
// the web engine plugin under Xvfb, clicked as a user would.
#include "emails/html-preview.h"
#include "website-editor/shared-pages/web/email-preview-engine.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineProfile>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace {

constexpr int kLoadTimeout = 30000;

// A link over the whole page, so that a click anywhere follows it.
QString pageWithLink(const QString& href) {
    return QStringLiteral(
               "<html><head><title>Preview</title></head><body>"
               "<a href=\"%1\" style=\"position:fixed;left:0;top:0;right:0;bottom:0;display:block\">"
               "Open</a></body></html>")
        .arg(href);
}

QWebEngineView* webView(EmailHtmlPreview& preview) {
    return qobject_cast<QWebEngineView*>(preview.view());
}

// Shows a preview of `html` and waits for its first load to end.
std::unique_ptr<EmailHtmlPreview> shownPreview(const QString& html, bool& loaded) {
    auto preview = std::make_unique<EmailHtmlPreview>(html);
    preview->resize(800, 600);
    preview->show();
    loaded = QTest::qWaitForWindowExposed(preview.get()) && webView(*preview) &&
             QTest::qWaitFor([&] { return webView(*preview)->title() == QStringLiteral("Preview"); },
                             kLoadTimeout);
    return preview;
}

void clickMiddle(QWebEngineView* view) {
    QWidget* target = view->focusProxy();
    const QPoint middle(view->width() / 2, view->height() / 2);
    QTest::mouseMove(target, middle);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, middle);
}

QString errorShown(EmailHtmlPreview& preview) {
    auto* label = preview.findChild<QLabel*>(QStringLiteral("EmailPreviewError"));
    return label && label->isVisible() ? label->text() : QString();
}

// The text the page shows (scripts are off in the preview: the engine's own
// reading of the page).
QString shownText(QWebEngineView* view) {
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString& shown) {
        text = shown;
        done = true;
    });
    QTest::qWaitFor([&] { return done; }, kLoadTimeout);
    return text;
}

// A loopback listener that stands for any host an e-mail names: it counts
// the connections that reach it and closes each. Addresses name it with https,
// which a page at the preview's https address may fetch every kind of
// resource from.
class Listener : public QObject {
  public:
    Listener() {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                socket->abort();
                socket->deleteLater();
            }
        });
    }

    QString url(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }

    int connections = 0;

  private:
    QTcpServer m_server;
};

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
        QTest::newRow("another path of the host") << "https://email-preview.invalid/other.html" << true;
        QTest::newRow("the host in capitals") << "https://EMAIL-PREVIEW.invalid/" << true;
        QTest::newRow("a served preview") << "tarnwick-email-preview://email-preview.invalid/abc" << true;
        QTest::newRow("another site") << "https://example.org/" << false;
        QTest::newRow("a host ending like it") << "https://mail-email-preview.invalid/" << false;
        QTest::newRow("a host starting like it") << "https://email-preview.invalid.example.org/" << false;
        QTest::newRow("mail") << "mailto:avery@example.org" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "other.html" << false;
        QTest::newRow("empty") << "" << false;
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
        QTest::qWait(300);
        QCOMPARE(webView(*preview)->title(), QStringLiteral("Preview"));
        QCOMPARE(webView(*preview)->url(), emailPreviewBaseUrl());
        QVERIFY(!preview->error());
    }

    void linkToAnotherSiteLeavesThePage() {
        bool loaded = false;
        auto preview = shownPreview(pageWithLink(QStringLiteral("https://example.org/")), loaded);
        QVERIFY(loaded);
        QSignalSpy urls(webView(*preview), &QWebEngineView::urlChanged);
        clickMiddle(webView(*preview));
        QTest::qWait(1000);
        QVERIFY(urls.isEmpty());
        QCOMPARE(webView(*preview)->url(), emailPreviewBaseUrl());
        QVERIFY(!preview->error());
        QVERIFY(webView(*preview)->isVisible());
    }

    // A link to an about: address is followed. One to a data: address would
    // be let through by the rule as well, but the engine refuses it itself
    // (a page may not open a data: address as the top page): the page stays.
    void aboutLinkIsFollowedAndDataLinkRefusedByTheEngine_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("shown");
        QTest::newRow("about") << "about:blank" << "about:blank";
        QTest::newRow("data") << "data:text/html,Followed" << "https://email-preview.invalid/";
    }
    void aboutLinkIsFollowedAndDataLinkRefusedByTheEngine() {
        QFETCH(QString, href);
        QFETCH(QString, shown);
        bool loaded = false;
        auto preview = shownPreview(pageWithLink(href), loaded);
        QVERIFY(loaded);
        if (href.startsWith(QLatin1String("data:")))
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral(
                "Not allowed to navigate top frame to data URL: ") + href));
        QSignalSpy urls(webView(*preview), &QWebEngineView::urlChanged);
        clickMiddle(webView(*preview));
        if (shown == href) {
            QTRY_COMPARE_WITH_TIMEOUT(webView(*preview)->url(), QUrl(shown), kLoadTimeout);
        } else {
            QTest::qWait(1000);
            QVERIFY(urls.isEmpty());
            QCOMPARE(webView(*preview)->url(), QUrl(shown));
        }
        QVERIFY(!preview->error());
    }

    // A relative link stays on the preview host, which nothing answers: the
    // view reports the failure, and its text replaces the view for good.
    void relativeLinkEndsInTheErrorForGood() {
        bool loaded = false;
        auto preview = shownPreview(pageWithLink(QStringLiteral("other.html")), loaded);
        QVERIFY(loaded);
        clickMiddle(webView(*preview));
        QTRY_VERIFY_WITH_TIMEOUT(preview->error(), kLoadTimeout);
        QVERIFY(!preview->error()->isEmpty());
        QCOMPARE(errorShown(*preview), *preview->error());
        QVERIFY(!webView(*preview)->isVisible());

        QSignalSpy loads(webView(*preview), &QWebEngineView::loadFinished);
        preview->setHtml(QStringLiteral("<html><head><title>Later</title></head><body>Fine</body></html>"));
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), kLoadTimeout);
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
        QTest::qWait(300);
        QVERIFY(loads.isEmpty());
        preview->setHtml(QStringLiteral("<html><head><title>Second</title></head></html>"));
        QTRY_COMPARE_WITH_TIMEOUT(webView(*preview)->title(), QStringLiteral("Second"), kLoadTimeout);
        QCOMPARE(loads.size(), 1);
    }

    // Nothing the HTML names is fetched from anywhere: each kind of resource
    // a mail reader would fetch, pointing at a listener. The same HTML in a
    // plain web view does reach the listener, so each row asks for something.
    void namedResourcesAreNeverFetched_data() {
        QTest::addColumn<QString>("body"); // %1: the listener's address of the row
        QTest::newRow("img") << "<img src=\"%1\" width=\"10\" height=\"10\">";
        QTest::newRow("srcset") << "<img srcset=\"%1 1x\" width=\"10\" height=\"10\">";
        QTest::newRow("picture") << "<picture><source srcset=\"%1\"><img src=\"data:,\" width=\"10\"></picture>";
        QTest::newRow("svg image")
            << "<svg width=\"10\" height=\"10\"><image href=\"%1\" width=\"10\" height=\"10\"/></svg>";
        QTest::newRow("video poster") << "<video poster=\"%1\" width=\"10\" height=\"10\"></video>";
        QTest::newRow("style sheet") << "<link rel=\"stylesheet\" href=\"%1\"><p>Hi</p>";
        QTest::newRow("@import") << "<style>@import url(\"%1\");</style><p>Hi</p>";
        QTest::newRow("font") << "<style>@font-face { font-family: Named; src: url(\"%1\"); }"
                                 " p { font-family: Named; }</style><p>Hi</p>";
        QTest::newRow("css background")
            << "<div style=\"width: 10px; height: 10px; background: url('%1')\"></div>";
        QTest::newRow("table background") << "<table background=\"%1\" width=\"10\" height=\"10\"><tr><td>Hi</td></tr></table>";
        QTest::newRow("audio") << "<audio controls preload=\"auto\"><source src=\"%1\"></audio>";
        QTest::newRow("video") << "<video preload=\"auto\" width=\"10\" height=\"10\"><source src=\"%1\"></video>";
        QTest::newRow("preload") << "<link rel=\"preload\" href=\"%1\" as=\"image\"><p>Hi</p>";
        QTest::newRow("prefetch") << "<link rel=\"prefetch\" href=\"%1\"><p>Hi</p>";
        QTest::newRow("iframe srcdoc")
            << "<iframe srcdoc=\"&lt;img src=&quot;%1&quot; width=10 height=10&gt;\"></iframe>";
        QTest::newRow("iframe src") << "<iframe src=\"%1\"></iframe>";
        QTest::newRow("object") << "<object data=\"%1\" width=\"10\" height=\"10\"></object>";
    }
    void namedResourcesAreNeverFetched() {
        QFETCH(QString, body);
        Listener listener;
        const QString html =
            QStringLiteral("<html><head><title>Preview</title></head><body>%1</body></html>")
                .arg(body.arg(listener.url(QStringLiteral("named"))));

        bool loaded = false;
        auto preview = shownPreview(html, loaded);
        QVERIFY(loaded);
        QSignalSpy finished(webView(*preview), &QWebEngineView::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !webView(*preview)->page()->isLoading(), kLoadTimeout);
        QTest::qWait(1500);
        QCOMPARE(listener.connections, 0);
        QVERIFY(!preview->error());
        preview.reset();

        QWebEngineProfile profile;
        QWebEngineView plain;
        auto* page = new QWebEnginePage(&profile, &plain);
        plain.setPage(page);
        plain.resize(400, 300);
        plain.show();
        plain.setHtml(html, QUrl(listener.url(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(listener.connections > 0, kLoadTimeout);
        plain.setPage(nullptr);
        delete page;
    }

    // About a million characters of multi-byte text is more than setHtml can
    // take; it shows all the same, every letter as written.
    void millionCharactersShow() {
        const QString word = QStringLiteral("Grüße … €, Волга – ");
        QString text;
        while (text.size() < 998000)
            text += word;
        text = text.trimmed();
        const QString html =
            QStringLiteral("<html><head><title>Preview</title></head><body><p>") + text + QStringLiteral("</p></body></html>");
        QVERIFY(html.size() <= 1000000);
        QVERIFY(html.toUtf8().size() > 1000000);
        bool loaded = false;
        auto preview = shownPreview(html, loaded);
        QVERIFY2(loaded, qPrintable(preview->error().value_or(QStringLiteral("no title"))));
        QTRY_VERIFY_WITH_TIMEOUT(!webView(*preview)->page()->isLoading(), kLoadTimeout);
        QVERIFY(!preview->error());
        QCOMPARE(webView(*preview)->url().host(), emailPreviewHost);
        QVERIFY(webView(*preview)->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(shownText(webView(*preview)).trimmed(), text, kLoadTimeout);
    }
};

QTEST_MAIN(HtmlPreviewTest)
#include "html-preview-test.moc"
