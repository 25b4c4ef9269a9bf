// Previews of the hosted website: which address a page path becomes, and what
// the user sees when Chrome is asked to open it (a fake browser on PATH).
#include "foundation/errors.h"
#include "support/fake-browser-path.h"
#include "support/sample-website.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/web/site-preview.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QTest>
#include <QWidget>

namespace {

// Only the origin is replaced; the other settings stay as Settings::build() gives them. The origin
// is read as Latin-1, so rows must not use characters outside it.
Settings siteAt(const char* origin) {
    Settings settings = Settings::build();
    settings.publicSiteOrigin = QUrl(QString::fromLatin1(origin));
    return settings;
}

const QString opened = QStringLiteral("Hosted preview opened. Save & publish to show your latest changes.");

} // namespace

// The first pair of slots checks address building alone. The other two call showSitePreview and
// read both ends of the result: the launches recorded by the fake browser and the notice on the
// screen widget.
class SitePreviewTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row fills exactly one of address and failure, and hostedAddress relies on that to tell
    // an accepted path from a refused one.
    void hostedAddress_data() {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address"); // empty: refused
        QTest::addColumn<QString>("failure");

        const QString notAPath = QStringLiteral("Invalid argument(s): Preview must use a website page path.");
        const QString site = QStringLiteral("https://www.tarnwick.test");
        QTest::newRow("home") << site << "/"
                              << "https://www.tarnwick.test/"
                              << "";
        QTest::newRow("trip page") << site << "/trips/alpine-medicine/"
                                   << "https://www.tarnwick.test/trips/alpine-medicine/"
                                   << "";
        QTest::newRow("query and fragment kept") << site << "/contact/?ref=ops#form"
                                                 << "https://www.tarnwick.test/contact/?ref=ops#form"
                                                 << "";
        QTest::newRow("origin with a port") << "http://127.0.0.1:47803"
                                            << "/about/"
                                            << "http://127.0.0.1:47803/about/"
                                            << "";
        // The page path replaces the path of the origin and is not appended to it: /old/ with
        // /about/ gives /about/, not /old/about/.
        QTest::newRow("origin with a path") << "https://www.tarnwick.test/old/"
                                            << "/about/"
                                            << "https://www.tarnwick.test/about/"
                                            << "";
        // An encoded slash is ordinary path text, so this path begins with a single real slash and
        // the host stays that of the site.
        QTest::newRow("encoded slashes stay on the site") << site << "/%2F%2Fevil.example/"
                                                          << "https://www.tarnwick.test/%2F%2Fevil.example/"
                                                          << "";
        // In a relative address two leading slashes introduce a host, so resolving this one
        // against the site would lead away from it. It has to be refused before any resolving.
        QTest::newRow("two slashes") << site << "//evil.example/"
                                     << "" << notAPath;
        QTest::newRow("no leading slash") << site << "about/"
                                          << "" << notAPath;
        QTest::newRow("full address") << site << "https://evil.example/"
                                      << "" << notAPath;
        QTest::newRow("empty") << site << ""
                               << "" << notAPath;
        QTest::newRow("space") << site << "/about us/"
                               << "" << notAPath;
        QTest::newRow("tab") << site << "/about\t/"
                             << "" << notAPath;
        QTest::newRow("line feed") << site << "/about\n"
                                   << "" << notAPath;
        // The C++ literal holds one backslash. Browsers read a backslash in a web address as a
        // slash, which would turn this into the two-slash case.
        QTest::newRow("backslash") << site << "/\\evil.example/"
                                   << "" << notAPath;
    }

    // One body serves both kinds of row. If a path that should be refused is accepted, the
    // comparison with the empty address fails; if a good path is refused, the comparison with the
    // empty failure text fails.
    void hostedAddress() {
        QFETCH(QString, origin);
        QFETCH(QString, path);
        QFETCH(QString, address);
        QFETCH(QString, failure);
        try {
            // The byte array made by toLatin1 lives until the end of this statement, so the
            // pointer passed to siteAt stays valid while it is read.
            const QUrl url = hostedPreviewUri(path, siteAt(origin.toLatin1().constData()));
            QCOMPARE(url.toString(QUrl::FullyEncoded), address);
            QVERIFY(failure.isEmpty());
        } catch (const ArgumentError& error) {
            QCOMPARE(error.displayText(), failure);
            QVERIFY(address.isEmpty());
        }
    }

    void opensThePageInChromeAndSaysSo_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("pagePath");
        QTest::addColumn<QString>("trip");
        QTest::addColumn<QString>("address");
        QTest::newRow("trips section") << int(WebsiteSection::trips) << ""
                                       << ""
                                       << "https://www.tarnwick.test/trips/";
        QTest::newRow("another section") << int(WebsiteSection::aboutUs) << ""
                                         << ""
                                         << "https://www.tarnwick.test/";
        QTest::newRow("a page path") << int(WebsiteSection::trips) << "/about/team/"
                                     << ""
                                     << "https://www.tarnwick.test/about/team/";
        // The trip decides the address here, not the home section. The last path part also differs
        // from the trip's id, so building the address from the id would fail this row.
        QTest::newRow("a trip") << int(WebsiteSection::home) << ""
                                << "trip-bighorn-2026"
                                << "https://www.tarnwick.test/trips/bighorn-wilderness/";
    }

    void opensThePageInChromeAndSaysSo() {
        QFETCH(int, section);
        QFETCH(QString, pagePath);
        QFETCH(QString, trip);
        QFETCH(QString, address);
        // The fake browser must be in place before showSitePreview looks for Chrome, so it is
        // created first.
        FakeBrowserPath browser;
        EditorState state;
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        state.selectSection(section);
        SitePreviewPage page;
        if (!pagePath.isEmpty())
            page.pagePath = pagePath;
        // The page takes a plain pointer to a draft that the state holds, so the state has to
        // outlive the preview call. With an empty trip cell no id matches and the field keeps its
        // default.
        for (const TripDraftPtr& draft : state.trips()) {
            if (draft->id == trip)
                page.trip = draft.get();
        }
        QWidget screen;
        showSitePreview(&screen, state, page, siteAt("https://www.tarnwick.test"));
        // The browser runs as a process of its own, so its launch has to be awaited before the
        // recorded arguments are compared.
        QVERIFY(browser.waitForLaunches(1));
        QCOMPARE(browser.launches(), QList<QStringList>{QStringList{address}});
        QCOMPARE(NoticeArea::of(&screen)->current(), opened);
    }

    void failuresEndInANotice_data() {
        QTest::addColumn<QString>("pagePath");
        QTest::addColumn<bool>("browserFound");
        QTest::addColumn<QString>("notice");
        QTest::newRow("refused path")
            << "//evil.example/" << true
            << "Could not open preview: Invalid argument(s): Preview must use a website page path.";
        QTest::newRow("no browser")
            << "/" << false << "Could not open preview: Bad state: Chrome could not open the hosted preview.";
    }

    void failuresEndInANotice() {
        QFETCH(QString, pagePath);
        QFETCH(bool, browserFound);
        QFETCH(QString, notice);
        // The "no browser" row passes an empty list of names, which leaves the fake nothing to
        // offer under any browser name.
        FakeBrowserPath browser(browserFound ? FakeBrowserPath::allNames() : QStringList(),
                                FakeBrowserPath::Search::Only);
        EditorState state;
        QWidget screen;
        showSitePreview(&screen, state, SitePreviewPage{pagePath}, siteAt("https://www.tarnwick.test"));
        // The notice is read before events are processed, so showSitePreview must set it before it
        // returns.
        QCOMPARE(NoticeArea::of(&screen)->current(), notice);
        // Processing pending events gives a launch that was merely queued the chance to happen
        // before the check that there was none.
        QCoreApplication::processEvents();
        QVERIFY(browser.launches().isEmpty());
    }
};

// The tests create widgets, which need a QApplication; this macro sets one up. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SitePreviewTest)
#include "site-preview-test.moc"
