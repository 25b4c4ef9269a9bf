/*
 * Checks an email template client against a fake HTTP service and its two reply validators
 * directly, comparing exact failure texts, so the wording is part of what is fixed here. The
 * validator rows alter one known good reply a little at a time. The request tests register a
 * route, build a store on the fake's settings and run the returned task to its end; the reply, the
 * failure text or the recorded request is then compared. Between them the rows also fix the order
 * of the checks: size first, then session status, then JSON, then the remaining statuses and the
 * content.
 */
#include "emails/email-templates-store.h"
#include "foundation/errors.h"
#include "support/email-fixtures.h"
#include "support/fake-api.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/run-task.h"
#include "support/task-failure.h"

#include <QTest>

namespace {

const QString token = QStringLiteral("session-token-1");
const QString templatesPath = QStringLiteral("/email-templates");
const QString previewPath = QStringLiteral("/email-templates/preview");

// These texts include the "Bad state: " prefix that the error text carries. The rows compare them
// whole, so a changed word in the store fails here.
const QString invalidList = QStringLiteral("Bad state: Invalid email template list.");
const QString invalidTemplate = QStringLiteral("Bad state: Invalid saved email template.");
const QString invalidSelection = QStringLiteral("Bad state: Invalid payment confirmation selection.");
const QString invalidVariables = QStringLiteral("Bad state: Invalid template variable list.");
const QString invalidPreview = QStringLiteral("Bad state: Invalid HTML preview.");
// The one text in this group without the prefix, since a lost session is raised as
// OpsAuthException and not as a state error.
const QString sessionRequired = QStringLiteral("An active Ops session is required.");
const QString conflict = QStringLiteral("Bad state: This template or payment-email selection changed "
                                        "elsewhere. Your draft is retained. Return to "
                                        "All templates and refresh before replacing it.");
const QString notSaved =
    QStringLiteral("Bad state: Email templates could not be loaded or saved. Your draft is retained.");
const QString tooLarge = QStringLiteral("Bad state: Template response is too large.");

// Holds exactly the four keys a preview reply may have. A fifth is refused, so a key added here
// would break the rows that expect success.
Json previewReply() {
    return parseJson(R"({"contract_version": "tarnwick-email-templates-v1", "mode": "live",
                         "subject": "Your receipt", "html": "<p>Thanks Ada</p>"})");
}

// The text of what `check` raises for `value`; empty when it passes and hands `value` back.
QString checkFailure(const Json& (*check)(const Json&), const Json& value) {
    try {
        // Compares addresses, not contents: a validator must return the very object it was given,
        // so a copy that is equal still counts as a failure.
        if (&check(value) != &value)
            return QStringLiteral("returned another value");
    } catch (...) {
        return errorText(std::current_exception());
    }
    return {};
}

