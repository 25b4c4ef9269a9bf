// The drop-downs of the editors under a mouse wheel, as a user scrolling a page
// meets them: one that was never opened keeps its choice and the page scrolls;
// one the user has picked steps through its entries.
#include "support/find-widgets.h"
#include "support/trip-fixtures.h"
#include "support/website-fixtures.h"
#include "website-editor/about-us/team-editor.h"
#include "website-editor/menu-footer/menu-footer-editor.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/trips/trip-details-tab.h"
#include "website-editor/trips/trips-page.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// One screen of the console in a scroll area of a window of its own, with room
// below it, so that the page always has somewhere to scroll.
struct ScrolledScreen {
    std::unique_ptr<EditorState> state;
    QScrollArea window;
    QWidget* screen = nullptr;

    explicit ScrolledScreen(const QString& name) {
        state = stateWithTrips(Json::array(
            {tripRecord("trip-reef", "Reef Rescue", "Nov. 2nd – Nov. 9th, 2026", {"Tropical & Dive CME"}),
             tripRecord("trip-alpine", "Alpine Medicine", "March 1st – March 8th, 2027",
                        {"Hiking & Mountaineering CME"})}));
        auto* page = new QWidget();
        auto* column = new QVBoxLayout(page);
        if (name == QLatin1String("trip details"))
            screen = new TripDetailsTab(*state, tripWithId(*state, "trip-reef"), QUrl("https://www.tarnwick.test"));
        else if (name == QLatin1String("trips list"))
            screen = new TripsPage(*state);
        else if (name == QLatin1String("team editor"))
            screen = new TeamEditor(*state, pageTitled(*state, QStringLiteral("Our Team")), Settings::build());
        else
            screen = new MenuFooterEditor(*state, Settings::build(), [] { return qint64(1765900000123456); });
        column->addWidget(screen);
        column->addSpacing(3000);
        window.setWidgetResizable(true);
        window.setWidget(page);
        window.resize(1040, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (name == QLatin1String("menu editor")) {
            // The destination shows in an opened link panel.
            for (QToolButton* toggle : screen->findChildren<QToolButton*>(QStringLiteral("LinkPanelToggle"))) {
                if (toggle->isEnabled() && dropDown(QStringLiteral("Destination")) == nullptr)
                    QTest::mouseClick(toggle, Qt::LeftButton);
            }
        }
    }

    QComboBox* dropDown(const QString& name) const {
        for (QComboBox* box : screen->findChildren<QComboBox*>())
            if (box->accessibleName() == name && box->isVisibleTo(screen) && box->isEnabled())
                return box;
        return nullptr;
    }
};

// One notch of the wheel towards the user (down the page) over `box`.
void turnWheel(QComboBox* box) {
    const QPointF inside(box->width() / 2.0, box->height() / 2.0);
    QWheelEvent wheel(inside, box->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
}

} // namespace

class DropDownWheelTest : public QObject {
    Q_OBJECT
  private slots:
    void wheelScrollsPastAnUnopenedDropDown_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("dropDown");
        QTest::newRow("trip details: activity") << "trip details" << "Activity";
        QTest::newRow("trips list: status") << "trips list" << "Status";
        QTest::newRow("trips list: activity") << "trips list" << "Activity";
        QTest::newRow("trips list: year") << "trips list" << "Year";
        QTest::newRow("team editor: group") << "team editor" << "Team group";
        QTest::newRow("team editor: profile") << "team editor" << "Profile";
        QTest::newRow("menu editor: destination") << "menu editor" << "Destination";
    }
    void wheelScrollsPastAnUnopenedDropDown() {
        QFETCH(QString, screen);
        QFETCH(QString, dropDown);
        ScrolledScreen shown(screen);
        QComboBox* box = shown.dropDown(dropDown);
        QVERIFY(box);
        QVERIFY(qobject_cast<ChoiceBox*>(box));
        QVERIFY(!box->hasFocus());
        const int index = box->currentIndex();
        QVERIFY(index + 1 < box->count()); // the wheel has an entry to move to
        const QString search = shown.state->statusFilter() + shown.state->activityFilter();
        QScrollBar* page = shown.window.verticalScrollBar();
        QCOMPARE(page->value(), 0);

        turnWheel(box);
        QCOMPARE(box->currentIndex(), index);
        QVERIFY(!box->hasFocus());
        QCOMPARE(shown.state->pendingCount(), 0);
        QCOMPARE(shown.state->statusFilter() + shown.state->activityFilter(), search);
        QVERIFY(page->value() > 0); // the page scrolled instead

        // Once the user has picked it, the wheel steps through its entries.
        giveKeyboard(box);
        QVERIFY(box->hasFocus());
        turnWheel(box);
        QCOMPARE(box->currentIndex(), index + 1);
    }
};

QTEST_MAIN(DropDownWheelTest)
#include "drop-down-wheel-test.moc"
