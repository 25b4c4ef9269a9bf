// The clients of a trip's intake forms and intake templates, preparation notes
// and payment schedule against the fake service on loopback, whose base URL
// has a path of its own: one table of operations for statuses, sizes, what is
// sent and what is refused before any connection.
#include "foundation/errors.h"
#include "support/fake-api.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/run-task.h"
#include "support/task-failure.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/trips/trip-intake-store.h"
#include "website-editor/trips/trip-payment-schedule-store.h"
#include "website-editor/trips/trip-preparation-store.h"
#include "website-editor/trips/trip-record-request.h"

#include <QTest>
#include <functional>

namespace {

// Handed to each client below; sendsAndReads() spells the same text out in the header it expects,
// "Bearer session-token-1", so the two change together.
const QString token = QStringLiteral("session-token-1");
// The same id as `trip` in the other string type: the clients take a QString, the reply builders a
// std::string. The two must stay equal, because a reply whose trip_id differs from the trip asked
// for is refused. The request paths below spell the id out as well.
const QString tripId = QStringLiteral("trip-alpine");
const std::string trip = "trip-alpine";
// This one has no "Bad state: " in front, unlike the other failure texts here, because it is
// compared with the message of an OpsAuthException rather than with its display text.
const QString authFailure = QStringLiteral("An active Ops connection is required.");
const QString invalidTrip = QStringLiteral("Bad state: Invalid trip identity.");
// 4 MiB, 4 * 1024 * 1024 bytes. It bounds the replies of all three clients and the body of an
// intake save, and a size equal to it still passes.
constexpr qsizetype cap = 4194304;

// One operation of the three clients, with what it sends and what it says.
struct Operation {
    // The table fills the members from here to `call` by position, so their order matters. The
    // four texts after `call` stay empty there and are set by intake(), preparation() or
    // payment().
    QByteArray method;
    QString path;
    // What the operation sends; null for none.
    Json body;
    // A valid reply and the result it gives.
    Json reply;
    // Not always the reply itself: for the templates it is the list inside the library, and for a
    // saved template the one template.
    Json result;
    // Makes a client for the given settings and starts the operation with the arguments that match
    // `body`. The settings come in with the call because each test has a service, and so an
    // address, of its own.
    std::function<QCoro::Task<Json>(const Settings& settings, const QString& tripId)> call;
    QString tooLarge;
    QString notInCatalog;
    QString conflict;
    QString failed; // with "%1" for the status
    // False for the two template operations, whose path holds no trip id; invalidTripIds_data()
    // leaves them out.
    bool forTrip = true;
};

// Adds the failure texts that the intake and template operations share. The path is left as given,
// since forms and templates live at different paths.
Operation intake(Operation operation) {
    operation.tooLarge = QStringLiteral("Bad state: Intake response exceeds the 4 MB limit.");
    operation.notInCatalog =
        QStringLiteral("Bad state: Save this trip’s Spots & payments configuration before adding intake forms.");
    operation.conflict = QStringLiteral("Bad state: This intake or template changed elsewhere. Your edits are "
                                        "retained; load the saved website before replacing them.");
    // The status goes in with arg(): for 500 the text reads "Bad state: Intake service failed
    // (500). Your edits are retained."
    operation.failed = QStringLiteral("Bad state: Intake service failed (%1). Your edits are retained.");
    return operation;
}

Operation preparation(Operation operation) {
    // Replaces whatever path came in, so the table passes {} for it. payment() does the same.
    operation.path = QStringLiteral("/sandbox/trips/trip-alpine/preparation");
    operation.tooLarge = QStringLiteral("Bad state: Preparation response too large.");
    operation.notInCatalog = QStringLiteral(
        "Bad state: Save this trip’s Spots & payments configuration before adding preparation notes.");
    operation.conflict = QStringLiteral("Bad state: Preparation notes changed elsewhere. Your edits are kept here; "
                                        "copy any edits you want to keep before loading the saved website again.");
    operation.failed = QStringLiteral("Bad state: Preparation service failed (%1). Your edits are kept here.");
    return operation;
}

Operation payment(Operation operation) {
    operation.path = QStringLiteral("/sandbox/trips/trip-alpine/payment-schedule");
    operation.tooLarge = QStringLiteral("Bad state: Payment settings response too large.");
    operation.notInCatalog = QStringLiteral(
        "Bad state: Save this trip’s Spots & payments configuration before configuring final payments.");
    operation.conflict = QStringLiteral("Bad state: Payment settings changed elsewhere. Your edits are kept here; "
                                        "copy any edits you want to keep before loading the saved website again.");
    operation.failed = QStringLiteral("Bad state: Payment settings service failed (%1). Your edits are kept here.");
    return operation;
}

// The same value serves as the argument of a save, as part of the body expected and as part of the
// reply, so each call must build equal JSON.
Json forms() {
    return Json::array({intakeForm("pre-trip"), intakeForm("arrival", 1)});
}

Json notes() {
    return Json::array({preparationNote("packing"), preparationNote("fitness")});
}

// Every operation, by name.
QMap<QString, Operation> operations() {
    const QString intakePath = QStringLiteral("/sandbox/trips/trip-alpine/intake");
    const QString templatesPath = QStringLiteral("/sandbox/intake-templates");
    const Json library = intakeTemplateLibrary(Json::array({intakeTemplate("tpl-a"), intakeTemplate("tpl-b")}));
    const Json saved = intakeTemplate("tpl-new", "Arrival");
    // The replies hold a version one above the one the matching save expects: 8 after 7 here, 3
    // after 2 for the notes and 2 after 1 for the schedule.
    const Json intakeReply = tripIntakeReply(trip, 8, forms());
    const Json notesReply = preparationReply(trip, 3, notes());
    const Json scheduleReply = paymentScheduleReply(trip, 2, paymentSchedule());
    QMap<QString, Operation> all;
    all.insert(QStringLiteral("templates"),
               intake({"GET", templatesPath, nullptr, library, library["templates"],
                       [](const Settings& settings, const QString&) { return TripIntakeStore(token, settings).templates(); }}));
    // The service answers a template save with a library that holds just the saved template, and
    // the client gives back that template, so reply and result differ.
    all.insert(QStringLiteral("save template"),
               intake({"POST", templatesPath,
                       {{"contract_version", "tarnwick-intake-templates-v1"}, {"mode", "sandbox"}, {"template", saved}},
                       intakeTemplateLibrary(Json::array({saved})), saved,
                       [saved](const Settings& settings, const QString&) {
                           // `saved` is captured by value because the lambda outlives this
                           // function inside the returned map.
                           return TripIntakeStore(token, settings).saveTemplate(saved);
                       }}));
    // Set after the insert because forTrip is the last member, behind the texts that the braces
    // leave out.
    all[QStringLiteral("templates")].forTrip = false;
    all[QStringLiteral("save template")].forTrip = false;
    all.insert(QStringLiteral("intake load"),
               intake({"GET", intakePath, nullptr, intakeReply, intakeReply, [](const Settings& settings, const QString& id) {
                           return TripIntakeStore(token, settings).load(id);
                       }}));
    all.insert(QStringLiteral("intake save"),
               intake({"PUT", intakePath,
                       {{"contract_version", "tarnwick-trip-intake-v1"}, {"mode", "sandbox"}, {"expected_version", 7},
                        {"forms", forms()}},
                       intakeReply, intakeReply, [](const Settings& settings, const QString& id) {
                           return TripIntakeStore(token, settings).save(id, 7, forms());
                       }}));
    all.insert(QStringLiteral("preparation load"),
               preparation({"GET", {}, nullptr, notesReply, notesReply, [](const Settings& settings, const QString& id) {
                                return TripPreparationStore(token, settings).request(id);
                            }}));
    all.insert(QStringLiteral("preparation save"),
               preparation({"PUT", {},
                            {{"contract_version", "tarnwick-trip-preparation-v1"}, {"mode", "sandbox"},
                             {"expected_version", 2}, {"notes", notes()}},
                            notesReply, notesReply, [](const Settings& settings, const QString& id) {
                                return TripPreparationStore(token, settings).save(id, 2, notes());
                            }}));
    all.insert(QStringLiteral("payment load"),
               payment({"GET", {}, nullptr, scheduleReply, scheduleReply, [](const Settings& settings, const QString& id) {
                            return TripPaymentScheduleStore(token, settings).request(id);
                        }}));
    all.insert(QStringLiteral("payment save"),
               payment({"PUT", {},
                        {{"contract_version", "tarnwick-trip-payment-schedule-v1"}, {"mode", "sandbox"},
                         {"expected_version", 1}, {"schedule", paymentSchedule()}},
                        scheduleReply, scheduleReply, [](const Settings& settings, const QString& id) {
                            return TripPaymentScheduleStore(token, settings).save(id, 1, paymentSchedule());
                        }}));
    // A trip may have no schedule. The body is still an object, with "schedule" set to null, so it
    // is sent with a content type; this differs from a null `body`, which means nothing is sent.
    all.insert(QStringLiteral("payment save of none"),
               payment({"PUT", {},
                        {{"contract_version", "tarnwick-trip-payment-schedule-v1"}, {"mode", "sandbox"},
                         {"expected_version", 1}, {"schedule", nullptr}},
                        paymentScheduleReply(trip, 2, nullptr), paymentScheduleReply(trip, 2, nullptr),
                        [](const Settings& settings, const QString& id) {
                            return TripPaymentScheduleStore(token, settings).save(id, 1, nullptr);
                        }}));
    return all;
}

// A question wording of exactly `bytes` UTF-8 bytes (1 to 6000) and at most 2000 UTF-16 code units.
std::string wordingOfBytes(qsizetype bytes) {
    std::string text;
    for (qsizetype i = 0; i < bytes / 3; ++i)
        text += "€";
    if (bytes % 3 == 1)
        text += "x";
    else if (bytes % 3 == 2)
        text += "é";
    return text;
}

// Valid forms (20 of 50 questions) whose save body for version 0 is exactly `size` bytes.
Json formsOfBodySize(qsizetype size) {
    Json list = Json::array();
    for (int f = 0; f < 20; ++f) {
        // Made with no questions of its own, so that the 50 added below are all it has.
        Json form = intakeForm("form-" + std::to_string(f), 0);
        for (int q = 0; q < 50; ++q) {
            Json question = intakeQuestion("q" + std::to_string(q));
            question["label"] = "x";
            form["questions"].push_back(std::move(question));
        }
        list.push_back(std::move(form));
    }
    // Measured on the encoded save body, so that keys, quotes and commas count too. The version is
    // part of that body: a save with a version of more digits than 0 would miss the size.
    qsizetype missing = size - encodeJson(tripRecordSaveBody("tarnwick-trip-intake-v1", 0, "forms", list)).size();
    for (Json& form : list) {
        for (Json& question : form["questions"]) {
            // A wording grows from 1 byte to at most 6000, hence 5999. Once nothing is missing,
            // grow is 0 and the remaining questions keep a wording of one byte.
            const qsizetype grow = qMin<qsizetype>(missing, 5999);
            question["label"] = wordingOfBytes(1 + grow);
            missing -= grow;
        }
    }
    // Reached when every question is full and bytes are still missing. It ends the program, since
    // a body of the wrong size would make the cap test meaningless.
    if (missing != 0)
        qFatal("The forms cannot reach the size asked for.");
    return list;
}

} // namespace

