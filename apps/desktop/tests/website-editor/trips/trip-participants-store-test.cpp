// The trip finance client against the fake service on loopback, whose base URL
// has a path of its own: statuses, sizes, identities and what is sent.
#include "foundation/errors.h"
#include "support/fake-api.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/task-failure.h"
#include "support/trip-finance-fixtures.h"
#include "website-editor/trips/trip-participants-store.h"

#include <QTest>

using namespace tripFinance;

// Some tables hold whole FakeResponse values, and Qt Test keeps its cells as meta types. The macro
// has to stand outside any namespace and before the first column of this type.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

const QString token = QStringLiteral("session-token-1");
const QString disputeId = QStringLiteral("du_1");
const QString basePath = QStringLiteral("/ops-api");
// The paths build on one another, and variables at namespace scope in one file are initialised in
// the order written. A base has to stay above the paths made from it.
const QString tripPath = basePath + QStringLiteral("/sandbox/ops/trips/trip-alpine");
const QString plansPath = tripPath + QStringLiteral("/trip-plans");
const QString tasksPath = tripPath + QStringLiteral("/tasks");
const QString reviewPath = tripPath + QStringLiteral("/payments/") + paymentId + QStringLiteral("/review");
const QString refundPath = tripPath + QStringLiteral("/payments/") + paymentId + QStringLiteral("/refunds");
// The dispute id is spelled out here, so a change to disputeId has to be made in this path too.
const QString evidencePath = tripPath + QStringLiteral("/payments/") + paymentId + QStringLiteral("/disputes/du_1/evidence");
const QString collectPath = tripPath + QStringLiteral("/bookings/") + bookingId + QStringLiteral("/collect-final-payment");

// This sentence has no "Bad state: " in front, unlike the ones below. The tests compare the full
// text, so the prefix is part of what they hold fixed.
const QString authSentence = QStringLiteral("An active Ops administrator connection is required for trip finances.");
const QString refundSentence = QStringLiteral(
    "Bad state: Refund result was not confirmed. Check the history and reuse this same request; do not start a new "
    "refund.");
const QString evidenceSentence = QStringLiteral(
    "Bad state: Evidence result was not confirmed. Keep the same request and evidence; do not start a replacement "
    "submission.");
const QString collectionSentence = QStringLiteral(
    "Bad state: Collection was not confirmed. Refresh the booking or check this same balance again; no payment "
    "success is assumed.");
const QString tooLarge = QStringLiteral("Bad state: The participant response is too large.");
// 8 x 1024 x 1024 bytes, or 8 MiB. A reply of exactly this size is still accepted.
constexpr qsizetype replyCap = 8388608;

// Takes any Json as the tasks, not just a list, so a test can wrap a wrong shape in an otherwise
// valid reply.
QByteArray tasksReply(const Json& tasks) {
    return encodeJson(Json{{"contract_version", "tarnwick-booking-tasks-v1"}, {"mode", "sandbox"}, {"tasks", tasks}});
}

Json task(const QString& booking, const char* title) {
    return Json{{"booking_id", booking.toStdString()}, {"kind", "preparation"}, {"definition", {{"title", title}}}};
}

} // namespace

// A test sets routes on a fake service, starts a store operation, waits for its result with
// runTask or its error text with taskFailure, then looks at the requests the service recorded. The
// request count matters as much as the result: it shows whether the client stopped before sending,
// after the first reply or after the second.
class TripParticipantsStoreTest : public QObject {
    Q_OBJECT

    FakeHttpService* m_service = nullptr;

    // Reads the address from the running service, so it can be called once init() has made one.
    // Each call makes a new client, and nothing carries over between operations through the client
    // object.
    TripParticipantsStore store() const {
        return TripParticipantsStore(token, apiSettingsOf(*m_service, basePath));
    }

    // Runs the named operation with the fixture's identities.
    QCoro::Task<Json> call(const QString& operation) const {
        // This is a plain function, not a coroutine, so the local client is destroyed on return
        // while the task lives on. A routine's task has to carry whatever it needs after its first
        // wait.
        const TripParticipantsStore client = store();
        if (operation == QLatin1String("load"))
            return client.load(tripId);
        if (operation == QLatin1String("review"))
            return client.review(tripId, paymentId, 140000);
        if (operation == QLatin1String("refund"))
            return client.refund(tripId, paymentId, refundCommand());
        if (operation == QLatin1String("evidence"))
            return client.submitEvidence(tripId, paymentId, disputeId, evidenceCommand());
        // An unknown name ends up here, and at collectPath in pathOf, so a misspelt operation in a
        // row runs as a collection instead of reporting an error.
        return client.collect(tripId, bookingId);
    }

