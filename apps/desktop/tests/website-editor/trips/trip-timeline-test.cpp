// The Timeline & Automation tab as a user drives it: its list, the add
// dialog, each kind's editor, the template dialogs and the date picker, over
// fake services whose answers and completion the test decides; and one pass
// through the stand-in services.
#include "foundation/errors.h"
#include "support/bus-reading.h"
#include "support/find-widgets.h"
#include "support/heard-alerts.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/manual-gate.h"
#include "support/run-task.h"
#include "support/stand-in-run.h"
#include "support/timeline-fixtures.h"
#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/trips/trip-date-field.h"
#include "website-editor/trips/trip-email-store.h"
#include "website-editor/trips/trip-intake-store.h"
#include "website-editor/trips/trip-payment-schedule-store.h"
#include "website-editor/trips/trip-preparation-store.h"
#include "website-editor/trips/trip-timeline.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

namespace {

// The start date open() passes unless a test gives another. Several dates expected below are
// counted back from it: the balance tile's 2027-04-13 is 60 days earlier, and an e-mail three days
// ahead falls on 2027-06-09, so changing it shifts those expected texts.
const QString startDate = QStringLiteral("2027-06-12");

// The value does not advance between calls, which makes generated ids predictable: the tests
// expect it as the digits of event-1760000000000000 and email-template-1760000000000000.
qint64 fixedClock() {
    return 1760000000000000;
}

// The editor of the field captioned `label` (a one-line or a multi-line field).
QWidget* fieldOf(QWidget* root, const QString& label) {
    // Goes from the caption to its field through the label's buddy, so a caption without one is
    // passed over and the search continues. The first visible match wins, which means a caption
    // text has to be unique among the visible ones under root.
    for (QLabel* caption : root->findChildren<QLabel*>()) {
        // isVisibleTo asks whether the caption would show if root did, so the answer does not
        // depend on root's own window being on screen.
        if (caption->text() == label && caption->isVisibleTo(root) && caption->buddy())
            return caption->buddy();
    }
    return nullptr;
}

QString textIn(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(field))
        return lines->toPlainText();
    return QStringLiteral("<none>");
}

// The names of the tiles shown, as assistive technology reads them.
QStringList tileNames(TripTimeline* timeline) {
    QStringList names;
    TimelineTileList* list = timeline->tileList();
    // A hidden list reads as no tiles even when its model has rows, because the user could not see
    // them. Tests that have an editor open go back with "All events" before they read the names.
    if (!list->isVisibleTo(timeline))
        return names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    return names;
}

// The row of the tile whose name starts with `title` and ", "; -1 when none shows.
int tileRow(TripTimeline* timeline, const QString& title) {
    // The comma and space after the title keep one title from matching a longer one: "Packing
    // note-1" finds "Packing note-1, Note · 2027-05-20" but not the tile of "Packing note-12". An
    // edited title has to be given in full, for the same reason.
    const QStringList names = tileNames(timeline);
    for (int row = 0; row < names.size(); ++row) {
        if (names[row].startsWith(title + QStringLiteral(", ")))
            return row;
    }
    return -1;
}

// The region a widget repaints while it is watched.
struct RepaintedRegion : QObject {
    // Grows by union over the paint events seen, so several small repaints and one large one
    // compare the same way. Its coordinates are those of the watched widget, which for the list's
    // viewport are also those of visualRect().
    QRegion region;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The cast is sound because the type was checked just above; region() is the part Qt
            // asks to have redrawn, which may be much smaller than the widget.
            region += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // False lets the event go on to the widget, so watching a paint does not prevent it.
        return false;
    }
};

// Whether a window was exposed again or changed activation while watched
// (watching both the widget and its QWindow).
struct WindowDisturbed : QObject {
    // The filter sets this and does not clear it; the test resets it before each measurement and
    // has to copy the value before the next one.
    bool seen = false;
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        // Expose is delivered to the QWindow, while the activation events reach the widget, so a
        // filter on just one of the two would miss part of what can force a full repaint.
        case QEvent::Expose:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
            seen = true;
            break;
        default:
            break;
        }
        return false;
    }
};

// A trip's timeline in a window of its own over fake services and template libraries.
struct TimelineScreen {
    // Holds the drafts, so it has to outlive each timeline built over it. Members are destroyed in
    // reverse order: the window, with the timeline inside it, goes before the state, the services
    // and the template lists that the timeline's callbacks read.
    EditorState state;
    FakeTimelineServices services;
    // The callbacks read this list and the e-mail one at the moment a dialog asks, so a test may
    // replace either at any time before that.
    Json intakeTemplates = Json::array({intakeTemplate("tpl-a", "Medical history", 3)});
    Json emailTemplates = Json::array({{{"id", "email-trip-1"}, {"name", "Packing"}, {"subject", "What to pack"},
                                        {"body", "Bring your boots."}}});
    // Filled after a template has passed the store's check, so its size also shows that a refused
    // template was not kept.
    QList<Json> savedEmailTemplates;
    QWidget window;
    // A QPointer becomes null when the widget is deleted, whether by open() or by its parent, so
    // the delete at the start of open() is harmless on the first call too.
    QPointer<TripTimeline> timeline;

    TimelineScreen() {
        // The same id that open() gives the timeline; the two have to stay equal for the fake
        // services to stand for the trip on screen.
        services.tripId = "trip-a";
        window.resize(1280, 860);
        new QVBoxLayout(&window);
    }

    // Builds the timeline and waits for its loads. A second call plays the user leaving the tab
    // and coming back: the old widget goes, but state and services stay, so drafts and a save in
    // flight carry over to the new one.
    TripTimeline* open(const QString& start = startDate) {
        // Deleted at once, not later through the event loop, so pointers to the old timeline's
        // buttons and fields are dangling after a second open().
        delete timeline;
        TimelineTemplateCallbacks templates{
            [this]() -> QCoro::Task<Json> {
                Json copy = intakeTemplates; // GCC 12 would move a member named in co_return
                co_return copy;
            },
            [](Json saved) -> QCoro::Task<Json> { co_return saved; },
            [this]() -> QCoro::Task<Json> {
                Json copy = emailTemplates;
                co_return copy;
            },
            [this](Json saved) -> QCoro::Task<Json> {
                // Called for its check alone: a template it refuses makes it throw, the exception
                // leaves the coroutine for whoever awaits the save, and the append below is not
                // reached.
                TripEmailStore::events(Json::array({saved}), true);
                savedEmailTemplates.append(saved);
                co_return saved;
            }};
        timeline = new TripTimeline(state, QStringLiteral("trip-a"), start, services.loaders(), services.savers(),
                                    templates, {&fixedClock, [] { return QDate(2026, 12, 17); }}, &window);
        window.layout()->addWidget(timeline);
        window.show();
        // Waiting runs the event loop, which the load coroutines need to progress. A load that
        // fails also ends the loading state, so tests with loadFailures get past this point. It
        // warns instead of using QVERIFY because that macro returns without a value, which this
        // function cannot do.
        if (!QTest::qWaitFor([this] { return !timeline->drafts().loading(); }))
            qWarning("The timeline did not finish loading.");
        QCoreApplication::processEvents(); // the list laid out
        return timeline;
    }