// Lets a data column carry a whole reply, as statuses_data() needs. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(FakeResponse)

class TripRecordStoresTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHttpService> m_service;
    // Points at the service of the current row; the two tests at the end overwrite its address,
    // which the next init() sets again.
    Settings m_settings;

    // Runs the operation on the trip `trip` and gives the display text of its failure (empty on success).
    QString failureOf(const QString& name, const QString& trip = tripId) {
        // The map is a temporary that lives to the end of this full expression, so the operation
        // is still there while taskFailure() runs it. A name missing from the table would give an
        // empty Operation, whose empty `call` throws std::bad_function_call.
        return taskFailure(operations()[name].call(m_settings, trip));
    }

  private slots:
    // Runs before each data row, so every row starts with an empty list of requests and no routes.
    // The service comes first because the settings are taken from it.
    void init() {
        m_service = std::make_unique<FakeHttpService>();
        m_settings = apiSettingsOf(*m_service); // a path of the base is replaced
    }
    void cleanup() { m_service.reset(); }

    // A valid reply gives its result; the request carries the token, no
    // user-agent, and the JSON content type only with its body.
    void sendsAndReads_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : operations().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void sendsAndReads() {
        QFETCH(QString, name);
        // Copied out, because the map it comes from is gone after this statement.
        const Operation operation = operations()[name];
        m_service->route(operation.method, operation.path, FakeResponse::json(200, encodeJson(operation.reply)));
        // The task has to finish before the recorded request is looked at below.
        QCOMPARE_JSON(runTask(operation.call(m_settings, tripId)), operation.result);

        // Exactly one: the operation neither repeats its request nor asks for anything else first.
        QCOMPARE(m_service->requests().size(), 1);
        const RecordedRequest& request = m_service->requests().first();
        QCOMPARE(request.method, operation.method);
        QCOMPARE(request.path, operation.path);
        QCOMPARE(request.header("authorization"), QByteArray("Bearer session-token-1"));
        QVERIFY(!request.hasHeader("user-agent"));
        // A null body marks the loads. They must send neither a body nor a content type.
        if (operation.body.is_null()) {
            QVERIFY(!request.hasHeader("content-type"));
            QVERIFY(request.body.isEmpty());
        } else {
            QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
            QCOMPARE(request.body, encodeJson(operation.body)); // keys in their order, compact
        }
    }

    // Only 200 is a success; the body of any other status is never read.
    void statuses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        // Called on a temporary map, asKeyValueRange() moves the map into the range, so the names
        // and operations stay alive for the whole loop.
        for (const auto& [name, operation] : operations().asKeyValueRange()) {
            const QByteArray reply = encodeJson(operation.reply);
            // The row names' text, kept for as long as they are made (a view of a
            // temporary would point at freed memory).
            const QByteArray rowName = name.toLocal8Bit();
            const char* row = rowName.constData();
            QTest::addRow("%s 200", row) << name << FakeResponse::json(200, reply) << QString();
            // Carries the same valid reply as the 200 row and must fail all the same, so the
            // status alone decides.
            QTest::addRow("%s 201", row) << name << FakeResponse::json(201, reply) << operation.failed.arg(201);
            QTest::addRow("%s 204", row) << name << FakeResponse::json(204, "") << operation.failed.arg(204);
            QTest::addRow("%s 401", row) << name << FakeResponse::json(401, "{}") << authFailure;
            QTest::addRow("%s 403", row) << name << FakeResponse::json(403, "{}") << authFailure;
            QTest::addRow("%s 404", row) << name << FakeResponse::json(404, "{}") << operation.notInCatalog;
            QTest::addRow("%s 409", row) << name << FakeResponse::json(409, "{}") << operation.conflict;
            QTest::addRow("%s 500", row) << name << FakeResponse::json(500, "{}") << operation.failed.arg(500);
            // Three times the cap, 12 MiB. The expected text is the one for status 500 and not the
            // one for a reply that is too large, which shows that the status is judged before the
            // size.
            FakeResponse huge = FakeResponse::json(500, QByteArray(3 * cap, ' '));
            huge.chunkSize = 1 << 20;
            QTest::addRow("%s 500 past the cap", row) << name << huge << operation.failed.arg(500);
            // A redirect is reported as a failure with its own status and is not followed; the
            // count of one request in statuses() checks that too.
            QTest::addRow("%s 302", row) << name << FakeResponse::redirect(302, "/elsewhere")
                                         << operation.failed.arg(302);
        }
    }
    void statuses() {
        QFETCH(QString, name);
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        const Operation operation = operations()[name];
        m_service->route(operation.method, operation.path, response);
        try {
            const Json result = runTask(operation.call(m_settings, tripId));
            // An empty `expected` stands for success. Without this line, an operation that wrongly
            // succeeded would be compared with a result instead of being reported as such.
            QVERIFY2(expected.isEmpty(), "the operation succeeded");
            QCOMPARE_JSON(result, operation.result);
        } catch (const OpsAuthException& error) {
            QCOMPARE(error.message(), expected); // its own kind, shown as its message alone
        } catch (const std::exception& error) {
            // The display text, with the "Bad state: " that the expected texts of the table carry.
            QCOMPARE(errorText(error), expected);
        }
        QCOMPARE(m_service->requests().size(), 1);
    }

    // The reply cap holds at exactly 4 MiB; a reply that is not UTF-8 JSON fails
    // with the reader's format error.
    void replyBodies_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        for (const auto& [name, operation] : operations().asKeyValueRange()) {
            const QByteArray reply = encodeJson(operation.reply);
            // The row names' text, kept for as long as they are made (a view of a
            // temporary would point at freed memory).
            const QByteArray rowName = name.toLocal8Bit();
            const char* row = rowName.constData();
            // Padding brings the valid reply to exactly 4194304 bytes, and it must still be read
            // in full and accepted; the next row is one byte longer and gets the text for its
            // size.
            QTest::addRow("%s at the cap", row) << name << paddedTo(reply, cap) << QString();
            QTest::addRow("%s one byte over", row) << name << paddedTo(reply, cap + 1) << operation.tooLarge;
            // Without its last byte the outer object is never closed.
            QTest::addRow("%s not JSON", row) << name << reply.left(reply.size() - 1) << QStringLiteral("FormatException");
            QByteArray broken = reply;
            // The bytes FF and FE occur nowhere in UTF-8. They sit inside a string value, so the
            // JSON around them stays well formed and the encoding alone is at fault.
            broken.replace("sandbox", "sand\xff\xfe");
            QTest::addRow("%s not UTF-8", row) << name << broken << QStringLiteral("FormatException");
        }
    }
    void replyBodies() {
        QFETCH(QString, name);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const Operation operation = operations()[name];
        FakeResponse response = FakeResponse::json(200, body);
        response.chunkSize = 1 << 20;
        m_service->route(operation.method, operation.path, response);
        const QString failure = failureOf(name);
        // The rows give just the kind of the error, so only the start of the text is compared; the
        // other rows compare all of it.
        if (expected == QLatin1String("FormatException"))
            QVERIFY2(failure.startsWith(QStringLiteral("FormatException: ")), qPrintable(failure));
        else
            QCOMPARE(failure, expected);
    }

    // Each reply is checked for the trip asked for before it is used.
    void replyChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("expected");
        const QString badIntake = QStringLiteral("Bad state: Invalid sandbox intake response.");
        const QString badNotes = QStringLiteral("Bad state: Invalid trip preparation response.");
        const QString badSchedule = QStringLiteral("Bad state: Invalid trip payment settings response.");
        const QString badLibrary = QStringLiteral("Bad state: Invalid sandbox intake template library.");
        for (const char* name : {"intake load", "intake save"}) {
            QTest::addRow("%s of another trip", name) << name << QStringList{set("/trip_id", R"("trip-bighorn")")}
                                                      << badIntake;
            // 2^53 is one more than 9007199254740991. From there on, neighbouring whole numbers
            // can fall together in a double, so such a version is refused.
            QTest::addRow("%s version 2^53", name) << name << QStringList{set("/version", "9007199254740992")}
                                                   << badIntake;
            // The date has the right shape but names a day that does not exist. A fault inside a
            // form is reported with the text of the form's own rule, not with the general text for
            // a bad reply.
            QTest::addRow("%s bad form", name) << name << QStringList{set("/forms/0/due_date", R"("2025-02-30")")}
                                               << QStringLiteral("Bad state: Give each intake a title, valid "
                                                                 "YYYY-MM-DD deadline and immediate-email setting.");
        }
        for (const char* name : {"preparation load", "preparation save"}) {
            QTest::addRow("%s of another trip", name) << name << QStringList{set("/trip_id", R"("trip-bighorn")")}
                                                      << badNotes;
            QTest::addRow("%s version -1", name) << name << QStringList{set("/version", "-1")} << badNotes;
        }
        for (const char* name : {"payment load", "payment save"}) {
            // The start date has to be there and has to be a real day; the next row keeps the
            // field but gives it 30 February.
            QTest::addRow("%s without start date", name) << name << QStringList{removed("/start_date")} << badSchedule;
            QTest::addRow("%s start 2025-02-30", name) << name << QStringList{set("/start_date", R"("2025-02-30")")}
                                                       << badSchedule;
            QTest::addRow("%s of another trip", name) << name << QStringList{set("/trip_id", R"("trip-bighorn")")}
                                                      << badSchedule;
        }
        QTest::newRow("templates live") << "templates" << QStringList{set("/mode", R"("live")")} << badLibrary;
        // The library holds tpl-a and tpl-b; renaming the second to tpl-a gives two entries with
        // one id.
        QTest::newRow("templates same id twice")
            << "templates" << QStringList{set("/templates/1/id", R"("tpl-a")")}
            << QStringLiteral("Bad state: Duplicate intake template identity.");
        const QString mismatch = QStringLiteral("Bad state: Intake template identity mismatch.");
        // In a JSON pointer, "-" is the place after the last element, so this adds a second
        // template. The saved one is still in the reply, yet the save fails: the reply must hold
        // that one alone.
        QTest::newRow("saved template among two")
            << "save template"
            << QStringList{set("/templates/-", QString::fromUtf8(encodeJson(intakeTemplate("tpl-other"))))}
            << mismatch;
        QTest::newRow("saved template of another id")
            << "save template" << QStringList{set("/templates/0/id", R"("tpl-other")")} << mismatch;
        QTest::newRow("no saved template") << "save template" << QStringList{set("/templates", "[]")} << mismatch;
    }
    void replyChecks() {
        QFETCH(QString, name);
        QFETCH(QStringList, change);
        QFETCH(QString, expected);
        const Operation operation = operations()[name];
        // Each row starts from the operation's valid reply and changes one thing, so the failure
        // can come only from that change.
        m_service->route(operation.method, operation.path,
                         FakeResponse::json(200, encodeJson(patched(operation.reply, change))));
        QCOMPARE(failureOf(name), expected);
    }

    // A trip id that is not an identity never reaches a path or a connection.
    void invalidTripIds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("trip");
        for (const auto& [name, operation] : operations().asKeyValueRange()) {
            if (!operation.forTrip)
                continue;
            // The row names' text, kept for as long as they are made (a view of a
            // temporary would point at freed memory).
            const QByteArray rowName = name.toLocal8Bit();
            const char* row = rowName.constData();
            QTest::addRow("%s empty", row) << name << QString();
            QTest::addRow("%s blank", row) << name << QStringLiteral(" ");
            // One character over the longest id allowed; longestTripId() covers 120.
            QTest::addRow("%s 121 long", row) << name << QString(121, 'a');
            // Put into a path as it is, a slash would add segments and a question mark would begin
            // a query, so the request would go to another address.
            QTest::addRow("%s with a path", row) << name << QStringLiteral("trip/../intake-templates");
            QTest::addRow("%s with a query", row) << name << QStringLiteral("trip?x=1");
        }
    }
    void invalidTripIds() {
        QFETCH(QString, name);
        QFETCH(QString, trip);
        // All three clients give the same text here, unlike their other failures.
        QCOMPARE(failureOf(name, trip), invalidTrip);
        // No route is set up in this test; what counts is that the service saw no request at all.
        QVERIFY(m_service->requests().isEmpty());
    }

    // A trip id of 120 characters is sent as it is.
    void longestTripId() {
        const QString longest(120, 'z');
        const QString path = QStringLiteral("/sandbox/trips/") + longest + QStringLiteral("/preparation");
        m_service->route("GET", path,
                         FakeResponse::json(200, encodeJson(preparationReply(longest.toStdString(), 0, Json::array()))));
        QCOMPARE(taskFailure(TripPreparationStore(token, m_settings).request(longest)), QString());
        QCOMPARE(m_service->requests().size(), 1);
    }

    // What the caller passes is checked before any connection: for the intake
    // save the forms come first, even when the trip id is invalid too.
    void refusedBeforeSending_data() {
        QTest::addColumn<int>("kind"); // 0: intake save, 1: template save
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("trip");
        QTest::addColumn<QString>("expected");
        // One form more than the 20 allowed.
        Json forms21 = Json::array();
        for (int i = 0; i < 21; ++i)
            forms21.push_back(intakeForm("form-" + std::to_string(i)));
        // Both the forms and the trip id are wrong here, and the text about the forms is expected,
        // which fixes the order of the two checks. The row "good forms, bad trip id" shows that
        // the id is checked once the forms pass.
        QTest::newRow("21 forms, bad trip id")
            << 0 << forms21 << QStringLiteral("a b") << QStringLiteral("Bad state: A trip can have up to 20 intake forms.");
        QTest::newRow("a new question without wording")
            << 0 << Json::array({patched(intakeForm("f"), {set("/questions/0/label", R"("")")})}) << tripId
            << QStringLiteral(
                   "Bad state: Give every question a unique identity, wording, valid type and required setting.");
        QTest::newRow("good forms, bad trip id") << 0 << Json::array({intakeForm("f")}) << QString(121, 'a')
                                                 << invalidTrip;
        QTest::newRow("template without a title") << 1 << patched(intakeTemplate("t"), {set("/title", R"("")")})
                                                  << tripId << QStringLiteral("Bad state: Invalid intake template.");
        QTest::newRow("template without questions")
            << 1 << patched(intakeTemplate("t"), {set("/questions", "[]")}) << tripId
            << QStringLiteral("Bad state: Add between 1 and 50 questions to each intake.");
    }
    void refusedBeforeSending() {
        QFETCH(int, kind);
        QFETCH(Json, value);
        QFETCH(QString, trip);
        QFETCH(QString, expected);
        const TripIntakeStore store(token, m_settings);
        // Only the chosen side runs. A template save takes no trip, so the `trip` of those rows is
        // not used.
        QCOMPARE(kind == 0 ? taskFailure(store.save(trip, 0, value)) : taskFailure(store.saveTemplate(value)),
                 expected);
        QVERIFY(m_service->requests().isEmpty());
    }

    // An intake body of exactly 4 MiB is sent; one byte more is refused and
    // nothing is sent. The other records' bodies have no limit.
    void requestBodyCap() {
        const QString path = QStringLiteral("/sandbox/trips/trip-alpine/intake");
        // The reply holds no forms although the save sends 20, and the save still succeeds: the
        // client does not compare the reply's forms with those it sent.
        m_service->route("PUT", path, FakeResponse::json(200, encodeJson(tripIntakeReply(trip, 1, Json::array()))));
        const TripIntakeStore store(token, m_settings);

        QCOMPARE(taskFailure(store.save(tripId, 0, formsOfBodySize(cap))), QString());
        QCOMPARE(m_service->requests().size(), 1);
        // Also proves the helper: the body that arrived has exactly the size asked for. Without
        // this, the refusal below could come from a body far over the cap.
        QCOMPARE(m_service->requests().first().body.size(), cap);

        // Empties the list so that the check below sees only the second save, and so that first()
        // at the end is the preparation request.
        m_service->clearRequests();
        QCOMPARE(taskFailure(store.save(tripId, 0, formsOfBodySize(cap + 1))),
                 QStringLiteral("Bad state: Intake configuration exceeds the 4 MB request limit."));
        QVERIFY(m_service->requests().isEmpty());

        Json notes = Json::array({preparationNote("packing")});
        // A note of 8 MiB, twice the intake cap. With the JSON around it the body is larger still,
        // hence the ">" below.
        notes[0]["note"] = std::string(2 * cap, 'n'); // past every rule, sent as given
        m_service->route("PUT", QStringLiteral("/sandbox/trips/trip-alpine/preparation"),
                         FakeResponse::json(200, encodeJson(preparationReply(trip, 1, Json::array()))));
        QCOMPARE(taskFailure(TripPreparationStore(token, m_settings).save(tripId, 0, notes)), QString());
        QVERIFY(m_service->requests().first().body.size() > 2 * cap);
    }

    // A refused connection comes out as a PlatformError. Any other exception passes the handler by
    // and fails the test.
    void lostConnections() {
        m_settings.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort()));
        try {
            runTask(TripIntakeStore(token, m_settings).templates());
            QFAIL("the load succeeded");
        } catch (const PlatformError&) {
        }
    }

    // Plain http to a host other than this machine is refused before the token goes out. The other
    // tests use plain http as well, but on loopback, which is accepted.
    void keepsTokenOffInsecureAddresses() {
        m_settings.apiBaseUrl = QUrl(QStringLiteral("http://api.example.org"));
        QCOMPARE(taskFailure(TripPaymentScheduleStore(token, m_settings).request(tripId)),
                 QStringLiteral("Bad state: The payment settings service address is not secure, so the session was "
                                "not sent."));
    }
};

// Runs the tests with a QCoreApplication, which gives the network code its event loop without
// needing a display.
QTEST_GUILESS_MAIN(TripRecordStoresTest)
#include "trip-record-stores-test.moc"
