// A payment's details, its refunds and its dispute evidence, used as a user
// would against the fake finance service on loopback, through the trip
// editor's real finance bindings.
#include "support/fake-http-service.h"
#include "support/find-widgets.h"
#include "support/manual-gate.h"
#include "support/participants-rows.h"
#include "support/tab-walk.h"
#include "support/trip-finance-fixtures.h"
#include "support/trip-finance-screen.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
#include "website-editor/shared-pages/workspace/workspace-session.h"
#include "website-editor/trips/trip-dispute-evidence.h"
#include "website-editor/trips/trip-participants.h"
#include "website-editor/trips/trip-payment-review.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>
#include <ctime>
#include <optional>
#include <xcb/xcb.h>

using namespace tripFinance;

namespace {

// The names on the accessibility bus of the controls a walk met, each once, in order.
QStringList namesOf(const TabWalk& walk) {
    // A control deleted since the walk leaves a null QPointer. It is read as an empty name and
    // kept as one entry, so a comparison with the expected names shows it instead of passing over
    // it.
    QStringList names;
    for (const QPointer<QWidget>& control : walk.visited) {
        QAccessibleInterface* node = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
        const QString name = node ? node->text(QAccessible::Name) : QString();
        if (!names.contains(name))
            names << name;
    }
    return names;
}

// The routes of the fixture and the counts of recorded requests share these paths. The dispute id
// du_1 in the last one is also the ending of widget names such as submit-evidence-du_1.
const QString paymentPath = tripPath + QStringLiteral("/payments/") + paymentId;
const QString reviewPath = paymentPath + QStringLiteral("/review");
const QString refundPath = paymentPath + QStringLiteral("/refunds");
const QString evidencePath = paymentPath + QStringLiteral("/disputes/du_1/evidence");

// The receipt of the refund command `body`, as the service answers it.
FakeResponse refundAnswer(const QByteArray& body) {
    // The request id and the amount come from the command itself, so one route serves each amount
    // the tests type: 50 comes back as the receipt's $50.00. The other fields stay as the canned
    // receipt has them.
    const Json command = parseJson(body);
    Json receipt = parseJson(refundReceipt);
    receipt["request_id"] = command["request_id"];
    receipt["refund"]["amount"] = command["amount"];
    return jsonReply(receipt, 201);
}

// Only the request id has to be echoed here; the rest of the receipt, such as the dispute's
// status, is the same for each submission.
FakeResponse evidenceAnswer(const QByteArray& body) {
    Json receipt = parseJson(evidenceReceipt);
    receipt["request_id"] = parseJson(body)["request_id"];
    return jsonReply(receipt);
}

// Asks the window system, as its title bar's close button does, to close `window`.
void askWindowSystemToClose(QWidget* window) {
    // The interface is null unless Qt runs on its X11 platform. A failed QVERIFY2 returns from
    // this helper only, so the calling test runs on although it is already marked as failed.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY2(x11, "the tests run on an X display");
    xcb_connection_t* connection = x11->connection();
    // Looks up the number the X server keeps for a name. The call waits for the server's reply,
    // which xcb allocates with malloc, hence free(). A null reply gives XCB_ATOM_NONE.
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return found;
    };
    // A window manager asks for a close with a WM_PROTOCOLS client message that carries
    // WM_DELETE_WINDOW; the window may refuse it. Format 32 means the data is read as 32-bit
    // words: the protocol first, then the time.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the test's own process.
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // xcb buffers requests, so without the flush the message might not leave before the checks.
    // The wait then runs Qt's event loop to let the close be handled. It has a fixed length
    // because a refused close gives nothing to wait for.
    xcb_flush(connection);
    QTest::qWait(200);
}

// Reads the id from the bytes the service received, so a test can hold it against the reference
// the dialog showed.
QString requestIdOf(const RecordedRequest& request) {
    return textOf(parseJson(request.body)["request_id"]);
}

// The finance service of the trip, the console's window and the tab's bindings.
struct Fixture : FinanceScreen {
    // Whether a session is stored for the restore to find.
    bool stored = true;
    // What the sign-in dialog does when asked: sign in, or close.
    bool signsIn = true;
    // Counts each time the dialog is asked for, also when it is then closed without signing in.
    int signIns = 0;
    // Overwritten by each sign-in, so it tells about the latest one only.
    bool signInWasOnTop = false;

    // Both callbacks capture `this` and go to the base before the members of this struct are
    // initialised. They must not be called until construction is over, since restore() reads
    // `stored` and signIn() reads `signsIn`.
    Fixture()
        : FinanceScreen([this] { return restore(); }, [this](QWidget* parent) { return signIn(parent); }) {
        // The answers for the usual case. A test that needs another answer routes the same method
        // and path again, before or after opening the dialog.
        api.route("GET", plansPath, FakeResponse::json(200, planReply));
        api.route("GET", tasksPath, jsonReply(tasksReply(Json::array())));
        // This reply does not change when a refund or evidence is posted. Tests therefore see a
        // reload by the count in reviews(), not by new rows in the history.
        api.route("GET", reviewPath, FakeResponse::json(200, reviewReply));
        api.route("POST", refundPath, [](const RecordedRequest& request) { return refundAnswer(request.body); });
        api.route("POST", evidencePath, [](const RecordedRequest& request) { return evidenceAnswer(request.body); });
    }

