// The Participants tab, its task detail and its balance collection, used as a
// user would against the fake finance service on loopback, through the trip
// editor's real finance bindings.
#include "foundation/plain-text.h"
#include "support/fake-http-service.h"
#include "support/find-widgets.h"
#include "support/manual-gate.h"
#include "support/trip-finance-fixtures.h"
#include "support/trip-finance-screen.h"
#include "support/trip-fixtures.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
#include "website-editor/shared-pages/workspace/workspace-session.h"
#include "website-editor/trips/participants-table-model.h"
#include "website-editor/trips/trip-balance-collection.h"
#include "website-editor/trips/trip-editor.h"
#include "website-editor/trips/trip-participants.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <ctime>
#include <optional>
#include <qcoro/qcorotask.h>

using namespace tripFinance;

namespace {

// Ben Ode's booking id. It has to differ from `bookingId`, because widgets are looked up by object
// names that end in the booking id.
const QString otherBooking = QStringLiteral("0b7c5a5e-1f1d-4c3a-9b2e-000000000002");
// The path carries Ana Ruiz's booking id, so counting the POST requests on it counts the
// collections of her balance alone.
const QString collectPath = tripPath + QStringLiteral("/bookings/") + bookingId + QStringLiteral("/collect-final-payment");
// The day Ana Ruiz's final balance falls due.
const QDateTime dueDay(QDate(2027, 5, 1), QTime(12, 0), Qt::UTC);

// Ana Ruiz's booking (automatic terms with consent, $4,000.00 due on May 1,
// 2027, three payments: more than her row shows) and Ben Ode's checkout, still
// pending, without terms or payments.
Json twoPlans() {
    // Each call parses the reply afresh, so a test can edit what it gets without touching
    // another's data. Amounts are whole cents: 540000 is shown as $5,400.00.
    Json reply = parseJson(planReply);
    reply["plans"][0]["payments"].push_back(Json{{"payment_id", "1a2b3c4d-0000-4000-8000-000000000004"},
                                                 {"status", "failed"},
                                                 {"verified_at", nullptr},
                                                 {"amount", 400000}});
    // A full copy of Ana Ruiz's plan, taken after her third payment was added. Ben Ode keeps what
    // is not overwritten below, such as the 2 spots and the $5,400.00 total, and so his payments
    // must be emptied explicitly.
    Json pending = reply["plans"][0];
    Json& booking = pending["booking"];
    booking["booking_id"] = otherBooking.toStdString();
    booking["contact_name"] = "Ben Ode";
    booking["contact_email"] = "ben@example.test";
    booking["status"] = "pending";
    booking["confirmed_at"] = nullptr;
    booking["card_preview"] = nullptr;
    booking["paid_amount"] = 0;
    booking["remaining_amount"] = 540000;
    // Without a `final_payment` there is neither a due date nor terms, which is why his row
    // expects "—" and "No saved terms" even though $5,400.00 remains.
    pending["final_payment"] = nullptr;
    pending["payments"] = Json::array();
    reply["plans"].push_back(std::move(pending));
    return reply;
}

// The same after the collection charged Ana Ruiz's balance.
Json collectedPlans() {
    // The numbers have to stay consistent with `twoPlans`: 140000 paid plus the 400000 collected
    // gives 540000 paid and 0 remaining. Payment 1 is the pending one that turns into the verified
    // one; the failed payment after it stays.
    Json reply = twoPlans();
    Json& plan = reply["plans"][0];
    plan["booking"]["paid_amount"] = 540000;
    plan["booking"]["remaining_amount"] = 0;
    plan["payments"][1]["status"] = "succeeded";
    plan["payments"][1]["verified_at"] = "2027-05-01T08:00:00Z";
    return reply;
}

// Ana Ruiz's tasks: a preparation note, an open intake form, a completed one,
// and an entry without a definition whose completion is not a text.
Json tasks() {
    // Tasks are matched to a table row by `booking_id`, so these appear only beside a plan that
    // has Ana Ruiz's id. The completed intake's `choice_id` "many" is deliberately absent from the
    // choices, which offer only "some"; the detail dialog then reads "Not answered · Ten ski
    // tours".
    const std::string ana = bookingId.toStdString();
    const Json questions = Json::array(
        {{{"id", "q-diet"}, {"label", "Dietary needs"}, {"type", "text"}},
         {{"id", "q-experience"},
          {"label", "Backcountry experience"},
          {"type", "choice"},
          {"choices", Json::array({{{"id", "some"}, {"label", "A few trips"}}})}},
         {{"id", "q-contact"}, {"label", "Emergency contact"}, {"type", "emergency_contact"}}});
    // The order here is the order expected in the tasks cell and in the detail dialog; it is not
    // sorted by due date, since 2027-05-20 comes first. The last entry's `completed_at` of 5 still
    // counts as completed, because it is not null, but gives an empty date.
    return Json::array(
        {{{"booking_id", ana},
          {"kind", "preparation"},
          {"due_date", "2027-05-20"},
          {"completed_at", nullptr},
          {"definition", {{"title", "Packing list"}, {"note", "Bring a headlamp."}}}},
         {{"booking_id", ana},
          {"kind", "intake"},
          {"due_date", "2027-04-10"},
          {"completed_at", nullptr},
          {"definition", {{"title", "Travel intake"}, {"questions", questions}}}},
         {{"booking_id", ana},
          {"kind", "intake"},
          {"due_date", "2027-04-01"},
          {"completed_at", "2027-03-30T23:30:00Z"},
          {"definition", {{"title", "Medical intake"}, {"questions", questions}}},
          {"answers", Json::array({{{"question_id", "q-diet"}, {"type", "text"}, {"text", "Vegetarian"}},
                                   {{"question_id", "q-experience"},
                                    {"type", "choice"},
                                    {"choice_id", "many"},
                                    {"detail", "Ten ski tours"}},
                                   {{"question_id", "q-contact"},
                                    {"type", "emergency_contact"},
                                    {"contact_name", "Li Ruiz"},
                                    {"contact_phone", "+1 555 0100"}}})}},
         {{"booking_id", ana}, {"kind", "intake"}, {"due_date", "2027-04-02"}, {"completed_at", 5}}});
}

// `count` copies of Ana Ruiz's booking, each with its own booking id and name.
Json manyPlans(int count) {
    // The copies share Ana Ruiz's e-mail, payments and payment ids; only booking id and name
    // differ. A lookup by payment id is therefore ambiguous with this data, so tests using it
    // address cells by row.
    Json reply = twoPlans();
    const Json ana = reply["plans"][0];
    reply["plans"] = Json::array();
    for (int i = 0; i < count; ++i) {
        Json plan = ana;
        // The number is padded with zeros to the 12 digits of an id's last group: i = 55 gives 155
        // and so "000000000155". Starting at 100 keeps the ids clear of `otherBooking`, which ends
        // in 2.
        plan["booking"]["booking_id"] =
            QStringLiteral("0b7c5a5e-1f1d-4c3a-9b2e-%1").arg(i + 100, 12, 10, QLatin1Char('0')).toStdString();
        plan["booking"]["contact_name"] = QStringLiteral("Guest %1").arg(i).toStdString();
        reply["plans"].push_back(std::move(plan));
    }
    return reply;
}

// A session that is always there: the finance bindings take its token.
QCoro::Task<std::optional<OpsSession>> storedSession() {
    co_return OpsSession(QStringLiteral("finance-token"), QStringLiteral("ops@tarnwick.test"));
}

// The sign-in step handed over together with `storedSession`. It ends at once without a session
// and opens no window, so a test that came to need it would not wait for a user.
QCoro::Task<std::optional<OpsSession>> noSignIn(QWidget*) {
    co_return std::nullopt;
}

// The push buttons below `node` on the accessibility tree, as "name — description".
void collectButtons(QAccessibleInterface* node, QStringList& found, int depth = 0) {
    // The depth limit ends the walk if an interface ever reports one of its ancestors as a child.
    // A null child is skipped, since an interface may return none for an index.
    if (!node || depth > 40)
        return;
    // A node is noted before its children are visited, so the list follows the tree's own order
    // and can be compared as a whole.
    if (node->role() == QAccessible::Button)
        found << node->text(QAccessible::Name) + QStringLiteral(" — ") + node->text(QAccessible::Description);
    for (int i = 0; i < node->childCount(); ++i)
        collectButtons(node->child(i), found, depth + 1);
}

// The finance service of the trip, the console's window and the tab's bindings.
struct Fixture : FinanceScreen {
    // The replies the service gives. The handlers read these members when a request arrives, so a
    // change made before `tab()` shapes the first load, and a later change shows at the next
    // reload.
    Json plans = twoPlans();
    Json tasks = ::tasks();

