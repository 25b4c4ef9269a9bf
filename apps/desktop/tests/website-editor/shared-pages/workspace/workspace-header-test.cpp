// What the workspace header shows: breadcrumb, whether the save area is there,
// the save status and the words of the save button, for each workspace state;
// then the header widget drawing them.
#include "website-editor/shared-pages/website/page-draft.h"
#include "website-editor/shared-pages/workspace/workspace-header.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// A single table of workspace states drives two tests. One passes each state to the free functions
// that work out the breadcrumb, the save area, the status and the button text; the other passes it
// to a real header widget and reads the same answers from its child widgets, found by object name.
// Each row streams the state first, then the expected values in the order the columns were added.
// A last test clicks the save button and counts the signal it sends.
Q_DECLARE_METATYPE(WorkspaceTool)

namespace {

// The workspace state the header is drawn from.
struct HeaderState {
    // A row names only the fields it changes, and designated initialisers must follow the order of
    // declaration here, so moving a field can break rows. With nothing changed the header reads
    // Public Content, Trips, with the save area shown.
    WorkspaceTool tool = WorkspaceTool::None;
    int section = WebsiteSection::trips;
    bool favicon = false;
    int pending = 0;
    QString saveStatus = QStringLiteral("Unsaved changes");
    bool busy = false;
    bool loaded = true;
};

} // namespace

// Makes the struct usable as a column type. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(HeaderState)

class WorkspaceHeaderTest : public QObject {
    Q_OBJECT

  private slots:
    void header_data() {
        QTest::addColumn<HeaderState>("state");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("saveArea");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");

        using T = WorkspaceTool;
        const QString save = QStringLiteral("Save & publish");
        // Returns the row itself, so the caller can go on streaming the expected values after the
        // state.
        auto row = [](const char* name, HeaderState state) -> QTestData& {
            return QTest::newRow(name) << state;
        };

        row("app opens on trips", {}) << "Public Content"
                                      << "Trips" << true << "Unsaved changes" << save;
        row("home tab", {.section = WebsiteSection::home}) << "Public Content"
                                                           << "Pages" << true << "Unsaved changes" << save;
        // The favicon flag hides the save area only while a Pages section is open and no tool
        // covers it. The next three rows keep the flag set and still expect the area, on Trips,
        // Media and Forms.
        row("favicon tab", {.section = WebsiteSection::contact, .favicon = true})
            << "Public Content"
            << "Pages" << false << "Unsaved changes" << save;
        row("favicon chosen, then trips", {.favicon = true}) << "Public Content"
                                                             << "Trips" << true << "Unsaved changes" << save;
        row("media over favicon", {.tool = T::Media, .section = WebsiteSection::home, .favicon = true})
            << "Public Content"
            << "Media" << true << "Unsaved changes" << save;
        row("forms over favicon", {.tool = T::Forms, .section = WebsiteSection::home, .favicon = true})
            << "Operations"
            << "Forms" << true << "Unsaved changes" << save;
        // The section is still the default, trips, yet an open tool decides both parts of the
        // breadcrumb and takes the save area away here.
        row("email", {.tool = T::Email}) << "Operations"
                                         << "Email" << false << "Unsaved changes" << save;
        row("ops users", {.tool = T::OpsUsers}) << "Settings"
                                                << "Ops Users" << false << "Unsaved changes" << save;
        row("menu and footer", {.section = WebsiteSection::menuFooter})
            << "Public Content"
            << "Pages" << true << "Unsaved changes" << save;
        row("published, nothing pending", {.saveStatus = QStringLiteral("Published")})
            << "Public Content"
            << "Trips" << true << "Published" << save;
        // A count below zero is treated like zero: the saved status is shown, not "-1 unsaved
        // changes".
        row("pending below zero", {.pending = -1, .saveStatus = QStringLiteral("Changes saved")})
            << "Public Content"
            << "Trips" << true << "Changes saved" << save;
        // Any count above zero replaces the saved status, so "Published" gives way to "1 unsaved
        // change".
        row("one pending", {.pending = 1, .saveStatus = QStringLiteral("Published")})
            << "Public Content"
            << "Trips" << true << "1 unsaved change" << save;
        row("three pending", {.pending = 3}) << "Public Content"
                                             << "Trips" << true << "3 unsaved changes" << save;
        row("saving", {.pending = 2, .busy = true}) << "Public Content"
                                                    << "Trips" << true << "2 unsaved changes"
                                                    << "Saving & publishing…";
        // Busy before the website is loaded means loading, busy afterwards means saving. When not
        // busy, the loaded flag makes no difference, as the next row shows.
        row("loading", {.busy = true, .loaded = false}) << "Public Content"
                                                        << "Trips" << true << "Unsaved changes"
                                                        << "Loading saved website…";
        row("at rest before a load", {.loaded = false}) << "Public Content"
                                                        << "Trips" << true << "Unsaved changes" << save;
    }

