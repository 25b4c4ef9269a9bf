// The Participants tab, its task detail and its balance collection, used as a
// user would against the fake finance service on loopback, through the trip
// editor's real finance bindings.
#include "support/fake-http-service.h"
#include "support/find-widgets.h"
#include "support/manual-gate.h"
#include "support/trip-finance-fixtures.h"
#include "support/trip-fixtures.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/controls/editor-controls.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
#include "website-editor/shared-pages/workspace/workspace-session.h"
#include "website-editor/trips/trip-balance-collection.h"
#include "website-editor/trips/trip-editor.h"
#include "website-editor/trips/trip-participants.h"

#include <QAccessible>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <ctime>

using namespace tripFinance;

namespace {

const QString otherBooking = QStringLiteral("0b7c5a5e-1f1d-4c3a-9b2e-000000000002");
const QString tripPath = QStringLiteral("/sandbox/ops/trips/trip-alpine");
const QString plansPath = tripPath + QStringLiteral("/trip-plans");
const QString tasksPath = tripPath + QStringLiteral("/tasks");
const QString collectPath = tripPath + QStringLiteral("/bookings/") + bookingId + QStringLiteral("/collect-final-payment");
// The day Ana Ruiz's final balance falls due.
const QDateTime dueDay(QDate(2027, 5, 1), QTime(12, 0), Qt::UTC);

// Ana Ruiz's booking (automatic terms with consent, $4,000.00 due on May 1,
// 2027, three payments: more than her row shows) and Ben Ode's checkout, still
// pending, without terms or payments.
Json twoPlans() {
    Json reply = parseJson(planReply);
    reply["plans"][0]["payments"].push_back(Json{{"payment_id", "1a2b3c4d-0000-4000-8000-000000000004"},
                                                 {"status", "failed"},
                                                 {"verified_at", nullptr},
                                                 {"amount", 400000}});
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
    pending["final_payment"] = nullptr;
    pending["payments"] = Json::array();
    reply["plans"].push_back(std::move(pending));
    return reply;
}

// The same after the collection charged Ana Ruiz's balance.
Json collectedPlans() {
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
    const std::string ana = bookingId.toStdString();
    const Json questions = Json::array(
        {{{"id", "q-diet"}, {"label", "Dietary needs"}, {"type", "text"}},
         {{"id", "q-experience"},
          {"label", "Backcountry experience"},
          {"type", "choice"},
          {"choices", Json::array({{{"id", "some"}, {"label", "A few trips"}}})}},
         {{"id", "q-contact"}, {"label", "Emergency contact"}, {"type", "emergency_contact"}}});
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

FakeResponse jsonReply(const Json& body) {
    return FakeResponse::json(200, encodeJson(body));
}

// A session that is always there: the finance bindings take its token.
QCoro::Task<std::optional<OpsSession>> storedSession() {
    co_return OpsSession(QStringLiteral("finance-token"), QStringLiteral("ops@tarnwick.test"));
}

QCoro::Task<std::optional<OpsSession>> noSignIn(QWidget*) {
    co_return std::nullopt;
}

// The push buttons below `node` on the accessibility tree, as "name — description".
void collectButtons(QAccessibleInterface* node, QStringList& found, int depth = 0) {
    if (!node || depth > 40)
        return;
    if (node->role() == QAccessible::Button)
        found << node->text(QAccessible::Name) + QStringLiteral(" — ") + node->text(QAccessible::Description);
    for (int i = 0; i < node->childCount(); ++i)
        collectButtons(node->child(i), found, depth + 1);
}

// The finance service of the trip, the console's window and the tab's bindings.
struct Fixture {
    FakeHttpService api;
    QWidget window;
    OpsConnection* connection = nullptr;
    TripEditorBindings bindings;
    Json plans = twoPlans();
    Json tasks = ::tasks();

    Fixture() {
        window.resize(1280, 860);
        new QVBoxLayout(&window);
        connection = new OpsConnection(&window, &storedSession, &noSignIn);
        bindings.tripId = tripId;
        Settings settings = Settings::build();
        settings.apiBaseUrl = api.url();
        bindTripStores(bindings, connection, settings, {});
        api.route("GET", plansPath, [this](const RecordedRequest&) { return jsonReply(plans); });
        api.route("GET", tasksPath, [this](const RecordedRequest&) {
            return jsonReply(Json{{"contract_version", "tarnwick-booking-tasks-v1"}, {"mode", "sandbox"}, {"tasks", tasks}});
        });
        api.route("POST", collectPath, [this](const RecordedRequest&) {
            plans = collectedPlans();
            return FakeResponse::json(200, collectionReply);
        });
    }

    TripParticipantsOperations operations() const {
        return {bindings.loadTripParticipants, bindings.loadTripPaymentReview, bindings.refundTripPayment,
                bindings.submitTripDisputeEvidence, bindings.collectTripBalance};
    }

    // The tab in the window, its first load ended.
    TripParticipants* tab(TripParticipantsOperations operations) {
        auto* made = new TripParticipants(std::move(operations), QStringLiteral("trip-participants-") + tripId,
                                          [] { return dueDay; }, &window);
        window.layout()->addWidget(made);
        window.show();
        if (!QTest::qWaitFor([made] { return !made->isLoading(); }))
            qWarning("the tab's load did not end");
        return made;
    }
    TripParticipants* tab() { return tab(operations()); }

    int requests(const QByteArray& method, const QString& path) const { return int(api.requests(method, path).size()); }
};

// Ana Ruiz's tasks cell, or null while her row has no widgets.
QScrollArea* tasksCell(TripParticipants* tab, int row) {
    QWidget* cell = tab->table()->cellWidget(row, TripParticipants::TasksColumn);
    return cell ? cell->findChild<QScrollArea*>(QStringLiteral("ParticipantTasks")) : nullptr;
}

QPushButton* collectButton(TripParticipants* tab) {
    return tab->findChild<QPushButton*>(QStringLiteral("collect-balance-") + bookingId);
}

QString errorLine(QWidget* root) {
    auto* label = root->findChild<QLabel*>(QStringLiteral("ParticipantsError"));
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

QString summary(QWidget* root) {
    auto* label = root->findChild<QLabel*>(QStringLiteral("ParticipantsSummary"));
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// The collection dialog open on the screen and its content.
TripBalanceCollection* collectionShown() {
    QDialog* dialog = shownDialog(QStringLiteral("TripBalanceCollection"));
    return dialog ? dialog->findChild<TripBalanceCollection*>() : nullptr;
}

QPushButton* confirmButton(QDialog* dialog) {
    return dialog->findChild<QPushButton*>(QStringLiteral("confirm-due-balance"));
}

} // namespace

class TripParticipantsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // A fixed zone five hours behind UTC, without daylight saving time.
        qputenv("TZ", "TST5");
        tzset();
        qApp->setStyleSheet(opsStyleSheet());
    }

    void cleanup() { closeDialogsLeftOpen(); }

    void theTableShowsEveryBooking() {
        Fixture fixture;
        TripParticipants* tab = fixture.tab();
        QCOMPARE(tab->objectName(), QStringLiteral("trip-participants-trip-alpine"));
        QCOMPARE(summary(tab), QStringLiteral("1 confirmed bookings · $1,400.00 paid · $4,000.00 remaining"));
        const QAbstractItemModel* model = tab->table()->model();
        QCOMPARE(model->rowCount(), 2);
        QStringList headings;
        QStringList ana;
        QStringList ben;
        for (int column = 0; column < model->columnCount(); ++column) {
            headings << model->headerData(column, Qt::Horizontal).toString();
            ana << model->index(0, column).data(Qt::AccessibleTextRole).toString();
            ben << model->index(1, column).data(Qt::AccessibleTextRole).toString();
        }
        QCOMPARE(headings, (QStringList{"Customer", "Booking", "Spots", "Total", "Paid", "Remaining", "Final payment due",
                                        "Saved payment terms", "Saved card", "Payments / dates",
                                        "Intake / preparation tasks"}));
        QCOMPARE(ana, (QStringList{"Ana Ruiz, ana@example.test", "Confirmed", "2", "$5,400.00", "$1,400.00",
                                   "$4,000.00", "2027-05-01", "Automatic · authorized", "VISA •••• 4242, Expires 12/2030",
                                   "$1,400.00 · succeeded, 2026-01-10; $4,000.00 · pending, Awaiting verification; "
                                   "$4,000.00 · failed, Awaiting verification",
                                   "○ Packing list · Due 2027-05-20; ○ Travel intake · Due 2027-04-10; ✓ Medical "
                                   "intake · Due 2027-04-01 · Completed 2027-03-30; ✓  · Due 2027-04-02 · Completed "}));
        QCOMPARE(ben, (QStringList{"Ben Ode, ben@example.test", "Checkout pending", "2", "$5,400.00", "$0.00",
                                   "$5,400.00", "—", "No saved terms", "—", "", "No assigned tasks"}));

        // Only a balance due now has its button; each payment has one, named by its payment.
        QVERIFY(collectButton(tab));
        QCOMPARE(tab->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^collect-balance-"))).size(), 1);
        QVERIFY(tab->findChild<QPushButton*>(QStringLiteral("review-payment-") + paymentId));
        QVERIFY(tab->findChild<QWidget*>(QStringLiteral("participant-") + bookingId));
        QVERIFY(tab->findChild<QWidget*>(QStringLiteral("participant-") + otherBooking));
        for (int row = 0; row < 2; ++row) {
            const int height = tab->table()->rowHeight(row);
            QVERIFY2(height >= 72 && height <= 132, qPrintable(QString::number(height)));
        }

        // Payment details opens the payment's review.
        QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("review-payment-") + paymentId), Qt::LeftButton);
        QTRY_VERIFY(shownDialog(QStringLiteral("TripPaymentReview")));
    }

