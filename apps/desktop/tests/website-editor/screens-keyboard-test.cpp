// Every screen walked with Tab as a keyboard user would, in the console's
// window with its account bar above: the focus stays in the screen until it
// has reached every control, in the order the screen shows them, and every
// control has a name on the accessibility bus (a drop-down its label's).
// Screens at both of the console's sizes.
#include "emails/google-sender-panel.h"
#include "support/bus-reading.h"
#include "support/find-widgets.h"
#include "support/google-sender-fixtures.h"
#include "support/sample-website.h"
#include "support/tab-walk.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/section-editor.h"
#include "website-editor/trips/trip-intake-questions.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

// A screen made for one row of the table, with what it needs kept alive.
struct ScreenUnderTest {
    // Members are destroyed in reverse order, so the window goes before the state and the form,
    // which the screens it holds refer to.
    EditorState state;
    // The question editor reads and edits this copy by reference. makeScreen needs at least two
    // questions in it, as it adds a choice to the one at index 1.
    Json form = intakeForm("form", 3);
    std::unique_ptr<AccountBarWindow> window;
    // Stays null until makeScreen has placed a screen, which the test checks before it walks.
    QWidget* screen = nullptr;
};

// Awaits nothing, so the status is ready as soon as it is asked for and no network is involved.
QCoro::Task<Json> senderStatus() {
    co_return sampleSenderStatus();
}

// The screen named `name`: "sending account", "intake questions", or "section <n>"
// with the page titled `page` chosen in its list.
void makeScreen(ScreenUnderTest& made, const QString& name, const QString& page, QSize size) {
    made.window = std::make_unique<AccountBarWindow>(size);
    if (name == QLatin1String("sending account")) {
        // The four callbacks stand in for the sender service: each finishes without waiting and
        // ignores its arguments, so the panel gets the same status whatever is passed.
        made.screen = made.window->place(new GoogleSenderPanel(
            [] { return senderStatus(); }, []() -> QCoro::Task<> { co_return; },
            [](QString, std::optional<QString>) { return senderStatus(); },
            [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("sent"); }));
        // Runs the event loop until the panel has taken in its first status, so that the walk does
        // not start while it is still busy.
        QTRY_VERIFY(!static_cast<GoogleSenderPanel*>(made.screen)->isBusy());
        return;
    }
    if (name == QLatin1String("intake questions")) {
        // Gives the second question a choice that asks for a detail. It is added before the editor
        // is built, so the editor has it from its first reading.
        made.form["questions"][1]["choices"].push_back(
            {{"id", "third"}, {"label", "Maybe"}, {"requires_detail", true}});
        TripIntakeQuestions* questions = nullptr;
        questions = new TripIntakeQuestions([&made]() -> Json& { return made.form["questions"]; },
                                            [&questions](const TripIntakeQuestions::Edit& edit) {
                                                edit();
                                                questions->refresh();
                                            });
        made.screen = made.window->place(questions);
        return;
    }
    // The snapshot has to be loaded before the editor is built on this state.
    made.state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
    // Takes what follows the first space: "section 2" gives 2. Text that is no number gives 0, so
    // a misspelt screen name would open section 0.
    const int section = name.section(QLatin1Char(' '), 1).toInt();
    made.screen = made.window->place(
        new SectionEditor(section, [] {}, [] { return false; }, made.state, Settings::build()));
    // An empty title leaves the page that the editor shows by itself.
    if (!page.isEmpty()) {
        QPushButton* row = nullptr;
        // Rows are matched by part of their accessible name, and hidden ones are passed over. The
        // loop does not stop at a match, so the last one would win.
        for (QPushButton* candidate : made.screen->findChildren<QPushButton*>(QStringLiteral("PageListRow")))
            if (candidate->isVisible() && candidate->accessibleName().contains(page))
                row = candidate;
        // The title is the failure message, so the log says which page was not in the list.
        QVERIFY2(row, qPrintable(page));
        QTest::mouseClick(row, Qt::LeftButton);
        // Lets the chosen page finish appearing, since the walk reads the controls as they are at
        // that moment.
        settleScreen();
    }
}

} // namespace

class ScreensKeyboardTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { qApp->setStyleSheet(opsStyleSheet()); }
    // Runs after each row, a failed one too, so a dialog left open cannot take the focus from the
    // next screen.
    void cleanup() { closeDialogsLeftOpen(); }

    void tabWalksTheScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QSize>("size");
        const struct {
            const char* row;
            const char* screen;
            const char* page;
        } screens[] = {
            {"sending account", "sending account", ""},
            {"intake questions", "intake questions", ""},
            {"home", "section 0", ""},
            {"about us: story", "section 2", "Our Story"},
            {"about us: book club", "section 2", "Book Club"},
            {"about us: team", "section 2", "Our Team"},
            {"about us: signup", "section 2", "Trip alerts"},
            {"opportunities: advertising", "section 3", "Partner with us"},
            {"opportunities: scholarship", "section 3", "Scholarship"},
            {"careers: instructor", "section 4", "Teach with us"},
            {"contact", "section 5", "Contact Us"},
            {"menu and footer", "section 6", ""},
        };
        // Twelve screens at two sizes make 24 rows, named like "home at 1280x860".
        for (const auto& entry : screens) {
            for (const QSize size : {QSize(1280, 860), QSize(1040, 700)})
                QTest::addRow("%s at %dx%d", entry.row, size.width(), size.height())
                    << QString::fromUtf8(entry.screen) << QString::fromUtf8(entry.page) << size;
        }
    }
    void tabWalksTheScreen() {
        QFETCH(QString, screen);
        QFETCH(QString, page);
        QFETCH(QSize, size);
        ScreenUnderTest made;
        makeScreen(made, screen, page, size);
        QVERIFY(made.screen);
        const TabWalk walk = walkTab(made.screen);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join('\n')));
        // A walk that never left its first control could report no problem, so it must have
        // visited at least two.
        QVERIFY(walk.visited.size() > 1);
        const QStringList unnamed = unnamedControls(made.screen);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
        const QStringList misread = dropDownsMisread(made.screen);
        QVERIFY2(misread.isEmpty(), qPrintable(misread.join('\n')));
    }
};

// Makes the application object and runs the private slots. The moc file is included below because
// the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(ScreensKeyboardTest)
#include "screens-keyboard-test.moc"