    void header() {
        QFETCH(HeaderState, state);
        QFETCH(QString, area);
        QFETCH(QString, place);
        QFETCH(bool, saveArea);
        QFETCH(QString, status);
        QFETCH(QString, button);
        // The parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(workspaceBreadcrumb(state.tool, state.section), (WorkspaceBreadcrumb{area, place}));
        QCOMPARE(saveAreaShown(state.tool, state.section, state.favicon), saveArea);
        QCOMPARE(saveStatusText(state.pending, state.saveStatus), status);
        QCOMPARE(saveButtonText(state.busy, state.loaded), button);
    }

    // The widget draws the same table.
    void widget_data() { header_data(); }

    void widget() {
        QFETCH(HeaderState, state);
        QFETCH(QString, area);
        QFETCH(QString, place);
        QFETCH(bool, saveArea);
        QFETCH(QString, status);
        QFETCH(QString, button);
        WorkspaceHeader header;
        // Email hides the save area, so rows that expect it also prove that a later setPlace
        // brings it back.
        header.setPlace(WorkspaceTool::Email, WebsiteSection::home, false); // from elsewhere
        header.setPlace(state.tool, state.section, state.favicon);
        header.setSaveState(state.pending, state.saveStatus, state.busy, state.loaded);
        // isVisible() is false for a child until its window is shown, so this must come before the
        // save area check.
        header.show();
        QCOMPARE(header.height(), WorkspaceHeader::fixedHeight);
        QCOMPARE(header.findChild<QLabel*>(QStringLiteral("BreadcrumbArea"))->text(), area);
        QCOMPARE(header.findChild<QLabel*>(QStringLiteral("BreadcrumbPlace"))->text(), place);
        QCOMPARE(header.findChild<QWidget*>(QStringLiteral("SaveArea"))->isVisible(), saveArea);
        QCOMPARE(header.findChild<QLabel*>(QStringLiteral("SaveStatus"))->text(), status);
        QCOMPARE(header.findChild<QLabel*>(QStringLiteral("SaveStatusDot"))->property("pending").toBool(),
                 state.pending > 0);
        auto* save = header.findChild<QPushButton*>(QStringLiteral("SaveAndPublish"));
        QCOMPARE(save->accessibleName(), button);
        QCOMPARE(save->isEnabled(), !state.busy);
    }

    void saveClickIsReported() {
        WorkspaceHeader header;
        header.setPlace(WorkspaceTool::None, WebsiteSection::trips, false);
        header.show();
        // The spy has to exist before the click. No wait follows the click, so the signal must be
        // sent directly from it.
        QSignalSpy asked(&header, &WorkspaceHeader::saveRequested);
        QTest::mouseClick(header.findChild<QPushButton*>(QStringLiteral("SaveAndPublish")), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
    }
};

QTEST_MAIN(WorkspaceHeaderTest)
#include "workspace-header-test.moc"
