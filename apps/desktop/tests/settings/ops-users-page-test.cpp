// The Ops Users screen driven as a user would, with fake store calls that the
// test answers, fails or holds back.
#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "settings/ops-users-page.h"
#include "support/find-widgets.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <time.h>

namespace {

const QString admin = QStringLiteral("ops.admin@tarnwick.test");
const QString staff = QStringLiteral("field.staff@tarnwick.test");
const QString former = QStringLiteral("former.staff@tarnwick.test");
// The fake fails with a different, sign-in text (see answer()), so comparing the status line with
// this one shows that the page puts its own wording in place of the exception's.
const QString failureText =
    QStringLiteral("Could not update Ops Users. Refresh to check the current access list, then try again.");

// The trailing "Z" makes Qt::ISODate give a time in UTC, whatever the local zone. A text that does
// not parse gives an invalid QDateTime rather than an error, so a typing slip here surfaces only
// in a later comparison.
QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// The list the fake service holds: the signed-in admin, an active and a removed account.
OpsUsers sampleUsers() {
    // The order matters: tests address the rows by index, 0 for the admin, 1 for the staff member
    // and 2 for the former one.
    OpsUsers users;
    users.currentEmail = admin;
    // 03:00 UTC on the 6th is still the 5th in the test's zone (five hours behind).
    users.users = {{admin, true, utc("2025-01-06T03:00:00Z")},
                   {staff, true, utc("2025-03-09T12:00:00Z")},
                   {former, false, utc("2024-11-30T23:30:00Z")}};
    return users;
}

// Store calls that record what they were asked, answer with the list (changed
// as a service would) or fail, and wait for the test's go when held back.
struct FakeStore {
    // The state of the pretended service. A test may change it before the page is shown; add and
    // remove calls change it afterwards.
    OpsUsers list = sampleUsers();
    // Looked at after the wait on the gate, so a call that is held back fails or succeeds by the
    // value at the time it goes on.
    bool fails = false;
    // Null means that calls are answered without waiting. It is shared because a waiting call
    // keeps its own reference after release() has cleared this one.
    std::shared_ptr<QPromise<void>> gate;
    QStringList calls; // "load", "add <e-mail>", "remove <e-mail>"

    // Must come before the call it is to hold, as answer() looks at the gate once, at its start.
    // The promise is started here so that its future counts as running until release() finishes
    // it.
    void holdBack() {
        gate = std::make_shared<QPromise<void>>();
        gate->start();
    }
    // Needs a holdBack() before it, since the gate is used without a null check. The gate is
    // cleared before the promise is finished, so a call that starts from then on is not held.
    void release() {
        const auto held = std::exchange(gate, nullptr);
        held->finish();
    }

    // A coroutine behind all three store calls: `active` is empty for a load, true for an add and
    // false for a remove. The texts are taken by value because the coroutine may be suspended at
    // the gate long after the caller's own strings are gone.
    QCoro::Task<OpsUsers> answer(QString call, QString email, std::optional<bool> active) {
        // Recorded before any wait or failure, so tests can see a call that is still held back or
        // that goes on to fail.
        calls << call;
        if (const auto held = gate)
            co_await held->future();
        // Thrown before the list is touched: a failed add or remove leaves the service's list as
        // it was.
        if (fails)
            throw OpsAuthException(
                QStringLiteral("Sign-in failed or the session expired. Check your Ops credentials."));
        // An address already in the list keeps its row and date and gets only its flag changed,
        // which is why an add also serves as a restore. An add for a new address appends a row, so
        // the three sample accounts become four.
        if (active) {
            bool found = false;
            for (OpsUserRow& row : list.users) {
                if (row.email == email) {
                    row.active = *active;
                    found = true;
                }
            }
            if (!found)
                list.users.append({email, true, utc("2025-06-01T12:00:00Z")});
        }
        co_return OpsUsers(list); // a copy: the task takes what it is given
    }