    // Every path answered with its valid reply.
    void routeValidReplies() {
        // The statuses are the ones the routines accept: 201 for the refund, 200 for the rest. A
        // test that needs another answer calls this first and then routes its path again, so it
        // relies on the later route winning.
        m_service->route("GET", plansPath, FakeResponse::json(200, encodeJson(planReplyOf(1))));
        m_service->route("GET", tasksPath, FakeResponse::json(200, tasksReply(Json::array())));
        m_service->route("GET", reviewPath, FakeResponse::json(200, reviewReply));
        m_service->route("POST", refundPath, FakeResponse::json(201, refundReceipt));
        m_service->route("POST", evidencePath, FakeResponse::json(200, evidenceReceipt));
        m_service->route("POST", collectPath, FakeResponse::json(200, collectionReply));
    }

    static QString pathOf(const QString& operation) {
        if (operation == QLatin1String("load"))
            return plansPath;
        if (operation == QLatin1String("review"))
            return reviewPath;
        if (operation == QLatin1String("refund"))
            return refundPath;
        if (operation == QLatin1String("evidence"))
            return evidencePath;
        return collectPath;
    }

  private slots:
    // Qt Test runs init and cleanup around every row, not once per slot, so the recorded requests
    // start from none each time and an exact count can be expected.
    void init() { m_service = new FakeHttpService(this); }
    void cleanup() {
        delete m_service;
        m_service = nullptr;
    }

