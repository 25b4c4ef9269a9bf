/*
 * Drives the two template actions of an intake form with mouse clicks and key presses, and checks
 * what reaches the callbacks and what the control shows. Each test that needs the control builds
 * an ActionsScreen, whose callbacks read the screen's fields when they run, so changing a field
 * steers the next form copy, load or save. A gate holds a load or save halfway, so the state in
 * between can be looked at. What comes out is recorded in the sent and applied lists. Dialogs are
 * looked up by object name and not through the screen, so cleanup clears leftovers before another
 * test looks for its own.
 */
#include "foundation/errors.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/manual-gate.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/trips/intake-template-actions.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace {

const QString applied = QStringLiteral("Template applied to this draft. Save intake forms to keep it.");
const QString saved = QStringLiteral("Intake template saved.");

// The template actions of one form in a window of their own, with a library
// that the test fills and a save that the test answers.
struct ActionsScreen {
    Json form = intakeForm("arrival");
    // The two templates differ in name and in question count, so a mixed-up row shows: the first
    // has the fixture's default of 2 questions, the second is made with 1.
    Json library = Json::array({intakeTemplate("tpl-a", "Medical history"),
                                intakeTemplate("tpl-b", "Emergency contact", 1)});
    // Unset means the callback succeeds. A set text is thrown as a StateError, which the control
    // shows with "Bad state: " in front of it.
    std::optional<QString> loadFailure;
    std::optional<QString> formFailure;
    std::optional<QString> saveFailure;
    // Not owned: a test points it at a gate of its own before the click, because the callback
    // reads the pointer when it runs. Null lets the callback go on without waiting.
    ManualGate* loadGate = nullptr;
    ManualGate* saveGate = nullptr;
    int loads = 0;
    // Holds attempts, not successes: a template is recorded before the gate and before the
    // failure, so a save that fails or is still waiting is in here too.
    QList<Json> sent;
    QList<Json> appliedTemplates;
    // Declared after the fields that the callbacks use. Members are destroyed in reverse order, so
    // the window and the control inside it go while those fields still exist.
    QWidget window;
    // Owned by the window through Qt's parent link, except where controlGoneWhileSaving deletes it
    // by hand.
    IntakeTemplateActions* actions = nullptr;

    // The callbacks capture this, so the screen has to stay where it was built. The number
    // callback returns a constant, which makes the id of a saved template predictable:
    // intake-template-1760000000000042.
    ActionsScreen() {
        window.resize(720, 200);
        auto* layout = new QVBoxLayout(&window);
        actions = new IntakeTemplateActions(
            [this] {
                // Looked at on each call, so one screen can refuse a copy first and allow it after
                // the field is reset.
                if (formFailure)
                    throw StateError(*formFailure);
                return form;
            },
            [this](const Json& chosen) { appliedTemplates.append(chosen); },
            [this]() -> QCoro::Task<Json> {
                ++loads;
                // With a gate set, the coroutine suspends here and the click that started it
                // returns. The failure and the library are read after the gate opens.
                if (loadGate)
                    co_await loadGate->opened();
                if (loadFailure)
                    throw StateError(*loadFailure);
                // The result is a copy, so the screen keeps its library for the next load and for
                // comparing with what was applied.
                Json copy = library;
                co_return copy;
            },
            [this](Json intakeTemplate) -> QCoro::Task<Json> {
                sent.append(intakeTemplate);
                if (saveGate)
                    co_await saveGate->opened();
                if (saveFailure)
                    throw StateError(*saveFailure);
                // A successful save answers with the template it was given, unchanged.
                co_return intakeTemplate;
            },
            [] { return qint64(1760000000000042); }, &window);
        layout->addWidget(actions);
        window.show();
    }

