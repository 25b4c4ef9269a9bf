// The client of a trip's e-mails and trip e-mail templates: the list rules as
// one table, then the store against the fake service on loopback, whose base
// URL has a path of its own.
#include "foundation/errors.h"
#include "foundation/sha256.h"
#include "support/fake-api.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/run-task.h"
#include "support/task-failure.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/trips/trip-email-store.h"

#include <QTest>

namespace {

// The token comes back in the "Bearer session-token-1" header that requests() and templates()
// expect, so those literals change with it.
const QString token = QStringLiteral("session-token-1");
// The same id is spelled out in emailsPath and in the replies built by
// tripEmailsReply("trip-alpine", ...). All of these have to agree, because a reply that names a
// different trip is refused.
const QString tripId = QStringLiteral("trip-alpine");
const QString emailsPath = QStringLiteral("/sandbox/trips/trip-alpine/emails");
const QString templatesPath = QStringLiteral("/sandbox/trip-email-templates");
// Refusal of a load or save reply for its keys, version, trip or contract. It differs from
// "Invalid email response.", which statuses_data() expects for a wrong mode or a reply that is no
// object.
const QString badReply = QStringLiteral("Bad state: Invalid trip email response.");
const QString badDays = QStringLiteral("Bad state: Enter days before trip start from 0 to 3650.");

// Ids run from email-0 upwards and so are distinct within a list. The duplicate rows rely on that:
// they set the id of entry 1 to "email-0" to make it clash with entry 0.
Json emailList(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(tripEmail("email-" + std::to_string(i)));
    return list;
}

Json templateList(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(tripEmailTemplate("template-" + std::to_string(i)));
    return list;
}


// A template of the e-mail template catalogue.
Json catalogTemplate(const std::string& id, const std::string& kind, bool paymentConfirmation = false) {
    // Name, subject and body are built from the id, so templates() can spell out the expected
    // texts. Only the kind "reminder" carries a day count; for other kinds the key is present but
    // null.
    return {{"id", id},
            {"kind", kind},
            {"name", "Name " + id},
            {"subject", "Subject " + id},
            {"body", "Body " + id},
            {"format", "text"},
            {"version", 1},
            {"days_before_due", kind == "reminder" ? Json(7) : Json()},
            {"payment_confirmation", paymentConfirmation}};
}

// A catalogue reply that is accepted as it stands. The templates() test adds one more key to it to
// have the catalogue refused as a whole.
Json catalog(Json templates) {
    return {{"contract_version", "tarnwick-email-templates-v1"},
            {"mode", "live"},
            {"selection_version", 3},
            {"templates", std::move(templates)},
            {"variables", Json::array()}};
}

} // namespace

// Lets a whole response be a column of statuses_data(), since QTest finds the type of a column
// through Qt's meta-type system.
Q_DECLARE_METATYPE(FakeResponse)

class TripEmailStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHttpService> m_service;
    // Read by store() at the time of the call, so init() has to fill it before a test asks for a
    // store.
    Settings m_settings;

    // Gives a new store per call, so nothing a store might keep carries over from one request to
    // the next. As a temporary it lives to the end of the full expression, which covers the
    // runTask() or taskFailure() around it.
    TripEmailStore store() const { return TripEmailStore(token, m_settings); }

  private slots:
    // QTest runs this before each test function and again before each data row, so the request
    // counts in the tests start at zero for a row.
    void init() {
        m_service = std::make_unique<FakeHttpService>();
        m_settings = apiSettingsOf(*m_service); // replaced by each path
    }
    // Also runs after a row that failed, so a fake service does not outlive its row.
    void cleanup() { m_service.reset(); }

    // The list rules, in their order, for e-mails and for templates.
    void listRules_data() {
        // The flag `templates` picks the rule set: false for e-mails, true for templates. An empty
        // `expected` means that the list is accepted.
        QTest::addColumn<Json>("list");
        QTest::addColumn<bool>("templates");
        QTest::addColumn<QString>("expected");
        const Json one = emailList(1);
        const Json template1 = templateList(1);
        // The cap on the count depends on the flag: 100 e-mails or 1000 templates pass, and one
        // more of either is refused with the same sentence.
        QTest::newRow("100 e-mails") << emailList(100) << false << QString();
        QTest::newRow("101 e-mails") << emailList(101) << false << QStringLiteral("Bad state: Invalid email list.");
        QTest::newRow("1000 templates") << templateList(1000) << true << QString();
        QTest::newRow("1001 templates") << templateList(1001) << true << QStringLiteral("Bad state: Invalid email list.");
        // A value of the wrong type gets the same sentence as a list that is too long.
        QTest::newRow("not a list") << Json::object() << false << QStringLiteral("Bad state: Invalid email list.");
        QTest::newRow("an empty list") << Json::array() << false << QString();
        // emailList(2) has the ids email-0 and email-1, so this change makes the two equal. A
        // repeated id shares its sentence with a malformed one.
        QTest::newRow("a duplicate id") << patched(emailList(2), {set("/1/id", R"("email-0")")}) << false
                                        << QStringLiteral("Bad state: Invalid email identity.");
        QTest::newRow("an id with a space") << patched(one, {set("/0/id", R"("email 0")")}) << false
                                            << QStringLiteral("Bad state: Invalid email identity.");
        // A surplus key is reported as an identity failure, before the texts are looked at.
        QTest::newRow("an extra key") << patched(one, {set("/0/note", R"("x")")}) << false
                                      << QStringLiteral("Bad state: Invalid email identity.");
        // Swapping one key for another leaves the number of keys as it was. The identity rule lets
        // that through, and the missing subject is what fails, so the identity rule goes by the
        // count of keys and not by their names.
        QTest::newRow("another key in place of the subject")
            << patched(one, {removed("/0/subject"), set("/0/title", R"("x")")}) << false
            << QStringLiteral("Bad state: Enter an email subject.");
        QTest::newRow("subject of 200") << patched(one, {set("/0/subject", jsonString(QString(200, u's')))}) << false
                                        << QString();
        QTest::newRow("subject of 201") << patched(one, {set("/0/subject", jsonString(QString(201, u's')))}) << false
                                        << QStringLiteral("Bad state: Enter an email subject.");
        // In the raw string the backslash and the n are a JSON escape, which becomes a real line
        // feed once the patch is parsed.
        QTest::newRow("subject with a line feed") << patched(one, {set("/0/subject", R"("Two\nlines")")}) << false
                                                  << QStringLiteral("Bad state: Enter an email subject.");
        QTest::newRow("subject with a carriage return") << patched(one, {set("/0/subject", R"("Two\rlines")")})
                                                        << false << QStringLiteral("Bad state: Enter an email subject.");
        // The subject may not begin with white space, and the no-break space U+00A0 counts as
        // such.
        QTest::newRow("subject after a no-break space")
            << patched(one, {set("/0/subject", jsonString(QStringLiteral("\u00A0Hello")))}) << false
            << QStringLiteral("Bad state: Enter an email subject.");
        // U+FEFF is not white space in Unicode, so a check made with QString::trimmed() alone
        // would accept this subject. The rule has to name the mark on its own.
        QTest::newRow("subject after a byte order mark")
            << patched(one, {set("/0/subject", jsonString(QStringLiteral("\uFEFFHello")))}) << false
            << QStringLiteral("Bad state: Enter an email subject.");
        QTest::newRow("empty subject") << patched(one, {set("/0/subject", R"("")")}) << false
                                       << QStringLiteral("Bad state: Enter an email subject.");
        // The body limit is inclusive: 10000 characters pass and 10001 do not.
        QTest::newRow("body of 10000") << patched(one, {set("/0/body", jsonString(QString(10000, u'b')))}) << false
                                       << QString();
        QTest::newRow("body of 10001") << patched(one, {set("/0/body", jsonString(QString(10001, u'b')))}) << false
                                       << QStringLiteral("Bad state: Enter an email message.");
        // The limit counts UTF-16 units, not characters. The four UTF-8 bytes are one character
        // but two units, so 5001 repeats give 10002 units and are refused, although 5001
        // characters would be well under 10000.
        QTest::newRow("body of 10000 units in surrogate pairs")
            << patched(one, {set("/0/body", jsonString(QString::fromUtf8(QByteArray("\xF0\x9F\x8F\x94").repeated(5001))))})
            << false << QStringLiteral("Bad state: Enter an email message.");
        // Names exist on templates alone, so these rows set the flag to true. The limit of 160 is
        // inclusive.
        QTest::newRow("name of 160") << patched(template1, {set("/0/name", jsonString(QString(160, u'n')))}) << true
                                     << QString();
        QTest::newRow("name of 161") << patched(template1, {set("/0/name", jsonString(QString(161, u'n')))}) << true
                                     << QStringLiteral("Bad state: Enter an email name.");
        // An entry shaped like an e-mail: the day count replaces the name, so the number of keys
        // still fits and the name rule is the one that refuses it.
        QTest::newRow("template with a day count")
            << patched(template1, {removed("/0/name"), set("/0/days_before_start", "3")}) << true
            << QStringLiteral("Bad state: Enter an email name.");
        // The day count is inclusive at both ends, 0 and 3650, and the rows on either side, -1 and
        // 3651, fail.
        QTest::newRow("days 0") << patched(one, {set("/0/days_before_start", "0")}) << false << QString();
        QTest::newRow("days 3650") << patched(one, {set("/0/days_before_start", "3650")}) << false << QString();
        QTest::newRow("days 3651") << patched(one, {set("/0/days_before_start", "3651")}) << false << badDays;
        QTest::newRow("days -1") << patched(one, {set("/0/days_before_start", "-1")}) << false << badDays;
        // Equal to five in value, but written as a JSON real. The rule looks at how the number is
        // written, so 5.0 and 5e0 are both refused where 5 would pass.
        QTest::newRow("days 5.0") << patched(one, {set("/0/days_before_start", "5.0")}) << false << badDays;
        QTest::newRow("days 5e0") << patched(one, {set("/0/days_before_start", "5e0")}) << false << badDays;
        QTest::newRow("days \"5\"") << patched(one, {set("/0/days_before_start", R"("5")")}) << false << badDays;
        QTest::newRow("days null") << patched(one, {set("/0/days_before_start", "null")}) << false << badDays;
        // Entry 0 breaks the day rule, which comes late, and entry 1 breaks the subject rule,
        // which comes earlier. The day sentence wins, so an entry is checked to its end before the
        // next one is looked at.
        QTest::newRow("the first failure in list order")
            << patched(emailList(2), {set("/0/days_before_start", "-1"), set("/1/subject", R"("")")}) << false << badDays;
    }
    void listRules() {
        QFETCH(Json, list);
        QFETCH(bool, templates);
        QFETCH(QString, expected);
        // What events() returns is dropped here; the row is about the text of the failure, which
        // is empty when the call goes through.
        QCOMPARE(callFailure([&] { TripEmailStore::events(list, templates); }), expected);
    }

    // Every status with its sentence; the cap is counted before the status.
    void statuses_data() {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        // Kept as bytes because the rows below pad it, cut it or parse it again.
        const QByteArray valid = encodeJson(tripEmailsReply("trip-alpine", 4, emailList(2)));
        // The %1 takes the status, so 500 gives "Email service failed (500)." followed by the note
        // on the edits.
        const QString failed = QStringLiteral("Bad state: Email service failed (%1). Your edits are retained.");
        QTest::newRow("200") << FakeResponse::json(200, valid) << QString();
        // JSON allows white space after the value, so the padded body still parses while its size
        // is exactly tripEmailReplyCap. The cap itself is therefore allowed.
        QTest::newRow("200 at the cap") << FakeResponse::json(200, valid + QByteArray(tripEmailReplyCap - valid.size(), ' '))
                                        << QString();
        QTest::newRow("200 one byte over")
            << FakeResponse::json(200, valid + QByteArray(tripEmailReplyCap + 1 - valid.size(), ' '))
            << QStringLiteral("Bad state: Email response too large.");
        // The body is not JSON and the session sentence still comes out, so this status is judged
        // without parsing what came with it.
        QTest::newRow("401") << FakeResponse::json(401, "not json") << QStringLiteral("An active Ops session is required.");
        QTest::newRow("403") << FakeResponse::json(403, "{}") << QStringLiteral("An active Ops session is required.");
        // One byte past the cap changes the session sentence of the 401 row into the size
        // sentence. That is what proves which of the two checks comes first.
        FakeResponse hugeRefusal = FakeResponse::json(401, QByteArray(tripEmailReplyCap + 1, ' '));
        hugeRefusal.chunkSize = 1 << 18;
        QTest::newRow("401 over the cap") << hugeRefusal << QStringLiteral("Bad state: Email response too large.");
        QTest::newRow("404") << FakeResponse::json(404, "{}")
                             << QStringLiteral("Bad state: Save this trip’s Spots & payments configuration first.");
        QTest::newRow("409") << FakeResponse::json(409, "{}")
                             << QStringLiteral("Bad state: This email changed elsewhere. Your edits are retained; "
                                               "reopen the saved timeline before replacing it.");
        // The one 503 whose body matters: the error code says that the save itself went through.
        // The four rows below vary the body and fall back to the general sentence.
        QTest::newRow("503 saved, scheduling not confirmed")
            << FakeResponse::json(503, R"({"error":"emails_saved_scheduling_needs_attention"})")
            << QStringLiteral("Bad state: Events were saved, but scheduling was not confirmed. Choose Save event "
                              "again to retry scheduling.");
        QTest::newRow("503 of another code") << FakeResponse::json(503, R"({"error":"maintenance"})") << failed.arg(503);
        QTest::newRow("503 not JSON") << FakeResponse::text(503, "Service Unavailable") << failed.arg(503);
        // The byte 0xFF cannot occur in UTF-8. Such a body must end in the general sentence for
        // 503, not in a decoding error.
        QTest::newRow("503 not UTF-8")
            << FakeResponse::json(503, "{\"error\":\"emails_saved_scheduling_needs_attention\xff\"}") << failed.arg(503);
        // The right code inside a list does not count; it has to be the value of "error" in an
        // object.
        QTest::newRow("503 a list") << FakeResponse::json(503, R"(["emails_saved_scheduling_needs_attention"])")
                                    << failed.arg(503);
        QTest::newRow("500") << FakeResponse::json(500, "{}") << failed.arg(500);
        // The body is a valid reply, but 201 is still a failure: the store expects 200 exactly.
        QTest::newRow("201") << FakeResponse::json(201, valid) << failed.arg(201);
        // A well-formed reply from the wrong mode is refused, so live data cannot pass for sandbox
        // data.
        QTest::newRow("200 live") << FakeResponse::json(200, encodeJson(patched(parseJson(valid), {set("/mode", R"("live")")})))
                                  << QStringLiteral("Bad state: Invalid email response.");
        QTest::newRow("200 a list") << FakeResponse::json(200, "[]") << QStringLiteral("Bad state: Invalid email response.");
        // Dropping the last byte removes the closing brace. The expected text is just a marker
        // that statuses() compares as a prefix.
        QTest::newRow("200 not JSON") << FakeResponse::json(200, valid.chopped(1)) << QStringLiteral("FormatException");
    }
    void statuses() {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        m_service->route("GET", emailsPath, response);
        const QString failure = taskFailure(store().load(tripId));
        // The rest of this message is the parser's own wording, so the row pins just the prefix
        // and shows the whole text if that is missing.
        if (expected == QLatin1String("FormatException"))
            QVERIFY2(failure.startsWith(QStringLiteral("FormatException: ")), qPrintable(failure));
        else
            QCOMPARE(failure, expected);
        // Exactly one request, whatever the status: a refusal or a 503 is not sent again by the
        // store itself.
        QCOMPARE(m_service->requests().size(), 1);
    }

    // The request: the path in place of the base URL's own, the token, our
    // user-agent, and a content type only with a body, whose keys come in order.
    void requests() {
        // The version is 8 because the save below expects 7, as if the service had counted the
        // save.
        const Json reply = tripEmailsReply("trip-alpine", 8, emailList(2));
        m_service->route("GET", emailsPath, FakeResponse::json(200, encodeJson(reply)));
        m_service->route("PUT", emailsPath, FakeResponse::json(200, encodeJson(reply)));
        QCOMPARE_JSON(runTask(store().load(tripId)), reply);
        QCOMPARE_JSON(runTask(store().save(tripId, 7, emailList(2))), reply);

        // The count is checked before the requests are indexed. A failed QCOMPARE leaves the
        // function, so [0] and [1] are reached only when both exist.
        QCOMPARE(m_service->requests().size(), 2);
        const RecordedRequest& read = m_service->requests()[0];
        QCOMPARE(read.method, QByteArray("GET"));
        QCOMPARE(read.path, emailsPath);
        QCOMPARE(read.header("authorization"), QByteArray("Bearer session-token-1"));
        QCOMPARE(read.header("user-agent"), QByteArray("TarnwickOps/1.0"));
        // Asks for the absence of the header, which a comparison with an empty value might not
        // tell from a header that is there but empty.
        QVERIFY(!read.hasHeader("content-type"));
        QVERIFY(read.body.isEmpty());
        const RecordedRequest& write = m_service->requests()[1];
        QCOMPARE(write.method, QByteArray("PUT"));
        QCOMPARE(write.header("content-type"), QByteArray("application/json; charset=utf-8"));
        // Compares bytes, not parsed values, so a change in the order of the keys or in the
        // spacing fails here. The 7 is the version handed to save(), sent as expected_version.
        QCOMPARE(write.body, encodeJson(Json{{"contract_version", "tarnwick-trip-emails-v1"},
                                             {"mode", "sandbox"},
                                             {"expected_version", 7},
                                             {"emails", emailList(2)}}));
    }

    // The reply rules, on a load and on a save.
    void replyChecks_data() {
        // `change` holds patches to a valid reply; an empty list leaves the reply as it is.
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("valid") << QStringList() << QString();
        // Zero is the lowest version allowed. As with the day count, the number has to be written
        // as a whole one, so 1.0 is refused below.
        QTest::newRow("version 0") << QStringList{set("/version", "0")} << QString();
        QTest::newRow("a sixth key") << QStringList{set("/next", "1")} << badReply;
        QTest::newRow("version -1") << QStringList{set("/version", "-1")} << badReply;
        QTest::newRow("version 1.0") << QStringList{set("/version", "1.0")} << badReply;
        QTest::newRow("version as text") << QStringList{set("/version", R"("1")")} << badReply;
        QTest::newRow("another trip") << QStringList{set("/trip_id", R"("trip-bighorn")")} << badReply;
        QTest::newRow("another contract") << QStringList{set("/contract_version", R"("tarnwick-trip-emails-v2")")}
                                          << badReply;
        // The added key keeps the number of keys at five, so the key count passes and the missing
        // list is reported by the list rules instead.
        QTest::newRow("no e-mails") << QStringList{removed("/emails"), set("/other", "[]")}
                                    << QStringLiteral("Bad state: Invalid email list.");
        // The e-mails of a reply go through the same list rules as those being sent, and their
        // sentence comes out unchanged.
        QTest::newRow("a bad e-mail") << QStringList{set("/emails/1/days_before_start", "3651")} << badDays;
    }
    void replyChecks() {
        QFETCH(QStringList, change);
        QFETCH(QString, expected);
        const Json reply = patched(tripEmailsReply("trip-alpine", 3, emailList(2)), change);
        m_service->route("GET", emailsPath, FakeResponse::json(200, encodeJson(reply)));
        m_service->route("PUT", emailsPath, FakeResponse::json(200, encodeJson(reply)));
        QCOMPARE(taskFailure(store().load(tripId)), expected);
        // The save sends one e-mail and the reply holds two, yet the valid row passes: the reply
        // is held to its own rules and not compared with what was sent. The row with version 0
        // likewise passes a save that expected version 2.
        QCOMPARE(taskFailure(store().save(tripId, 2, emailList(1))), expected);
    }

    // A trip id that may not enter the path fails before any connection; on a
    // save the list is checked first.
    void refusedBeforeSending_data() {
        QTest::addColumn<QString>("trip");
        QTest::addColumn<Json>("emails");
        QTest::addColumn<QString>("expected");
        const QString badTrip = QStringLiteral("Bad state: Invalid trip.");
        QTest::newRow("a space") << QStringLiteral("a b") << emailList(1) << badTrip;
        // The longest id allowed has 120 characters, which the last check of
        // refusedBeforeSending() confirms from the other side.
        QTest::newRow("121 characters") << QString(121, u't') << emailList(1) << badTrip;
        // Put into the path as it is, this id would lead out of the trips folder.
        QTest::newRow("a slash") << QStringLiteral("../x") << emailList(1) << badTrip;
        QTest::newRow("empty") << QString() << emailList(1) << badTrip;
        // Both arguments are bad, and the list's sentence is the one expected from save(). The
        // load has no list to check, so it reports the trip.
        QTest::newRow("a bad list before a bad trip")
            << QStringLiteral("a b") << patched(emailList(2), {set("/1/id", R"("email-0")")})
            << QStringLiteral("Bad state: Invalid email identity.");
        QTest::newRow("a bad list") << tripId << patched(emailList(1), {set("/0/days_before_start", "-1")}) << badDays;
    }
    void refusedBeforeSending() {
        QFETCH(QString, trip);
        QFETCH(Json, emails);
        QFETCH(QString, expected);
        // These routes answer any GET or PUT with a 500. A request sent by mistake would bring the
        // sentence for a failed service in place of the expected one, and would be counted.
        m_service->routePrefix("GET", QStringLiteral("/"), [](const RecordedRequest&) { return FakeResponse::json(500, "{}"); });
        m_service->routePrefix("PUT", QStringLiteral("/"), [](const RecordedRequest&) { return FakeResponse::json(500, "{}"); });
        QCOMPARE(taskFailure(store().save(trip, 0, emails)), expected);
        // With the valid trip a load would really be sent, and the count below would be one and
        // not zero, so that row tests the save alone.
        if (trip != tripId)
            QCOMPARE(taskFailure(store().load(trip)), QStringLiteral("Bad state: Invalid trip."));
        QCOMPARE(m_service->requests().size(), 0);
        // An id of exactly 120 characters still gives a path, which fixes the limit between 120
        // and 121.
        QCOMPARE(TripEmailStore::path(QString(120, u't')), QStringLiteral("/sandbox/trips/") + QString(120, u't') +
                                                               QStringLiteral("/emails"));
    }

    // A template is checked, sent in its envelope and must come back alone under its id.
    void saveTemplate_data() {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("expected");
        // Must stay equal to the template built in saveTemplate(), since the accepted row expects
        // the reply to carry the very id that was sent.
        const Json sent = tripEmailTemplate("email-template-1760000000000000");
        const Json library{{"contract_version", "tarnwick-trip-email-templates-v1"},
                           {"mode", "sandbox"},
                           {"templates", Json::array({sent})}};
        const QString mismatch = QStringLiteral("Bad state: Template identity mismatch.");
        const QString badLibrary = QStringLiteral("Bad state: Invalid template response.");
        QTest::newRow("saved") << library << QString();
        QTest::newRow("another id") << patched(library, {set("/templates/0/id", R"("email-template-2")")}) << mismatch;
        // Index 1 is just past the only entry, so the patch appends. The first template still
        // matches, but a second one beside it is enough for a mismatch.
        QTest::newRow("two templates")
            << patched(library, {set("/templates/1", encodeJson(tripEmailTemplate("other")))}) << mismatch;
        // An empty list is well formed and so is no library error; it fails because the saved
        // template is missing from it.
        QTest::newRow("none") << patched(library, {set("/templates", "[]")}) << mismatch;
        QTest::newRow("a fourth key") << patched(library, {set("/version", "1")}) << badLibrary;
        // The contract of trip e-mails is not accepted here, although both belong to the same
        // store.
        QTest::newRow("another contract")
            << patched(library, {set("/contract_version", R"("tarnwick-trip-emails-v1")")}) << badLibrary;
        QTest::newRow("a template without a name") << patched(library, {set("/templates/0/name", R"("")")})
                                                   << QStringLiteral("Bad state: Enter an email name.");
    }
    void saveTemplate() {
        QFETCH(Json, reply);
        QFETCH(QString, expected);
        const Json sent = tripEmailTemplate("email-template-1760000000000000");
        m_service->route("POST", templatesPath, FakeResponse::json(200, encodeJson(reply)));
        QCOMPARE(taskFailure(store().saveTemplate(sent)), expected);
        // The accepted row saves a second time to look at the value, which is the bare template
        // and not the library around it.
        if (expected.isEmpty())
            QCOMPARE_JSON(runTask(store().saveTemplate(sent)), sent);
        // The accepted row has sent two requests by now and the others one, so the first is the
        // one they all have.
        const RecordedRequest& request = m_service->requests().first();
        QCOMPARE(request.path, templatesPath);
        // The request carries one object under "template", while the reply holds a list under
        // "templates".
        QCOMPARE(request.body, encodeJson(Json{{"contract_version", "tarnwick-trip-email-templates-v1"},
                                               {"mode", "sandbox"},
                                               {"template", sent}}));
    }

    // A template that breaks a rule is never sent.
    void saveTemplateRefused() {
        Json subjectOfTwoLines = tripEmailTemplate("t");
        // Here the escape belongs to C++, so the string holds a real line feed at once, unlike the
        // raw strings in listRules_data().
        subjectOfTwoLines["subject"] = "Two\nlines";
        QCOMPARE(taskFailure(store().saveTemplate(subjectOfTwoLines)), QStringLiteral("Bad state: Enter an email subject."));
        // An e-mail has a day count where a template has a name, so it gets as far as the name
        // rule and fails there.
        QCOMPARE(taskFailure(store().saveTemplate(tripEmail("t"))), QStringLiteral("Bad state: Enter an email name."));
        QCOMPARE(m_service->requests().size(), 0);
    }

    // The catalogue's templates but the payment confirmation, under ids derived
    // from the catalogue's and the same at every load; the catalogue's errors pass unchanged.
    void templates() {
        // Two entries share the id "welcome" under different kinds, to show that the derived ids
        // keep them apart. The receipt is flagged as the payment confirmation, so four entries
        // come in and three come out.
        const Json templates = Json::array({catalogTemplate("receipt-default", "receipt", true),
                                            catalogTemplate("welcome", "trip"), catalogTemplate("welcome", "reminder"),
                                            catalogTemplate("balance-reminder", "reminder")});
        // The catalogue is asked for at a path without the /sandbox prefix of the store's own
        // paths.
        m_service->route("GET", QStringLiteral("/email-templates"), FakeResponse::json(200, encodeJson(catalog(templates))));
        const Json first = runTask(store().templates());
        // The expected id is worked out here on its own: "email-", the kind, a dash and the
        // SHA-256 of the catalogue id in hex. The kind is in plain text, which is what separates
        // the two "welcome" entries.
        const auto derived = [](const char* kind, const char* id) {
            return "email-" + std::string(kind) + "-" + sha256Hex(QByteArray(id)).toStdString();
        };
        // Four keys are left of each template; kind, format, version and the day count do not come
        // along. The order is that of the catalogue.
        QCOMPARE_JSON(first, Json::array({{{"id", derived("trip", "welcome")},
                                           {"name", "Name welcome"},
                                           {"subject", "Subject welcome"},
                                           {"body", "Body welcome"}},
                                          {{"id", derived("reminder", "welcome")},
                                           {"name", "Name welcome"},
                                           {"subject", "Subject welcome"},
                                           {"body", "Body welcome"}},
                                          {{"id", derived("reminder", "balance-reminder")},
                                           {"name", "Name balance-reminder"},
                                           {"subject", "Subject balance-reminder"},
                                           {"body", "Body balance-reminder"}}}));
        // The prefix has 15 characters and a SHA-256 has 64 hex digits, so the id is 79 characters
        // long however long the catalogue id was.
        QCOMPARE(first[2]["id"].get<std::string>().size(), std::string("email-reminder-").size() + 64);
        QCOMPARE_JSON(runTask(store().templates()), first);
        const RecordedRequest& request = m_service->requests().first();
        QCOMPARE(request.header("authorization"), QByteArray("Bearer session-token-1"));

        // Takes the place of the earlier route for the same path; otherwise the old 200 would
        // answer again.
        m_service->route("GET", QStringLiteral("/email-templates"), FakeResponse::json(401, "{}"));
        QCOMPARE(taskFailure(store().templates()), QStringLiteral("An active Ops session is required."));
        m_service->route("GET", QStringLiteral("/email-templates"),
                         FakeResponse::json(200, encodeJson(patched(catalog(templates), {set("/extra", "1")}))));
        QCOMPARE(taskFailure(store().templates()), QStringLiteral("Bad state: Invalid email template list."));
    }
};

// A QCoreApplication is enough, since the tests need an event loop for the network but no windows.
// The class is defined in this .cpp, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TripEmailStoreTest)
#include "trip-email-store-test.moc"