    QCoro::Task<std::optional<OpsSession>> restore() {
        // With `stored` false the restore yields no session, which is how a test brings the
        // connection to signIn().
        if (stored)
            co_return OpsSession(QStringLiteral("finance-token"), QStringLiteral("ops@tarnwick.test"));
        co_return std::nullopt;
    }

    // A sign-in dialog of the console's look above `parent`: whether it is
    // the one the keyboard and mouse reach is noted, then it signs in or is closed.
    QCoro::Task<std::optional<OpsSession>> signIn(QWidget* parent) {
        // Counted before the dialog is made, so a closed dialog counts like an accepted one.
        ++signIns;
        QDialog* dialog = dialogFrame(parent, QStringLiteral("SignIn"), QStringLiteral("Sign in"));
        // The timer must be set before the co_await, because the coroutine then sleeps until the
        // dialog ends and nobody else would end it. With the dialog as its context, the timer is
        // dropped if the dialog is destroyed first.
        QTimer::singleShot(50, dialog, [this, dialog] {
            // The payment's dialog is open below at this moment. Being the active modal widget
            // means the sign-in is above it and not blocked by it.
            signInWasOnTop = QApplication::activeModalWidget() == dialog;
            signsIn ? dialog->accept() : dialog->reject();
        });
        // Accepting gives a session whose token differs from the restored one, so a request's
        // authorization header tells which session sent it. Any other result gives no session.
        const int result = co_await dialogResult(dialog);
        if (result == QDialog::Accepted)
            co_return OpsSession(QStringLiteral("new-token"), QStringLiteral("ops@tarnwick.test"));
        co_return std::nullopt;
    }

    // The Participants tab in the window, loaded, and the payment's details opened from it.
    QDialog* openDetails() {
        // The tab gets a fixed time, noon UTC on 1 March 2026, in place of the real clock.
        TripParticipants* tab =
            participants(operations(), [] { return QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC); });
        // Null tells the caller that the tab did not finish loading; the button to click is looked
        // up only after that.
        if (tab->isLoading())
            return nullptr;
        QTest::mouseClick(participantsButton(tab, QStringLiteral("review-payment-") + paymentId), Qt::LeftButton);
        QDialog* dialog = nullptr;
        // The predicate stores the dialog as it finds it, so after a timeout `dialog` is still
        // null, and that is what the caller gets.
        QTest::qWaitFor([&dialog] { return (dialog = shownDialog(QStringLiteral("TripPaymentReview"))) != nullptr; });
        // Waits for the first history load, so that a test starts from a filled dialog and a count
        // of one in reviews(). After a timeout the dialog is returned all the same.
        if (dialog)
            QTest::qWaitFor([dialog] { return !review(dialog)->isLoading(); });
        return dialog;
    }

    // The dialog made directly, with `operations` in place of the bindings' own.
    QDialog* openDirectly(TripPaymentReview::Load load, TripPaymentReview::Refund refund) {
        // This way round does not go through participants(), so the window that is the dialog's
        // parent is shown here.
        window.show();
        HoldableDialog* dialog =
            TripPaymentReview::dialog(&window, paymentId, std::move(load), std::move(refund), {});
        // open() returns at once, where exec() would block, so the test can drive the dialog from
        // its own code.
        dialog->open();
        QTest::qWaitFor([dialog] { return !review(dialog)->isLoading(); });
        return dialog;
    }

    // The dialog made directly, its refunds held until `gate` opens.
    QDialog* openHeldBy(ManualGate& gate) {
        // The captures live in the lambda object and not in the coroutine's frame, so the dialog
        // must keep this callback as long as a refund is held. `gate` is taken by reference and
        // has to outlive the refund; `command` is taken by value and is safe across the wait.
        return openDirectly(load(), [&gate, this](Json command) -> QCoro::Task<Json> {
            // Nothing is posted before the gate opens, so a held refund is not yet among
            // refunds().
            co_await gate.opened();
            co_return co_await bindings.refundTripPayment(paymentId, std::move(command));
        });
    }

    TripPaymentReview::Load load() {
        // Uses the bindings and the fake service like the tab does, so loads of a dialog made
        // directly are counted by reviews() too.
        return [this] { return bindings.loadTripPaymentReview(paymentId, 140000); };
    }

    // Finds the review inside its dialog frame. It is null for a dialog without one, and the
    // callers use the result unchecked, so pass only a payment's dialog.
    static TripPaymentReview* review(QDialog* dialog) { return dialog->findChild<TripPaymentReview*>(); }

    // Holds each refund request that reached the service, whatever the answer was: those answered
    // 500 or 401 count as well.
    QList<RecordedRequest> refunds() const { return api.requests("POST", refundPath); }
    // Each load of the history is one GET: one after opening, two after the first reload.
    int reviews() const { return int(api.requests("GET", reviewPath).size()); }
};

// Clicks `button` once it is scrolled into view, as a user does.
void clickInView(QWidget* button) {
    // A button that was not found fails here. The return leaves only this helper, so the test
    // itself goes on to its next line.
    QVERIFY(button);
    // Climbs through all ancestors instead of stopping at the first scroll area, so that nested
    // areas are each scrolled.
    for (QWidget* at = button->parentWidget(); at; at = at->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(at))
            scroll->ensureWidgetVisible(button);
    }
    // Lets the event loop settle the scrolling and the layout before the click is made.
    QTest::qWait(20);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types `amount` and presses "Review refund".