    void theButtonsAreOnTheAccessibilityTree() {
        Fixture fixture;
        TripParticipants* tab = fixture.tab();
        QStringList buttons;
        collectButtons(QAccessible::queryAccessibleInterface(tab->table()), buttons);
        QCOMPARE(buttons, (QStringList{
                              "Collect due balance — Collects the remaining $4,000.00 of Ana Ruiz’s booking",
                              "Payment details — Payment of $1,400.00 · succeeded, 2026-01-10 by Ana Ruiz",
                              "Payment details — Payment of $4,000.00 · pending, Awaiting verification by Ana Ruiz",
                              "Payment details — Payment of $4,000.00 · failed, Awaiting verification by Ana Ruiz"}));
        // A button's way up the tree passes its cell and the table.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(collectButton(tab));
        QAccessibleInterface* cell = button;
        while (cell && cell->role() != QAccessible::Cell)
            cell = cell->parent();
        QVERIFY(cell && cell->tableCellInterface());
        QCOMPARE(cell->tableCellInterface()->rowIndex(), 0);
        QCOMPARE(cell->tableCellInterface()->columnIndex(), int(TripParticipants::RemainingColumn));
        QCOMPARE(cell->parent(), QAccessible::queryAccessibleInterface(tab->table()));
        QCOMPARE(cell->tableCellInterface()->columnHeaderCells().first()->text(QAccessible::Name),
                 QStringLiteral("Remaining"));
        QCOMPARE(cell->parent()->tableInterface()->cellAt(1, TripParticipants::BookingColumn)->text(QAccessible::Name),
                 QStringLiteral("Checkout pending"));
    }

