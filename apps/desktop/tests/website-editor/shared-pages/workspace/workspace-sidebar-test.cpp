// The sidebar on its own: which place is marked for each tool and section (on
// screen and on the accessibility bus, where the places are page tabs), what
// the publish button says while busy, and what each click asks for.
#include "support/bus-reading.h"
#include "support/find-widgets.h"
#include "website-editor/shared-pages/website/page-draft.h"
#include "website-editor/shared-pages/workspace/workspace-sidebar.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Lets the type travel in a QVariant, which the tests need twice: for the `tool` column that
// QFETCH reads back, and for the argument a signal spy records. It stands outside the unnamed
// namespace because the macro has to be used at global scope.
Q_DECLARE_METATYPE(WorkspaceTool)

namespace {

// The order counts: the list is compared with the page tabs on the accessibility bus and also
// decides the order of the clicks. Pages and Trips are parts of the website, the other three are
// tools.
const QStringList places = {QStringLiteral("Pages"), QStringLiteral("Trips"), QStringLiteral("Media"),
                            QStringLiteral("Forms"), QStringLiteral("Email")};

// The places marked selected, in list order.
QStringList selectedPlaces(WorkspaceSidebar& sidebar) {
    // Reads the `selected` property of each button. An unset property converts to false, so a
    // button that was never marked counts as not selected.
    QStringList selected;
    for (const QString& place : places) {
        if (buttonNamed(&sidebar, place)->property("selected").toBool())
            selected.append(place);
    }
    return selected;
}

} // namespace

// Each test makes a sidebar of its own and drives it through its setters and buttons, with no
// workspace around it; what a click should lead to is seen in the signals alone.
class WorkspaceSidebarTest : public QObject {
    Q_OBJECT

  private slots:
    // The rule behind the rows: an open tool takes the mark, and with `WorkspaceTool::None` the
    // section decides between Trips and Pages. The emphasis on Trips follows the section alone, so
    // it stays on while Media covers the trips.
    void selection_data() {
        QTest::addColumn<WorkspaceTool>("tool");
        QTest::addColumn<int>("section");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("tripsEmphasis");

        using T = WorkspaceTool;
        QTest::newRow("trips") << T::None << int(WebsiteSection::trips) << QStringList{"Trips"} << true;
        QTest::newRow("home page") << T::None << int(WebsiteSection::home) << QStringList{"Pages"} << false;
        QTest::newRow("menu and footer")
            << T::None << int(WebsiteSection::menuFooter) << QStringList{"Pages"} << false;
        QTest::newRow("media over trips") << T::Media << int(WebsiteSection::trips) << QStringList{"Media"}
                                          << true;
        QTest::newRow("forms over pages") << T::Forms << int(WebsiteSection::home) << QStringList{"Forms"}
                                          << false;
        QTest::newRow("email") << T::Email << int(WebsiteSection::aboutUs) << QStringList{"Email"} << false;
        // Ops Users is opened from the settings menu and is not among the places, so nothing is
        // marked, while Trips keeps its emphasis because the section beneath is still trips.
        QTest::newRow("ops users: no place") << T::OpsUsers << int(WebsiteSection::trips) << QStringList{}
                                             << true;
    }

    void selection() {
        QFETCH(WorkspaceTool, tool);
        QFETCH(int, section);
        QFETCH(QStringList, selected);
        QFETCH(bool, tripsEmphasis);
        WorkspaceSidebar sidebar;
        // Starts with Media marked, so the call under test has to take a mark away as well as set
        // one. For "trips", a mark left behind would give Trips and Media.
        sidebar.setSelection(WorkspaceTool::Media, WebsiteSection::home); // from elsewhere
        sidebar.setSelection(tool, section);
        QCOMPARE(selectedPlaces(sidebar), selected);
        // The bus lists the five places as tabs whatever is chosen; the next check then compares
        // the chosen ones with the marks on screen.
        QCOMPARE(pageTabs(&sidebar), places);
        QCOMPARE(chosenTabs(&sidebar), selected);
        QCOMPARE(buttonNamed(&sidebar, QStringLiteral("Trips"))->property("emphasis").toBool(), tripsEmphasis);
    }