    // Gives null when no button bears the name, and several tests use that to tell the list view
    // from the editor view.
    QPushButton* button(const QString& name) const { return buttonNamed(timeline, name); }
    // A failed QVERIFY2 leaves this helper but not the test that called it, so the test is marked
    // failed and still runs on. Checking isEnabled() first reports a blocked button by name, where
    // a click on it would simply do nothing.
    void click(const QString& name) {
        QPushButton* found = button(name);
        QVERIFY2(found && found->isEnabled(), qPrintable(name));
        QTest::mouseClick(found, Qt::LeftButton);
    }
    // Clicks the tile as a user would, so the list has to be showing: with an editor open
    // tileRow() gives -1 and the first check fails.
    void openTile(const QString& title) {
        const int row = tileRow(timeline, title);
        QVERIFY2(row >= 0, qPrintable(QStringLiteral("No tile ") + title));
        // Lets pending layout finish, since the rectangle read next would otherwise be that of an
        // older arrangement and the click could hit another tile.
        QCoreApplication::processEvents();
        TimelineTileList* list = timeline->tileList();
        const QRect tile = list->visualRect(list->model()->index(row, 0));
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the list widget around it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, tile.center());
        // No waiting here: the editor has to be up by the time the click returns.
        QVERIFY(timeline->editor());
    }
    // Adds to what the field holds, so " kit" turns "Packing note-1" into "Packing note-1 kit". A
    // test that wants to replace the text clears the field first.
    void type(const QString& label, const QString& text) {
        QWidget* field = fieldOf(timeline, label);
        QVERIFY2(field, qPrintable(label));
        giveKeyboard(field);
        // Typed after what the field holds, as after a click at its end.
        if (auto* lines = qobject_cast<QPlainTextEdit*>(field))
            lines->moveCursor(QTextCursor::End);
        // The argument false moves the caret without selecting; a selection would be overwritten
        // by the first key.
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->end(false);
        QTest::keyClicks(field, text);
    }
    QString notice() { return NoticeArea::of(&window)->current(); }
};

} // namespace

class TripTimelineTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { installFocusGuard(); }
    // Runs after each test, including one that stopped at a failed check with a dialog still open.
    // Without it the next test's shownDialog() could find that leftover. By now the test's local
    // screen has already been destroyed.
    void cleanup() {
        rejectShownDialogs();
        deleteOpenDialogs();
        QCoreApplication::processEvents();
    }

    // Every loaded event as a tile in date order; a kind that failed shows its red line.
    void list() {
        TimelineScreen screen;
        // Set before open(), because the loaders run as the timeline is built there.
        screen.services.loadFailures[QStringLiteral("email")] = QStringLiteral("Email service failed (500). Your edits are retained.");
        TripTimeline* timeline = screen.open();
        // The failed e-mail kind has no tile, though the other kinds are unaffected. The two notes
        // share a date, so their order here also shows that equal dates keep note-1 before note-2.
        QCOMPARE(tileNames(timeline), QStringList({"Remaining balance due, Payment Due Date · 2027-04-13",
                                                   "Medical intake form-1, Form · 2027-05-01",
                                                   "Packing note-1, Note · 2027-05-20",
                                                   "Packing note-2, Note · 2027-05-20"}));
        QCOMPARE(shownTexts(timeline, "TimelineError"),
                 QStringList({"Email: Bad state: Email service failed (500). Your edits are retained."}));
        QVERIFY(screen.button(QStringLiteral("Add event")));
        // "All events" belongs to the editor view, so its absence confirms that the timeline
        // opened on its list.
        QVERIFY(!screen.button(QStringLiteral("All events")));
        QVERIFY(shownTexts(timeline, "TimelineEmpty").isEmpty());
    }

    void emptyList() {
        TimelineScreen screen;
        // A trip has at most one payment schedule, so "none" is a null here and an empty array for
        // the other kinds.
        screen.services.stored[QStringLiteral("payment")]["schedule"] = nullptr;
        screen.services.stored[QStringLiteral("form")]["forms"] = Json::array();
        screen.services.stored[QStringLiteral("email")]["emails"] = Json::array();
        screen.services.stored[QStringLiteral("note")]["notes"] = Json::array();
        TripTimeline* timeline = screen.open();
        QCOMPARE(shownTexts(timeline, "TimelineEmpty"), QStringList({"No timeline events yet."}));
        QVERIFY(tileNames(timeline).isEmpty());
    }

    // The add dialog offers a kind only once it is loaded, and the payment date
    // only while the trip has none; a chosen kind opens its new event.
    void addDialog() {
        TimelineScreen screen;
        screen.services.loadFailures[QStringLiteral("form")] = QStringLiteral("Intake service failed (500).");
        TripTimeline* timeline = screen.open();
        screen.click(QStringLiteral("Add event"));
        QDialog* dialog = shownDialog(QStringLiteral("add-timeline-event-dialog"));
        QVERIFY(dialog);
        QStringList options;
        // Disabled options are kept in the list with " (off)", so the comparison covers the order
        // and the availability of the kinds together.
        for (QPushButton* option : dialog->findChildren<QPushButton*>(QStringLiteral("TimelineKindOption")))
            options << option->text() + (option->isEnabled() ? QString() : QStringLiteral(" (off)"));
        // The two are off for different reasons: the trip already has a payment date, and the
        // forms failed to load.
        QCOMPARE(options, QStringList({"Payment Due Date (off)", "Form (off)", "Email", "Note"}));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Note")), Qt::LeftButton);
        // The dialog's answer reaches the timeline through the event loop, so the editor is waited
        // for.
        QTRY_VERIFY(timeline->editor());
        QCOMPARE(timeline->editor()->kind(), QStringLiteral("note"));
        QCOMPARE(timeline->editor()->id(), QStringLiteral("event-1760000000000000"));
        QVERIFY(screen.button(QStringLiteral("All events")));
        QVERIFY(!screen.button(QStringLiteral("Add event")));
        QCOMPARE(screen.timeline->editor()->dateButton()->text(), startDate);
        screen.click(QStringLiteral("All events"));
        // The new note is a draft from the moment it is chosen: going back without saving keeps
        // it, titled "Untitled Note", dated at the trip's start and marked unsaved.
        QVERIFY(tileNames(timeline).contains("Untitled Note, Note · 2027-06-12 · Unsaved"));

        screen.click(QStringLiteral("Add event"));
        dialog = shownDialog(QStringLiteral("add-timeline-event-dialog"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!shownDialog(QStringLiteral("add-timeline-event-dialog")));
        // Escape must neither open an editor nor leave the dialog up; the wait above has already
        // let the dialog's result be handled.
        QVERIFY(!timeline->editor());
    }

    // A template applied to a form replaces its title and questions and marks
    // it unsaved; an edit of one form marks every form tile.
    void formTemplateAndMarks() {
        TimelineScreen screen;
        // The second form is due a day after the first, so the order of the two tiles compared at
        // the end does not rest on a tie.
        screen.services.stored[QStringLiteral("form")]["forms"] =
            Json::array({intakeForm("form-1"), patched(intakeForm("form-2"), {set("/due_date", R"("2027-05-02")")})});
        TripTimeline* timeline = screen.open();
        screen.openTile(QStringLiteral("Medical intake form-1"));
        screen.click(QStringLiteral("Use template"));
        QDialog* picker = shownDialog(QStringLiteral("use-intake-template-dialog"));
        QVERIFY(picker);
        auto* list = picker->findChild<QListWidget*>(QStringLiteral("IntakeTemplatesList"));
        // The templates come from a coroutine, so the dialog can show before its list has any
        // rows.
        QTRY_COMPARE(list->count(), 1);
        // A single click on the row applies the template and closes the choice; there is no
        // separate confirm step.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTRY_VERIFY(timeline->drafts().isChanged(QStringLiteral("form")));
        const Json& form = timeline->drafts().values(QStringLiteral("form"))[0];
        // The title comes from inside the template and is not the name "Medical history" under
        // which the picker lists it.
        QCOMPARE_JSON(form["title"], "Before you travel");
        QCOMPARE_JSON(form["questions"], screen.intakeTemplates[0]["questions"]);
        QCOMPARE(textIn(fieldOf(timeline, QStringLiteral("Client-facing form name"))), QStringLiteral("Before you travel"));
        screen.click(QStringLiteral("All events"));
        // The second form was not touched, yet it is marked: changes are tracked and saved per
        // kind, so one edited form makes the whole set unsaved.
        QCOMPARE(tileNames(timeline).filter(QStringLiteral("Form ·")),
                 QStringList({"Before you travel, Form · 2027-05-01 · Unsaved",
                              "Medical intake form-2, Form · 2027-05-02 · Unsaved"}));
    }

    // Letters in the day count stay as typed; the list dates the e-mail at the
    // start, and saving names the rule broken.
    void lettersInTheDayCount() {
        TimelineScreen screen;
        TripTimeline* timeline = screen.open();
        screen.openTile(QStringLiteral("Two weeks to go"));
        QWidget* days = fieldOf(timeline, QStringLiteral("Send this many days before trip start"));
        QCOMPARE(textIn(days), QStringLiteral("14"));
        // type() appends, so without clearing first the field would read "14abc".
        qobject_cast<QLineEdit*>(days)->clear();
        screen.type(QStringLiteral("Send this many days before trip start"), QStringLiteral("abc"));
        QCOMPARE(textIn(days), QStringLiteral("abc"));
        screen.click(QStringLiteral("Save event"));
        QTRY_COMPARE(shownTexts(timeline, "TimelineError"),
                     QStringList({"Email: Bad state: Enter days before trip start from 0 to 3650."}));
        // Uses the field pointer taken before the save, so this also requires the editor to keep
        // its widgets when a save is refused.
        QCOMPARE(textIn(days), QStringLiteral("abc"));
        screen.click(QStringLiteral("All events"));
        // With the count unreadable the tile falls back to the start date; the original 14 days
        // would have put it on 2027-05-29.
        QVERIFY(tileNames(timeline).contains("Two weeks to go, Email · 2027-06-12 · Unsaved"));
    }

    // A template of the catalogue replaces subject and message, not the days.
    void emailTemplate() {
        TimelineScreen screen;
        TripTimeline* timeline = screen.open();
        screen.openTile(QStringLiteral("Two weeks to go"));
        screen.click(QStringLiteral("Use email template"));
        QDialog* picker = shownDialog(QStringLiteral("use-email-template-dialog"));
        QVERIFY(picker);
        auto* list = picker->findChild<QListWidget*>(QStringLiteral("EmailTemplatesList"));
        QTRY_COMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Packing"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTRY_COMPARE(textIn(fieldOf(timeline, QStringLiteral("Email subject"))), QStringLiteral("What to pack"));
        QCOMPARE(textIn(fieldOf(timeline, QStringLiteral("Email message"))), QStringLiteral("Bring your boots."));
        // A template holds a subject and a body but no day count, so the e-mail's own 14 has to
        // survive.
        QCOMPARE(textIn(fieldOf(timeline, QStringLiteral("Send this many days before trip start"))), QStringLiteral("14"));
        QVERIFY(timeline->drafts().isChanged(QStringLiteral("email")));
    }

    // The template list's failure and its empty form show inside the dialog.
    void emailTemplateListStates() {
        TimelineScreen screen;
        // An empty array is a successful answer, so the dialog has to say that there are no
        // templates instead of reporting an error.
        screen.emailTemplates = Json::array();
        screen.open();
        screen.openTile(QStringLiteral("Two weeks to go"));
        screen.click(QStringLiteral("Use email template"));
        QDialog* picker = shownDialog(QStringLiteral("use-email-template-dialog"));
        QTRY_COMPARE(shownTexts(picker, "EmailTemplatesMessage"), QStringList({"No email templates saved yet."}));
        QTest::mouseClick(buttonNamed(picker, QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("use-email-template-dialog")));
    }

    // "Save template" needs a name; the saved template carries the e-mail's
    // trimmed texts; the store's refusal is the notice.
    void saveAsTemplate() {
        TimelineScreen screen;
        TripTimeline* timeline = screen.open();
        screen.openTile(QStringLiteral("Two weeks to go"));
        screen.click(QStringLiteral("Save as new template"));
        QDialog* dialog = shownDialog(QStringLiteral("save-email-template-dialog"));
        QVERIFY(dialog);
        QLineEdit* name = fieldLabelled(dialog, QStringLiteral("Template name"));
        QCOMPARE(name->maxLength(), 160);
        // Three spaces are text to the field but an empty name once trimmed, so the press that
        // follows must leave the dialog open.
        QTest::keyClicks(name, QStringLiteral("   "));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Save template")), Qt::LeftButton);
        QVERIFY(shownDialog(QStringLiteral("save-email-template-dialog")));
        // Typed after the three spaces, so the field now holds spaces on both sides of the word;
        // the saved name "Reminder" shows that both ends are trimmed.
        QTest::keyClicks(name, QStringLiteral("Reminder "));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Save template")), Qt::LeftButton);
        QTRY_COMPARE(screen.notice(), QStringLiteral("Email template saved."));
        QCOMPARE_JSON(screen.savedEmailTemplates.first(),
                      Json({{"id", "email-template-1760000000000000"}, {"name", "Reminder"},
                            {"subject", "Two weeks to go"}, {"body", "Your trip starts in two weeks."}}));
        // Saving a template copies from the e-mail and is not an edit of it, so the kind stays
        // unmarked.
        QVERIFY(!timeline->drafts().isChanged(QStringLiteral("email")));

        // Changed through the drafts because a line break cannot be typed into a one-line field.
        // The store's check refuses such a subject, and this is how the test gets its refusal.
        timeline->drafts().changeEvent(QStringLiteral("email"), QStringLiteral("email-1"),
                                       [](Json& email) { email["subject"] = "Two\nlines"; });
        screen.click(QStringLiteral("Save as new template"));
        dialog = shownDialog(QStringLiteral("save-email-template-dialog"));
        QTest::keyClicks(fieldLabelled(dialog, QStringLiteral("Template name")), QStringLiteral("Broken"));
        // Clears "Email template saved." from the first half, so the text read next belongs to
        // this attempt. Return in the name field stands in for the "Save template" button.
        NoticeArea::of(&screen.window)->dismiss();
        QTest::keyClick(fieldLabelled(dialog, QStringLiteral("Template name")), Qt::Key_Return);
        QTRY_COMPARE(screen.notice(), QStringLiteral("Template was not saved: Bad state: Enter an email subject."));
        QCOMPARE(screen.savedEmailTemplates.size(), 1);
    }

    // While a save runs nothing takes input and the button says so, on screen
    // and on the accessibility bus (busy, not to be pressed); the saved kind
    // loses its mark and the notice shows; "Note saved." is said as it appears.
    void slowSave() {
        // Declared before the screen so that it is destroyed after it: the services keep its
        // address.
        ManualGate gate;
        TimelineScreen screen;
        screen.services.saveGate = &gate;
        TripTimeline* timeline = screen.open();
        screen.openTile(QStringLiteral("Packing note-1"));
        screen.type(QStringLiteral("Note title"), QStringLiteral(" kit"));
        screen.click(QStringLiteral("Save event"));
        // Found by its new name right after the click, so the change to "Saving…" has to happen
        // before any answer arrives. The pointer is used again after the save, which requires the
        // button to be the same widget throughout.
        QPushButton* save = screen.button(QStringLiteral("Saving…"));
        QVERIFY(save && save->property("busy").toBool());
        QVERIFY(busFace(save)->state().busy);
        QVERIFY(busFace(save)->state().disabled);
        QTest::mouseClick(save, Qt::LeftButton);
        // The press on the busy button must add nothing: one entry is the save already running.
        QCOMPARE(screen.services.saves.size(), 1);
        QVERIFY(!screen.button(QStringLiteral("Remove event"))->isEnabled());
        QVERIFY(!screen.button(QStringLiteral("All events"))->isEnabled());
        QVERIFY(!timeline->editor()->dateButton()->isEnabled());
        QWidget* title = fieldOf(timeline, QStringLiteral("Note title"));
        QVERIFY(!title->isEnabled());
        QTest::keyClicks(title, QStringLiteral("x"));
        QCOMPARE(textIn(title), QStringLiteral("Packing note-1 kit"));
        // Begins listening before the gate opens, because an alert raised earlier than that would
        // not be heard. The alert may arrive after the text is on screen, so it is waited for
        // separately.
        HeardAlerts heard;
        gate.open();
        QTRY_COMPARE(shownTexts(timeline, "TimelineStatus"), QStringList({"Note saved."}));
        QTRY_VERIFY2(heard.texts().contains(QStringLiteral("Note saved.")), qPrintable(heard.texts().join(" | ")));
        QVERIFY(screen.button(QStringLiteral("Save event"))->isEnabled());
        QVERIFY(!busFace(save)->state().busy && !busFace(save)->state().disabled);
        screen.click(QStringLiteral("All events"));
        // contains() on a string list compares whole entries, so a tile still ending in " ·
        // Unsaved" would not match.
        QVERIFY(tileNames(timeline).contains("Packing note-1 kit, Note · 2027-05-20"));
    }

    // A save in flight shows in every opening of the trip: the second opening's
    // editor reads "Saving…" and takes no typing; when the save lands both
    // redraw, and what the second one types afterwards stays, marked unsaved.
    void saveSeenByEveryOpening() {
        ManualGate gate;
        TimelineScreen screen;
        screen.services.saveGate = &gate;
        TripTimeline* first = screen.open();
        QWidget otherWindow;
        new QVBoxLayout(&otherWindow);
        // Shares the state and the trip id with the first timeline, and that sharing is what links
        // the two. It gets no template callbacks and no date function, since this test uses
        // neither.
        auto* second = new TripTimeline(screen.state, QStringLiteral("trip-a"), startDate, screen.services.loaders(),
                                        screen.services.savers(), {}, {&fixedClock, {}}, &otherWindow);
        otherWindow.layout()->addWidget(second);
        otherWindow.resize(1040, 700);
        otherWindow.show();
        QTRY_VERIFY(!second->drafts().loading());
        screen.openTile(QStringLiteral("Two weeks to go"));
        screen.type(QStringLiteral("Email subject"), QStringLiteral("!"));
        // Selected through the drafts, without a click, and the selection belongs to this opening
        // alone.
        second->drafts().select(QStringLiteral("email"), QStringLiteral("email-1"));
        QVERIFY(second->editor());
        screen.click(QStringLiteral("Save event"));
        QVERIFY(buttonNamed(second, QStringLiteral("Saving…")));
        QWidget* subject = fieldOf(second, QStringLiteral("Email subject"));
        QVERIFY(!subject->isEnabled());
        QTest::keyClicks(subject, QStringLiteral("lost"));
        // The "!" typed in the first opening has already arrived here through the shared drafts,
        // while "lost" was dropped by the disabled field.
        QCOMPARE(textIn(subject), QStringLiteral("Two weeks to go!"));

        gate.open();
        QTRY_VERIFY(buttonNamed(second, QStringLiteral("Save event")));
        QVERIFY(buttonNamed(first, QStringLiteral("Save event")));
        // The same field pointer as before the save, so landing has to enable the existing field,
        // not put a new one in its place.
        QVERIFY(subject->isEnabled());
        giveKeyboard(subject);
        qobject_cast<QLineEdit*>(subject)->end(false);
        QTest::keyClicks(subject, QStringLiteral(" Soon"));
        // Read from the shared state, where drafts are keyed by trip, then kind, so both openings
        // are seen to edit one copy.
        QCOMPARE_JSON(screen.state.timelineDrafts()["trip-a"]["email"]["emails"][0]["subject"], "Two weeks to go! Soon");
        QVERIFY(second->drafts().isChanged(QStringLiteral("email")));
        QCOMPARE(textIn(fieldOf(first, QStringLiteral("Email subject"))), QStringLiteral("Two weeks to go! Soon"));
        delete second;
    }

    // Left and opened again while a save of its trip runs, the timeline says
    // "Saving…" beside the "Add event" it holds back, until the save lands.
    void aReopenedTimelineSaysItIsSaving() {
        ManualGate gate;
        TimelineScreen screen;
        screen.services.saveGate = &gate;
        screen.open();
        QCOMPARE(shownTexts(screen.timeline, "TimelineSaving"), QStringList());
        screen.openTile(QStringLiteral("Packing note-1"));
        screen.type(QStringLiteral("Note title"), QStringLiteral(" kit"));
        screen.click(QStringLiteral("Save event"));
        QCOMPARE(shownTexts(screen.timeline, "TimelineSaving"), QStringList()); // the button says it
        // Deletes the first timeline while its save still waits at the gate. The save must not
        // depend on that widget: once the gate opens it finishes and the new timeline shows the
        // saved title without a mark.
        TripTimeline* reopened = screen.open();
        // A new opening starts at the list even though an editor was open before, so there is no
        // "Save event" button to carry the message and the list view has to show it itself.
        QVERIFY(!reopened->editor());
        QCOMPARE(shownTexts(reopened, "TimelineSaving"), QStringList({"Saving…"}));
        QVERIFY(!screen.button(QStringLiteral("Add event"))->isEnabled());
        gate.open();
        QTRY_COMPARE(shownTexts(reopened, "TimelineSaving"), QStringList());
        QVERIFY(screen.button(QStringLiteral("Add event"))->isEnabled());
        QVERIFY(tileNames(reopened).contains("Packing note-1 kit, Note · 2027-05-20"));
    }

    // An edit of one event repaints its own tile and nothing else of the
    // list; the first edit of a kind repaints that kind's tiles, which all
    // gain " · Unsaved". Another test's window on the shared display may
    // uncover or activate this one meanwhile, which repaints it whole: such
    // a pass is taken again.
    void oneChangeRepaintsItsTile() {
        // Each pass builds a new screen, because a kind's first edit can happen just once per set
        // of drafts.
        for (int pass = 1;; ++pass) {
            auto screen = std::make_unique<TimelineScreen>();
            Json notes = Json::array();
            for (int i = 1; i <= 12; ++i)
                notes.push_back(preparationNote("note-" + std::to_string(i)));
            screen->services.stored[QStringLiteral("note")]["notes"] = notes;
            TripTimeline* timeline = screen->open();
            // Before the window is exposed there is nothing to repaint, and the first full paint
            // must not fall into a measurement.
            QVERIFY(QTest::qWaitForWindowExposed(&screen->window));
            TimelineTileList* list = timeline->tileList();
            WindowDisturbed disturbed;
            screen->window.windowHandle()->installEventFilter(&disturbed);
            screen->window.installEventFilter(&disturbed);
            // Measures what a single title change repaints, in four steps: let earlier work
            // settle, watch the viewport, change the draft, then wait for the paints. The change
            // goes through the drafts with no editor open, so the list stays visible.
            const auto repaintedBy = [&](const QString& id, const QString& title) {
                QTest::qWait(200); // whatever the view put off is done
                // Disturbance during the settling time does not matter, as the viewport is not
                // watched yet.
                disturbed.seen = false;
                RepaintedRegion repainted;
                list->viewport()->installEventFilter(&repainted);
                timeline->drafts().changeEvent(QStringLiteral("note"), id,
                                               [&](Json& note) { note["title"] = title.toStdString(); });
                QTest::qWait(200);
                // Taken off before the watcher goes out of scope at the end of the lambda.
                list->viewport()->removeEventFilter(&repainted);
                return repainted.region;
            };
            // The first edit: every note tile says " · Unsaved", the other tiles stay.
            const QRegion first = repaintedBy(QStringLiteral("note-3"), QStringLiteral("Packing note-3 v2"));
            // Copied now because the second measurement resets the flag.
            const bool firstDisturbed = disturbed.seen;
            QRegion noteTiles;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                // Matches the kind and the separator, as in "Packing note-3 v2, Note · 2027-05-20
                // · Unsaved", so the word in a title alone does not count.
                if (list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("Note ·")))
                    noteTiles += list->visualRect(list->model()->index(row, 0));
            }
            // A later edit: its own tile alone.
            const QRect own = list->visualRect(list->model()->index(tileRow(timeline, QStringLiteral("Packing note-7")), 0));
            const QRegion later = repaintedBy(QStringLiteral("note-7"), QStringLiteral("Packing note-7 v2"));
            // Shows that the change reached the list, so a small repainted region cannot be
            // mistaken for a change that was never drawn.
            QVERIFY(tileNames(timeline).contains(QStringLiteral("Packing note-7 v2, Note · 2027-05-20 · Unsaved")));
            // Another window on the shared display can make the whole list
            // repaint without any event reaching this one: a pass where all of
            // it was repainted is taken again, and the fault shows in every pass.
            const QRegion whole(list->viewport()->rect());
            const bool wholeRepainted = (first & whole) == whole || (later & whole) == whole;
            // The fifth pass is judged whatever happened during it, so the loop ends and a list
            // that really repaints whole fails the checks below.
            if ((firstDisturbed || disturbed.seen || wholeRepainted) && pass < 5)
                continue;
            // Needed beside the next check: subtracting from an empty region leaves it empty, so a
            // list that painted nothing would otherwise pass.
            QVERIFY(!first.isEmpty());
            QCOMPARE(first - noteTiles, QRegion());
            QVERIFY(later.intersects(own));
            // Nothing may be left once the tile's own rectangle is taken away; even a strip of a
            // neighbouring tile would remain here.
            QCOMPARE(later - own, QRegion());
            return;
        }
    }

    // Each kind has its icon; a note's is the calendar note.
    void tileIcons() {
        TimelineScreen screen;
        TripTimeline* timeline = screen.open();
        // Has to equal the colour the list paints its icons with, since the comparisons below are
        // pixel by pixel.
        const QColor accent(0x1f, 0x5f, 0x8b);
        const auto iconOf = [&](const QString& title) {
            const int row = tileRow(timeline, title);
            // QIcon has no comparison of its own, so both sides are rendered at the same 22 pixels
            // and compared as images.
            return timeline->tileList()->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(22).toImage();
        };
        QCOMPARE(iconOf(QStringLiteral("Packing note-1")), opsIcon(OpsIcon::CalendarNote, accent).pixmap(22).toImage());
        // Guards the check above: if the two calendar icons were drawn alike, matching one of them
        // would prove nothing.
        QVERIFY(iconOf(QStringLiteral("Packing note-1")) != opsIcon(OpsIcon::Calendar, accent).pixmap(22).toImage());
        QCOMPARE(iconOf(QStringLiteral("Remaining balance due")), opsIcon(OpsIcon::Banknotes, accent).pixmap(22).toImage());
        QCOMPARE(iconOf(QStringLiteral("Medical intake form-1")), opsIcon(OpsIcon::Clipboard, accent).pixmap(22).toImage());
    }

    // With the keyboard alone: a tile opens with Return and the focus goes to
    // its first field; "Save event" keeps the focus as "Saving…" (so named),
    // and the red line it brings is scrolled into view though the form is
    // long; "All events" and a removal give the focus to the list, never out
    // of the timeline. Date buttons say their date.
    void keyboardAndMessagesInView() {
        ManualGate gate;
        TimelineScreen screen;
        screen.services.stored[QStringLiteral("form")]["forms"] = Json::array({intakeForm("form-1", 30)});
        screen.services.saveGate = &gate;
        // The trip editor's page: the timeline in a scroll area, the account bar's "Sign out" outside it.
        auto* signOut = new QPushButton(QStringLiteral("Sign out"), &screen.window);
        screen.window.layout()->addWidget(signOut);
        auto* area = new QScrollArea(&screen.window);
        area->setWidgetResizable(true);
        markFocusScope(area); // as the workspace marks its content area
        screen.window.layout()->addWidget(area);
        TripTimeline* timeline = screen.open();
        // open() put the timeline into the window's layout; setWidget() takes it from there into
        // the scroll area, which then owns it.
        area->setWidget(timeline);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        QWidget* window = &screen.window;
        const auto inView = [area](QWidget* widget) {
            // Maps the widget into viewport coordinates and asks for its whole rectangle, so a
            // message half scrolled out does not count as in view.
            const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            return widget->isVisible() && area->viewport()->rect().contains(shown);
        };

        giveKeyboard(timeline->tileList());
        // Home goes to the earliest tile, the balance due on 2027-04-13, and Down to the form of
        // 2027-05-01. Keys are sent to whatever holds the focus, so a step that loses it makes the
        // following ones fail.
        QTest::keyClick(keyboardFocus(window), Qt::Key_Home);
        QTest::keyClick(keyboardFocus(window), Qt::Key_Down);
        QTest::keyClick(keyboardFocus(window), Qt::Key_Return);
        QVERIFY(timeline->editor());
        QCOMPARE(timeline->editor()->kind(), QStringLiteral("form"));
        QCOMPARE(keyboardFocus(window), fieldOf(timeline, QStringLiteral("Client-facing form name")));
        QVERIFY(buttonNamed(timeline, QStringLiteral("Form deadline, 2027-05-01")));
        QTest::keyClicks(keyboardFocus(window), QStringLiteral(" v2"));

        // The gate is still closed, so the save first stays in its "Saving…" state and meets this
        // failure after the gate opens.
        screen.services.saveFailures[QStringLiteral("form")] = QStringLiteral("Intake service failed (500).");
        QPushButton* save = timeline->editor()->saveButton();
        area->ensureWidgetVisible(save);
        giveKeyboard(save);
        QTest::keyClick(save, Qt::Key_Space);
        QCOMPARE(save->accessibleName(), QStringLiteral("Saving…"));
        // Qt moves the focus off a widget that gets disabled, so the button has to refuse presses
        // while saving in a way that lets it keep the focus.
        QCOMPARE(keyboardFocus(window), save);
        gate.open();
        QTRY_COMPARE(shownTexts(timeline, "TimelineError"), QStringList({"Form: Bad state: Intake service failed (500)."}));
        QLabel* error = timeline->findChild<QLabel*>(QStringLiteral("TimelineError"));
        QTRY_VERIFY(inView(error));
        QCOMPARE(keyboardFocus(window), save);
        QCOMPARE(save->accessibleName(), QStringLiteral("Save event"));

        QPushButton* back = buttonNamed(timeline, QStringLiteral("All events"));
        giveKeyboard(back);
        QTest::keyClick(back, Qt::Key_Space);
        QVERIFY(!timeline->editor());
        QCOMPARE(keyboardFocus(window), timeline->tileList());
        // The tile just edited is the current one, not the first, and the Return pressed below
        // relies on that to open the same form again.
        QCOMPARE(timeline->tileList()->currentIndex().row(), tileRow(timeline, QStringLiteral("Medical intake form-1 v2")));

        // The gate was opened earlier and stays open, so with the failure cleared the removal's
        // save can go through.
        screen.services.saveFailures.clear();
        QTest::keyClick(timeline->tileList(), Qt::Key_Return);
        QVERIFY(timeline->editor());
        QPushButton* remove = buttonNamed(timeline, QStringLiteral("Remove event"));
        giveKeyboard(remove);
        QTest::keyClick(remove, Qt::Key_Space);
        // Checked before any waiting, to catch a focus that jumps out of the timeline for a moment
        // while the removal is being saved.
        QVERIFY(keyboardFocus(window) != signOut);
        QTRY_VERIFY(!timeline->editor());
        QCOMPARE(shownTexts(timeline, "TimelineStatus"), QStringList({"Form saved."}));
        QTRY_VERIFY(inView(timeline->findChild<QLabel*>(QStringLiteral("TimelineStatus"))));
        QCOMPARE(keyboardFocus(window), timeline->tileList());
        QCOMPARE(tileRow(timeline, QStringLiteral("Medical intake form-1 v2")), -1);
    }

    // A removal that saves returns to the list with the notice and without the event.
    void removeEvent() {
        TimelineScreen screen;
        TripTimeline* timeline = screen.open();
        screen.openTile(QStringLiteral("Packing note-2"));
        screen.click(QStringLiteral("Remove event"));
        QTRY_VERIFY(!timeline->editor());
        // The removal is saved at once, without a press on "Save event", and the message names the
        // kind and not the removed note.
        QCOMPARE(shownTexts(timeline, "TimelineStatus"), QStringList({"Note saved."}));
        // The names are joined and searched for the bare id, so a tile left over with a different
        // title ending or mark would still be found.
        QVERIFY(!tileNames(timeline).join(u'|').contains(QStringLiteral("note-2")));
    }

    // Leaving the tab and coming back keeps the unsaved edits, and loads nothing again.
    void leavingKeepsEdits() {
        TimelineScreen screen;
        screen.open();
        screen.openTile(QStringLiteral("Packing note-1"));
        screen.type(QStringLiteral("Note for clients"), QStringLiteral(" Really."));
        // Counted after the first opening's loads, so an equal count later means that reopening
        // took its data from the state.
        const int loads = screen.services.loads.size();
        TripTimeline* again = screen.open();
        QCOMPARE(screen.services.loads.size(), loads);
        QVERIFY(!again->editor());
        QVERIFY(tileNames(again).contains("Packing note-1, Note · 2027-05-20 · Unsaved"));
        screen.openTile(QStringLiteral("Packing note-1"));
        // The stored text "Bring layers." with the typed ending: the edit was kept in full, not
        // only its mark.
        QCOMPARE(textIn(fieldOf(again, QStringLiteral("Note for clients"))), QStringLiteral("Bring layers. Really."));
    }

    // Typing in the middle of a subject keeps the caret where the user types.
    void caretStays() {
        TimelineScreen screen;
        TripTimeline* timeline = screen.open();
        screen.openTile(QStringLiteral("Two weeks to go"));
        auto* subject = qobject_cast<QLineEdit*>(fieldOf(timeline, QStringLiteral("Email subject")));
        giveKeyboard(subject);
        // Puts the caret after "Two". If the redraw after each key set the text again, the caret
        // would jump to the end and the second letter would land there, giving "TwoX weeks to
        // goY".
        subject->setCursorPosition(3);
        QTest::keyClicks(subject, QStringLiteral("XY"));
        QCOMPARE(subject->text(), QStringLiteral("TwoXY weeks to go"));
        QCOMPARE(subject->cursorPosition(), 5);
        QCOMPARE_JSON(timeline->drafts().values(QStringLiteral("email"))[0]["subject"], "TwoXY weeks to go");
    }

    // Day counts of any size draw.
    void hugeDayCounts() {
        TimelineScreen screen;
        TripTimeline* timeline = screen.open();
        timeline->drafts().changeEvent(QStringLiteral("email"), QStringLiteral("email-1"), [](Json& email) {
            // Thirty nines exceed a 64-bit integer, so the count cannot be converted and the tile
            // falls back to the start date, as it does for letters.
            email["days_before_start"] = std::string(30, '9');
        });
        // The id is empty because a trip has one payment schedule and no list to search. The count
        // is the largest signed 64-bit value, which converts but lies far outside any usable range
        // of days.
        timeline->drafts().changeEvent(QStringLiteral("payment"), QString(), [](Json& schedule) {
            schedule["days_before_start"] = "9223372036854775807";
        });
        QVERIFY(tileNames(timeline).contains("Two weeks to go, Email · 2027-06-12 · Unsaved"));
        // A payment date that cannot be worked out is listed under 2099-01-01, unlike the e-mail
        // above, which goes to the start date.
        QVERIFY(tileNames(timeline).contains("Remaining balance due, Payment Due Date · 2099-01-01 · Unsaved"));
        screen.openTile(QStringLiteral("Remaining balance due"));
        // The editor does not show the list's substitute date as if it had been chosen.
        QCOMPARE(timeline->editor()->dateButton()->text(), QStringLiteral("Select date"));
    }

    // The payment date: picked between 3650 days before the start and the
    // start, stored as a day count; the switch stores the collection.
    void paymentEditor() {
        TimelineScreen screen;
        TripTimeline* timeline = screen.open(QStringLiteral("2026-06-10"));
        screen.openTile(QStringLiteral("Remaining balance due"));
        TripTimelineEventEditor* editor = timeline->editor();
        QCOMPARE(editor->dateButton()->text(), QStringLiteral("2026-04-11"));
        QTest::mouseClick(editor->dateButton(), Qt::LeftButton);
        QDialog* picker = shownDialog(QStringLiteral("TripDatePicker"));
        QVERIFY(picker);
        QCalendarWidget* calendar = tripDatePickerCalendar(picker);
        // Ten years before 2026-06-10 is 3652 days, because of the leap days of 2020 and 2024;
        // 3650 days back is therefore 2016-06-12.
        QCOMPARE(calendar->minimumDate(), QDate(2016, 6, 12));
        QCOMPARE(calendar->maximumDate(), QDate(2026, 6, 10));
        QCOMPARE(calendar->selectedDate(), QDate(2026, 4, 11));
        // Twenty days of May and ten of June lie between this day and the start, hence the stored
        // count of 30 below.
        calendar->setSelectedDate(QDate(2026, 5, 11));
        QTest::mouseClick(buttonNamed(picker, QStringLiteral("OK")), Qt::LeftButton);
        QTRY_COMPARE(editor->dateButton()->text(), QStringLiteral("2026-05-11"));
        QCOMPARE_JSON(timeline->drafts().values(QStringLiteral("payment"))["days_before_start"], 30);

        auto* manual = timeline->findChild<QCheckBox*>(QStringLiteral("Switch"));
        QCOMPARE(manual->text(), QStringLiteral("Manual payment only"));
        QVERIFY(!manual->isChecked());
        QTest::mouseClick(manual, Qt::LeftButton);
        QCOMPARE_JSON(timeline->drafts().values(QStringLiteral("payment"))["collection"], "payment_request");
        // Counts the keys of the schedule object, so an extra one left behind by the date pick or
        // the switch would show. The cast matches the type of size(), as QCOMPARE wants both sides
        // alike.
        QCOMPARE(timeline->drafts().values(QStringLiteral("payment")).size(), std::size_t(3));
    }

    // Without a valid start date the payment date cannot be chosen.
    void paymentWithoutAStart() {
        TimelineScreen screen;
        // Well formed but not a day of the calendar, so the start has to be checked as a date and
        // not just as a pattern. The tile still shows and opens; only picking a date is blocked.
        TripTimeline* timeline = screen.open(QStringLiteral("2026-02-30"));
        screen.openTile(QStringLiteral("Remaining balance due"));
        QCOMPARE(timeline->editor()->dateButton()->text(), QStringLiteral("Select date"));
        QVERIFY(!timeline->editor()->dateButton()->isEnabled());
    }

    // A note's date picker opens on its date and stores the picked day.
    void noteDate() {
        TimelineScreen screen;
        screen.open();
        screen.openTile(QStringLiteral("Packing note-1"));
        QTest::mouseClick(screen.button(QStringLiteral("Timeline date, 2027-05-20")), Qt::LeftButton);
        QDialog* picker = shownDialog(QStringLiteral("TripDatePicker"));
        QCalendarWidget* calendar = tripDatePickerCalendar(picker);
        QCOMPARE(calendar->selectedDate(), QDate(2027, 5, 20));
        // A note's date does not depend on the trip's start, so its lower limit is a fixed day,
        // where the payment picker counts back from the start.
        QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
        calendar->setSelectedDate(QDate(2027, 6, 1));
        QTest::mouseClick(buttonNamed(picker, QStringLiteral("OK")), Qt::LeftButton);
        // The date is part of the button's accessible name, so finding the button under the new
        // name also shows that the name was updated.
        QTRY_VERIFY(screen.button(QStringLiteral("Timeline date, 2027-06-01")));
        QCOMPARE(screen.timeline->editor()->dateButton()->text(), QStringLiteral("2027-06-01"));
    }

    // The sample trip of the stand-in services: its four kinds, and an e-mail
    // added, saved and there again once the trip is opened anew.
    void standInServices() {
        StandInRun standIn;
        QVERIFY2(standIn.start(), standIn.output().constData());
        Settings settings;
        settings.apiBaseUrl = standIn.apiUrl();
        const QString token = standIn.signIn();
        const QString trip = QStringLiteral("trip-alpine-medicine-2026");
        // The lambdas capture by value, so each has its own token, settings and trip id and can
        // run again for the second timeline below. The keys are the kind names that the drafts
        // use.
        const TimelineLoaders loaders{
            {"payment", [=] { return TripPaymentScheduleStore(token, settings).request(trip); }},
            {"form", [=] { return TripIntakeStore(token, settings).load(trip); }},
            {"note", [=] { return TripPreparationStore(token, settings).request(trip); }},
            {"email", [=] { return TripEmailStore(token, settings).load(trip); }}};
        const TimelineSavers savers{
            {"payment", [=](qint64 v, Json d) { return TripPaymentScheduleStore(token, settings).save(trip, v, d); }},
            {"form", [=](qint64 v, Json d) { return TripIntakeStore(token, settings).save(trip, v, d); }},
            {"note", [=](qint64 v, Json d) { return TripPreparationStore(token, settings).save(trip, v, d); }},
            {"email", [=](qint64 v, Json d) { return TripEmailStore(token, settings).save(trip, v, d); }}};
        QWidget window;
        window.resize(1280, 860);
        new QVBoxLayout(&window);
        auto state = std::make_unique<EditorState>();
        auto* timeline = new TripTimeline(*state, trip, QStringLiteral("2027-06-12"), loaders, savers, {},
                                          {&fixedClock, [] { return QDate(2026, 12, 17); }}, &window);
        window.layout()->addWidget(timeline);
        window.show();
        // These loads are requests to a separate service, so they get 20 seconds in place of Qt
        // Test's default of five.
        QTRY_VERIFY_WITH_TIMEOUT(!timeline->drafts().loading(), 20000);
        // value(0) gives an empty pair when there are no errors, so the message can be built in
        // the passing case too.
        QVERIFY2(timeline->drafts().errors().isEmpty(), qPrintable(timeline->drafts().errors().value(0).second));
        QStringList kinds;
        // Takes the kind out of a tile name: from "Three days to go, Email · 2027-06-09" the first
        // cut leaves "Email · 2027-06-09" and the second "Email". This relies on the sample titles
        // having no comma followed by a space.
        for (const QString& name : tileNames(timeline))
            kinds << name.section(QStringLiteral(", "), 1).section(QStringLiteral(" · "), 0, 0);
        kinds.removeDuplicates();
        // Sorted so that the comparison does not depend on the dates of the sample events.
        kinds.sort();
        QCOMPARE(kinds, QStringList({"Email", "Form", "Note", "Payment Due Date"}));

        QTest::mouseClick(buttonNamed(timeline, QStringLiteral("Add event")), Qt::LeftButton);
        QDialog* dialog = shownDialog(QStringLiteral("add-timeline-event-dialog"));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Email")), Qt::LeftButton);
        QTRY_VERIFY(timeline->editor());
        for (const auto& [label, text] : {std::pair{"Send this many days before trip start", "3"},
                                          std::pair{"Email subject", "Three days to go"},
                                          std::pair{"Email message", "See you at the station."}}) {
            QWidget* field = fieldOf(timeline, QString::fromUtf8(label));
            giveKeyboard(field);
            // A one-line field is emptied first, so that a day count already in it cannot run
            // together with the typed "3".
            if (auto* line = qobject_cast<QLineEdit*>(field))
                line->clear();
            QTest::keyClicks(field, QString::fromUtf8(text));
        }
        QTest::mouseClick(buttonNamed(timeline, QStringLiteral("Save event")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts(timeline, "TimelineStatus"), QStringList({"Email saved."}), 20000);

        // The timeline refers to the state, so it has to go before the state is replaced. The new
        // state holds no drafts, and what the second timeline shows therefore comes from the
        // services.
        delete timeline;
        state = std::make_unique<EditorState>();
        timeline = new TripTimeline(*state, trip, QStringLiteral("2027-06-12"), loaders, savers, {}, {}, &window);
        window.layout()->addWidget(timeline);
        QTRY_VERIFY_WITH_TIMEOUT(!timeline->drafts().loading(), 20000);
        // Three days before 2027-06-12, with no unsaved mark: the day count, the subject and the
        // kind all came back from the stored copy.
        QVERIFY(tileNames(timeline).contains("Three days to go, Email · 2027-06-09"));
    }
};

// Supplies main() with an application object and runs the slots. The class is declared in this
// source file, so the generated moc code has to be included after it.
QTEST_MAIN(TripTimelineTest)
#include "trip-timeline-test.moc"