    // The callbacks keep a pointer to this store, so the store has to outlive the page. The tests
    // declare the store first and the page second, and locals are destroyed in reverse order.
    std::unique_ptr<OpsUsersPage> page() {
        auto made = std::make_unique<OpsUsersPage>(
            [this] { return answer(QStringLiteral("load"), {}, std::nullopt); },
            [this](QString email) { return answer(QStringLiteral("add ") + email, email, true); },
            [this](QString email) { return answer(QStringLiteral("remove ") + email, email, false); });
        made->resize(1000, 700);
        return made;
    }
};

// The row button of `email` that the page shows (replaced rows linger hidden until deleted).
QPushButton* actionFor(QWidget* page, const QString& email) {
    // Several buttons may carry the same object name while a replaced row waits for deletion, so
    // the first match alone could be a stale one. The result is null when the account has no
    // visible button, as for the signed-in admin.
    for (QPushButton* button : page->findChildren<QPushButton*>(QStringLiteral("ops-user-action-") + email)) {
        if (button->isVisibleTo(page))
            return button;
    }
    return nullptr;
}

// The error line, or else the success line, as the page shows it, with its kind.
QString shownLine(QWidget* page, const char* objectName) {
    // Visibility is asked relative to the page, so the answer does not depend on whether the
    // page's own window is shown. A hidden label counts as no text, even if it still holds an old
    // message.
    auto* line = page->findChild<QLabel*>(QString::fromLatin1(objectName));
    return line->isVisibleTo(page) ? line->text() : QString();
}
// The error wins if both lines should be visible, and statusTone() follows the same order, so text
// and tone belong to the same line.
QString statusText(QWidget* page) {
    const QString error = shownLine(page, "OpsUsersError");
    return error.isEmpty() ? shownLine(page, "OpsUsersSuccess") : error;
}
// Derived from which line shows text, not from a property of the page: "error", "success", or
// empty when neither line shows any.
QString statusTone(QWidget* page) {
    return !shownLine(page, "OpsUsersError").isEmpty()     ? QStringLiteral("error")
           : !shownLine(page, "OpsUsersSuccess").isEmpty() ? QStringLiteral("success")
                                                           : QString();
}

// Also works before the page is shown, which firstShowLoadsTheList() uses to read the text of a
// page that has loaded nothing yet.
QString placeholderText(QWidget* page) {
    auto* placeholder = page->findChild<QLabel*>(QStringLiteral("OpsUsersPlaceholder"));
    return placeholder->isVisibleTo(page) ? placeholder->text() : QString();
}

QLineEdit* emailField(QWidget* page) {
    return fieldLabelled(page, QStringLiteral("Email address"));
}

// The texts of one table row, left to right, as assistive technology reads them.
QStringList rowTexts(QWidget* page, int row) {
    // Reads the model, not the cell widgets, so it covers what is offered to a screen reader: the
    // "You" badge, a separate label on screen, is part of the first cell's text here. A row
    // outside the table gives empty texts.
    const QAbstractItemModel* model = page->findChild<QTableView*>(QStringLiteral("OpsUsersTable"))->model();
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->index(row, column).data(Qt::AccessibleTextRole).toString();
    return texts;
}

} // namespace