void reviewRefund(QDialog* dialog, const QString& amount) {
    // Only brings the command to its confirmation, or to an error line; sending it takes a press
    // on confirmRefund().
    QLineEdit* field = fieldLabelled(dialog, QStringLiteral("Refund amount (USD)"));
    QVERIFY(field);
    // A second call on the same dialog finds the earlier amount still there, since a refused one
    // is kept; without clearing, the new digits would be added to it.
    field->clear();
    QTest::keyClicks(field, amount);
    clickInView(buttonNamed(dialog, QStringLiteral("Review refund")));
}

QPushButton* confirmRefund(QDialog* dialog) {
    // Found by object name because its accessible name changes with its state: the amount at
    // first, then "Submitting refund…", or "Retry same refund request" after a failure. It is
    // found while hidden too, so check isVisibleTo() to know whether it is offered.
    return dialog->findChild<QPushButton*>(QStringLiteral("confirm-sandbox-refund"));
}

// The texts `root` shows, from top to bottom as a reader meets them.
QStringList shownTexts(QWidget* root) {
    // isVisibleTo() ignores scrolling, so labels outside the scrolled part are listed as well,
    // while hidden and empty ones are left out.
    QList<QLabel*> labels;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            labels << label;
    }
    // Sorts by height first and by left edge second: of two labels at y 10, the one at x 10 comes
    // before the one at x 90. Positions are mapped to `root` because the labels have different
    // parents.
    const auto at = [root](QLabel* label) {
        const QPoint place = label->mapTo(root, QPoint(0, 0));
        return std::pair{place.y(), place.x()};
    };
    // Labels at the very same place keep the order findChildren() gave them.
    std::stable_sort(labels.begin(), labels.end(), [&at](QLabel* a, QLabel* b) { return at(a) < at(b); });
    QStringList texts;
    for (QLabel* label : labels)
        texts << label->text();
    return texts;
}

// The label `root` shows whose text starts with `prefix`; null when there is none.
QLabel* labelStartingWith(QWidget* root, const QString& prefix) {
    // With several matches the first in the order of the widget tree wins, which need not be the
    // topmost on the screen.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && label->text().startsWith(prefix))
            return label;
    }
    return nullptr;
}

// Whether `widget` is shown whole in the part of its dialog's content that is
// scrolled into view, and its dialog whole on the screen.
bool wholeInView(QWidget* widget) {
    // Null counts as not in view, so a label that has not appeared yet can be passed straight in
    // from a QTRY_VERIFY that looks it up again on each try.
    if (!widget || !widget->isVisible())
        return false;
    QWidget* viewport = nullptr;
    // Stops at the nearest scroll area around the widget, and only that one is checked.
    for (QWidget* above = widget->parentWidget(); above && !viewport; above = above->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(above))
            viewport = scroll->viewport();
    }
    // A widget outside any scroll area gives false even when it is plainly visible, so this is not
    // for buttons that sit outside the scrolled content.
    if (!viewport)
        return false;
    // The widget's rectangle in the viewport's coordinates. In a viewport 400 high, a widget 40
    // high at y 380 would reach past the lower edge and so is not whole.
    const QRect place(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    const QWidget* dialog = widget->window();
    // frameGeometry() includes the title bar and borders, so these must fit on the available part
    // of the screen too.
    return viewport->rect().contains(place) &&
           dialog->screen()->availableGeometry().contains(dialog->frameGeometry());
}

// The texts on the accessibility tree below `node`, in the tree's order.
void collectTexts(QAccessibleInterface* node, QStringList& found, int depth = 0) {
    // Null children end the descent here, which is why the loop below passes them on unchecked.
    // The depth limit keeps the recursion finite should the tree lead back into itself.
    if (!node || depth > 40)
        return;
    // A node's own text is added before those of its children, which gives the order in which a
    // reader would walk the tree.
    if (node->role() == QAccessible::StaticText)
        found << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        collectTexts(node->child(i), found, depth + 1);
}

// The review of the payment with ten failed refunds more: taller than the screen.
Json longReview() {
    Json review = parseJson(reviewReply);
    // Adds re_f0 to re_f9 behind the refunds already in the reply. Only the list grows; the other
    // fields of the reply are left as they are.
    for (int i = 0; i < 10; ++i)
        review["refunds"].push_back(Json{{"id", QStringLiteral("re_f%1").arg(i).toStdString()},
                                         {"amount", 1000},
                                         {"currency", "usd"},
                                         {"status", "failed"},
                                         {"verified_at", "2026-02-03T10:00:00Z"},
                                         {"reason", nullptr}});
    return review;
}

} // namespace