    // Each routine answered with its valid reply gives that reply back, sent
    // with the token, no user-agent, and a JSON body only for a command.
    void validRepliesPass_data() {
        // An empty "sent" stands for a GET without a body. The load is not in this table because
        // it makes two requests and gives back merged plans, not the reply; loadMergesTheTasks
        // covers it.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("review") << "review" << QByteArray(reviewReply) << QByteArray();
        QTest::newRow("refund") << "refund" << QByteArray(refundReceipt) << encodeJson(refundCommand());
        QTest::newRow("evidence") << "evidence" << QByteArray(evidenceReceipt) << encodeJson(evidenceCommand());
        // Collecting takes no command from the caller, so the client writes this body itself. It
        // is compared byte for byte, which fixes the order of the keys as well.
        QTest::newRow("collect") << "collect" << QByteArray(collectionReply)
                                 << QByteArray(R"({"contract_version":"tarnwick-booking-collection-v1","mode":"sandbox"})");
    }
    void validRepliesPass() {
        QFETCH(QString, operation);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, sent);
        routeValidReplies();
        QCOMPARE_JSON(runTask(call(operation)), parseJson(reply));
        QCOMPARE(m_service->requests().size(), 1);
        const RecordedRequest& request = m_service->requests().first();
        QCOMPARE(request.method, sent.isEmpty() ? QByteArray("GET") : QByteArray("POST"));
        QCOMPARE(request.path, pathOf(operation));
        QCOMPARE(request.header("authorization"), "Bearer " + token.toUtf8());
        QVERIFY(!request.hasHeader("user-agent"));
        QCOMPARE(request.body, sent);
        QCOMPARE(request.header("content-type"),
                 sent.isEmpty() ? QByteArray() : QByteArray("application/json; charset=utf-8"));
    }

    // Each plan gets its own booking's tasks in reply order; others are dropped.
    void loadMergesTheTasks() {
        Json plans = planReplyOf(2);
        const QString first = QStringLiteral("0b7c5a5e-1f1d-4c3a-9b2e-000000000000");
        const QString second = QStringLiteral("0b7c5a5e-1f1d-4c3a-9b2e-000000000001");
        m_service->route("GET", plansPath, FakeResponse::json(200, encodeJson(plans)));
        // Two tasks belong to the second plan, with one for a foreign booking between them, and
        // the last has no booking id at all. The first plan has none and must still get an empty
        // list, not a missing key.
        const Json tasks = Json::array({task(second, "Packing list"), task(bookingId, "Not on this trip"),
                                        task(second, "Intake form"), Json{{"kind", "preparation"}}});
        m_service->route("GET", tasksPath, FakeResponse::json(200, tasksReply(tasks)));
        const Json loaded = runTask(store().load(tripId));
        // QCOMPARE wants the same type on both sides, hence the std::size_t.
        QCOMPARE(loaded.size(), std::size_t(2));
        QCOMPARE_JSON(loaded[0]["tasks"], Json::array());
        QCOMPARE_JSON(loaded[1]["tasks"], Json::array({tasks[0], tasks[2]}));
        // The expected result is the plans as they were sent plus their tasks, so the comparison
        // below also catches a merge that changes anything else in a plan.
        plans["plans"][0]["tasks"] = Json::array();
        plans["plans"][1]["tasks"] = Json::array({tasks[0], tasks[2]});
        QCOMPARE_JSON(loaded, plans["plans"]);
        QCOMPARE(m_service->requests().size(), 2);
        QCOMPARE(m_service->requests()[0].path, plansPath);
        QCOMPARE(m_service->requests()[1].path, tasksPath);
        QVERIFY(!m_service->requests()[1].hasHeader("content-type"));
    }

    // The tasks are asked for only once the plans have passed; a tasks reply of
    // the wrong shape fails the load.
    void loadFailures_data() {
        QTest::addColumn<FakeResponse>("plans");
        QTest::addColumn<QByteArray>("tasks");
        QTest::addColumn<QString>("failure");
        // Tells where the load stopped: 1 means the plans ended it and the tasks were not asked
        // for, 2 means the tasks reply was reached.
        QTest::addColumn<int>("requests");
        const FakeResponse good = FakeResponse::json(200, encodeJson(planReplyOf(1)));
        Json otherTrip = planReplyOf(1);
        otherTrip["trip_id"] = "trip-bighorn";
        const QString invalidTasks = QStringLiteral("Bad state: Invalid task completion response.");
        QTest::newRow("plans refused") << FakeResponse::json(200, encodeJson(otherTrip)) << tasksReply(Json::array())
                                       << "Bad state: Invalid sandbox trip financial plans." << 1;
        QTest::newRow("plans 500") << FakeResponse::json(500, "{}") << tasksReply(Json::array())
                                   << "Bad state: Could not load trip financial data (500)." << 1;
        QTest::newRow("tasks not a map") << good << QByteArray("[]") << invalidTasks << 2;
        QTest::newRow("tasks of another contract")
            << good << QByteArray(R"({"contract_version":"tarnwick-booking-tasks-v2","mode":"sandbox","tasks":[]})")
            << invalidTasks << 2;
        QTest::newRow("tasks live") << good
                                    << QByteArray(R"({"contract_version":"tarnwick-booking-tasks-v1","mode":"live","tasks":[]})")
                                    << invalidTasks << 2;
        QTest::newRow("tasks not a list") << good << tasksReply(Json::object()) << invalidTasks << 2;
        // One entry that is not a map fails the whole load, even beside a good one. A map without
        // a booking id is merely dropped, as loadMergesTheTasks shows.
        QTest::newRow("a task not a map") << good << tasksReply(Json::array({task(bookingId, "Note"), "task"}))
                                          << invalidTasks << 2;
        // The tasks reply may carry further keys, while the plans contract refuses an unknown one.
        QTest::newRow("other keys allowed") << good
                                            << QByteArray(R"({"contract_version":"tarnwick-booking-tasks-v1",)"
                                                          R"("mode":"sandbox","tasks":[],"cursor":null})")
                                            << QString() << 2;
    }
    void loadFailures() {
        QFETCH(FakeResponse, plans);
        QFETCH(QByteArray, tasks);
        QFETCH(QString, failure);
        QFETCH(int, requests);
        m_service->route("GET", plansPath, plans);
        m_service->route("GET", tasksPath, FakeResponse::json(200, tasks));
        QCOMPARE(taskFailure(store().load(tripId)), failure);
        QCOMPARE(m_service->requests().size(), requests);
    }

    // One status table for every routine: the session sentence for 401 and
    // 403, the read or command text for any other unexpected status, decided
    // before the body, which may be larger than the cap.
    void statuses_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("failure");
        // A routine that read the body before looking at the status would answer these rows with
        // the too-large sentence.
        const QByteArray huge(replyCap + 1000, 'x');
        const auto row = [](const QString& operation, int status, const QString& failure, const QByteArray& body = "{}") {
            QTest::addRow("%s %d%s", qPrintable(operation), status, body.size() > replyCap ? " over the cap" : "")
                << operation << FakeResponse::json(status, body) << failure;
        };
        const QString read = QStringLiteral("Bad state: Could not load trip financial data (%1).");
        for (const QString operation : {"load", "review", "refund", "evidence", "collect"}) {
            row(operation, 401, authSentence);
            row(operation, 403, authSentence, huge);
        }
        row("load", 404, read.arg(404));
        row("review", 404, read.arg(404));
        // Success is one exact status per routine, not the whole 2xx range: 201 is refused for a
        // review and for evidence, and 200 is refused for a refund.
        row("review", 201, read.arg(201));
        row("review", 500, read.arg(500), huge);
        row("refund", 200, refundSentence + " (200)");
        row("refund", 500, refundSentence + " (500)", huge);
        row("evidence", 201, evidenceSentence + " (201)");
        row("evidence", 409, evidenceSentence + " (409)");
        row("collect", 409, collectionSentence + " (409)");
        row("collect", 502, collectionSentence + " (502)", huge);
    }
    void statuses() {
        QFETCH(QString, operation);
        QFETCH(FakeResponse, response);
        QFETCH(QString, failure);
        // The valid replies go in first so that just the route under test differs. The single
        // request checked at the end shows that a refused status is not tried again, and that a
        // load stops at the plans.
        routeValidReplies();
        const bool read = operation == QLatin1String("load") || operation == QLatin1String("review");
        m_service->route(read ? "GET" : "POST", pathOf(operation), response);
        QCOMPARE(taskFailure(call(operation)), failure);
        QCOMPARE(m_service->requests().size(), 1);
    }

    // The cap is the reply's size while it is read; what is read must be UTF-8 JSON.
    void replyBodies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // "FormatException" for the reader's own sentence
        QTest::newRow("exactly the cap") << paddedTo(reviewReply, replyCap) << QString();
        QTest::newRow("one byte more") << paddedTo(reviewReply, replyCap + 1) << tooLarge;
        // The byte 0xFF cannot occur in UTF-8, so decoding has to fail instead of putting a
        // replacement character into the currency. The hex escape ends where it should because the
        // s after it is no hex digit.
        QTest::newRow("malformed UTF-8") << QByteArray(reviewReply).replace("usd", "u\xffs") << "FormatException";
        QTest::newRow("malformed JSON") << QByteArray(reviewReply).chopped(1) << "FormatException";
        QTest::newRow("not the contract") << QByteArray("[]") << "FormatException: Invalid payment review.";
    }
    // A bare "FormatException" in a row stands for any message of the reader, whose wording these
    // tests do not fix, so the prefix is enough. Other expectations, the contract's own sentence
    // among them, are compared in full.
    void replyBodies() {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        m_service->route("GET", reviewPath, FakeResponse::json(200, body));
        const QString got = taskFailure(store().review(tripId, paymentId, 140000));
        if (failure == QLatin1String("FormatException"))
            QVERIFY2(got.startsWith(QStringLiteral("FormatException: ")), qPrintable(got));
        else
            QCOMPARE(got, failure);
    }

    // Identities are checked before any request, each with its operation's sentence.
    void identities_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("trip");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("other"); // the dispute or booking id
        QTest::addColumn<QString>("failure"); // empty: accepted and sent
        const QString upperPayment = paymentId.toUpper();
        QTest::newRow("load, trip with a slash") << "load" << "trip/alpine" << "" << "" << "Invalid trip identity.";
        // The letter t is fine in a trip identity, so it has to be the length that is refused.
        QTest::newRow("load, trip of 121") << "load" << QString(121, QLatin1Char('t')) << "" << ""
                                           << "Invalid trip identity.";
        QTest::newRow("review, malformed trip") << "review" << "trip alpine" << paymentId << ""
                                                << "Invalid payment identity.";
        // The first digit of the third group is a UUID's version. It is 0 here where the other ids
        // have 4, and the rest is well formed.
        QTest::newRow("review, payment with a version 0") << "review" << tripId
                                                          << "1a2b3c4d-0000-0000-8000-000000000001" << ""
                                                          << "Invalid payment identity.";
        // A payment id from the caller may be in upper case and goes into the path unchanged. The
        // booking id of a collection may not, nor may a payment id inside a reply, as the contract
        // tests show.
        QTest::newRow("review, upper-case payment") << "review" << tripId << upperPayment << "" << "";
        QTest::newRow("refund, upper-case payment") << "refund" << tripId << upperPayment << "" << "";
        QTest::newRow("refund, malformed payment") << "refund" << tripId << "pay_1" << "" << "Invalid payment identity.";
        QTest::newRow("evidence, upper-case payment") << "evidence" << tripId << upperPayment << disputeId << "";
        QTest::newRow("evidence, upper-case dispute") << "evidence" << tripId << paymentId << "DU_1"
                                                      << "Invalid dispute identity.";
        QTest::newRow("evidence, malformed trip") << "evidence" << "../admin" << paymentId << disputeId
                                                  << "Invalid dispute identity.";
        QTest::newRow("collect, upper-case booking") << "collect" << tripId << "" << bookingId.toUpper()
                                                     << "Invalid booking identity.";
        QTest::newRow("collect, malformed trip") << "collect" << "" << "" << bookingId << "Invalid booking identity.";
    }
    void identities() {
        QFETCH(QString, operation);
        QFETCH(QString, trip);
        QFETCH(QString, payment);
        QFETCH(QString, other);
        QFETCH(QString, failure);
        // The prefixes answer any path under the base, so an accepted identity ends in a 500
        // whatever path it makes. For those rows the error text is ignored and the recorded
        // request is what counts.
        m_service->routePrefix("GET", basePath, [](const RecordedRequest&) { return FakeResponse::json(500, "{}"); });
        m_service->routePrefix("POST", basePath, [](const RecordedRequest&) { return FakeResponse::json(500, "{}"); });
        const TripParticipantsStore client = store();
        // Just the chosen branch runs, so a row starts one operation. The client is a local of
        // this slot and outlives the task.
        QCoro::Task<Json> task = operation == QLatin1String("load")     ? client.load(trip)
                                 : operation == QLatin1String("review") ? client.review(trip, payment, 140000)
                                 : operation == QLatin1String("refund") ? client.refund(trip, payment, refundCommand())
                                 : operation == QLatin1String("evidence")
                                     ? client.submitEvidence(trip, payment, other, evidenceCommand())
                                     : client.collect(trip, other);
        const QString got = taskFailure(std::move(task));
        if (!failure.isEmpty()) {
            QCOMPARE(got, QStringLiteral("Bad state: ") + failure);
            QVERIFY(m_service->requests().isEmpty());
        } else {
            QCOMPARE(m_service->requests().size(), 1);
            QVERIFY(m_service->requests().first().path.contains(payment));
        }
    }

    // A command is sent as given: sending the same map twice sends the same bytes twice.
    void commandsAreSentAsGiven() {
        // The client must not add a value of its own, such as a new id or a time, because a
        // repeated refund has to be recognisable as the same request.
        routeValidReplies();
        const Json command = refundCommand();
        runTask(store().refund(tripId, paymentId, command));
        runTask(store().refund(tripId, paymentId, command));
        const QList<RecordedRequest> sent = m_service->requests("POST", refundPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].body, encodeJson(command));
        QCOMPARE(sent[1].body, sent[0].body);
    }

    // The receipt must echo the command's own request id and amount.
    void receiptsEchoTheCommand() {
        routeValidReplies();
        QCOMPARE(taskFailure(store().refund(tripId, paymentId, refundCommand(requestId.toUpper()))),
                 QStringLiteral("FormatException: Invalid refund receipt. Reuse the same request."));
        Json command = refundCommand();
        // A whole number written as a floating-point one. By value 20000.0 equals an integer
        // 20000, so the echo check has to look at the kind of number too.
        command["amount"] = 20000.0;
        QCOMPARE(taskFailure(store().refund(tripId, paymentId, command)),
                 QStringLiteral("FormatException: Invalid refund receipt. Reuse the same request."));
        // Both commands did go out: the mismatch is found in the receipt, after the refund was
        // posted, which is why the sentence asks to reuse the same request.
        QCOMPARE(m_service->requests().size(), 2);
    }

    // A base URL whose path ends in a slash gets no double slash.
    void baseUrlWithATrailingSlash() {
        routeValidReplies();
        runTask(TripParticipantsStore(token, apiSettingsOf(*m_service, basePath + QLatin1Char('/')))
                    .review(tripId, paymentId, 140000));
        // The count is taken for this exact path, so a request with a double slash would leave it
        // at 0.
        QCOMPARE(m_service->requests("GET", reviewPath).size(), 1);
    }
};

// Needs an event loop for the loopback requests but no display.
QTEST_GUILESS_MAIN(TripParticipantsStoreTest)
#include "trip-participants-store-test.moc"
