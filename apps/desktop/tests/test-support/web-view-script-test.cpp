// The scripts the view tests run in a page: an answer that comes after its
// call stopped waiting, or only when the page is deleted, is dropped.
#include "support/web-view-script.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <memory>

namespace {

constexpr int kLoadTimeout = 30000;

// A script that holds the page for `ms` before it answers `value`.
QString slowAnswer(int ms, int value) {
    return QStringLiteral("(() => { const end = Date.now() + %1; while (Date.now() < end) {} return %2; })()")
        .arg(ms)
        .arg(value);
}

} // namespace

class WebViewScriptTest : public QObject {
    Q_OBJECT
  private slots:
    void aLateAnswerIsDropped_data() {
        QTest::addColumn<bool>("pageDeleted"); // the page goes while the script still runs
        QTest::newRow("answered during the next call") << false;
        QTest::newRow("answered as the page is deleted") << true;
    }
    void aLateAnswerIsDropped() {
        QFETCH(bool, pageDeleted);
        auto view = std::make_unique<QWebEngineView>();
        QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
        view->setHtml(QStringLiteral("<p>A page.</p>"));
        QVERIFY(loaded.wait(kLoadTimeout));
        QVERIFY(loaded.first().first().toBool());
        QCOMPARE(js(view.get(), QStringLiteral("1 + 1"), kLoadTimeout).toInt(), 2);

        // The page is busy past the call's bound: the call gives up with no value.
        QVERIFY(!js(view.get(), slowAnswer(1000, 3), 50).isValid());
        if (pageDeleted) {
            // The page answers what it still owes as it goes.
            view.reset();
            QTest::qWait(100);
            return;
        }
        // The late answer comes while the next call waits: that call still
        // waits for, and returns, its own.
        QCOMPARE(js(view.get(), QStringLiteral("4"), kLoadTimeout).toInt(), 4);
        QCOMPARE(js(view.get(), QStringLiteral("5"), kLoadTimeout).toInt(), 5);
    }
};

QTEST_MAIN(WebViewScriptTest)
#include "web-view-script-test.moc"
