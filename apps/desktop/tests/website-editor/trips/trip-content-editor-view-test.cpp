// The Page content tab with the real inline editor in a web view: typing in
// the page reaches the trip draft, and the echo of the edit never reloads it.
#include "foundation/json.h"
#include "support/trip-fixtures.h"
#include "support/web-view-script.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-draft.h"
#include "website-editor/trips/trip-content-editor.h"

#include <QPointer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Milliseconds. The wait for the web view and the wait for the page's editor each get the full
// amount.
constexpr int kLoadTimeout = 30000;
constexpr int kStepTimeout = kWebViewStepTimeout;

} // namespace

class TripContentEditorViewTest : public QObject {
    Q_OBJECT
  private slots:
    void typingReachesTheDraftWithoutReloading() {
        auto state = stateWithTrips(Json::array({tripRecord("trip-reef", "Reef Rescue", "Spring", {})}));
        TripDraftPtr trip = tripWithId(*state, "trip-reef");
        TripContentEditor editor(*state, trip);
        editor.resize(1000, 900);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The page comes once the editor's frame ("Loading editor…") has been painted.
        QPointer<QWebEngineView> view;
        QTRY_VERIFY_WITH_TIMEOUT((view = editor.findChild<QWebEngineView*>()), kLoadTimeout);
        QVERIFY(waitFor(view, "!!document.querySelector('.ProseMirror')", kLoadTimeout));
        // A reload would give the page a new window object without this property, so finding it at
        // the end proves that the page stayed.
        js(view, "window.stillTheSamePage = true");

        // One pixel inside the right edge of the first paragraph, at half its height, so that the
        // click puts the caret behind the text.
        const QVariantList xy =
            js(view, "(() => { const r = document.querySelector('.ProseMirror p').getBoundingClientRect();"
                     " return [r.right - 1, r.top + r.height / 2]; })()")
                .toList();
        QCOMPARE(xy.size(), 2);
        const QPoint at = QPointF(xy[0].toDouble(), xy[1].toDouble()).toPoint();
        // Qt WebEngine takes input through the view's focus proxy; events sent to the view itself
        // would not reach the page.
        QWidget* target = view->focusProxy();
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::keyClicks(target, " Zebra");

        QTRY_VERIFY_WITH_TIMEOUT(
            QString::fromUtf8(encodeJson(trip->websiteRecord["sections"][0]["blocks"])).contains("Zebra"),
            kStepTimeout);
        QVERIFY(trip->dirty);
        QVERIFY(trip->websiteRecord["overview_aside"].empty());
        // Typed without another click: "Zebras" comes out only if focus and caret survived the
        // echo of the first edit.
        QTest::keyClicks(target, "s");
        QTRY_VERIFY_WITH_TIMEOUT(
            QString::fromUtf8(encodeJson(trip->websiteRecord["sections"][0]["blocks"])).contains("Zebras"),
            kStepTimeout);
        // The QPointer turns null if the view is deleted. With the next two checks this rules out
        // a deleted view, a replaced view and a reloaded page.
        QVERIFY(view);
        QCOMPARE(editor.findChild<QWebEngineView*>(), view.data());
        QVERIFY(js(view, "window.stillTheSamePage === true").toBool());
    }
};

QTEST_MAIN(TripContentEditorViewTest)
#include "trip-content-editor-view-test.moc"