    // A failed QVERIFY returns from this helper and not from the test that called it, so the test
    // goes on to its next line with the failure already recorded.
    void click(const char* name) {
        QPushButton* button = buttonNamed(&window, QString::fromUtf8(name));
        // A mouse click on a disabled button has no effect, so without this check the mistake
        // would surface later as a timeout somewhere else.
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Gives an empty string when the label is missing, hidden or blank, which is why the tests
    // compare with QString() to say that nothing is shown. Visibility is asked relative to the
    // control, so a hidden window does not change the answer.
    QString shown(const char* objectName) const {
        auto* label = actions->findChild<QLabel*>(QString::fromUtf8(objectName));
        return label && label->isVisibleTo(actions) ? label->text() : QString();
    }
};

// Looked up afresh on each call, so the tests can poll it: a null result is how they see that the
// picker has closed.
QDialog* picker() {
    return shownDialog(QStringLiteral("use-intake-template-dialog"));
}

QDialog* saveDialog() {
    return shownDialog(QStringLiteral("save-intake-template-dialog"));
}

// Searches inside the save dialog, so wait for saveDialog() before calling it.
QLineEdit* nameField() {
    return fieldLabelled(saveDialog(), QStringLiteral("Template name"));
}

// The same reading as ActionsScreen::shown, but for a label in a dialog. The dialog is
// dereferenced and must not be null.
QString dialogText(QDialog* dialog, const char* objectName) {
    auto* label = dialog->findChild<QLabel*>(QString::fromUtf8(objectName));
    return label && label->isVisibleTo(dialog) ? label->text() : QString();
}

} // namespace

class IntakeTemplateActionsTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this slot by its name after each test function and each data row, also after a
    // failed one, so a dialog that a failed check left open does not get in the way of the next.
    void cleanup() {
        rejectShownDialogs();
        deleteOpenDialogs();
        QCoreApplication::processEvents();
    }

    void disabledActions() {
        ActionsScreen screen;
        screen.actions->setEnabled(false);
        // A widget counts as disabled when its parent is, so disabling the control has to reach
        // both buttons.
        QVERIFY(!buttonNamed(&screen.window, QStringLiteral("Save as template"))->isEnabled());
        QVERIFY(!buttonNamed(&screen.window, QStringLiteral("Use template"))->isEnabled());
    }

    // Each template is a row of its name and its title with its question
    // count; clicking one applies it and closes the picker.
    void usesATemplate() {
        ActionsScreen screen;
        screen.click("Use template");
        QTRY_VERIFY(picker());
        auto* list = picker()->findChild<QListWidget*>(QStringLiteral("IntakeTemplatesList"));
        // The rows come from an awaited load. QTRY_VERIFY runs the event loop while it waits,
        // which lets the load finish before the rows are counted.
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Medical history"));
        // The second line of a row is kept under Qt::UserRole + 1, apart from the item's text,
        // which is the name alone.
        QCOMPARE(list->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("Before you travel · 2 questions"));
        QCOMPARE(list->item(1)->data(Qt::UserRole + 1).toString(), QStringLiteral("Before you travel · 1 questions"));
        // Assistive technology reads the second line with the name.
        QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
        QVERIFY(rows && rows->childCount() >= 1);
        QCOMPARE(rows->child(0)->text(QAccessible::Name), QStringLiteral("Medical history"));
        QCOMPARE(rows->child(0)->text(QAccessible::Description), QStringLiteral("Before you travel · 2 questions"));
        // An item view takes mouse events on its viewport, and visualItemRect is in viewport
        // coordinates, so the click goes there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QTRY_COMPARE(screen.appliedTemplates.size(), 1);
        // Checked without waiting: once the applied template is seen, the picker must already be
        // gone.
        QVERIFY(!picker());
        QCOMPARE_JSON(screen.appliedTemplates[0], screen.library[1]);
        QCOMPARE(screen.shown("IntakeTemplateMessage"), applied);
        // Choosing a row must not load the library a second time.
        QCOMPARE(screen.loads, 1);

        // From the keyboard: the first row is current; Return takes it.
        screen.click("Use template");
        QTRY_VERIFY(picker() && picker()->findChild<QListWidget*>()->isVisible());
        QTest::keyClick(picker()->findChild<QListWidget*>(), Qt::Key_Return);
        QTRY_COMPARE(screen.appliedTemplates.size(), 2);
        QCOMPARE_JSON(screen.appliedTemplates[1], screen.library[0]);
    }

    // Closing the picker applies nothing and clears an earlier message.
    void closingThePicker_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Close") << false;
        QTest::newRow("Escape") << true;
    }
    void closingThePicker() {
        QFETCH(bool, escape);
        ActionsScreen screen;
        screen.click("Use template");
        QTRY_VERIFY(picker() && picker()->findChild<QListWidget*>()->isVisible());
        // Applies a template first, so that there is a message to clear and a count of 1 to
        // compare with at the end.
        QTest::keyClick(picker()->findChild<QListWidget*>(), Qt::Key_Return);
        QTRY_COMPARE(screen.shown("IntakeTemplateMessage"), applied);

        screen.click("Use template");
        QTRY_VERIFY(picker());
        // The message is already gone while the picker is open, not just after it has closed.
        QCOMPARE(screen.shown("IntakeTemplateMessage"), QString());
        if (escape)
            QTest::keyClick(picker(), Qt::Key_Escape);
        else
            QTest::mouseClick(buttonNamed(picker(), QStringLiteral("Close")), Qt::LeftButton);
        QTRY_VERIFY(!picker());
        // Still the one from the first round: closing added none.
        QCOMPARE(screen.appliedTemplates.size(), 1);
        QCOMPARE(screen.shown("IntakeTemplateMessage"), QString());
        QCOMPARE(screen.shown("IntakeTemplateError"), QString());
    }

    void pickerStates_data() {
        QTest::addColumn<Json>("library");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << Json::array() << QString() << QStringLiteral("No intake templates saved yet.");
        // The expected text is built in two steps: the StateError puts "Bad state: " before the
        // failure, and the picker puts "Templates could not be loaded: " before that.
        QTest::newRow("failed") << Json::array() << QStringLiteral("Invalid sandbox intake template library.")
                                << QStringLiteral("Templates could not be loaded: Bad state: Invalid sandbox intake "
                                                  "template library.");
    }
    void pickerStates() {
        QFETCH(Json, library);
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        ActionsScreen screen;
        screen.library = library;
        // An empty column has to leave the optional unset. Assigning the empty string would give
        // it a value, and the load would then throw for the "empty" row too.
        if (!failure.isEmpty())
            screen.loadFailure = failure;
        // Without the gate the load could end before the progress is looked at.
        ManualGate gate;
        screen.loadGate = &gate;
        screen.click("Use template");
        QTRY_VERIFY(picker());
        auto* progress = picker()->findChild<QWidget*>(QStringLiteral("IntakeTemplatesProgress"));
        QVERIFY(progress->isVisible());
        gate.open();
        QTRY_COMPARE(dialogText(picker(), "IntakeTemplatesMessage"), expected);
        // The same widget is asked again through the old pointer, so the progress has to be hidden
        // after the load and not deleted.
        QVERIFY(!progress->isVisible());
        // The action's own message and error stay clear.
        QCOMPARE(screen.shown("IntakeTemplateError"), QString());
        QTest::mouseClick(buttonNamed(picker(), QStringLiteral("Close")), Qt::LeftButton);
        QTRY_VERIFY(!picker());
        QCOMPARE(screen.shown("IntakeTemplateError"), QString());
    }

    // A list that arrives once the picker has closed is dropped.
    void lateListIsDropped() {
        ActionsScreen screen;
        ManualGate gate;
        screen.loadGate = &gate;
        screen.click("Use template");
        QTRY_VERIFY(picker());
        QTest::keyClick(picker(), Qt::Key_Escape);
        QTRY_VERIFY(!picker());
        gate.open();
        // The checks below say that nothing happened. They need this pass of the event loop, or
        // they would hold merely because the late list had not been handled yet.
        QCoreApplication::processEvents();
        QVERIFY(!picker());
        QVERIFY(screen.appliedTemplates.isEmpty());
        QCOMPARE(screen.shown("IntakeTemplateMessage"), QString());
    }

    // The name is asked for; a blank one sends nothing; the template is the
    // form's title and questions under the dialog's id and the trimmed name.
    void savesATemplate() {
        ActionsScreen screen;
        screen.click("Save as template");
        QTRY_VERIFY(saveDialog());
        QLineEdit* name = nameField();
        // Focus arrives with the window's activation, which goes through the event loop, so it is
        // waited for before keys are typed.
        QTRY_COMPARE(QApplication::focusWidget(), name);
        QCOMPARE(dialogText(saveDialog(), "IntakeTemplateFormTitle"), QStringLiteral("Medical intake arrival"));
        QCOMPARE(dialogText(saveDialog(), "IntakeTemplateNameCounter"), QStringLiteral("0/160"));

        QTest::keyClicks(name, QStringLiteral("   "));
        QTest::mouseClick(buttonNamed(saveDialog(), QStringLiteral("Save template")), Qt::LeftButton);
        // Compared at once, because a blank name is refused within the click itself. Three blanks
        // count as blank.
        QCOMPARE(dialogText(saveDialog(), "IntakeTemplateError"), QStringLiteral("Enter a template name."));
        QVERIFY(screen.sent.isEmpty());

        name->clear();
        // Types ten characters more than the limit: the field keeps the first 160 and the counter
        // stops there.
        QTest::keyClicks(name, QString(170, 'n'));
        QCOMPARE(name->text().size(), 160); // a name of 161 cannot be typed
        QCOMPARE(dialogText(saveDialog(), "IntakeTemplateNameCounter"), QStringLiteral("160/160"));
        name->clear();
        // Two blanks in front and one behind are cut off, while the one between the words stays:
        // the name sent is "Arrival check".
        QTest::keyClicks(name, QStringLiteral("  Arrival check "));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE(screen.shown("IntakeTemplateMessage"), saved);
        QVERIFY(!saveDialog());
        QCOMPARE(screen.sent.size(), 1);
        // The extra parentheses keep the commas inside the braces from being read as macro
        // arguments.
        QCOMPARE_JSON(screen.sent[0], (Json{{"title", screen.form["title"]},
                                            {"questions", screen.form["questions"]},
                                            {"id", "intake-template-1760000000000042"},
                                            {"name", "Arrival check"}}));
        QCOMPARE(screen.shown("IntakeTemplateMessage"), saved);
    }

    // While a save runs nothing closes the dialog; a failure keeps it open with
    // the name, and the next attempt carries the same id.
    void failedSaveKeepsTheDialog() {
        ActionsScreen screen;
        screen.formFailure.reset();
        screen.click("Use template"); // an earlier message stays after a cancelled save
        QTRY_VERIFY(picker() && picker()->findChild<QListWidget*>()->isVisible());
        QTest::keyClick(picker()->findChild<QListWidget*>(), Qt::Key_Return);
        QTRY_COMPARE(screen.shown("IntakeTemplateMessage"), applied);

        ManualGate firstAttempt;
        screen.saveGate = &firstAttempt;
        // Set before the click but read after the gate opens, so this attempt first hangs and then
        // fails.
        screen.saveFailure = QStringLiteral("Invalid intake template.");
        screen.click("Save as template");
        QTRY_VERIFY(saveDialog());
        // Kept so that the later checks can tell this dialog from a new one opened in its place.
        QDialog* dialog = saveDialog();
        QTest::keyClicks(nameField(), QStringLiteral("Arrival"));
        QPushButton* save = buttonNamed(dialog, QStringLiteral("Save template"));
        QTest::mouseClick(save, Qt::LeftButton);
        // No waiting here: the dialog has to switch to its saving state within the click, before
        // the event loop could deliver a second one.
        QCOMPARE(save->text(), QStringLiteral("Saving…"));
        QVERIFY(!save->isEnabled());
        QVERIFY(!buttonNamed(dialog, QStringLiteral("Cancel"))->isEnabled());
        QVERIFY(!nameField()->isEnabled());
        // Escape and close() are two separate ways out of a dialog, and both have to be refused
        // while the save runs.
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        QCoreApplication::processEvents();
        QCOMPARE(saveDialog(), dialog);

        firstAttempt.open();
        QTRY_COMPARE(dialogText(dialog, "IntakeTemplateError"), QStringLiteral("Bad state: Invalid intake template."));
        QCOMPARE(saveDialog(), dialog);
        QCOMPARE(nameField()->text(), QStringLiteral("Arrival"));
        QVERIFY(nameField()->isEnabled());
        QCOMPARE(save->text(), QStringLiteral("Save template"));

        screen.saveGate = nullptr;
        screen.saveFailure.reset();
        // Typed behind the name that was kept, so "Arrival" becomes "Arrival form". That shows the
        // second attempt reads the field again and does not resend the first name.
        QTest::keyClicks(nameField(), QStringLiteral(" form"));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(screen.shown("IntakeTemplateMessage"), saved);
        QVERIFY(!saveDialog());
        QCOMPARE(screen.sent.size(), 2);
        QCOMPARE_JSON(screen.sent[1]["id"], screen.sent[0]["id"]);
        QCOMPARE_JSON(screen.sent[1]["name"], "Arrival form");
    }

    // Cancel and Escape close the dialog with nothing sent; an earlier message stays.
    void cancelling_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelling() {
        QFETCH(bool, escape);
        ActionsScreen screen;
        screen.click("Save as template");
        QTRY_VERIFY(saveDialog());
        QTest::keyClicks(nameField(), QStringLiteral("Unsent"));
        // This first save leaves the message and the one sent template that the cancelled dialog
        // must not change.
        QTest::keyClick(nameField(), Qt::Key_Return);
        QTRY_COMPARE(screen.shown("IntakeTemplateMessage"), saved);

        screen.click("Save as template");
        QTRY_VERIFY(saveDialog());
        if (escape)
            QTest::keyClick(nameField(), Qt::Key_Escape);
        else
            QTest::mouseClick(buttonNamed(saveDialog(), QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(!saveDialog());
        // Gives a wrongly started save time to show up before the checks that nothing was sent.
        QTest::qWait(50);
        QCOMPARE(screen.sent.size(), 1);
        QCOMPARE(screen.shown("IntakeTemplateMessage"), saved);
    }

    // A form that cannot be copied shows its failure and opens no dialog.
    void failingFormCopy() {
        ActionsScreen screen;
        screen.formFailure = QStringLiteral("Choose a form first.");
        screen.click("Save as template");
        // Compared straight after the click, since the form is copied before any dialog is opened
        // and a failure is shown at once.
        QCOMPARE(screen.shown("IntakeTemplateError"), QStringLiteral("Bad state: Choose a form first."));
        QCOMPARE(screen.shown("IntakeTemplateMessage"), QString());
        QCoreApplication::processEvents();
        QVERIFY(!saveDialog());

        screen.formFailure.reset();
        // The same screen tries again: the earlier error must not block the action, and it has to
        // be gone after a save that succeeds.
        screen.click("Save as template");
        QTRY_VERIFY(saveDialog());
        QTest::keyClicks(nameField(), QStringLiteral("Kept"));
        QTest::keyClick(nameField(), Qt::Key_Return);
        QTRY_COMPARE(screen.shown("IntakeTemplateMessage"), saved);
        QCOMPARE(screen.shown("IntakeTemplateError"), QString());
    }

    // The dialog goes with the control: a save that ends later changes nothing.
    void controlGoneWhileSaving() {
        auto screen = std::make_unique<ActionsScreen>();
        ManualGate gate;
        screen->saveGate = &gate;
        screen->click("Save as template");
        QTRY_VERIFY(saveDialog());
        QTest::keyClicks(nameField(), QStringLiteral("Gone"));
        QTest::keyClick(nameField(), Qt::Key_Return);
        screen->window.hide();
        // Deleting a child takes it out of its parent's list, so the window does not delete it
        // again. The save is still waiting at its gate at this point.
        delete screen->actions;
        gate.open();
        QCoreApplication::processEvents();
        // The one entry was recorded before the gate, so it is there although the control is gone.
        QCOMPARE(screen->sent.size(), 1);
    }
};

QTEST_MAIN(IntakeTemplateActionsTest)
#include "intake-template-actions-test.moc"