// Each test builds its own FakeStore and page, so they share no list or call log. The calls are
// asynchronous: the QTRY macros and qWait() run the event loop in which a held or finished call
// moves on, while a plain QCOMPARE checks the state at that moment.
class OpsUsersPageTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        qApp->setStyleSheet(opsStyleSheet()); // the console's look, as the app sets it
        // A fixed zone five hours behind UTC, without daylight saving time.
        qputenv("TZ", "TST5");
        // Changing the variable alone does not reach a C library that has already read the zone;
        // this makes it read TZ again before a test formats a date.
        tzset();
    }

    void firstShowLoadsTheList() {
        FakeStore store;
        auto page = store.page();
        // Building the page must not call the service; the load belongs to the first show.
        QVERIFY(store.calls.isEmpty());
        QCOMPARE(placeholderText(page.get()), QStringLiteral("Use Refresh to load Ops users."));
        page->show();
        QTRY_COMPARE(store.calls, QStringList{QStringLiteral("load")});
        QTRY_VERIFY(!page->isBusy());

        auto* table = page->findChild<QTableView*>(QStringLiteral("OpsUsersTable"));
        QVERIFY(table->isVisible());
        const QAbstractItemModel* model = table->model();
        QCOMPARE(model->rowCount(), 3);
        QStringList headings;
        for (int column = 0; column < model->columnCount(); ++column)
            headings << model->headerData(column, Qt::Horizontal).toString();
        // The last heading is empty because that column holds the row's button or, for the
        // signed-in account, a note in its place.
        QCOMPARE(headings, (QStringList{"EMAIL", "ACCESS", "ADDED", ""}));

        // The signed-in account: "You", "Your account" and no button.
        QCOMPARE(rowTexts(page.get(), 0),
                 (QStringList{admin + " (You)", "Active", "Jan 5, 2025", "Your account"}));
        auto* you = page->findChild<QLabel*>(QStringLiteral("OpsUserYou"));
        QVERIFY(you && you->isVisible());
        QCOMPARE(you->text(), QStringLiteral("You"));
        // Counted over the whole page, so a badge on another account's row would fail here.
        QCOMPARE(page->findChildren<QLabel*>(QStringLiteral("OpsUserYou")).size(), 1);
        auto* own = page->findChild<QLabel*>(QStringLiteral("OpsUserOwnAccount"));
        QCOMPARE(own->text(), QStringLiteral("Your account"));
        QCOMPARE(own->toolTip(), QStringLiteral("You cannot remove your own Ops access."));
        QVERIFY(!actionFor(page.get(), admin));

        QCOMPARE(rowTexts(page.get(), 1), (QStringList{staff, "Active", "Mar 9, 2025", "Remove access"}));
        QCOMPARE(actionFor(page.get(), staff)->text(), QStringLiteral("Remove access"));
        // "disabled" reads "Removed" and offers "Restore access".
        QCOMPARE(rowTexts(page.get(), 2), (QStringList{former, "Removed", "Nov 30, 2024", "Restore access"}));
        QCOMPARE(actionFor(page.get(), former)->text(), QStringLiteral("Restore access"));
        // The display text as well as the accessible one: 23:30 UTC less five hours is 18:30 on
        // the same day, so this date stays at the 30th, while the admin's 03:00 falls back to the
        // 5th.
        QCOMPARE(model->index(2, 2).data().toString(), QStringLiteral("Nov 30, 2024"));

        // Shown again: no second load by itself; Refresh loads.
        page->hide();
        page->show();
        // Gives a wrongly started second load time to reach the store; without the wait the count
        // below would be checked before the event loop had run.
        QTest::qWait(20);
        QCOMPARE(store.calls.size(), 1);
        QTest::mouseClick(buttonNamed(page.get(), QStringLiteral("Refresh")), Qt::LeftButton);
        QTRY_COMPARE(store.calls.size(), 2);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(statusText(page.get()), QString()); // a load has no success text
    }

    void emptyList() {
        FakeStore store;
        // Done before the page is shown, as the first show fetches the list. The text expected for
        // a loaded but empty list differs from the one for a list not loaded yet.
        store.list.users.clear();
        auto page = store.page();
        page->show();
        QTRY_COMPARE(placeholderText(page.get()), QStringLiteral("No Ops users to display."));
    }

    void oneCallAtATime() {
        FakeStore store;
        // Held before the page is shown, so that the first load stays unfinished while the
        // controls are checked.
        store.holdBack();
        auto page = store.page();
        page->show();
        QTRY_VERIFY(page->isBusy());
        QCOMPARE(placeholderText(page.get()), QStringLiteral("Loading Ops users…"));
        QVERIFY(page->findChild<QProgressBar*>(QStringLiteral("OpsUsersProgress"))->isVisible());
        QVERIFY(!buttonNamed(page.get(), QStringLiteral("Refresh"))->isEnabled());
        QVERIFY(!buttonNamed(page.get(), QStringLiteral("Add user"))->isEnabled());
        QVERIFY(!emailField(page.get())->isEnabled());
        // Called directly because the disabled button would swallow a click: this tests the page's
        // own guard, not just the button's state.
        page->refreshUsers(); // a second start is ignored
        QCOMPARE(store.calls.size(), 1);
        store.release();
        QTRY_VERIFY(!page->isBusy());
        QVERIFY(!page->findChild<QProgressBar*>(QStringLiteral("OpsUsersProgress"))->isVisible());

        // While a restore runs, the row buttons are disabled and a second action starts nothing.
        store.holdBack();
        // A restore is the action used here since it sends its call without a dialog in between.
        QTest::mouseClick(actionFor(page.get(), former), Qt::LeftButton);
        QTRY_VERIFY(page->isBusy());
        QVERIFY(!actionFor(page.get(), staff)->isEnabled());
        QVERIFY(!actionFor(page.get(), former)->isEnabled());
        // Again direct calls, to get past the disabled controls. The address is put in with
        // setText(), which works on a disabled field where typed keys would not, so addUser() has
        // a valid address and only the running call can stop it.
        page->removeAccess(staff);
        page->restoreAccess(staff);
        emailField(page.get())->setText(QStringLiteral("new@tarnwick.test"));
        page->addUser();
        QVERIFY(!shownDialog(QStringLiteral("RemoveOpsAccessDialog")));
        // Two entries for the whole test: the first load and the restore, which reaches the store
        // as an add. The refused refresh, remove, restore and add left no trace.
        QCOMPARE(store.calls, (QStringList{"load", "add " + former}));
        store.release();
        QTRY_VERIFY(!page->isBusy());
        QVERIFY(actionFor(page.get(), staff)->isEnabled());
    }

    void addingAnAccount() {
        FakeStore store;
        auto page = store.page();
        page->show();
        // The list has a value once the first load has succeeded; typing earlier would meet a
        // field that is disabled while the page is busy.
        QTRY_VERIFY(page->users().has_value());
        QLineEdit* field = emailField(page.get());
        QVERIFY(field);
        QCOMPARE(field->objectName(), QStringLiteral("ops-user-email"));
        // Blanks at both ends and capitals: the call, the success text and the new row below must
        // all carry the trimmed, lower-case form.
        QTest::keyClicks(field, QStringLiteral("  New.Admin@Tarnwick.TEST "));
        QTest::mouseClick(buttonNamed(page.get(), QStringLiteral("Add user")), Qt::LeftButton);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(store.calls.last(), QStringLiteral("add new.admin@tarnwick.test"));
        QCOMPARE(field->text(), QString());
        QCOMPARE(statusText(page.get()),
                 QStringLiteral("Access added for new.admin@tarnwick.test. They can sign in with Google."));
        QCOMPARE(statusTone(page.get()), QStringLiteral("success"));
        // The three sample accounts plus the one appended by the fake, taken from the list that
        // the add itself returns; there is no extra load.
        QCOMPARE(page->findChild<QTableView*>(QStringLiteral("OpsUsersTable"))->model()->rowCount(), 4);
        QVERIFY(actionFor(page.get(), QStringLiteral("new.admin@tarnwick.test")));
    }

    void failedAddKeepsTheTextAndTheList() {
        FakeStore store;
        auto page = store.page();
        page->show();
        QTRY_VERIFY(page->users().has_value());
        // Set after the first load has succeeded, so the page has a list to lose when the add
        // fails.
        store.fails = true;
        QLineEdit* field = emailField(page.get());
        QTest::keyClicks(field, QStringLiteral("new.admin@tarnwick.test"));
        // Return in the field has to do the same as the "Add user" button, which the previous test
        // clicks.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(store.calls.last(), QStringLiteral("add new.admin@tarnwick.test"));
        QCOMPARE(field->text(), QStringLiteral("new.admin@tarnwick.test"));
        QCOMPARE(statusText(page.get()), failureText);
        QCOMPARE(statusTone(page.get()), QStringLiteral("error"));
        // The page's own copy is checked here, not the fake's: a failure must not clear or alter
        // the list already shown.
        QCOMPARE(page->users()->users.size(), 3);
        QVERIFY(actionFor(page.get(), staff)->isVisible());

        // A failed refresh also keeps the list; the next success clears the message.
        QTest::mouseClick(buttonNamed(page.get(), QStringLiteral("Refresh")), Qt::LeftButton);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(statusText(page.get()), failureText);
        QVERIFY(actionFor(page.get(), staff)->isVisible());
        store.fails = false;
        QTest::mouseClick(buttonNamed(page.get(), QStringLiteral("Refresh")), Qt::LeftButton);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(statusText(page.get()), QString());
    }

    // With no earlier list to keep, a failure shows the error line and leaves the placeholder that
    // was there before loading, so the user is told both what went wrong and how to go on.
    void failedFirstLoadInvitesRefresh() {
        FakeStore store;
        store.fails = true;
        auto page = store.page();
        page->show();
        QTRY_COMPARE(statusText(page.get()), failureText);
        QCOMPARE(placeholderText(page.get()), QStringLiteral("Use Refresh to load Ops users."));
    }

    void invalidAddressSendsNothing() {
        FakeStore store;
        auto page = store.page();
        page->show();
        QTRY_VERIFY(page->users().has_value());
        auto* check = page->findChild<QLabel*>(QStringLiteral("OpsUserEmailCheck"));
        QLineEdit* field = emailField(page.get());
        // Wrong in two ways: a blank before the @ and no point after it.
        QTest::keyClicks(field, QStringLiteral("new admin@tarnwick"));
        QVERIFY(!check->isVisible()); // only after an Add
        QTest::keyClick(field, Qt::Key_Return);
        // Compared without waiting, so the check has to take place within the key press itself,
        // before any store call.
        QCOMPARE(check->text(), QStringLiteral("Enter a valid email address."));
        QVERIFY(check->isVisible());
        QCOMPARE(field->text(), QStringLiteral("new admin@tarnwick"));
        QCOMPARE(store.calls, QStringList{QStringLiteral("load")});
        QVERIFY(!page->isBusy());

        // Corrected and added: the check message goes.
        field->setText(QStringLiteral("new.admin@tarnwick.test"));
        QTest::mouseClick(buttonNamed(page.get(), QStringLiteral("Add user")), Qt::LeftButton);
        QTRY_VERIFY(!page->isBusy());
        QVERIFY(!check->isVisible());
    }

    void removingAsksFirst() {
        FakeStore store;
        auto page = store.page();
        page->show();
        QTRY_VERIFY(page->users().has_value());

        QTest::mouseClick(actionFor(page.get(), staff), Qt::LeftButton);
        QDialog* dialog = nullptr;
        // The lookup is repeated until the dialog is there, and the assignment inside the
        // condition keeps the dialog found for the lines that follow.
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("RemoveOpsAccessDialog"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Remove Ops access?"));
        QCOMPARE(shownTextStartingWith(dialog, staff),
                 staff + " will no longer be able to use Tarnwick Ops. Their account data will be kept.");
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("RemoveOpsAccessDialog")));
        // Leaves time for a call that a cancelled dialog might still send, so that the unchanged
        // list of calls means something.
        QTest::qWait(20);
        QCOMPARE(store.calls, QStringList{QStringLiteral("load")});

        QTest::mouseClick(actionFor(page.get(), staff), Qt::LeftButton);
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("RemoveOpsAccessDialog"))));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Remove access")), Qt::LeftButton);
        QTRY_COMPARE(store.calls.last(), "remove " + staff);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(statusText(page.get()), "Ops access removed for " + staff + ".");
        // The account is kept with its access off: its row stays and its button now offers the way
        // back.
        QCOMPARE(actionFor(page.get(), staff)->text(), QStringLiteral("Restore access"));

        // The signed-in account's row is never removed, even when asked directly.
        page->removeAccess(admin);
        QVERIFY(!shownDialog(QStringLiteral("RemoveOpsAccessDialog")));
    }

    // Giving access back asks for no confirmation, unlike removing it. The store sees an ordinary
    // add, yet the success text speaks of a restore, so the page has to tell the two apart itself.
    void restoringSendsAtOnce() {
        FakeStore store;
        auto page = store.page();
        page->show();
        QTRY_VERIFY(page->users().has_value());
        QTest::mouseClick(actionFor(page.get(), former), Qt::LeftButton);
        QTRY_VERIFY(!page->isBusy());
        QVERIFY(!shownDialog(QStringLiteral("RemoveOpsAccessDialog")));
        QCOMPARE(store.calls.last(), "add " + former);
        QCOMPARE(statusText(page.get()), "Ops access restored for " + former + ".");
        QCOMPARE(statusTone(page.get()), QStringLiteral("success"));
        QCOMPARE(actionFor(page.get(), former)->text(), QStringLiteral("Remove access"));
    }

    // The row buttons from the keyboard, found as assistive technology finds
    // them: Tab reaches the list, the arrows a row's button, Space or Return
    // presses it.
    void rowButtonsFromTheKeyboard() {
        // Turns a warning that contains these words into a failure of this test. It is set before
        // the page is built, so connections made during construction are covered too.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("unique connections")));
        FakeStore store;
        auto page = store.page();
        page->show();
        // Keyboard focus depends on an active window, so the test goes on only when the page is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QTRY_VERIFY(page->users().has_value());
        auto* table = page->findChild<QTableView*>(QStringLiteral("OpsUsersTable"));
        const QStringList names = accessibleCellNames(table);
        QVERIFY2(names.contains(QStringLiteral("Remove access")), qPrintable(names.join(", ")));
        QVERIFY(names.contains(QStringLiteral("Restore access")));

        QLineEdit* field = emailField(page.get());
        giveKeyboard(field);
        // The limit of five steps makes a table that Tab cannot reach fail at the comparison below
        // instead of looping for ever. Each key goes to the widget that has the focus at that
        // moment.
        for (int step = 0; step < 5 && page->focusWidget() != table; ++step)
            QTest::keyClick(page->focusWidget(), Qt::Key_Tab);
        QCOMPARE(page->focusWidget(), table);

        // The current cell is marked for the style sheet, and the mark follows the arrows.
        const auto marked = [table](int row, int column) {
            // A cell without a widget counts as not marked, so a missing widget fails the positive
            // checks instead of crashing.
            QWidget* cell = table->indexWidget(table->model()->index(row, column));
            return cell && cell->property("rowFocus").toBool();
        };
        QVERIFY(arrowToCell(table, 1, 0));
        QVERIFY(marked(1, 0));
        QVERIFY(arrowToCell(table, 1, 3)); // the staff member's "Remove access"
        QVERIFY(marked(1, 3));
        QVERIFY(!marked(1, 0));
        QTest::keyClick(table, Qt::Key_Space);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("RemoveOpsAccessDialog"))));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("RemoveOpsAccessDialog")));

        // The dialog had the keyboard, so it is handed back to the table before the arrows are
        // used again.
        giveKeyboard(table);
        QVERIFY(arrowToCell(table, 2, 3)); // the former member's "Restore access"
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_COMPARE(store.calls.last(), "add " + former);
        QTRY_VERIFY(!page->isBusy());

        // The signed-in account's row has no button: nothing happens there.
        giveKeyboard(table);
        // The last column of the admin's row holds the "Your account" note where other rows have
        // their button.
        QVERIFY(arrowToCell(table, 0, 3));
        QTest::keyClick(table, Qt::Key_Space);
        QTest::qWait(20);
        QVERIFY(!shownDialog(QStringLiteral("RemoveOpsAccessDialog")));
        // The first load and the restore. The cancelled removal and the Space on the admin's row
        // added nothing.
        QCOMPARE(store.calls.size(), 2);
    }

    // Whole addresses and access words at the smaller window size; an address
    // longer than its column is cut in the middle, the whole of it its tooltip.
    void columnsFitTheirContents() {
        FakeStore store;
        const QString longAddress = QStringLiteral("a.very.long.address.for.an.ops.administrator@") +
                                    QStringLiteral("medical-education-trips.tarnwick.example");
        store.list.users.append({longAddress, true, store.list.users.first().createdAt});
        auto page = store.page();
        page->resize(1040 - 240, 700); // the content area beside the sidebar
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QTRY_VERIFY(page->users().has_value());
        // Lets pending layout work finish, since the widths measured below are settled only after
        // it.
        QApplication::processEvents();
        auto* table = page->findChild<QTableView*>(QStringLiteral("OpsUsersTable"));
        QVERIFY(!table->horizontalScrollBar()->isVisible());
        // A label narrower than its size hint would have its word cut off, so the access column
        // must not give up room to the long address.
        for (QLabel* access : page->findChildren<QLabel*>(QStringLiteral("OpsUserAccess"))) {
            QVERIFY2(access->width() >= access->sizeHint().width(), qPrintable(access->text()));
        }
        QStringList shown;
        QString tooltip;
        for (QLabel* email : page->findChildren<QLabel*>(QStringLiteral("OpsUserEmailText"))) {
            shown << email->text();
            // U+2026, the ellipsis, marks the text that was shortened. If none was, the tooltip
            // stays empty and the comparison below fails.
            if (email->text().contains(QChar(0x2026)))
                tooltip = email->toolTip();
        }
        QVERIFY(shown.contains(admin));
        QVERIFY(shown.contains(staff));
        QVERIFY(shown.contains(former));
        QCOMPARE(tooltip, plainToolTip(longAddress));
        QVERIFY(!shown.contains(longAddress));
    }

    void resultForAClosedPageIsDropped() {
        FakeStore store;
        store.holdBack();
        auto page = store.page();
        page->show();
        QTRY_VERIFY(page->isBusy());
        // Destroys the page while its load is still waiting at the gate. The store lives on, so
        // the fake's coroutine can finish and has a result with no page left to take it.
        page.reset();
        store.release();
        QTest::qWait(20); // nothing touches the page that is gone
        QCOMPARE(store.calls.size(), 1);
    }
};

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(OpsUsersPageTest)
#include "ops-users-page-test.moc"