// Each test builds its own Fixture, so routes, sessions and request counts do not carry over. What
// the tests share is the process-wide setup of initTestCase(). Results are read from the shown
// widgets and from the requests the fake service recorded.
class TripPaymentReviewTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // A POSIX zone five hours behind UTC with no summer time, so 10:00 UTC reads as 05:00 in
        // any month. The times the tests expect are written in it. tzset() makes the C library
        // take up the new value.
        qputenv("TZ", "TST5");
        tzset();
        // Set on the application, so the dialogs are laid out with the console's own look; the
        // tests on height and scrolling measure that layout.
        qApp->setStyleSheet(opsStyleSheet());
        installFocusGuard();
    }

    // Qt Test calls this after each test, also after one that a failed check ended early with a
    // dialog still open.
    void cleanup() { closeDialogsLeftOpen(); }

    void theHistoryOfThePayment() {
        Fixture fixture;
        QDialog* dialog = fixture.openDetails();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Payment details"));
        QCOMPARE(dialog->parentWidget(), &fixture.window);
        QCOMPARE(fixture.reviews(), 1);
        // The whole list is compared, so a line added, lost or moved fails here. re_2 has no
        // "Reason:" line, unlike re_1. The $1,200.00 available is $1,400.00 less the succeeded
        // $200.00; the failed $50.00 takes nothing off.
        QCOMPARE(shownTexts(dialog),
                 (QStringList{"Payment details", "SANDBOX", "$1,400.00 · succeeded",
                              "Payment reference: " + paymentId, "Verified: 2026-01-10 04:00:00.123456",
                              "Successful refunds: $200.00", "Refunds",
                              "$200.00 · succeeded", "Reference: re_1", "Reason: requested by customer",
                              "Verified: 2026-02-01 05:00:00.000",
                              "$50.00 · failed", "Reference: re_2", "Verified: 2026-02-02 10:00:00.000",
                              "Disputes",
                              "$1,400.00 · needs_response", "Reference: du_1", "Reason: fraudulent",
                              "Evidence due: 2026-03-31 18:33:20.000", "Evidence submissions: 0",
                              "Verified: 2026-03-01 05:00:00.000",
                              "Refund this payment",
                              "Test funds only. A refund does not cancel the booking or release its seats.",
                              "Available to refund: $1,200.00", "Refund amount (USD)", "Reason"}));
        // These names end in the ids the service sent, which is how other tests reach the row or
        // button of one dispute.
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("refund-re_1")));
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("dispute-du_1")));
        QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("submit-evidence-du_1")));
        // The first entry is the one chosen at the start, so a refund reviewed without touching
        // the box carries "Requested by customer".
        auto* reason = dialog->findChild<ChoiceBox*>();
        QCOMPARE(reason->currentText(), QStringLiteral("Requested by customer"));
        QCOMPARE(reason->count(), 3);

        // Closing it leaves the table as it was.
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Close")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripPaymentReview")));
        // Gives an unwanted reload of the table time to reach the service; counting at once would
        // pass before it could show.
        QTest::qWait(50);
        QCOMPARE(fixture.api.requests("GET", plansPath).size(), 1);
    }

    void aBadAmountIsRefusedAndNothingIsSent() {
        Fixture fixture;
        QDialog* dialog = fixture.openDetails();
        // Three decimal places are refused for the form of the amount, before its size matters.
        reviewRefund(dialog, QStringLiteral("12.345"));
        QCOMPARE(shownText(dialog, "ReviewError"), QStringLiteral("Enter a USD amount with at most two decimal places."));
        // Well formed, but one cent above the $1,200.00 that can be refunded, so the second
        // message names the range instead.
        reviewRefund(dialog, QStringLiteral("1200.01"));
        QCOMPARE(shownText(dialog, "ReviewError"), QStringLiteral("Enter an amount from $0.01 to $1,200.00."));
        // The refused text stays in the field to be corrected.
        QCOMPARE(fieldLabelled(dialog, QStringLiteral("Refund amount (USD)"))->text(), QStringLiteral("1200.01"));
        QVERIFY(!confirmRefund(dialog)->isVisibleTo(dialog));
        QVERIFY(fixture.refunds().isEmpty());
    }

    // Answered 500, then retried: the same bytes twice, and no way back to the amount.
    void aRefundIsSentAgainUnchanged() {
        Fixture fixture;
        fixture.api.route("POST", refundPath, QList<FakeResponse>{FakeResponse::json(500, "{}")});
        QDialog* dialog = fixture.openDetails();
        // The spaces around the amount are accepted: the command is for $200.00, while the field
        // keeps the text as typed.
        reviewRefund(dialog, QStringLiteral(" 200 "));
        QCOMPARE(shownTextStartingWith(dialog, "Refund $"), QStringLiteral("Refund $200.00 to the original payment method?"));
        QCOMPARE(confirmRefund(dialog)->accessibleName(), QStringLiteral("Refund $200.00 in sandbox"));
        const QString first = shownTextStartingWith(dialog, "Request reference: ");
        // Back to the amount, and reviewed again: a new request id, the amount kept.
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Back to amount")), Qt::LeftButton);
        QCOMPARE(fieldLabelled(dialog, QStringLiteral("Refund amount (USD)"))->text(), QStringLiteral(" 200 "));
        // Entry 1 is "duplicate". Changing the reason shows that the second review builds its
        // command from the form as it is now.
        chooseEntry(dialog->findChild<ChoiceBox*>(), 1);
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Review refund")), Qt::LeftButton);
        const QString second = shownTextStartingWith(dialog, "Request reference: ");
        // The id belongs to one reviewed command and not to the dialog, so a changed command never
        // goes out under the earlier id.
        QVERIFY(!second.isEmpty() && second != first);
        QCOMPARE(shownTextStartingWith(dialog, "Reason: duplicate"), QStringLiteral("Reason: duplicate"));

        clickInView(confirmRefund(dialog));
        QTRY_VERIFY(!Fixture::review(dialog)->isBusy());
        QCOMPARE(shownText(dialog, "ReviewError"),
                 QStringLiteral("Bad state: Refund result was not confirmed. Check the history and reuse this same "
                                "request; do not start a new refund. (500)"));
        // A 500 leaves open whether the refund was made. The only way on is the same command under
        // the same id; returning to the amount could start a second refund.
        QCOMPARE(confirmRefund(dialog)->accessibleName(), QStringLiteral("Retry same refund request"));
        QVERIFY(!buttonNamed(dialog, QStringLiteral("Back to amount")));

        // Answers normally from here on, so that the retry succeeds.
        fixture.api.route("POST", refundPath,
                          [](const RecordedRequest& request) { return refundAnswer(request.body); });
        clickInView(confirmRefund(dialog));
        // The old error goes as soon as the retry is pressed, before its answer arrives, so this
        // is checked without waiting.
        QVERIFY(shownText(dialog, "ReviewError").isEmpty());
        QTRY_COMPARE(shownText(dialog, "refund-command-result"), QStringLiteral("Refund $200.00 · pending"));
        QCOMPARE(shownTextStartingWith(dialog, "Refund reference: "), QStringLiteral("Refund reference: re_3Abc"));
        const QList<RecordedRequest> sent = fixture.refunds();
        QCOMPARE(sent.size(), 2);
        // Compares raw bytes, which covers the id, the amount and the reason together.
        QCOMPARE(sent[1].body, sent[0].body);
        // Ties the request that was sent to the reference shown at the second review, not the
        // first.
        QCOMPARE(QStringLiteral("Request reference: ") + requestIdOf(sent[0]), second);
        // A confirmed refund loads the history again by itself.
        QTRY_COMPARE(fixture.reviews(), 2);
        QTRY_VERIFY(!Fixture::review(dialog)->isLoading());
        // A held receipt is final: the form does not come back.
        QVERIFY(!fieldLabelled(dialog, QStringLiteral("Refund amount (USD)"))->isVisibleTo(dialog));
    }

    // While a refund is in flight nothing closes or refreshes the dialog, nor
    // closes the console's window under it.
    void aRefundInFlightHoldsTheDialog() {
        Fixture fixture;
        ManualGate gate;
        QDialog* dialog = fixture.openHeldBy(gate);
        reviewRefund(dialog, QStringLiteral("50"));
        clickInView(confirmRefund(dialog));
        // One refund has reached the gate and waits there, so what follows happens while it is in
        // flight.
        QCOMPARE(gate.waiting(), 1);
        QCOMPARE(confirmRefund(dialog)->accessibleName(), QStringLiteral("Submitting refund…"));
        QVERIFY(!confirmRefund(dialog)->isEnabled());
        QPushButton* refresh = buttonNamed(dialog, QStringLiteral("Refresh history"));
        QPushButton* close = buttonNamed(dialog, QStringLiteral("Close"));
        QVERIFY(!refresh->isEnabled());
        QVERIFY(!close->isEnabled());

        // Tries each way out in turn: Escape, close(), reject() and the window system's message.
        // refresh() is called directly because its button is disabled, so the review itself has to
        // turn it down.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->close());
        dialog->reject();
        Fixture::review(dialog)->refresh();
        askWindowSystemToClose(dialog);
        // The window below must refuse as well, since closing it would take the dialog away with
        // the refund's outcome unknown.
        askWindowSystemToClose(&fixture.window);
        QVERIFY(dialog->isVisible());
        QVERIFY(fixture.window.isVisible());
        // Still the load from opening: the refresh() above sent nothing.
        QCOMPARE(fixture.reviews(), 1);

        gate.open();
        QTRY_COMPARE(shownText(dialog, "refund-command-result"), QStringLiteral("Refund $50.00 · pending"));
        QTRY_COMPARE(fixture.reviews(), 2);
        // The refund alone held the dialog: "Close" is usable once the receipt is in, and the test
        // does not wait for the reload to end first.
        QVERIFY(close->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        // With nothing in the way, the window system's close does close the window.
        askWindowSystemToClose(&fixture.window);
        QTRY_VERIFY(!fixture.window.isVisible());
    }

    void aFailedHistoryLoadKeepsTheCommandInView() {
        Fixture fixture;
        QDialog* dialog = fixture.openDetails();
        reviewRefund(dialog, QStringLiteral("10"));
        // Routed after opening, so the first load has succeeded and only the later ones fail.
        fixture.api.route("GET", reviewPath, FakeResponse::json(502, "{}"));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Refresh history")), Qt::LeftButton);
        QTRY_VERIFY(!Fixture::review(dialog)->isLoading());
        QCOMPARE(shownTextStartingWith(dialog, "Could not load"),
                 QStringLiteral("Could not load payment details: Bad state: Could not load trip financial data (502)."));
        // The earlier history is taken down with the failed load, while the reviewed command below
        // it stays and can still be sent.
        QVERIFY(shownTextStartingWith(dialog, "SANDBOX").isEmpty());
        QVERIFY(confirmRefund(dialog)->isVisibleTo(dialog));

        // Sent from the failure view: the receipt stays in view after another failed load.
        clickInView(confirmRefund(dialog));
        QTRY_COMPARE(shownText(dialog, "refund-command-result"), QStringLiteral("Refund $10.00 · pending"));
        // Three loads: the opening, the pressed refresh, and the one that follows the receipt.
        QTRY_COMPARE(fixture.reviews(), 3);
        QTRY_VERIFY(!Fixture::review(dialog)->isLoading());
        QVERIFY(!shownTextStartingWith(dialog, "Could not load").isEmpty());
        QCOMPARE(shownText(dialog, "refund-command-result"), QStringLiteral("Refund $10.00 · pending"));
    }

    void theEvidenceDialog() {
        Fixture fixture;
        QDialog* review = fixture.openDetails();
        clickInView(review->findChild<QPushButton*>(QStringLiteral("submit-evidence-du_1")));
        QDialog* dialog = nullptr;
        // The assignment inside the macro is evaluated again on each try, so `dialog` holds the
        // evidence dialog once it is shown.
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripDisputeEvidence"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Dispute evidence · sandbox"));
        // A child of the review dialog, not of the window, so it stacks above the payment's
        // details.
        QCOMPARE(dialog->parentWidget(), review);
        QCOMPARE(shownTextStartingWith(dialog, "Payment: "), QStringLiteral("Payment: ") + paymentId);
        QCOMPARE(shownTextStartingWith(dialog, "Dispute: "), QStringLiteral("Dispute: du_1"));
        // Unlike the review dialog at rest, this one does not close on Escape. The short wait
        // gives a close time to show before the check.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());

        auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("dispute-evidence-text"));
        // Pressed with the field still empty, which is refused with the same message that names
        // the upper limit.
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Review evidence")), Qt::LeftButton);
        QCOMPARE(shownText(dialog, "ReviewError"), QStringLiteral("Enter evidence up to 10,000 characters."));
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("Signed waiver"));
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, QStringLiteral("Check-in record  "));
        // Counts the text as typed: 13 characters in the first line, 1 for the line break and 17
        // in the second with its two trailing spaces make 31.
        QCOMPARE(shownTextStartingWith(dialog, "31 / "), QStringLiteral("31 / 10,000"));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Review evidence")), Qt::LeftButton);
        // The review shows what will be sent: the trailing spaces are gone and the line break
        // inside is kept.
        QCOMPARE(shownText(dialog, "ReviewQuoted"), QStringLiteral("Signed waiver\nCheck-in record"));
        // The prefix alone is 19 characters, so this asks for an id of at least 22.
        QVERIFY(shownTextStartingWith(dialog, "Request reference: ").size() > 40);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirm-dispute-evidence")), Qt::LeftButton);
        QTRY_COMPARE(shownText(dialog, "dispute-evidence-result"), QStringLiteral("Evidence request confirmed."));
        QCOMPARE(shownTextStartingWith(dialog, "Current"), QStringLiteral("Current dispute status: under_review"));
        QCOMPARE(textOf(parseJson(fixture.api.requests("POST", evidencePath).first().body)["evidence"]),
                 QStringLiteral("Signed waiver\nCheck-in record"));
        // The confirmed evidence has not reloaded the history yet; that happens when the dialog
        // closes, as the count of 2 below shows.
        QCOMPARE(fixture.reviews(), 1);
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Close")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripDisputeEvidence")));
        QTRY_COMPARE(fixture.reviews(), 2);
    }

    void theEvidenceDialogClosedUnusedStillReloads() {
        Fixture fixture;
        QDialog* review = fixture.openDetails();
        clickInView(review->findChild<QPushButton*>(QStringLiteral("submit-evidence-du_1")));
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripDisputeEvidence"))));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Close")), Qt::LeftButton);
        // The reload follows the closing and does not ask whether anything was submitted.
        QTRY_COMPARE(fixture.reviews(), 2);
        QVERIFY(fixture.api.requests("POST", evidencePath).isEmpty());
    }

    // The dialog as a screen reader and the keyboard meet it: the accessibility
    // tree and Tab follow the screen from the payment down to the buttons.
    void theDialogReadsTopToBottom() {
        Fixture fixture;
        QDialog* dialog = fixture.openDetails();
        QStringList texts;
        collectTexts(QAccessible::queryAccessibleInterface(dialog), texts);
        // indexOf() gives -1 for a text that is not there, which would pass the comparison below,
        // so its presence is checked first.
        QVERIFY(texts.indexOf(QStringLiteral("SANDBOX")) >= 0);
        QVERIFY(texts.indexOf(QStringLiteral("SANDBOX")) < texts.indexOf(QStringLiteral("Refund this payment")));

        // The references are selectable by mouse and keyboard, but no Tab stops.
        const TabWalk walk = walkTab(dialog, buttonNamed(dialog, QStringLiteral("Submit evidence")));
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join(QLatin1Char('\n'))));
        // The refund's drop-down is heard by its label, not by the reason it shows.
        QCOMPARE(namesOf(walk), (QStringList{"Submit evidence", "Refund amount (USD)", "Reason", "Review refund",
                                             "Refresh history", "Close"}));
    }

    // A refund from the keyboard: Return reviews it, the focus is then on the
    // confirmation in view, so Space sends it; while it is sent the focus
    // waits in the dialog, and the receipt comes into view with the focus.
    void aRefundFromTheKeyboard() {
        Fixture fixture;
        ManualGate gate;
        QDialog* dialog = fixture.openHeldBy(gate);
        QLineEdit* amount = fieldLabelled(dialog, QStringLiteral("Refund amount (USD)"));
        giveKeyboard(amount);
        QTest::keyClicks(amount, QStringLiteral("2"));
        QTest::keyClick(amount, Qt::Key_Return);
        // Checked without waiting: the focus has to move within the key press, or a quick Space
        // would go to the wrong control.
        QCOMPARE(dialog->focusWidget(), confirmRefund(dialog));
        // The scrolling may follow later than the focus, so this one is retried.
        QTRY_VERIFY(wholeInView(confirmRefund(dialog)));

        QTest::keyClick(dialog->focusWidget(), Qt::Key_Space);
        QCOMPARE(gate.waiting(), 1);
        QVERIFY(!confirmRefund(dialog)->isEnabled());
        // The confirmation is now disabled and cannot hold the focus. It rests on the dialog
        // itself, so the Space below presses no neighbouring button.
        QCOMPARE(dialog->focusWidget(), dialog);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Space);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());

        gate.open();
        QTRY_COMPARE(fixture.reviews(), 2);
        QTRY_VERIFY(!Fixture::review(dialog)->isLoading());
        QLabel* reference = labelStartingWith(dialog, QStringLiteral("Refund reference: "));
        QTRY_COMPARE(dialog->focusWidget(), reference);
        QTRY_VERIFY(wholeInView(dialog->findChild<QLabel*>(QStringLiteral("refund-command-result"))));
        QVERIFY(dialog->isVisible());
    }

    // A line a press adds comes into view: the amount's error, and the
    // failure of a send, after which the focus is back on the confirmation.
    void whatAPressAddsIsInView() {
        Fixture fixture;
        fixture.api.route("POST", refundPath, QList<FakeResponse>{FakeResponse::json(500, "{}")});
        // The long history pushes the form down past the visible part, so the lines below can only
        // be in view if the dialog scrolls to them.
        fixture.api.route("GET", reviewPath, jsonReply(longReview()));
        QDialog* dialog = fixture.openDetails();
        QLineEdit* amount = fieldLabelled(dialog, QStringLiteral("Refund amount (USD)"));
        giveKeyboard(amount);
        // Many number parsers would read this as 1000; the amount field takes it as no valid
        // amount.
        QTest::keyClicks(amount, QStringLiteral("1e3"));
        QTest::keyClick(amount, Qt::Key_Return);
        QLabel* error = labelStartingWith(dialog, QStringLiteral("Enter a USD amount"));
        QTRY_VERIFY(wholeInView(error));

        amount->clear();
        QTest::keyClicks(amount, QStringLiteral("3"));
        QTest::keyClick(amount, Qt::Key_Return);
        // Goes to whatever has the focus, so it sends the refund only because the review has just
        // moved the focus to the confirmation.
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!Fixture::review(dialog)->isBusy());
        QTRY_COMPARE(dialog->focusWidget(), confirmRefund(dialog));
        QCOMPARE(confirmRefund(dialog)->accessibleName(), QStringLiteral("Retry same refund request"));
        QTRY_VERIFY(wholeInView(labelStartingWith(dialog, QStringLiteral("Bad state: Refund result"))));
    }

    // The dialog grows with its history up to what the screen leaves, and a
    // reload of the history comes back where the reader was.
    void aReloadKeepsThePlace() {
        Fixture fixture;
        fixture.api.route("GET", reviewPath, jsonReply(longReview()));
        QDialog* dialog = fixture.openDetails();
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("DialogContentScroll"));
        // The content has grown beyond the dialog's basic height, while the next line holds the
        // whole frame to the screen.
        QTRY_VERIFY(scroll->height() > TripPaymentReview::contentHeight);
        QVERIFY(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()));
        QScrollBar* bar = scroll->verticalScrollBar();
        // Without room to scroll the place would be 0 before and after, and the comparison below
        // would prove nothing.
        QVERIFY(bar->maximum() > 100);
        // The middle is neither end of the range, so a reload that jumps to the top or the bottom
        // is noticed.
        bar->setValue(bar->maximum() / 2);
        const int place = bar->value();

        QPushButton* refresh = buttonNamed(dialog, QStringLiteral("Refresh history"));
        giveKeyboard(refresh);
        QTest::keyClick(refresh, Qt::Key_Space);
        QTRY_COMPARE(fixture.reviews(), 2);
        QTRY_VERIFY(!Fixture::review(dialog)->isLoading());
        // Retried because the scroll range has to be laid out again before the old place can be
        // reached.
        QTRY_COMPARE(bar->value(), place);
        QCOMPARE(dialog->focusWidget(), refresh);
    }

    // "Submit evidence" waits, like "Refresh history", while a refund is sent.
    void noEvidenceWhileARefundIsSent() {
        Fixture fixture;
        ManualGate gate;
        QDialog* dialog = fixture.openHeldBy(gate);
        // Looked up anew on each use, since a reload of the history may put another button in the
        // place of the one found before.
        const auto submit = [dialog] { return buttonNamed(dialog, QStringLiteral("Submit evidence")); };
        QVERIFY(submit()->isEnabled());
        reviewRefund(dialog, QStringLiteral("50"));
        clickInView(confirmRefund(dialog));
        QCOMPARE(gate.waiting(), 1);
        QVERIFY(!submit()->isEnabled());
        QVERIFY(!buttonNamed(dialog, QStringLiteral("Refresh history"))->isEnabled());
        gate.open();
        QTRY_COMPARE(fixture.reviews(), 2);
        QTRY_VERIFY(!Fixture::review(dialog)->isLoading());
        // The button is usable again only once the refund is settled, and the check waits for the
        // history that follows it.
        QVERIFY(submit()->isEnabled());
    }

    // The evidence dialog from the keyboard: typing goes to "Evidence" at
    // once; the dialog grows with the field, the confirmation gets the focus
    // in view after the review, and the receipt leaves it on "Close".
    void evidenceFromTheKeyboard() {
        Fixture fixture;
        fixture.window.resize(1040, 700);
        QDialog* review = fixture.openDetails();
        clickInView(review->findChild<QPushButton*>(QStringLiteral("submit-evidence-du_1")));
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("TripDisputeEvidence"))));
        auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("dispute-evidence-text"));
        // Nothing was clicked inside the dialog, so the focus must have been put on the field when
        // it opened.
        QTRY_COMPARE(keyboardFocus(dialog), text);
        const int firstHeight = dialog->height();
        // Twelve lines with Return after the first eleven, so the text does not end in an empty
        // line.
        for (int line = 1; line <= 12; ++line) {
            QTest::keyClicks(text, QStringLiteral("Check-in record, line %1").arg(line));
            if (line < 12)
                QTest::keyClick(text, Qt::Key_Return);
        }
        QTRY_VERIFY(dialog->height() > firstHeight);
        QTRY_VERIFY(wholeInView(text));

        // Started on the text field. Tab has to leave it for "Review evidence" and not be typed
        // into the text, or the walk would stop there.
        const TabWalk walk = walkTab(dialog, dialog->focusWidget());
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join(QLatin1Char('\n'))));
        QCOMPARE(namesOf(walk), (QStringList{"Evidence", "Review evidence", "Close"}));

        QPushButton* reviewButton = buttonNamed(dialog, QStringLiteral("Review evidence"));
        giveKeyboard(reviewButton);
        QTest::keyClick(reviewButton, Qt::Key_Space);
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("confirm-dispute-evidence"));
        QCOMPARE(dialog->focusWidget(), confirm);
        QCOMPARE(confirm->accessibleName(), QStringLiteral("Submit evidence in sandbox"));
        QTRY_VERIFY(wholeInView(confirm));

        QTest::keyClick(confirm, Qt::Key_Space);
        QTRY_COMPARE(shownText(dialog, "dispute-evidence-result"), QStringLiteral("Evidence request confirmed."));
        // The confirmation has done its work, so the focus moves to "Close", and the Space below
        // closes the dialog without the mouse.
        QTRY_COMPARE(dialog->focusWidget(), buttonNamed(dialog, QStringLiteral("Close")));
        QVERIFY(dialog->isVisible());
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripDisputeEvidence")));
        QTRY_COMPARE(fixture.reviews(), 2);
        QTRY_VERIFY(!Fixture::review(review)->isLoading());
        // The dispute's button opened the evidence dialog, but after the reload the focus is on
        // "Refresh history", so the keyboard still has a place in the review.
        QCOMPARE(keyboardFocus(review), buttonNamed(review, QStringLiteral("Refresh history")));
    }


    // A refund refused for its session: the session is forgotten; the retry
    // asks for sign-in above the dialog (closed: nothing sent, the command
    // kept), and once signed in sends the same request.
    void aRejectedSessionIsAskedForAgain() {
        Fixture fixture;
        // The service turns down the token of the restored session, although a session was there
        // to send.
        fixture.api.route("POST", refundPath, QList<FakeResponse>{FakeResponse::json(401, "{}")});
        QDialog* dialog = fixture.openDetails();
        reviewRefund(dialog, QStringLiteral("20"));
        clickInView(confirmRefund(dialog));
        QTRY_VERIFY(!Fixture::review(dialog)->isBusy());
        QCOMPARE(shownText(dialog, "ReviewError"),
                 QStringLiteral("An active Ops administrator connection is required for trip finances."));
        // The rejected session is dropped at once, so the next send has to get another instead of
        // repeating the refused token.
        QVERIFY(!fixture.connection->session());

        // Now the restore finds nothing, which leads the retry to the sign-in, and the sign-in is
        // closed.
        fixture.stored = false;
        fixture.signsIn = false;
        fixture.api.route("POST", refundPath, [](const RecordedRequest& request) { return refundAnswer(request.body); });
        clickInView(confirmRefund(dialog));
        QTRY_VERIFY(!Fixture::review(dialog)->isBusy());
        QCOMPARE(fixture.signIns, 1);
        QVERIFY(fixture.signInWasOnTop);
        QCOMPARE(shownText(dialog, "ReviewError"), QStringLiteral("Bad state: An Ops connection is required."));
        QCOMPARE(confirmRefund(dialog)->accessibleName(), QStringLiteral("Retry same refund request"));
        // Still only the request answered 401: without a session the retry ended before anything
        // was posted.
        QCOMPARE(fixture.refunds().size(), 1);

        fixture.signsIn = true;
        clickInView(confirmRefund(dialog));
        QTRY_COMPARE(shownText(dialog, "refund-command-result"), QStringLiteral("Refund $20.00 · pending"));
        // The closed sign-in and the accepted one. Closing the first did not keep the second retry
        // from asking again.
        QCOMPARE(fixture.signIns, 2);
        QVERIFY(fixture.signInWasOnTop);
        const QList<RecordedRequest> sent = fixture.refunds();
        QCOMPARE(sent.size(), 2);
        // The session travels in the header and not in the body, so the command is the same bytes
        // under either token.
        QCOMPARE(sent[1].body, sent[0].body);
        QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer new-token"));
    }
};

// Makes a main() that creates the application before the test object runs, so initTestCase() can
// use qApp. The moc output is included below because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_MAIN(TripPaymentReviewTest)
#include "trip-payment-review-test.moc"
