// The Favicon & Links page: its fixed texts, pictures and descriptions, and
// its layout in a narrow window.
#include "foundation/assets.h"
#include "website-editor/favicon-links/favicon-links-page.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace {

Settings siteSettings() {
    Settings settings = Settings::build();
    settings.publicSiteOrigin = QUrl(QStringLiteral("https://www.tarnwick.example"));
    return settings;
}

// isVisibleTo(root) asks whether a label would show once root shows, so the caller need not wait
// for the window to be exposed. Hidden and empty labels are left out.
QStringList shownTexts(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// The description must match exactly. The search covers the widgets below root but not root
// itself, and gives null when none matches, so callers verify the result.
QWidget* describedAs(QWidget* root, const QString& description) {
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->accessibleDescription() == description)
            return widget;
    return nullptr;
}

} // namespace

// Each test builds its own page, so no page state passes from one to the next. The app-wide style
// sheet is what they share.
class FaviconLinksPageTest : public QObject {
    Q_OBJECT

  private slots:
    // The console's look, as the app sets it.
    void initTestCase() { qApp->setStyleSheet(opsStyleSheet()); }

    void showsItsFixedTexts() {
        FaviconLinksPage page(siteSettings());
        page.resize(1040, 700);
        page.show();
        const QStringList texts = shownTexts(&page);
        // A text must be the whole text of one label, not a part of it. QVERIFY2 prints the one
        // that is absent.
        for (const char* text :
             {"Favicon & Links", "The Tarnwick icon and a first look at your home page link.",
              "Hard coded, not wired to back end for changes. This preview does not update the website or links sent "
              "in messages.",
              "Favicon", "Tarnwick logo", "PNG · 1563 × 1563", "Browser tab preview", "Tarnwick Adventures",
              "Home Page Link", "Image & title preview", "www.tarnwick.example", "https://www.tarnwick.example/"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        auto* address = page.findChild<QLabel*>(QStringLiteral("LinkAddress"));
        QVERIFY(address->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // Nothing on the page takes the keyboard, so Tab makes no stop on it
    // (not even on its scroll area, which has nothing to offer).
    void tabMakesNoStopOnThePage() {
        FaviconLinksPage page(siteSettings());
        page.resize(1040, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QStringList stops;
        // The stops are gathered first and checked together, so one failure names every offending
        // widget by class and object name.
        for (QWidget* widget : page.findChildren<QWidget*>())
            if (isTabStop(widget))
                stops << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(QStringLiteral(", "))));
    }

    void picturesCarryTheirDescriptions() {
        FaviconLinksPage page(siteSettings());
        page.show();
        QWidget* favicon = describedAs(&page, QStringLiteral("Current Tarnwick favicon"));
        QVERIFY(favicon);
        // A nameless findChild matches any descendant, so null means the label holds no widget of
        // its own beneath the description.
        QCOMPARE(favicon->findChild<QWidget*>(), nullptr);
        QVERIFY(!qobject_cast<QLabel*>(favicon)->pixmap().isNull());
        QVERIFY(describedAs(&page, QStringLiteral(
                                       "Tarnwick homepage postcard with a welcome note and Himalayan trip photograph")));
        // The favicon asset is as large as its caption says.
        QCOMPARE(QImageReader(assetPath(QStringLiteral("tarnwick-favicon.png"))).size(), QSize(1563, 1563));
        // canRead() also gives false when the file is absent, so this covers the asset's presence
        // as well as its format.
        QVERIFY(QImageReader(assetPath(QStringLiteral("home-link-preview.png"))).canRead());
    }

    void aNarrowWindowKeepsTheFaviconPanelAndCapsTheCard_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 640;
        QTest::newRow("window minimum") << 832;
        QTest::newRow("wide") << 1600;
    }

    void aNarrowWindowKeepsTheFaviconPanelAndCapsTheCard() {
        QFETCH(int, width);
        FaviconLinksPage page(siteSettings());
        page.resize(width, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* left = page.findChild<QWidget*>(QStringLiteral("FaviconPanel"));
        auto* card = page.findChild<QWidget*>(QStringLiteral("LinkCard"));
        auto* image = page.findChild<QWidget*>(QStringLiteral("LinkCardImage"));
        QCOMPARE(left->width(), 240);
        QVERIFY(card->width() <= 440);
        // The tolerance takes up rounding to whole pixels: 440 by 230 gives 1.913 and passes, 440
        // by 225 gives 1.956 and fails.
        QVERIFY(qAbs(image->width() / double(image->height()) - 1.91) < 0.02);
        auto* link = page.findChild<QWidget*>(QStringLiteral("HomeLinkPanel"));
        // QRect::right() is left + width - 1, so a panel at 0 that is 240 wide ends at 239 and the
        // next must start at 263 or later. Both positions are relative to a parent, so the panels
        // must share one.
        QVERIFY(link->geometry().left() >= left->geometry().right() + 24);

        // Both are drawn as panels: a white box inside a thin light border.
        for (QWidget* panel : {left, link}) {
            const QImage drawn = panel->grab().toImage();
            // Taken from the grabbed image, whose size is in device pixels and may differ from the
            // widget's. The middle column keeps clear of the corners.
            const int middle = drawn.width() / 2;
            QCOMPARE(drawn.pixelColor(middle, 0).name(), QStringLiteral("#e3e7ea"));
            QCOMPARE(drawn.pixelColor(middle, 4).name(), QStringLiteral("#ffffff"));
        }
    }
};

QTEST_MAIN(FaviconLinksPageTest)
#include "favicon-links-page-test.moc"