    // The handlers capture `this`, so a fixture must stay where it was built and not be copied or
    // moved while its service answers.
    Fixture() : FinanceScreen(&storedSession, &noSignIn) {
        api.route("GET", plansPath, [this](const RecordedRequest&) { return jsonReply(plans); });
        api.route("GET", tasksPath, [this](const RecordedRequest&) { return jsonReply(tasksReply(tasks)); });
        // The plans are replaced before the answer leaves, so the table reload that follows a
        // successful collection already finds the balance paid. A test that sets its own route for
        // this path loses that switch, and its plans stay unpaid.
        api.route("POST", collectPath, [this](const RecordedRequest&) {
            plans = collectedPlans();
            return FakeResponse::json(200, collectionReply);
        });
    }

    // The tab in the window, its first load ended.
    TripParticipants* tab(TripParticipantsOperations operations) {
        // The clock is held at noon UTC on May 1, 2027, the very day Ana Ruiz's balance falls due,
        // so her collect button shows whatever day the test runs.
        return participants(std::move(operations), [] { return dueDay; });
    }
    TripParticipants* tab() { return tab(operations()); }
};

// The widgets of a row come with the pointer over it: `row` shown, under the pointer.
void pointAt(TripParticipants* tab, int row) {
    // The row has to be scrolled into view before its rectangle is read, because scrolling moves
    // the cell. The booking column is used because it holds no button. Widgets arrive with some
    // delay, hence the wait. A failed wait by default leaves only this helper, and the calling
    // test goes on.
    RowWidgetTable* table = tab->table();
    table->showRow(row);
    const QRect cell = table->visualRect(table->model()->index(row, ParticipantsTableModel::BookingColumn));
    movePointer(table->viewport(), cell.center());
    QTRY_VERIFY(table->isLive(row));
}

// The tasks cell of a row, under the pointer.
QScrollArea* tasksCell(TripParticipants* tab, int row) {
    // Cell widgets exist only while the row is live, so the pointer goes there first. The returned
    // area may vanish when the pointer moves to another row; fetch it again instead of keeping it.
    pointAt(tab, row);
    return qobject_cast<QScrollArea*>(tab->table()->cellWidget(row, ParticipantsTableModel::TasksColumn));
}

// Ana Ruiz's "Collect due balance", her row under the pointer; null when she has none.
QPushButton* collectButton(TripParticipants* tab) {
    // This moves the pointer to row 0, which takes the widgets from the row it was on. A button
    // that exists but is hidden counts as none. Visibility is judged relative to the tab, so a
    // hidden parent of the tab does not matter.
    pointAt(tab, 0);
    auto* button = tab->findChild<QPushButton*>(QStringLiteral("collect-balance-") + bookingId);
    return button && button->isVisibleTo(tab) ? button : nullptr;
}

// A cell on the accessibility bus.
QAccessibleInterface* cellOf(TripParticipants* tab, int row, int column) {
    // Unlike `pointAt`, this neither scrolls nor moves the pointer: the cell is answered by the
    // table's own interface, for rows without widgets too.
    return QAccessible::queryAccessibleInterface(tab->table())->tableInterface()->cellAt(row, column);
}

// An empty result stands for a missing label, a hidden one or one without text alike; the tests
// treat all three as no error shown.
QString errorLine(QWidget* root) {
    auto* label = root->findChild<QLabel*>(QStringLiteral("ParticipantsError"));
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// Empty in the same cases as `errorLine`, which is how a failed load and a trip without bookings
// are told from a loaded table.
QString summary(QWidget* root) {
    auto* label = root->findChild<QLabel*>(QStringLiteral("ParticipantsSummary"));
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// The collection dialog open on the screen and its content.
TripBalanceCollection* collectionShown() {
    // The dialog is looked up anew at each call, and null means that none is open. The content is
    // a child of the dialog, so it must not be used once the dialog has gone.
    QDialog* dialog = shownDialog(QStringLiteral("TripBalanceCollection"));
    return dialog ? dialog->findChild<TripBalanceCollection*>() : nullptr;
}

// Found by object name because its label changes with the state: collect, checking, then check
// again after a failure.
QPushButton* confirmButton(QDialog* dialog) {
    return dialog->findChild<QPushButton*>(QStringLiteral("confirm-due-balance"));
}

} // namespace

// Each test builds its own `Fixture`, so replies and routes changed in one never reach the next.
// Calling `tab()` also waits for the first load; what that load should see must be set before, and
// what only a later request should see must be set after.
class TripParticipantsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // A fixed zone five hours behind UTC, without daylight saving time.
        qputenv("TZ", "TST5");
        // `tzset` makes the C library take up the new TZ value, so it has to run before any date
        // is converted. In this zone the completion at 23:30 UTC on March 30 is 18:30 on the same
        // day, which is why 2027-03-30 is expected.
        tzset();
        // Row heights, elided text and scroll positions are checked below, and a style sheet can
        // change them all, so the application's own is set before any widget is built.
        qApp->setStyleSheet(opsStyleSheet());
    }