    void theKeyboardReachesEveryControl() {
        Fixture fixture;
        TripParticipants* tab = fixture.tab();
        QPushButton* refresh = buttonNamed(tab, QStringLiteral("Refresh"));
        giveKeyboard(refresh);
        const auto name = [&fixture] {
            QWidget* focus = keyboardFocus(&fixture.window);
            return focus->objectName();
        };
        QStringList reached;
        for (int step = 0; step < 7; ++step) {
            QTest::keyClick(keyboardFocus(&fixture.window), Qt::Key_Tab);
            reached << name();
        }
        QCOMPARE(reached, (QStringList{QStringLiteral("collect-balance-") + bookingId, "ParticipantPayments",
                                       QStringLiteral("review-payment-") + paymentId,
                                       "review-payment-1a2b3c4d-0000-4000-8000-000000000002",
                                       "review-payment-1a2b3c4d-0000-4000-8000-000000000004", "ParticipantTasks",
                                       "ParticipantsRefresh"}));
        // Back again from the tasks cell, then Return on it opens the task detail.
        tasksCell(tab, 0)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(keyboardFocus(&fixture.window), Qt::Key_Backtab);
        QCOMPARE(name(), QStringLiteral("review-payment-1a2b3c4d-0000-4000-8000-000000000004"));
        QTest::keyClick(keyboardFocus(&fixture.window), Qt::Key_Tab);
        QCOMPARE(keyboardFocus(&fixture.window), tasksCell(tab, 0));
        QTest::keyClick(keyboardFocus(&fixture.window), Qt::Key_Return);
        QTRY_VERIFY(shownDialog(QStringLiteral("TripTaskDetail")));
        rejectShownDialogs();
        // Space on "Collect due balance" opens the collection.
        collectButton(tab)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(collectButton(tab), Qt::Key_Space);
        QTRY_VERIFY(shownDialog(QStringLiteral("TripBalanceCollection")));
    }