    // Either flag disables the button, but its text follows `publishing` alone. So with both set
    // it says "Publishing…", and with a save alone it keeps its usual text.
    void busy_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("publishing");
        QTest::addColumn<QString>("publishText");
        QTest::addColumn<bool>("publishEnabled");
        QTest::newRow("at rest") << false << false << "Publish website" << true;
        QTest::newRow("loading or saving") << true << false << "Publish website" << false;
        QTest::newRow("publishing") << false << true << "Publishing…" << false;
        QTest::newRow("saving and publishing") << true << true << "Publishing…" << false;
    }

    void busy() {
        QFETCH(bool, busy);
        QFETCH(bool, publishing);
        QFETCH(QString, publishText);
        QFETCH(bool, publishEnabled);
        WorkspaceSidebar sidebar;
        sidebar.setBusy(busy, publishing);
        // Found by its object name and not by its text, because the text changes with the state
        // being tested.
        auto* publish = sidebar.findChild<QPushButton*>(QStringLiteral("PublishWebsite"));
        QCOMPARE(publish->text(), publishText);
        // Screen readers get the accessible name, so it has to change along with the visible text.
        QCOMPARE(publish->accessibleName(), publishText);
        QCOMPARE(publish->isEnabled(), publishEnabled);
        // Going back to rest must restore both the text and the enabled state, whichever row came
        // before.
        sidebar.setBusy(false, false);
        QCOMPARE(publish->text(), QStringLiteral("Publish website"));
        QVERIFY(publish->isEnabled());
    }

    // Moving between two sections of the pages (or a keystroke's redraw) leaves the icons alone.
    void sameMarksRedrawNothing() {
        WorkspaceSidebar sidebar;
        sidebar.setSelection(WorkspaceTool::None, WebsiteSection::home);
        // The cache key changes when a button is given a newly drawn icon, so an equal key means
        // the old icon was left in place, which comparing the pictures could not show.
        const qint64 pagesIcon = buttonNamed(&sidebar, QStringLiteral("Pages"))->icon().cacheKey();
        const qint64 tripsIcon = buttonNamed(&sidebar, QStringLiteral("Trips"))->icon().cacheKey();
        sidebar.setSelection(WorkspaceTool::None, WebsiteSection::aboutUs);
        // The same section a second time, as happens when a keystroke refreshes the sidebar
        // without moving the selection.
        sidebar.setSelection(WorkspaceTool::None, WebsiteSection::aboutUs);
        QCOMPARE(buttonNamed(&sidebar, QStringLiteral("Pages"))->icon().cacheKey(), pagesIcon);
        QCOMPARE(buttonNamed(&sidebar, QStringLiteral("Trips"))->icon().cacheKey(), tripsIcon);
        // The counter-check: a mark that really moves does give Trips a new icon, so the equal
        // keys above are not equal for lack of any redrawing.
        sidebar.setSelection(WorkspaceTool::None, WebsiteSection::trips);
        QVERIFY(buttonNamed(&sidebar, QStringLiteral("Trips"))->icon().cacheKey() != tripsIcon);
    }

    void clicksSayWhatTheUserAskedFor() {
        WorkspaceSidebar sidebar;
        sidebar.resize(WorkspaceSidebar::fixedWidth, 700);
        sidebar.show();
        QCOMPARE(sidebar.width(), WorkspaceSidebar::fixedWidth);
        // The spies are set up before the first click, since a spy records just the signals sent
        // after it was made.
        QSignalSpy pages(&sidebar, &WorkspaceSidebar::pagesRequested);
        QSignalSpy trips(&sidebar, &WorkspaceSidebar::tripsRequested);
        QSignalSpy tools(&sidebar, &WorkspaceSidebar::toolRequested);
        QSignalSpy preview(&sidebar, &WorkspaceSidebar::previewRequested);
        QSignalSpy publish(&sidebar, &WorkspaceSidebar::publishRequested);
        QSignalSpy exportAsked(&sidebar, &WorkspaceSidebar::exportRequested);
        QSignalSpy reload(&sidebar, &WorkspaceSidebar::reloadRequested);

        // Seven clicks: the five places, then preview and publish. Pages and Trips have signals of
        // their own, while Media, Forms and Email share `toolRequested` and differ in its
        // argument.
        for (const QString& name : places + QStringList{QStringLiteral("Preview website"),
                                                        QStringLiteral("Publish website")})
            QTest::mouseClick(buttonNamed(&sidebar, name), Qt::LeftButton);
        triggerMenu(&sidebar, "MoreMenu", QStringLiteral("Reload saved changes"));
        triggerMenu(&sidebar, "MoreMenu", QStringLiteral("Export website"));
        // Goes out through `toolRequested` as well, so it comes fourth in the recorded list, after
        // the three tools clicked above.
        triggerMenu(&sidebar, "ops-settings-menu", QStringLiteral("Ops Users"));

        QCOMPARE(pages.size(), 1);
        QCOMPARE(trips.size(), 1);
        // The whole list is compared, so a tool asked for twice, left out or sent in another order
        // fails, which a bare count could not tell.
        QList<WorkspaceTool> asked;
        for (const QList<QVariant>& call : tools)
            asked.append(call.at(0).value<WorkspaceTool>());
        QCOMPARE(asked, (QList<WorkspaceTool>{WorkspaceTool::Media, WorkspaceTool::Forms, WorkspaceTool::Email,
                                              WorkspaceTool::OpsUsers}));
        QCOMPARE(preview.size(), 1);
        QCOMPARE(publish.size(), 1);
        QCOMPARE(reload.size(), 1);
        QCOMPARE(exportAsked.size(), 1);
    }
};

QTEST_MAIN(WorkspaceSidebarTest)
#include "workspace-sidebar-test.moc"