    // QTest runs this after each test function, even one stopped by a failed check, so a dialog
    // left open is not found by `shownDialog` in the next.
    void cleanup() { closeDialogsLeftOpen(); }

    void theTableShowsEveryBooking() {
        Fixture fixture;
        TripParticipants* tab = fixture.tab();
        QCOMPARE(tab->objectName(), QStringLiteral("trip-participants-trip-alpine"));
        // Only confirmed bookings are added up: Ana Ruiz's 140000 and 400000 cents give the two
        // sums, while Ben Ode's pending $5,400.00 is left out of both the count and the remainder.
        QCOMPARE(summary(tab), QStringLiteral("1 confirmed bookings · $1,400.00 paid · $4,000.00 remaining"));
        const QAbstractItemModel* model = tab->table()->model();
        QCOMPARE(model->rowCount(), 2);
        QStringList headings;
        QStringList ana;
        QStringList ben;
        // The accessible text comes from the model, so both rows are compared in full although
        // neither needs to hold widgets.
        for (int column = 0; column < model->columnCount(); ++column) {
            headings << model->headerData(column, Qt::Horizontal).toString();
            ana << model->index(0, column).data(Qt::AccessibleTextRole).toString();
            ben << model->index(1, column).data(Qt::AccessibleTextRole).toString();
        }
        QCOMPARE(headings, (QStringList{"Customer", "Booking", "Spots", "Total", "Paid", "Remaining", "Final payment due",
                                        "Saved payment terms", "Saved card", "Payments / dates",
                                        "Intake / preparation tasks"}));
        // All three payments and all four tasks are expected here, though the row itself cannot
        // show them at once. The failed payment has no `verified_at` and so also reads "Awaiting
        // verification". The last task has neither title nor readable completion date, which
        // leaves the blanks after "✓" and "Completed".
        QCOMPARE(ana, (QStringList{"Ana Ruiz, ana@example.test", "Confirmed", "2", "$5,400.00", "$1,400.00",
                                   "$4,000.00", "2027-05-01", "Automatic · authorized", "VISA •••• 4242, Expires 12/2030",
                                   "$1,400.00 · succeeded, 2026-01-10; $4,000.00 · pending, Awaiting verification; "
                                   "$4,000.00 · failed, Awaiting verification",
                                   "○ Packing list · Due 2027-05-20; ○ Travel intake · Due 2027-04-10; ✓ Medical "
                                   "intake · Due 2027-04-01 · Completed 2027-03-30; ✓  · Due 2027-04-02 · Completed "}));
        QCOMPARE(ben, (QStringList{"Ben Ode, ben@example.test", "Checkout pending", "2", "$5,400.00", "$0.00",
                                   "$5,400.00", "—", "No saved terms", "—", "", "No assigned tasks"}));

        // Only a balance due now has its button; each payment has one, named by its payment.
        pointAt(tab, 1);
        QVERIFY(tab->findChild<QWidget*>(QStringLiteral("participant-") + otherBooking));
        QVERIFY(!tab->findChild<QWidget*>(QStringLiteral("participant-") + bookingId));
        QVERIFY(collectButton(tab));
        QCOMPARE(tab->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^collect-balance-"))).size(), 1);
        QVERIFY(tab->findChild<QPushButton*>(QStringLiteral("review-payment-") + paymentId));
        QVERIFY(tab->findChild<QWidget*>(QStringLiteral("participant-") + bookingId));
        // Only the row under the pointer holds widgets.
        QCOMPARE(tab->table()->rowsWithWidgets(), QList<int>{0});
        for (int row = 0; row < 2; ++row) {
            // Three payments and four tasks must not stretch the row beyond 132 pixels, and Ben
            // Ode's nearly empty row must not fall below 72. The tasks cell is a scroll area, so
            // its content can be taller than the row.
            const int height = tab->table()->rowHeight(row);
            QVERIFY2(height >= 72 && height <= 132, qPrintable(QString::number(height)));
        }

        // Payment details opens the payment's review.
        QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("review-payment-") + paymentId), Qt::LeftButton);
        QTRY_VERIFY(shownDialog(QStringLiteral("TripPaymentReview")));
    }

    // Every control of every row is a button on the accessibility bus, under
    // its cell, and can be pressed there, whether its row holds widgets or not.
    void theButtonsAreOnTheAccessibilityTree() {
        Fixture fixture;
        TripParticipants* tab = fixture.tab();
        // With no widget in the table, the buttons collected next can only come from the table's
        // own accessible cells.
        QVERIFY(tab->table()->rowsWithWidgets().isEmpty());
        QStringList buttons;
        collectButtons(QAccessible::queryAccessibleInterface(tab->table()), buttons);
        // Cells are read from left to right: the Remaining column, then one button per payment,
        // then the tasks. Ben Ode adds none, since he has nothing due now, no payments and no
        // tasks. Each description names the customer, as "Payment details" alone would be the same
        // for every payment.
        QCOMPARE(buttons, (QStringList{
                              "Collect due balance — Collects the remaining $4,000.00 of Ana Ruiz’s booking",
                              "Payment details — Payment of $1,400.00 · succeeded, 2026-01-10 by Ana Ruiz",
                              "Payment details — Payment of $4,000.00 · pending, Awaiting verification by Ana Ruiz",
                              "Payment details — Payment of $4,000.00 · failed, Awaiting verification by Ana Ruiz",
                              "Intake and preparation tasks of Ana Ruiz — Opens the intake answers and preparation notes"}));
        QAccessibleInterface* cell = cellOf(tab, 0, ParticipantsTableModel::RemainingColumn);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("$4,000.00"));
        QAccessibleInterface* button = cell->child(0);
        QCOMPARE(button->role(), QAccessible::Button);
        // Parent and child must agree in both directions, or assistive technology that climbs from
        // a button cannot find its cell and column heading.
        QCOMPARE(button->parent(), cell);
        QCOMPARE(cell->parent(), QAccessible::queryAccessibleInterface(tab->table()));
        QCOMPARE(cell->tableCellInterface()->columnHeaderCells().first()->text(QAccessible::Name),
                 QStringLiteral("Remaining"));
        QCOMPARE(cell->parent()->tableInterface()->cellAt(1, ParticipantsTableModel::BookingColumn)->text(QAccessible::Name),
                 QStringLiteral("Checkout pending"));
        QCOMPARE(cellOf(tab, 1, ParticipantsTableModel::TasksColumn)->childCount(), 0);

        // Pressed through the bus, each opens its dialog.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(shownDialog(QStringLiteral("TripBalanceCollection")));
        // The first dialog is dismissed before the next button is pressed, so the payment review
        // is opened from the table and not from behind another dialog.
        rejectShownDialogs();
        // Child 2 is the third payment, the failed one, which the row has no room to show.
        cellOf(tab, 0, ParticipantsTableModel::PaymentsColumn)->child(2)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(shownDialog(QStringLiteral("TripPaymentReview")));
        rejectShownDialogs();
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripPaymentReview")));
    }

    // The table is one Tab stop; the arrows move through its cells and the
    // controls of a cell, Space or Return presses the current control.
    void theKeyboardReachesEveryControl() {
        Fixture fixture;
        TripParticipants* tab = fixture.tab();
        QPushButton* refresh = buttonNamed(tab, QStringLiteral("Refresh"));
        giveKeyboard(refresh);
        QTest::keyClick(refresh, Qt::Key_Tab);
        RowWidgetTable* table = tab->table();
        // The table itself keeps the keyboard focus and only marks one of its controls as current.
        // That is why the tests read `rowFocus` on the buttons and not their focus.
        QCOMPARE(keyboardFocus(&fixture.window), table);
        QCOMPARE(table->currentIndex(), table->model()->index(0, 0));
        QVERIFY(table->isLive(0)); // the keyboard's row holds widgets
        // Refresh and the table are the only two stops in this window, so one more Tab wraps round
        // to Refresh.
        QTest::keyClick(table, Qt::Key_Tab);
        QCOMPARE(keyboardFocus(&fixture.window), refresh);

        giveKeyboard(table);
        QVERIFY(arrowToCell(table, 0, ParticipantsTableModel::RemainingColumn));
        QVERIFY(collectButton(tab)->property("rowFocus").toBool());
        QTest::keyClick(table, Qt::Key_Space);
        QTRY_VERIFY(shownDialog(QStringLiteral("TripBalanceCollection")));
        rejectShownDialogs();
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripBalanceCollection")));

        // Down walks through the payments of the cell, then on to the next row.
        giveKeyboard(table);
        // Entering the cell makes payment 0 current, so two presses of Down lead to control 2 in
        // the same row, and the third leaves for row 1. Up then returns to the last control of the
        // cell, 2, and not to its first.
        QVERIFY(arrowToCell(table, 0, ParticipantsTableModel::PaymentsColumn));
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentIndex().row(), 0);
        QCOMPARE(table->currentControl(), 2);
        auto* third = tab->findChild<QPushButton*>(QStringLiteral("review-payment-1a2b3c4d-0000-4000-8000-000000000004"));
        QVERIFY(third && third->property("rowFocus").toBool());
        QCOMPARE(QAccessible::queryAccessibleInterface(table)->focusChild()->text(QAccessible::Description),
                 QStringLiteral("Payment of $4,000.00 · failed, Awaiting verification by Ana Ruiz"));
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentIndex().row(), 1);
        QTest::keyClick(table, Qt::Key_Up);
        QCOMPARE(table->currentIndex().row(), 0);
        QCOMPARE(table->currentControl(), 2);
        // One more Up makes payment 1 current, and Return opens its review.
        QTest::keyClick(table, Qt::Key_Up);
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_VERIFY(shownDialog(QStringLiteral("TripPaymentReview")));
        rejectShownDialogs();
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripPaymentReview")));

        giveKeyboard(table);
        QVERIFY(arrowToCell(table, 0, ParticipantsTableModel::TasksColumn));
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_VERIFY(shownDialog(QStringLiteral("TripTaskDetail")));
        rejectShownDialogs();
    }

    // A booking far down is read, and its controls pressed, without scrolling to it.
    void rowsOutOfViewAreOnTheAccessibilityBus() {
        Fixture fixture;
        fixture.plans = manyPlans(60);
        TripParticipants* tab = fixture.tab();
        RowWidgetTable* table = tab->table();
        // The last visible row lies before row 50, so row 55 is out of view and the checks below
        // cannot pass because the row happened to be drawn.
        QVERIFY(table->rowAt(table->viewport()->height() - 1) < 50);
        QCOMPARE(cellOf(tab, 55, ParticipantsTableModel::CustomerColumn)->text(QAccessible::Name),
                 QStringLiteral("Guest 55, ana@example.test"));
        QVERIFY(cellOf(tab, 55, ParticipantsTableModel::CustomerColumn)->state().invisible);
        QCOMPARE(cellOf(tab, 55, ParticipantsTableModel::PaymentsColumn)->text(QAccessible::Name),
                 QStringLiteral("$1,400.00 · succeeded, 2026-01-10; $4,000.00 · pending, Awaiting verification; "
                                "$4,000.00 · failed, Awaiting verification"));
        QCOMPARE(cellOf(tab, 55, ParticipantsTableModel::TasksColumn)->text(QAccessible::Name),
                 QStringLiteral("No assigned tasks")); // the tasks belong to Ana Ruiz's booking id
        // Child 1 is the second payment of row 55. Pressing it opens the review although the row
        // was never scrolled to.
        QAccessibleInterface* details = cellOf(tab, 55, ParticipantsTableModel::PaymentsColumn)->child(1);
        QCOMPARE(details->text(QAccessible::Name), QStringLiteral("Payment details"));
        details->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(shownDialog(QStringLiteral("TripPaymentReview")));
        rejectShownDialogs();
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripPaymentReview")));

        // Wheel notches scroll the drawn rows; widgets stay with at most the pointer's and the keyboard's rows.
        const QPoint over = table->viewport()->rect().center();
        movePointer(table->viewport(), over);
        for (int notch = 0; notch < 10; ++notch) {
            // An angle delta of 120 is one wheel notch, and a negative value scrolls down. The
            // event is sent straight to the viewport and handled before `sendEvent` returns, so
            // the scroll bar can be checked right after the loop.
            QWheelEvent wheel(over, table->viewport()->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(table->viewport(), &wheel);
        }
        QVERIFY(table->verticalScrollBar()->value() > 0);
        QVERIFY(table->rowsWithWidgets().size() <= 2);
        // Once the view rests, the row under the resting pointer comes alive. (The
        // pointer is moved there again while waiting: other windows on a shared test
        // display may have taken it away meanwhile.)
        QTRY_VERIFY([&] {
            // `QTRY_VERIFY` evaluates its expression again at each try, so the move is repeated
            // and the row under the point is worked out anew for the current scroll position.
            movePointer(table->viewport(), over);
            return table->isLive(table->rowAt(over.y()));
        }());
    }

    // Refresh, or the reload after a collection, keeps the scroll position and the current row.
    void aReloadKeepsThePlace() {
        Fixture fixture;
        fixture.plans = manyPlans(40);
        TripParticipants* tab = fixture.tab();
        RowWidgetTable* table = tab->table();
        giveKeyboard(table);
        // Row 30 of 40 is far enough down to need scrolling. The check that `scrolled` is above 0
        // matters: at 0, a reload that jumped back to the top would pass unnoticed.
        table->setCurrentIndex(table->model()->index(30, ParticipantsTableModel::PaymentsColumn));
        table->scrollTo(table->currentIndex());
        const int scrolled = table->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        const int tabHeight = tab->height();
        QTest::mouseClick(buttonNamed(tab, QStringLiteral("Refresh")), Qt::LeftButton);
        // Loading has begun by the time the click returns, so the height can be compared while the
        // old content is being replaced.
        QVERIFY(tab->isLoading());
        QCOMPARE(tab->height(), tabHeight); // the page round it does not shrink meanwhile
        QTRY_VERIFY(!tab->isLoading());
        QCOMPARE(table->verticalScrollBar()->value(), scrolled);
        // Two indexes are equal only if they belong to the same model object, so a reload has to
        // refill the table and its model and not replace them.
        QCOMPARE(table->currentIndex(), table->model()->index(30, ParticipantsTableModel::PaymentsColumn));
    }

    // A long e-mail is cut in the middle with "…", drawn or shown by widgets, the whole address its tooltip.
    void aLongAddressIsElided() {
        Fixture fixture;
        // The tags inside the address check that it is treated as plain text. Qt would otherwise
        // guess rich text from them, in the label as well as in the tooltip, and swallow the
        // "<b>".
        const QString address = QStringLiteral("a.very.long.address.of.a.participant.with.<b>many</b>.parts@example.test");
        fixture.plans["plans"][0]["booking"]["contact_email"] = address.toStdString();
        TripParticipants* tab = fixture.tab();
        pointAt(tab, 0);
        auto* email = tab->table()->cellWidget(0, ParticipantsTableModel::CustomerColumn)->findChild<QLabel*>(
            QStringLiteral("ParticipantEmail"));
        QVERIFY(email);
        QVERIFY2(email->text().contains(QChar(0x2026)), qPrintable(email->text()));
        QVERIFY(email->text().startsWith(QStringLiteral("a.very")));
        QVERIFY(email->text().endsWith(QStringLiteral("example.test")));
        QCOMPARE(email->textFormat(), Qt::PlainText);
        QCOMPARE(email->toolTip(), plainToolTip(address));
        // The label has to end inside its column; an address that is merely clipped at the cell's
        // edge would fail here.
        QVERIFY(email->geometry().right() < tab->table()->columnWidth(0));
        // Assistive technology reads the whole address.
        QCOMPARE(cellOf(tab, 0, ParticipantsTableModel::CustomerColumn)->text(QAccessible::Name),
                 QStringLiteral("Ana Ruiz, ") + address);
    }

    void aFailedLoadShowsItsLineAndRefreshRecovers() {
        Fixture fixture;
        // The replies are given in turn: the first load gets the 500, the load after Refresh gets
        // the plans.
        fixture.api.route("GET", plansPath, QList<FakeResponse>{FakeResponse::json(500, "{}"), jsonReply(fixture.plans)});
        TripParticipants* tab = fixture.tab();
        QCOMPARE(errorLine(tab), QStringLiteral("Could not load participants: Bad state: Could not load trip financial "
                                                "data (500)."));
        QVERIFY(summary(tab).isEmpty());
        // A failed load leaves neither summary nor table, only the heading and the error line; an
        // empty table could be read as a trip without bookings.
        QVERIFY(!tab->table()->isVisibleTo(tab));
        QCOMPARE(shownTextStartingWith(tab, "Participants"), QStringLiteral("Participants & payments"));

        QTest::mouseClick(buttonNamed(tab, QStringLiteral("Refresh")), Qt::LeftButton);
        QVERIFY(tab->isLoading());
        QTRY_VERIFY(!tab->isLoading());
        QVERIFY(errorLine(tab).isEmpty());
        QCOMPARE(summary(tab), QStringLiteral("1 confirmed bookings · $1,400.00 paid · $4,000.00 remaining"));
        QVERIFY(tab->table()->isVisibleTo(tab));
    }

    void aTripWithoutBookingsSaysSo() {
        Fixture fixture;
        // An empty list is a successful load with a line of its own, not an error, and zero
        // bookings give no summary.
        fixture.plans["plans"] = Json::array();
        TripParticipants* tab = fixture.tab();
        QCOMPARE(shownTextStartingWith(tab, "No bookings"), QStringLiteral("No bookings for this trip yet."));
        QVERIFY(summary(tab).isEmpty());
    }

    // Refresh pressed twice: the first load's answer comes last and is dropped.
    void onlyTheNewestLoadIsDrawn() {
        Fixture fixture;
        TripParticipants* tab = fixture.tab();
        int asked = 0;
        // Set after the tab's first load, so the count starts with the first Refresh. That request
        // gets "Old Answer" 600 ms late and the next one "New Answer" at once, which makes the
        // answers arrive in reverse order.
        fixture.api.route("GET", plansPath, [&fixture, &asked](const RecordedRequest&) {
            Json reply = fixture.plans;
            FakeResponse response;
            if (++asked == 1) {
                reply["plans"][0]["booking"]["contact_name"] = "Old Answer";
                response = jsonReply(reply);
                response.delay = std::chrono::milliseconds(600);
            } else {
                reply["plans"][0]["booking"]["contact_name"] = "New Answer";
                response = jsonReply(reply);
            }
            return response;
        });
        QPushButton* refresh = buttonNamed(tab, QStringLiteral("Refresh"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        // The first request must have reached the service before the second press, or the two
        // could be counted in the wrong order and swap their answers.
        QTRY_COMPARE(asked, 1);
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY(!tab->isLoading());
        const auto name = [tab] { return tab->table()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(); };
        QCOMPARE(name(), QStringLiteral("New Answer, ana@example.test"));
        // Three task requests are expected: one from opening the tab and one for each Refresh. The
        // short wait after it gives the late answer time to be drawn, if it were not dropped,
        // before the name is checked a second time.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.requests("GET", tasksPath), 3, 3000); // the first load has ended too
        QTest::qWait(50);
        QCOMPARE(name(), QStringLiteral("New Answer, ana@example.test"));
        QVERIFY(!tab->isLoading());
    }

    void theTasksCellOpensTheDetailOnlyWithTasks() {
        Fixture fixture;
        TripParticipants* tab = fixture.tab();
        // Ben Ode has none: his cell does nothing.
        QScrollArea* none = tasksCell(tab, 1);
        QVERIFY(none);
        QCOMPARE(none->focusPolicy(), Qt::NoFocus);
        // The click goes to the viewport, because a scroll area receives its mouse events there. A
        // dialog could open with a delay, so the test waits a moment before it states that none
        // did.
        QTest::mouseClick(none->viewport(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(!shownDialog(QStringLiteral("TripTaskDetail")));

        QTest::mouseClick(tasksCell(tab, 0)->viewport(), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripTaskDetail"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Intake & preparation"));
        QCOMPARE(dialog->parentWidget(), &fixture.window);
        QStringList texts;
        // The labels come in the order in which they were added to the dialog, so the list reads
        // like the dialog from top to bottom. Hidden labels would be listed too.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        // An open intake lists its questions with "Awaiting submission", a completed one with its
        // answers. The entry without a definition still gets its two lines, with an empty title
        // and an empty completion date.
        QCOMPARE(texts, (QStringList{"Intake & preparation",
                                     "Packing list", "Due 2027-05-20 · Not completed", "Bring a headlamp.",
                                     "Travel intake", "Due 2027-04-10 · Not completed",
                                     "Dietary needs", "Awaiting submission",
                                     "Backcountry experience", "Awaiting submission",
                                     "Emergency contact", "Awaiting submission",
                                     "Medical intake", "Due 2027-04-01 · Completed 2027-03-30",
                                     "Dietary needs", "Vegetarian",
                                     "Backcountry experience", "Not answered · Ten ski tours",
                                     "Emergency contact", "Li Ruiz\n+1 555 0100",
                                     "", "Due 2027-04-02 · Completed "}));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripTaskDetail")));

        // The cell is fetched again, since the row may have lost its widgets while the dialog was
        // open.
        QTest::mouseClick(tasksCell(tab, 0)->viewport(), Qt::LeftButton);
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripTaskDetail"))));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Close")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripTaskDetail")));
    }

    void aSucceededCollectionShowsTheResultAndReloads() {
        Fixture fixture;
        TripParticipants* tab = fixture.tab();
        QTest::mouseClick(collectButton(tab), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripBalanceCollection"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Collect final balance"));
        QCOMPARE(dialog->parentWidget(), &fixture.window);
        QCOMPARE(shownText(dialog, "CollectionAmount"), QStringLiteral("$4,000.00"));
        QCOMPARE(shownTextStartingWith(dialog, "Original"), QStringLiteral("Original due date: 2027-05-01"));
        QCOMPARE(shownTextStartingWith(dialog, "Saved card"), QStringLiteral("Saved card: visa •••• 4242"));
        QPushButton* confirm = confirmButton(dialog);
        QCOMPARE(confirm->accessibleName(), QStringLiteral("Collect due balance in sandbox"));

        QTest::mouseClick(confirm, Qt::LeftButton);
        TripBalanceCollection* collection = collectionShown();
        // The dialog turns busy within the click itself. Both buttons are disabled from then on,
        // so a second press cannot send the collection twice.
        QVERIFY(collection->isBusy());
        QCOMPARE(confirm->accessibleName(), QStringLiteral("Checking and collecting…"));
        QVERIFY(!confirm->isEnabled());
        QVERIFY(!buttonNamed(dialog, QStringLiteral("Close"))->isEnabled());
        QTRY_VERIFY(!collection->isBusy());

        QCOMPARE(fixture.requests("POST", collectPath), 1);
        // The body is compared byte for byte, so the order of the keys, the contract version and
        // the mode are all part of what is checked.
        QCOMPARE(fixture.api.requests("POST", collectPath).first().body,
                 QByteArray(R"({"contract_version":"tarnwick-booking-collection-v1","mode":"sandbox"})"));
        QCOMPARE(shownText(dialog, "CollectionStatus"), QStringLiteral("Payment verified."));
        QCOMPARE(shownTextStartingWith(dialog, "Paid so far"), QStringLiteral("Paid so far: $5,400.00"));
        QCOMPARE(shownTextStartingWith(dialog, "Remaining"), QStringLiteral("Remaining: $0.00"));
        QCOMPARE(shownTextStartingWith(dialog, "Payment amount"), QStringLiteral("Payment amount: $4,000.00"));
        QCOMPARE(shownTextStartingWith(dialog, "Payment reference"),
                 QStringLiteral("Payment reference: 1a2b3c4d-0000-4000-8000-000000000003"));
        QCOMPARE(shownTextStartingWith(dialog, "Verified"), QStringLiteral("Verified: 2027-05-01T08:00:00Z"));
        QVERIFY(!confirm->isVisible());
        QVERIFY(shownText(dialog, "CollectionError").isEmpty());
        QVERIFY(shownText(dialog, "CollectionNotice").isEmpty());

        // The table behind has reloaded: the booking is paid, nothing is due.
        QCOMPARE(fixture.requests("GET", plansPath), 2);
        QCOMPARE(summary(tab), QStringLiteral("1 confirmed bookings · $5,400.00 paid · $0.00 remaining"));
        QVERIFY(!collectButton(tab));

        // A held result is final.
        collection->collect();
        QTest::qWait(50);
        QCOMPARE(fixture.requests("POST", collectPath), 1);
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Close")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripBalanceCollection")));
    }

    void aFailedCollectionCanBeCheckedAgain() {
        Fixture fixture;
        FakeResponse slow = FakeResponse::json(200, collectionReply);
        slow.delay = std::chrono::milliseconds(400);
        // The first reply fails; the second is held back 400 ms, so the checks right after the
        // second press find the collection still running.
        fixture.api.route("POST", collectPath, QList<FakeResponse>{FakeResponse::json(502, "{}"), slow});
        TripParticipants* tab = fixture.tab();
        QTest::mouseClick(collectButton(tab), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripBalanceCollection"))));
        QPushButton* confirm = confirmButton(dialog);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(!collectionShown()->isBusy());
        QCOMPARE(shownText(dialog, "CollectionError"),
                 QStringLiteral("Bad state: Collection was not confirmed. Refresh the booking or check this same balance "
                                "again; no payment success is assumed. (502)"));
        QCOMPARE(confirm->accessibleName(), QStringLiteral("Check this same balance again"));
        QVERIFY(confirm->isEnabled());
        QVERIFY(buttonNamed(dialog, QStringLiteral("Close"))->isEnabled());
        QCOMPARE(shownText(dialog, "CollectionAmount"), QStringLiteral("$4,000.00"));
        // A failed collection does not reload the table, so the only plan request is the one from
        // opening the tab.
        QCOMPARE(fixture.requests("GET", plansPath), 1);

        // Pressed again: the red text goes at once, a second collection of the same booking is sent.
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(shownText(dialog, "CollectionError").isEmpty());
        QCOMPARE(confirm->accessibleName(), QStringLiteral("Checking and collecting…"));
        QTRY_VERIFY(!collectionShown()->isBusy());
        QCOMPARE(fixture.requests("POST", collectPath), 2);
        QCOMPARE(shownText(dialog, "CollectionStatus"), QStringLiteral("Payment verified."));
    }

    void aFailedReloadKeepsTheResult() {
        Fixture fixture;
        TripParticipants* tab = fixture.tab();
        // Replaced after the first load has ended, so the table starts out filled and only the
        // reload after the collection fails.
        fixture.api.route("GET", plansPath, FakeResponse::json(503, "{}"));
        QTest::mouseClick(collectButton(tab), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripBalanceCollection"))));
        QTest::mouseClick(confirmButton(dialog), Qt::LeftButton);
        QTRY_VERIFY(!collectionShown()->isBusy());
        QCOMPARE(shownText(dialog, "CollectionStatus"), QStringLiteral("Payment verified."));
        // The failed reload is told as a notice, apart from the error text, because the payment
        // itself went through. Nothing in the dialog may suggest collecting again, so the confirm
        // button stays hidden.
        QCOMPARE(shownText(dialog, "CollectionNotice"),
                 QStringLiteral("The collection result is available, but the participant table could not refresh. "
                                "Refresh the trip after closing."));
        QVERIFY(shownText(dialog, "CollectionError").isEmpty());
        QVERIFY(buttonNamed(dialog, QStringLiteral("Close"))->isEnabled());
        QVERIFY(!confirmButton(dialog)->isVisible());
        QCOMPARE(errorLine(tab),
                 QStringLiteral("Could not load participants: Bad state: Could not load trip financial data (503)."));
    }

    void aBusyCollectionCannotBeDismissed() {
        Fixture fixture;
        ManualGate gate;
        TripParticipantsOperations operations = fixture.operations();
        // The lambda copies the real operation before it replaces it, so the wrapper does not call
        // itself. Its captures live in the lambda object and not in the coroutine, so that object
        // and the gate must both outlast the wait.
        operations.collect = [&gate, collect = operations.collect](QString booking) -> QCoro::Task<Json> {
            co_await gate.opened();
            co_return co_await collect(booking);
        };
        TripParticipants* tab = fixture.tab(operations);
        QTest::mouseClick(collectButton(tab), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripBalanceCollection"))));
        QTest::mouseClick(confirmButton(dialog), Qt::LeftButton);
        // One waiter at the gate proves that the collection has started and is held there, so each
        // attempt to dismiss below meets a busy dialog.
        QCOMPARE(gate.waiting(), 1);

        QTest::keyClick(dialog, Qt::Key_Escape);
        // `close` returns false when the dialog ignores the close event. Escape, the disabled
        // Close button and a direct `reject` are tried as well, since a dialog can be left by each
        // of these ways.
        QVERIFY(!dialog->close()); // the title bar's close
        QPushButton* close = buttonNamed(dialog, QStringLiteral("Close"));
        QTest::mouseClick(close, Qt::LeftButton);
        dialog->reject();
        QTest::qWait(50);
        QCOMPARE(shownDialog(QStringLiteral("TripBalanceCollection")), dialog);

        gate.open();
        QTRY_VERIFY(!collectionShown()->isBusy());
        QVERIFY(close->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripBalanceCollection")));
    }

    // The tab goes (another tab shown) while the collection runs: the dialog,
    // owned by the window, stays and shows the result; nothing is reloaded.
    void leavingTheTabKeepsTheDialog() {
        Fixture fixture;
        // Here the tab is built by the editor and does not use the fixture's fixed clock. With the
        // usual date of 2027-05-01 the balance would not yet be due before that day, and there
        // would be no button to click.
        fixture.plans["plans"][0]["final_payment"]["due_date"] = "2020-01-01"; // the editor's clock is today's
        std::unique_ptr<EditorState> state =
            stateWithTrips(Json::array({tripRecord(tripId, QStringLiteral("Alpine Medicine"), QStringLiteral("June 2027"), {})}));
        ManualGate gate;
        fixture.bindings.trip = tripWithId(*state, tripId);
        fixture.bindings.state = state.get();
        fixture.bindings.websiteLoaded = [] { return true; };
        fixture.bindings.inSavedCatalog = [] { return false; };
        fixture.bindings.busy = [] { return false; };
        // The real binding is copied first, so the wrapper set next ends in the real request once
        // the gate opens.
        const auto collect = fixture.bindings.collectTripBalance;
        fixture.bindings.collectTripBalance = [&gate, collect](QString booking) -> QCoro::Task<Json> {
            co_await gate.opened();
            co_return co_await collect(booking);
        };
        state->openTrip(fixture.bindings.trip);
        auto* editor = new TripEditor(fixture.bindings);
        fixture.window.layout()->addWidget(editor);
        fixture.window.show();
        editor->selectTab(TripEditor::Participants);
        // The guarded pointer turns null when the tab is destroyed, which is how the test knows
        // below that the tab has really gone and is not merely hidden.
        QPointer<TripParticipants> tab = qobject_cast<TripParticipants*>(editor->tabView());
        QVERIFY(tab);
        QTRY_VERIFY(!tab->isLoading());
        QTest::mouseClick(collectButton(tab), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripBalanceCollection"))));
        QTest::mouseClick(confirmButton(dialog), Qt::LeftButton);

        // Leaves the tab while the gate still holds the collection, so the result arrives only
        // after the table that started it has been destroyed.
        editor->selectTab(TripEditor::Details);
        QTRY_VERIFY(!tab);
        gate.open();
        QTRY_VERIFY(!collectionShown()->isBusy());
        QCOMPARE(shownDialog(QStringLiteral("TripBalanceCollection")), dialog);
        QCOMPARE(shownText(dialog, "CollectionStatus"), QStringLiteral("Payment verified."));
        // With no table left there is nothing to reload: no notice about a failed refresh appears,
        // and the count of plan requests stays at 1.
        QVERIFY(shownText(dialog, "CollectionNotice").isEmpty());
        QVERIFY(buttonNamed(dialog, QStringLiteral("Close"))->isEnabled());
        QCOMPARE(fixture.requests("GET", plansPath), 1);
        // `state` is declared after `fixture` and so is destroyed first, while the fixture's
        // window would still hold the editor. Deleting the editor here keeps it from outliving the
        // state it refers to.
        delete editor; // before the editor state it shows
    }
};

// Creates the `QApplication` and runs the private slots in the order they are declared. The class
// with `Q_OBJECT` is defined in a source file and not in a header, so its moc file has to be
// included after it.
QTEST_MAIN(TripParticipantsTest)
#include "trip-participants-test.moc"