    void aFailedLoadShowsItsLineAndRefreshRecovers() {
        Fixture fixture;
        fixture.api.route("GET", plansPath, QList<FakeResponse>{FakeResponse::json(500, "{}"), jsonReply(fixture.plans)});
        TripParticipants* tab = fixture.tab();
        QCOMPARE(errorLine(tab), QStringLiteral("Could not load participants: Bad state: Could not load trip financial "
                                                "data (500)."));
        QVERIFY(summary(tab).isEmpty());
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
        QTRY_COMPARE(asked, 1);
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY(!tab->isLoading());
        const auto name = [tab] { return tab->table()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(); };
        QCOMPARE(name(), QStringLiteral("New Answer, ana@example.test"));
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
        QTest::mouseClick(none->viewport(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(!shownDialog(QStringLiteral("TripTaskDetail")));

        QTest::mouseClick(tasksCell(tab, 0)->viewport(), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripTaskDetail"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Intake & preparation"));
        QCOMPARE(dialog->parentWidget(), &fixture.window);
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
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
        QVERIFY(collection->isBusy());
        QCOMPARE(confirm->accessibleName(), QStringLiteral("Checking and collecting…"));
        QVERIFY(!confirm->isEnabled());
        QVERIFY(!buttonNamed(dialog, QStringLiteral("Close"))->isEnabled());
        QTRY_VERIFY(!collection->isBusy());

        QCOMPARE(fixture.requests("POST", collectPath), 1);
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
        fixture.api.route("GET", plansPath, FakeResponse::json(503, "{}"));
        QTest::mouseClick(collectButton(tab), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripBalanceCollection"))));
        QTest::mouseClick(confirmButton(dialog), Qt::LeftButton);
        QTRY_VERIFY(!collectionShown()->isBusy());
        QCOMPARE(shownText(dialog, "CollectionStatus"), QStringLiteral("Payment verified."));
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
        operations.collect = [&gate, collect = operations.collect](QString booking) -> QCoro::Task<Json> {
            co_await gate.opened();
            co_return co_await collect(booking);
        };
        TripParticipants* tab = fixture.tab(operations);
        QTest::mouseClick(collectButton(tab), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripBalanceCollection"))));
        QTest::mouseClick(confirmButton(dialog), Qt::LeftButton);
        QCOMPARE(gate.waiting(), 1);

        QTest::keyClick(dialog, Qt::Key_Escape);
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
        fixture.plans["plans"][0]["final_payment"]["due_date"] = "2020-01-01"; // the editor's clock is today's
        std::unique_ptr<EditorState> state =
            stateWithTrips(Json::array({tripRecord(tripId, QStringLiteral("Alpine Medicine"), QStringLiteral("June 2027"), {})}));
        ManualGate gate;
        fixture.bindings.trip = tripWithId(*state, tripId);
        fixture.bindings.state = state.get();
        fixture.bindings.websiteLoaded = [] { return true; };
        fixture.bindings.inSavedCatalog = [] { return false; };
        fixture.bindings.busy = [] { return false; };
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
        QPointer<TripParticipants> tab = qobject_cast<TripParticipants*>(editor->tabView());
        QVERIFY(tab);
        QTRY_VERIFY(!tab->isLoading());
        QTest::mouseClick(collectButton(tab), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripBalanceCollection"))));
        QTest::mouseClick(confirmButton(dialog), Qt::LeftButton);

        editor->selectTab(TripEditor::Details);
        QTRY_VERIFY(!tab);
        gate.open();
        QTRY_VERIFY(!collectionShown()->isBusy());
        QCOMPARE(shownDialog(QStringLiteral("TripBalanceCollection")), dialog);
        QCOMPARE(shownText(dialog, "CollectionStatus"), QStringLiteral("Payment verified."));
        QVERIFY(shownText(dialog, "CollectionNotice").isEmpty());
        QVERIFY(buttonNamed(dialog, QStringLiteral("Close"))->isEnabled());
        QCOMPARE(fixture.requests("GET", plansPath), 1);
        delete editor; // before the editor state it shows
    }
};

QTEST_MAIN(TripParticipantsTest)
#include "trip-participants-test.moc"