// The text of the reader's own failure for `body`.
QString formatFailure(const QByteArray& body) {
    // Runs the same reader on the same bytes, so rows for unreadable replies follow the reader's
    // wording instead of repeating it.
    try {
        parseJson(body);
    } catch (...) {
        return errorText(std::current_exception());
    }
    // A body that parses must not yield an empty text, because statuses() takes an empty
    // expectation to mean that the load succeeds.
    return QStringLiteral("(parsed)");
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the rows
// of its namesake. Each row then gets its own init() and cleanup(), so routes and recorded
// requests never carry over from one row to the next.
class EmailTemplatesStoreTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        // The service must exist before the settings are made, as they are derived from it. The
        // _data slots run outside init() and cleanup(), so rows cannot use m_service.
        m_service = std::make_unique<FakeHttpService>();
        m_settings = apiSettingsOf(*m_service, QStringLiteral("/api")); // a path of the base is replaced
    }
    void cleanup() { m_service.reset(); }

    // ---- the two validators

    void validators_data() {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // The typed parameters matter: Qt Test wants each streamed value to have exactly its
        // column's type, and here a bare {} becomes a QString. The reply is stored as encoded
        // text, so the validator later sees numbers the way the reader delivers them, with 1.0
        // still distinct from 1.
        const auto row = [](const char* name, const Json& reply, const QString& expected) {
            QTest::newRow(name) << false << encodeJson(reply) << expected;
        };
        const Json base = sampleEmailCatalogue();
        // Each call patches the untouched base, so rows do not build on each other. The second
        // argument of set() is JSON text, which is why strings carry their own quotes.
        const auto change = [&base](const QStringList& operations) { return patched(base, operations); };
        const QString t1 = QStringLiteral("/templates/1");
        const QString t2 = QStringLiteral("/templates/2");

        row("catalogue", base, {});
        row("empty lists", change({set("/templates", "[]"), set("/variables", "[]")}), {});
        // A catalogue has five keys: contract_version, mode, selection_version, templates and
        // variables. Both an extra and a missing key are refused.
        row("sixth key", change({set("/served_at", "1")}), invalidList);
        row("missing mode", change({removed("/mode")}), invalidList);
        row("sandbox mode", change({set("/mode", R"("sandbox")")}), invalidList);
        row("later contract", change({set("/contract_version", R"("tarnwick-email-templates-v2")")}),
            invalidList);
        row("selection version 0", change({set("/selection_version", "0")}), {});
        row("selection version -1", change({set("/selection_version", "-1")}), invalidList);
        row("selection version 1.5", change({set("/selection_version", "1.5")}), invalidList);
        // 1.0 equals a whole number but is written as a fraction, and is refused. The check
        // therefore goes by the kind of number, not by its value.
        row("selection version 1.0", change({set("/selection_version", "1.0")}), invalidList);
        row("templates not a list", change({set("/templates", "{}")}), invalidList);
        row("not an object", Json::array(), invalidList);
        Json many = base;
        many["templates"] = Json::array();
        for (int i = 0; i < 3001; ++i)
            many["templates"].push_back(base["templates"][1]); // the count fails before the duplicates
        row("3001 templates", many, invalidList);
        // One fewer gives 3000, which passes the count. The failure moves on to the repeated kind
        // and id, and the different text shows which check fired.
        many["templates"].erase(many["templates"].begin());
        row("3000 copies of one template", many, invalidTemplate);
        Json variables = base;
        // The sample has 3 variables, so 98 more make 101. The keys v0 to v97 are distinct, which
        // leaves the count as the only thing wrong; erasing one then gives the accepted 100.
        for (int i = 0; i < 98; ++i)
            variables["variables"].push_back(
                {{"key", "v" + std::to_string(i)}, {"label", ""}, {"kind", "value"}});
        row("101 variables", variables, invalidList);
        variables["variables"].erase(variables["variables"].begin());
        row("100 variables", variables, {});

        // Uniqueness is on kind and id together. Template 1 may take the id of template 0 while
        // the kinds differ, and the next row fails only because the kind is made equal too.
        row("one id for two kinds", change({set(t1 + "/id", R"("receipt-main")")}), {});
        row("same kind and id twice",
            change({set(t1 + "/id", R"("receipt-main")"), set(t1 + "/kind", R"("receipt")"),
                    set(t1 + "/days_before_due", "null")}),
            invalidTemplate);
        row("tenth key", change({set(t1 + "/notes", R"("")")}), invalidTemplate);
        row("payment confirmation null", change({set(t1 + "/payment_confirmation", "null")}),
            invalidTemplate);
        // A saved template's version starts at 1, unlike selection_version, where 0 is accepted
        // above.
        row("version 0", change({set(t1 + "/version", "0")}), invalidTemplate);
        row("version 1.0", change({set(t1 + "/version", "1.0")}), invalidTemplate);
        row("empty name", change({set(t1 + "/name", R"("")")}), invalidTemplate);
        // Only a zero length is refused; the name is not trimmed before it is measured.
        row("name of spaces", change({set(t1 + "/name", R"("  ")")}), {});
        row("name 160 long", change({set(t1 + "/name", jsonString(QString(160, u'n')))}), {});
        row("name 161 long", change({set(t1 + "/name", jsonString(QString(161, u'n')))}), invalidTemplate);
        // Lengths count UTF-16 units, as QString does. One face takes two units, so 80 faces are
        // 160 units and just fit, while 81 make 162 and fail although there are far fewer than 160
        // visible characters.
        row("name of 80 faces",
            change({set(t1 + "/name", jsonString(QString(80, u'x').replace(u'x', QStringLiteral("😀"))))}),
            {});
        row("name of 81 faces",
            change({set(t1 + "/name", jsonString(QString(81, u'x').replace(u'x', QStringLiteral("😀"))))}),
            invalidTemplate);
        row("subject 201 long", change({set(t1 + "/subject", jsonString(QString(201, u's')))}),
            invalidTemplate);
        row("body 10000 long", change({set(t1 + "/body", jsonString(QString(10000, u'b')))}), {});
        row("body 10001 long", change({set(t1 + "/body", jsonString(QString(10001, u'b')))}),
            invalidTemplate);
        // In the raw string \n is a JSON escape that the reader turns into a real line feed. A
        // pattern ending in $ would accept it, since $ also matches before a final line feed, so
        // the id has to be matched to its very end.
        row("id with a line feed", change({set(t1 + "/id", R"("welcome\n")")}), invalidTemplate);
        row("id with a dot", change({set(t1 + "/id", R"("wel.come")")}), invalidTemplate);
        row("id 120 long", change({set(t1 + "/id", jsonString(QString(120, u'i')))}), {});
        row("id 121 long", change({set(t1 + "/id", jsonString(QString(121, u'i')))}), invalidTemplate);
        row("other kind", change({set(t1 + "/kind", R"("newsletter")")}), invalidTemplate);
        row("other format", change({set(t1 + "/format", R"("markdown")")}), invalidTemplate);
        // Template 2 is a reminder, which needs a whole number of days from 0 to 3650, both ends
        // included.
        row("reminder 0 days before", change({set(t2 + "/days_before_due", "0")}), {});
        row("reminder 3650 days before", change({set(t2 + "/days_before_due", "3650")}), {});
        row("reminder -1 days before", change({set(t2 + "/days_before_due", "-1")}), invalidTemplate);
        row("reminder 3651 days before", change({set(t2 + "/days_before_due", "3651")}), invalidTemplate);
        row("reminder 1.0 days before", change({set(t2 + "/days_before_due", "1.0")}), invalidTemplate);
        row("reminder without days", change({set(t2 + "/days_before_due", "null")}), invalidTemplate);
        // Days belong to reminders alone. For a trip even 0, valid in a reminder, is refused, and
        // the field has to be null.
        row("trip 0 days before", change({set(t1 + "/days_before_due", "0")}), invalidTemplate);
        // Template 0 is already the payment confirmation, so marking template 1 makes two. The
        // limit is at most one: the next row clears the only mark and still passes.
        row("two payment confirmations", change({set(t1 + "/payment_confirmation", "true")}),
            invalidSelection);
        row("no payment confirmation", change({set("/templates/0/payment_confirmation", "false")}), {});
        // Two faults at once show the order of checks. Template 2 comes after the second mark, yet
        // its fault is reported, so every template is checked before the selection is judged.
        row("a broken template before two confirmations",
            change({set(t1 + "/payment_confirmation", "true"), set(t2 + "/version", "0")}), invalidTemplate);

        const QString v0 = QStringLiteral("/variables/0");
        row("one-letter key", change({set(v0 + "/key", R"("a")")}), {});
        row("key of letters, digits and underscores", change({set(v0 + "/key", R"("a1_b2")")}), {});
        row("key with a capital", change({set(v0 + "/key", R"("First_name")")}), invalidVariables);
        row("key from a digit", change({set(v0 + "/key", R"("1name")")}), invalidVariables);
        row("key from an underscore", change({set(v0 + "/key", R"("_name")")}), invalidVariables);
        row("key with a hyphen", change({set(v0 + "/key", R"("first-name")")}), invalidVariables);
        row("key with a line feed", change({set(v0 + "/key", R"("first_name\n")")}), invalidVariables);
        row("key twice", change({set("/variables/1/key", R"("first_name")")}), invalidVariables);
        row("fourth key", change({set(v0 + "/help", R"("")")}), invalidVariables);
        row("empty label", change({set(v0 + "/label", R"("")")}), {});
        row("label a number", change({set(v0 + "/label", "1")}), invalidVariables);
        row("other variable kind", change({set(v0 + "/kind", R"("list")")}), invalidVariables);
        // The other half of the order: the selection is judged before the variables, so its text
        // wins over the broken kind.
        row("two confirmations before a broken variable",
            change({set(t1 + "/payment_confirmation", "true"), set(v0 + "/kind", R"("list")")}),
            invalidSelection);

        const auto previewRow = [](const char* name, const Json& reply, const QString& expected) {
            QTest::newRow(name) << true << encodeJson(reply) << expected;
        };
        const Json preview = previewReply();
        // An empty subject is allowed in a preview but empty html is not. The html may be 1000000
        // long, and one more is refused.
        previewRow("preview", preview, {});
        previewRow("preview with an empty subject", patched(preview, {set("/subject", R"("")")}), {});
        previewRow("preview subject 201 long",
                   patched(preview, {set("/subject", jsonString(QString(201, u's')))}), invalidPreview);
        previewRow("preview with an empty html", patched(preview, {set("/html", R"("")")}), invalidPreview);
        previewRow("preview html 1000000 long",
                   patched(preview, {set("/html", jsonString(QString(1000000, u'h')))}), {});
        previewRow("preview html 1000001 long",
                   patched(preview, {set("/html", jsonString(QString(1000001, u'h')))}), invalidPreview);
        previewRow("preview fifth key", patched(preview, {set("/text", R"("")")}), invalidPreview);
        previewRow("preview in sandbox mode", patched(preview, {set("/mode", R"("sandbox")")}),
                   invalidPreview);
        previewRow("preview subject null", patched(preview, {set("/subject", "null")}), invalidPreview);
    }
    void validators() {
        QFETCH(bool, preview);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        // Both validators share one signature, so the flag only picks a pointer. The parsed value
        // is a temporary that lives until the whole expression ends, which keeps the address
        // comparison in checkFailure valid.
        QCOMPARE(checkFailure(preview ? &validateHtmlPreview : &validateEmailCatalog, parseJson(reply)),
                 expected);
    }

    // ---- the request routine

    void statuses_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray valid = encodeJson(sampleEmailCatalogue());
        QTest::newRow("200") << 200 << valid << QString();
        // For 401 and 403 the body is not parsed, so an HTML page or an empty reply still leads to
        // the session message instead of a reader failure.
        QTest::newRow("401 not JSON") << 401 << QByteArray("<html>no</html>") << sessionRequired;
        QTest::newRow("403 not JSON") << 403 << QByteArray("Forbidden") << sessionRequired;
        QTest::newRow("403 empty") << 403 << QByteArray() << sessionRequired;
        // For the other statuses the body is read as JSON before the status is looked at. An empty
        // 409 therefore gives the reader's failure, and only a readable one gives the conflict
        // text.
        QTest::newRow("409 empty") << 409 << QByteArray() << formatFailure({});
        QTest::newRow("400 empty") << 400 << QByteArray() << formatFailure({});
        QTest::newRow("500 empty") << 500 << QByteArray() << formatFailure({});
        QTest::newRow("500 not JSON") << 500 << QByteArray("Bad gateway") << formatFailure("Bad gateway");
        QTest::newRow("409 not UTF-8") << 409 << QByteArray("\"\xff\"") << formatFailure("\"\xff\"");
        QTest::newRow("409") << 409 << QByteArray("{}") << conflict;
        // Only a 400 whose body is an object with a text under "error" shows the server's own
        // words. A number there, a list, or the same shape under a 500 falls back to the general
        // text.
        QTest::newRow("400 text error") << 400 << QByteArray(R"({"error": "Unknown variable: shoe_size"})")
                                        << QStringLiteral("Bad state: Unknown variable: shoe_size");
        QTest::newRow("400 numeric error") << 400 << QByteArray(R"({"error": 7})") << notSaved;
        QTest::newRow("400 list") << 400 << QByteArray(R"(["error"])") << notSaved;
        QTest::newRow("500 text error") << 500 << QByteArray(R"({"error": "Down"})") << notSaved;
        QTest::newRow("404") << 404 << QByteArray("{}") << notSaved;
        // Success means exactly 200; a valid catalogue under 201 is still refused.
        QTest::newRow("201 with a catalogue") << 201 << valid << notSaved;
        QTest::newRow("200 not a catalogue") << 200 << QByteArray("{}") << invalidList;
        QTest::newRow("200 empty") << 200 << QByteArray() << formatFailure({});
    }
    void statuses() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_service->route("GET", templatesPath, FakeResponse::text(status, body, "application/json"));
        const EmailTemplatesStore store(token, m_settings);
        if (expected.isEmpty()) {
            QCOMPARE_JSON(runTask(store.load()), sampleEmailCatalogue());
            return;
        }
        QCOMPARE(taskFailure(store.load()), expected);
        // The text alone does not prove the type, so a second load checks that callers can catch
        // OpsAuthException. The route answers both requests.
        if (status == 401 || status == 403)
            QVERIFY(failsAs<OpsAuthException>(store.load()));
    }

    void capsEveryReply_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("expected");
        // 16 MiB, that is 16 * 1024 * 1024 bytes. It is declared qsizetype to match the column
        // type, which Qt Test requires of streamed data.
        constexpr qsizetype cap = 16777216;
        QTest::newRow("200 at the cap") << 200 << cap << QString();
        QTest::newRow("200 one byte more") << 200 << cap + 1 << tooLarge;
        QTest::newRow("409 at the cap") << 409 << cap << conflict;
        QTest::newRow("409 one byte more") << 409 << cap + 1 << tooLarge;
        // Size comes before even the session check: an oversized 401 reports the size, not the
        // lost session.
        QTest::newRow("401 one byte more") << 401 << cap + 1 << tooLarge;
    }
    void capsEveryReply() {
        QFETCH(int, status);
        QFETCH(qsizetype, size);
        QFETCH(QString, expected);
        FakeResponse response = FakeResponse::json(
            status, paddedTo(encodeJson(status == 200 ? sampleEmailCatalogue() : Json::object()), size));
        // 1 << 20 is 1048576 bytes, so a reply at the cap makes exactly 16 such chunks and one
        // byte more starts a 17th.
        response.chunkSize = 1 << 20;
        m_service->route("GET", templatesPath, response);
        const EmailTemplatesStore store(token, m_settings);
        if (expected.isEmpty())
            QCOMPARE_JSON(runTask(store.load()), sampleEmailCatalogue());
        else
            QCOMPARE(taskFailure(store.load()), expected);
    }

    // A refusal as long as the cap allows reaches the screen whole in the
    // error's message; its what() carries only the start.
    void aRefusalAtTheCapKeepsItsWholeText() {
        // 16000000 letters plus the few bytes of JSON around them stay below the cap of 16777216,
        // so the size check does not interfere.
        const std::string refusal(16'000'000, 'r');
        FakeResponse response = FakeResponse::json(400, encodeJson(Json{{"error", refusal}}));
        response.chunkSize = 1 << 20;
        m_service->route("GET", templatesPath, response);
        const EmailTemplatesStore store(token, m_settings);
        try {
            runTask(store.load());
            QFAIL("the load succeeded");
        } catch (const StateError& error) {
            // The size equals the refusal alone, so message() holds no "Bad state: " prefix.
            QCOMPARE(error.message().size(), qsizetype(refusal.size()));
            QVERIFY(error.message().startsWith(QStringLiteral("rrr")));
            // what() is UTF-8 and the ellipsis takes several bytes there, so it is decoded before
            // comparing: 1000 letters and then one character.
            QCOMPARE(QString::fromUtf8(error.what()), QString(1000, QLatin1Char('r')) + QStringLiteral("…"));
        }
    }

    void sendsEachOperationExactly() {
        m_service->route("GET", templatesPath, FakeResponse::json(200, encodeJson(sampleEmailCatalogue())));
        m_service->route("PUT", templatesPath, FakeResponse::json(200, encodeJson(sampleEmailCatalogue())));
        m_service->route("POST", previewPath, FakeResponse::json(200, encodeJson(previewReply())));
        const EmailTemplatesStore store(token, m_settings);
        runTask(store.load());
        const Json draft = parseJson(R"({"id": "welcome", "kind": "trip", "name": "Welcome", "subject": "Hi",
            "body": "Hello", "format": "text", "days_before_due": null, "payment_confirmation": false})");
        // The two numbers differ on purpose: 3 must arrive as expected_version and 4 as
        // selection_version, so swapped arguments would show in the body below.
        QCOMPARE_JSON(runTask(store.save(3, 4, draft)), sampleEmailCatalogue());
        // Extra keys of the draft stay home; a missing one goes as null.
        QCOMPARE_JSON(
            runTask(store.preview(parseJson(R"({"body": "<p>é</p>", "subject": "Hi", "name": "x"})"))),
            previewReply());

        const QList<RecordedRequest> requests = m_service->requests();
        // QCOMPARE leaves the test on a mismatch, which keeps the indexes below in range. The
        // requests stand in the order the operations ran: load, save, preview.
        QCOMPARE(requests.size(), 3);
        for (const RecordedRequest& request : requests) {
            QCOMPARE(request.header("authorization"), QByteArray("Bearer session-token-1"));
            QCOMPARE(request.header("user-agent"), QByteArray("TarnwickOps/1.0"));
        }
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].path, templatesPath);
        QVERIFY(requests[0].header("content-type").isEmpty());
        QVERIFY(requests[0].body.isEmpty());

        QCOMPARE(requests[1].method, QByteArray("PUT"));
        QCOMPARE(requests[1].path, templatesPath);
        QCOMPARE(requests[1].header("content-type"), QByteArray("application/json; charset=utf-8"));
        // Compared byte for byte, so key order and the absence of spaces count as well. The draft
        // travels whole under "template", with its null kept.
        QCOMPARE(requests[1].body,
                 QByteArray(
                     R"({"contract_version":"tarnwick-email-templates-v1","mode":"live",)"
                     R"("expected_version":3,"selection_version":4,"template":{"id":"welcome","kind":"trip",)"
                     R"("name":"Welcome","subject":"Hi","body":"Hello","format":"text",)"
                     R"("days_before_due":null,"payment_confirmation":false}})"));

        QCOMPARE(requests[2].method, QByteArray("POST"));
        QCOMPARE(requests[2].path, previewPath);
        QCOMPARE(requests[2].header("content-type"), QByteArray("application/json; charset=utf-8"));
        // The draft gave body before subject, yet subject is sent first: the store sets the order
        // itself. The name is dropped, the absent format becomes null, and é goes out as plain
        // UTF-8 rather than as an escape.
        QCOMPARE(requests[2].body,
                 QByteArray(R"({"contract_version":"tarnwick-email-templates-v1","mode":"live",)"
                            R"("subject":"Hi","body":"<p>é</p>","format":null})"));
    }

    // A 200 is not enough for these two either. Save gets a catalogue with a wrong mode, and
    // preview gets a valid catalogue, which is not a preview.
    void checksWhatSaveAndPreviewReturn() {
        m_service->route("PUT", templatesPath,
                         FakeResponse::json(200, encodeJson(patched(sampleEmailCatalogue(),
                                                                    {set("/mode", R"("sandbox")")}))));
        m_service->route("POST", previewPath, FakeResponse::json(200, encodeJson(sampleEmailCatalogue())));
        const EmailTemplatesStore store(token, m_settings);
        // The draft is an empty object, and the failure is still about the reply, so the draft was
        // sent without being validated first.
        QCOMPARE(taskFailure(store.save(0, 0, Json::object())), invalidList);
        QCOMPARE(taskFailure(store.preview(Json::object())), invalidPreview);
    }

    void failuresOfTheConnection() {
        Settings settings = m_settings;
        settings.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort()));
        // The wording of a refused connection depends on the platform, so only its nature is
        // checked: some text, and not one of the store's state errors. The store is a temporary
        // that lives until the expression ends, long enough for its task to finish.
        const QString refused = taskFailure(EmailTemplatesStore(token, settings).load());
        QVERIFY2(!refused.isEmpty() && !refused.startsWith(QLatin1String("Bad state")), qPrintable(refused));

        settings.apiBaseUrl = QUrl(QStringLiteral("http://api.tarnwick.example"));
        QCOMPARE(taskFailure(EmailTemplatesStore(token, settings).load()),
                 QStringLiteral("Bad state: The email template service address is not secure, so the session "
                                "was not sent."));
    }

  private:
    std::unique_ptr<FakeHttpService> m_service;
    Settings m_settings;
};

// Runs the tests under a QCoreApplication, with no display needed. The .moc include must follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(EmailTemplatesStoreTest)
#include "email-templates-store-test.moc"
