/*
 * Checks the Google sender store from two sides: the validators for its three kinds of reply are
 * fed hand-made JSON, and the store itself talks to a fake HTTP service. The data functions pair a
 * reply, link or status with the exact failure text it must give, where an empty text means that
 * it passes. The request tests register routes first, run store operations to their end, then look
 * at the results, the recorded requests or the browser launches. Service and settings are made
 * anew for each test row, so that routes and recorded requests do not carry over.
 */
#include "emails/google-sender-store.h"
#include "foundation/errors.h"
#include "support/fake-api.h"
#include "support/fake-browser-path.h"
#include "support/google-sender-fixtures.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/run-task.h"
#include "support/task-failure.h"

#include <QFile>
#include <QTest>

namespace {

// The expected "Bearer session-token-1" header in sendsEachOperationExactly spells this value out
// again, so the two have to change together.
const QString token = QStringLiteral("session-token-1");

// Failures are compared as whole texts, prefix included, so a changed word in the store or its
// validators has to be changed here too. "FormatException" marks replies and links that do not
// fit; "Bad state" marks refusals, failed statuses and a browser that did not open.
const QString invalidStatus = QStringLiteral("FormatException: Invalid Google sender status.");
const QString invalidAccount = QStringLiteral("FormatException: Invalid Google sender account.");
const QString missingSender = QStringLiteral("FormatException: Selected Google sender is missing.");
const QString invalidAuthorization = QStringLiteral("FormatException: Invalid Google authorization.");
const QString invalidLink = QStringLiteral("FormatException: Invalid Google authorization link.");
const QString invalidVerification = QStringLiteral("FormatException: Invalid email verification result.");
// The text for 401 and 403, which carries no prefix. The statuses test also checks the exception's
// type, since the text alone would not show it.
const QString connectionRequired = QStringLiteral("An active Ops connection is required.");
const QString changedElsewhere = QStringLiteral(
    "Bad state: The selected sender changed elsewhere. Refresh the accounts before selecting again.");
const QString tooLarge = QStringLiteral("Bad state: Google sender response exceeds the size limit.");
const QString chromeFailed =
    QStringLiteral("Bad state: Google Chrome could not open. No sending account was changed.");

// Exactly 43 characters: 26 letters, 10 digits, "-", "_" and five more letters. The link rows
// shorten or lengthen it by one to reach both sides of the length rule, and its two marks show
// that "-" and "_" are accepted.
const QString state43 = QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_abcde");
// Goes out with a verification and has to come back in the reply; a reply with another id is
// refused.
const QString requestId = QStringLiteral("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9");

// Builds a reply with exactly the three keys the validator accepts. The link goes in unchecked, so
// that rows can put a bad one into an otherwise good reply.
Json authorizationReply(const QString& link) {
    Json reply = parseJson(R"({"contract_version": "tarnwick-google-sender-v2", "mode": "live"})");
    reply["authorization_url"] = jsonText(link);
    return reply;
}

// The status is not restricted here, because a row also needs one that the validator refuses, such
// as "queued".
Json verificationReply(const QString& id, const char* status) {
    Json reply = parseJson(R"({"contract_version": "tarnwick-google-sender-v2", "mode": "live"})");
    reply["request_id"] = jsonText(id);
    reply["status"] = status;
    return reply;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class GoogleSenderStoreTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before every row, not once per test function. The settings have to be taken after the
    // service exists, because they hold the address of this very service.
    void init() {
        m_service = std::make_unique<FakeHttpService>();
        m_settings = apiSettingsOf(*m_service); // the base's own path plays no part
    }
    // Ends the service with its row. A _data function runs outside init and cleanup, so m_service
    // is null there and rows cannot ask it for its port.
    void cleanup() { m_service.reset(); }

    // ---- the contract

    void statusChecks_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        const Json base = sampleSenderStatus();
        // Each row patches a fresh copy of the unchanged base, so the edits of one row do not leak
        // into the next and a failure points at the one thing that row changed.
        const auto row = [&base](const char* name, const QStringList& operations, const QString& expected) {
            QTest::newRow(name) << encodeJson(patched(base, operations)) << expected;
        };
        const QString c0 = QStringLiteral("/connections/0");
        const QString c2 = QStringLiteral("/connections/2");
        row("status", {}, {});
        row("nothing selected", {set("/selected_sender_id", "null")}, {});
        row("no connections", {set("/selected_sender_id", "null"), set("/connections", "[]")}, {});
        row("extra key", {set("/served_at", "1")}, invalidStatus);
        row("sandbox mode", {set("/mode", R"("sandbox")")}, invalidStatus);
        row("first contract", {set("/contract_version", R"("tarnwick-google-sender-v1")")}, invalidStatus);
        row("configured as text", {set("/configured", R"("true")")}, invalidStatus);
        row("other policy", {set("/grant_policy", R"("trial")")}, invalidStatus);
        // These three policies are accepted for the status as a whole; "trial" above shows that
        // other words are not.
        for (const char* policy : {"unverified", "production", "internal"})
            row(policy, {set("/grant_policy", jsonString(QString::fromLatin1(policy)))}, {});
        // The selected id is looked at before the connections.
        row("selected id not an id", {set("/selected_sender_id", R"("office")"), set(c0 + "/email", "1")},
            invalidStatus);
        // Ids are compared as text, so only the lower-case form counts as an id. In capitals it
        // fails as a malformed status, not as a selection that names no account.
        row("selected id in capitals",
            {set("/selected_sender_id", R"("3F6C2A1E-8B4D-4C7A-9E21-5D0B7F3A6C18")")}, invalidStatus);
        row("connections not a list", {set("/connections", "{}")}, invalidStatus);
        row("selected id names no account",
            {set("/selected_sender_id", R"("00000000-0000-0000-0000-000000000000")")}, missingSender);
        // The base selects its first connection, so taking that one out leaves a selected id that
        // matches nothing.
        row("selected account removed", {removed("/connections/0")}, missingSender);
        // Two faults at once fix the order: every account is checked before the selected id is
        // looked up, so the broken e-mail of the third account is reported and not the missing
        // selection.
        row("broken account before the missing selection",
            {set("/selected_sender_id", R"("00000000-0000-0000-0000-000000000000")"),
             set(c2 + "/email", "1")},
            invalidAccount);
        row("account id in capitals", {set(c2 + "/id", R"("9A1D7E42-0C3B-4F85-A6D9-2E8B1C7F4A03")")},
            invalidAccount);
        // The third and fourth groups start with 0 here, which no standard UUID version or variant
        // would give. The check asks for the shape and lower-case hex digits, not for a particular
        // kind of UUID.
        row("any version digit", {set(c2 + "/id", R"("9a1d7e42-0c3b-0f85-06d9-2e8b1c7f4a03")")}, {});
        // The third account takes the id of another one in the list. Ids have to be unique, or a
        // selected id could name two accounts.
        row("one id twice", {set(c2 + "/id", jsonString(QString::fromLatin1(oldDeskSender)))},
            invalidAccount);
        // Accounts have a closed set of keys as well: one too many fails just as one too few does
        // in the next row.
        row("seventh account key", {set(c2 + "/name", R"("Trips")")}, invalidAccount);
        row("needs_reconnect missing", {removed(c2 + "/needs_reconnect")}, invalidAccount);
        // "@example.org" is 12 characters, so 242 letters make 254, the longest address accepted,
        // and 243 in the next row make 255.
        row("e-mail of 254",
            {set(c2 + "/email", jsonString(QString(242, u'a') + QStringLiteral("@example.org")))}, {});
        row("e-mail of 255",
            {set(c2 + "/email", jsonString(QString(243, u'a') + QStringLiteral("@example.org")))},
            invalidAccount);
        row("e-mail without a dot after @", {set(c2 + "/email", R"("trips@tarnwick")")}, invalidAccount);
        row("e-mail with a blank", {set(c2 + "/email", R"("trips desk@tarnwick.example")")}, invalidAccount);
        // The blank is the character U+00A0, so a check for the ASCII space alone would let this
        // address through.
        row("e-mail with a no-break space", {set(c2 + "/email", "\"trips\u00a0desk@tarnwick.example\"")},
            invalidAccount);
        row("e-mail with a comma", {set(c2 + "/email", R"("a,b@tarnwick.example")")}, invalidAccount);
        row("e-mail with two @", {set(c2 + "/email", R"("a@b@tarnwick.example")")}, invalidAccount);
        row("connected on a day alone", {set(c2 + "/connected_at", R"("2026-05-18")")}, invalidAccount);
        // The text has the right shape but 30 February does not exist, so matching a pattern is
        // not enough; the date itself has to be valid.
        row("connected at no real time", {set(c2 + "/connected_at", R"("2026-02-30T10:00:00Z")")},
            invalidAccount);
        // A time without "Z" or an offset is accepted, in contrast to a day without a time two
        // rows above.
        row("connected in local time", {set(c2 + "/connected_at", R"("2026-05-18T14:40:12")")}, {});
        row("expiry a number", {set(c2 + "/refresh_expires_at", "0")}, invalidAccount);
        row("expiry without T", {set(c2 + "/refresh_expires_at", R"("2026-12-24 14:40:12Z")")},
            invalidAccount);
        // The policy is checked again on each account, and a bad one there is reported as an
        // invalid account, not as an invalid status.
        row("account policy other", {set(c2 + "/grant_policy", R"("trial")")}, invalidAccount);
        // The selection is cleared because the generated ids do not include the selected one;
        // otherwise the 20-account row would fail with a missing sender.
        Json many = base;
        many["connections"] = Json::array();
        many["selected_sender_id"] = nullptr;
        // Counts from 0 to 20, which makes 21 copies of the first account. Only the ids differ,
        // ending in 000000000000 to 000000000020, since a repeated id would fail on its own. The
        // shared e-mail address is no obstacle.
        for (int i = 0; i < 21; ++i) {
            Json entry = base["connections"][0];
            entry["id"] =
                QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString();
            many["connections"].push_back(entry);
        }
        QTest::newRow("21 connections") << encodeJson(many) << invalidStatus;
        // Dropping one entry leaves 20, the largest number accepted, so the two rows sit on either
        // side of the limit.
        many["connections"].erase(many["connections"].begin());
        QTest::newRow("20 connections") << encodeJson(many) << QString();
    }
    void statusChecks() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        const Json status = parseJson(reply);
        // Comparing addresses shows that the validator hands back the very object it was given, by
        // reference and not as a copy. The QVERIFY sits in a lambda and so leaves only the lambda
        // when it fails.
        QCOMPARE(callFailure([&status] { QVERIFY(&validateGoogleSenderStatus(status) == &status); }),
                 expected);
    }

    // Links as rows of text where "@" stands for the API service's origin and
    // "PORT" for its port.
    void linkChecks_data() {
        // Rows are built before init has started a service, so they cannot contain its port.
        // linkChecks fills the placeholders in once the service is running.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        const QString path = QStringLiteral("/email-sender/authorize?state=");
        const auto row = [](const char* name, const QString& link, const QString& expected) {
            QTest::newRow(name) << link << expected;
        };
        const QString unreadable =
            QStringLiteral("FormatException: The Google authorization link could not be read.");
        row("link", QStringLiteral("@") + path + state43, {});
        // "%41" is an escaped "A", the first character of the state, so after decoding this is the
        // same 43-character value as in the row above.
        row("state written with escapes", QStringLiteral("@") + path + QStringLiteral("%41") + state43.mid(1),
            {});
        // The origin is compared by its text: localhost is refused even though it usually leads to
        // the same machine as 127.0.0.1.
        row("other host", QStringLiteral("http://localhost:PORT") + path + state43, invalidLink);
        row("other port", QStringLiteral("http://127.0.0.1:1") + path + state43, invalidLink);
        row("https", QStringLiteral("https://127.0.0.1:PORT") + path + state43, invalidLink);
        row("other path", QStringLiteral("@/email-sender/authorise?state=") + state43, invalidLink);
        // The link has to start at the root of the origin; a path put in front of it, as an API
        // base might have, is refused.
        row("path under the base's", QStringLiteral("@/api/v1") + path + state43, invalidLink);
        row("second parameter", QStringLiteral("@") + path + state43 + QStringLiteral("&prompt=consent"),
            invalidLink);
        row("state twice", QStringLiteral("@") + path + state43 + QStringLiteral("&state=") + state43,
            invalidLink);
        row("fragment", QStringLiteral("@") + path + state43 + QStringLiteral("#top"), invalidLink);
        // A lone "#" still counts as a fragment, although there is nothing behind it.
        row("empty fragment", QStringLiteral("@") + path + state43 + QStringLiteral("#"), invalidLink);
        row("state of 42", QStringLiteral("@") + path + state43.left(42), invalidLink);
        row("state of 44", QStringLiteral("@") + path + state43 + QStringLiteral("a"), invalidLink);
        // 42 characters and a "+" make 43 again, so the length is right and the row fails on the
        // character alone.
        row("state with a plus", QStringLiteral("@") + path + state43.left(42) + QStringLiteral("+"),
            invalidLink);
        row("no query", QStringLiteral("@/email-sender/authorize"), invalidLink);
        // A scheme other than http and https has a message of its own, while https on an http
        // base, above, is an ordinary mismatch of origins.
        row("ftp", QStringLiteral("ftp://127.0.0.1:PORT") + path + state43,
            QStringLiteral("FormatException: The Google authorization link is neither an http nor an https "
                           "address."));
        // "%zz" is not a valid escape, and the relative link below has neither scheme nor host.
        // Both fail as unreadable, before there is an origin to compare.
        row("not a link", QStringLiteral("@/%zz"), unreadable);
        row("relative", path + state43, unreadable);
    }
    void linkChecks() {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        link.replace(QLatin1String("PORT"), QString::number(m_service->port()));
        if (link.startsWith(QLatin1Char('@')))
            link = m_service->url().toString() + link.mid(1);
        QUrl checked;
        QCOMPARE(callFailure([&] {
                     checked =
                         validateGoogleSenderAuthorization(authorizationReply(link), m_settings.apiBaseUrl);
                 }),
                 expected);
        // The URL is assigned only when the validator returns, so it can be looked at only in the
        // rows that pass.
        if (expected.isEmpty())
            QCOMPARE(checked.path(), QStringLiteral("/email-sender/authorize"));
    }

    // Port 443 is the default for https, so naming it or leaving it out gives the same origin. It
    // is tried with the port on the link alone, then on the base alone, and last with 8443, which
    // has to differ.
    void defaultPortsAreOneOrigin() {
        QUrl base(QStringLiteral("https://api.tarnwick.example/v2"));
        const QString link =
            QStringLiteral("https://api.tarnwick.example:443/email-sender/authorize?state=") + state43;
        // The result still contains ":443": ports are evened out for the comparison only, and the
        // link comes back as it was written. The base's own "/v2" does not matter either.
        QCOMPARE(validateGoogleSenderAuthorization(authorizationReply(link), base).toString(), link);
        base.setPort(443);
        QCOMPARE(callFailure([&] {
                     validateGoogleSenderAuthorization(
                         authorizationReply(
                             QStringLiteral("https://api.tarnwick.example/email-sender/authorize?state=") +
                             state43),
                         base);
                 }),
                 QString());
        QCOMPARE(
            callFailure([&] {
                validateGoogleSenderAuthorization(
                    authorizationReply(
                        QStringLiteral("https://api.tarnwick.example:8443/email-sender/authorize?state=") +
                        state43),
                    base);
            }),
            invalidLink);
    }

    // The first column selects the validator, so one table serves both kinds of reply.
    void replyShapes_data() {
        QTest::addColumn<bool>("verification");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // Has the same origin as the base in replyShapes, neither naming a port, so the
        // authorization rows fail because of the reply's shape and not because of the link.
        const QString link = QStringLiteral("http://127.0.0.1/email-sender/authorize?state=") + state43;
        const Json authorization = authorizationReply(link);
        QTest::newRow("authorization extra key")
            << false << encodeJson(patched(authorization, {set("/expires_in", "600")}))
            << invalidAuthorization;
        QTest::newRow("authorization sandbox")
            << false << encodeJson(patched(authorization, {set("/mode", R"("sandbox")")}))
            << invalidAuthorization;
        // A link of the wrong type is a fault of the reply; the link's own message is kept for
        // texts that were parsed as a link.
        QTest::newRow("authorization link not a text")
            << false << encodeJson(patched(authorization, {set("/authorization_url", "null")}))
            << invalidAuthorization;
        const Json verification = verificationReply(requestId, "sent");
        QTest::newRow("verification") << true << encodeJson(verification) << QString();
        // "rejected" and "unknown" are valid outcomes too: they are returned to the caller as a
        // status and do not raise a failure.
        for (const char* status : {"sending", "rejected", "unknown"})
            QTest::newRow(status) << true << encodeJson(verificationReply(requestId, status)) << QString();
        QTest::newRow("verification of another request")
            << true
            << encodeJson(verificationReply(QStringLiteral("1f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"), "sent"))
            << invalidVerification;
        QTest::newRow("other status")
            << true << encodeJson(verificationReply(requestId, "queued")) << invalidVerification;
        QTest::newRow("verification extra key")
            << true << encodeJson(patched(verification, {set("/sent_at", "1")})) << invalidVerification;
        QTest::newRow("verification first contract")
            << true
            << encodeJson(patched(verification, {set("/contract_version", R"("tarnwick-google-sender-v1")")}))
            << invalidVerification;
    }
    void replyShapes() {
        QFETCH(bool, verification);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        const Json value = parseJson(reply);
        const QUrl base(QStringLiteral("http://127.0.0.1"));
        QCOMPARE(callFailure([&] {
                     if (verification)
                         QCOMPARE(validateGoogleSenderVerification(value, requestId),
                                  textOf(value["status"]));
                     else
                         validateGoogleSenderAuthorization(value, base);
                 }),
                 expected);
    }

    // ---- the request routine

    void sendsEachOperationExactly() {
        // Every route is in place before the first call. The test reply has to carry the id that
        // verify sends below, or the store would refuse it.
        m_service->route("GET", QStringLiteral("/email-sender"),
                         FakeResponse::json(200, encodeJson(sampleSenderStatus())));
        m_service->route("POST", QStringLiteral("/email-sender/select"),
                         FakeResponse::json(200, encodeJson(sampleSenderStatus())));
        m_service->route("POST", QStringLiteral("/email-sender/test"),
                         FakeResponse::json(200, encodeJson(verificationReply(requestId, "sending"))));
        m_service->route(
            "POST", QStringLiteral("/email-sender/connect"),
            FakeResponse::json(200, encodeJson(authorizationReply(
                                        m_service->url().toString() +
                                        QStringLiteral("/email-sender/authorize?state=") + state43))));
        FakeBrowserPath browser({QStringLiteral("google-chrome")}, FakeBrowserPath::Search::Only);
        const GoogleSenderStore store(token, m_settings);
        // The order of these five calls is the order of the recorded requests, which are checked
        // by index from here on.
        QCOMPARE_JSON(runTask(store.load()), sampleSenderStatus());
        runTask(store.connect());
        QCOMPARE_JSON(
            runTask(store.select(QString::fromLatin1(tripsSender), QString::fromLatin1(officeSender))),
            sampleSenderStatus());
        runTask(store.select(QString::fromLatin1(officeSender), std::nullopt));
        QCOMPARE(runTask(store.verify(requestId, QString::fromLatin1(officeSender))),
                 QStringLiteral("sending"));

        const QList<RecordedRequest> requests = m_service->requests();
        QCOMPARE(requests.size(), 5);
        for (const RecordedRequest& request : requests) {
            QCOMPARE(request.header("authorization"), QByteArray("Bearer session-token-1"));
            // The client must not introduce itself; Qt's network access, for one, adds this header
            // unless told otherwise.
            QVERIFY(!request.hasHeader("user-agent"));
        }
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].target, QByteArray("/email-sender"));
        QVERIFY(!requests[0].hasHeader("content-type"));
        QVERIFY(requests[0].body.isEmpty());

        // Bodies are compared byte for byte, so the order of the keys and the lack of blanks count
        // as well as the values.
        const auto posted = [&requests](int index, const char* target, const QByteArray& body) {
            QCOMPARE(requests[index].method, QByteArray("POST"));
            QCOMPARE(requests[index].target, QByteArray(target));
            QCOMPARE(requests[index].header("content-type"), QByteArray("application/json; charset=utf-8"));
            QCOMPARE(requests[index].body, body);
        };
        const QByteArray envelope = R"({"contract_version":"tarnwick-google-sender-v2","mode":"live")";
        posted(1, "/email-sender/connect", envelope + "}");
        posted(2, "/email-sender/select",
               envelope + R"(,"sender_id":"9a1d7e42-0c3b-4f85-a6d9-2e8b1c7f4a03",)"
                          R"("expected_sender_id":"3f6c2a1e-8b4d-4c7a-9e21-5d0b7f3a6c18"})");
        // With no expected sender the key is still sent, with null as its value, so the service
        // can tell "nothing was selected" from a request that says nothing about it.
        posted(3, "/email-sender/select",
               envelope +
                   R"(,"sender_id":"3f6c2a1e-8b4d-4c7a-9e21-5d0b7f3a6c18","expected_sender_id":null})");
        posted(4, "/email-sender/test",
               envelope + R"(,"request_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9",)"
                          R"("expected_sender_id":"3f6c2a1e-8b4d-4c7a-9e21-5d0b7f3a6c18"})");

        // The checked link went to the browser as its one argument.
        QVERIFY(browser.waitForLaunches(1));
        QCOMPARE(browser.launches().first(),
                 QStringList{m_service->url().toString() + QStringLiteral("/email-sender/authorize?state=") +
                             state43});
    }

    void statuses_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("401") << 401 << QByteArray("<html>no</html>") << connectionRequired;
        QTest::newRow("403") << 403 << QByteArray() << connectionRequired;
        QTest::newRow("409") << 409 << QByteArray("{}") << changedElsewhere;
        // Only a 200 is read: a large body of any other status costs nothing.
        QTest::newRow("404 with a body past the cap")
            << 404 << QByteArray(1 << 20, 'x')
            << QStringLiteral("Bad state: Google sender connection could not be completed (404). Existing "
                              "credentials are retained.");
        QTest::newRow("500") << 500 << QByteArray("{}")
                             << QStringLiteral("Bad state: Google sender connection could not be completed "
                                               "(500). Existing credentials are retained.");
        // The argument is empty, so the text ends in ": ". That ending tells statuses to compare
        // only the beginning, as the parser's own message follows.
        QTest::newRow("200 not JSON")
            << 200 << QByteArray("<html>") << QStringLiteral("FormatException: %1").arg(QString());
        QTest::newRow("200 not a status") << 200 << QByteArray("{}") << invalidStatus;
    }
    void statuses() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Both operations get the same answer: select is tried with every row, load only with 401
        // and 403.
        for (const char* method : {"GET", "POST"})
            m_service->route(method, QString::fromLatin1(method[0] == 'G' ? "/email-sender" : "/email-sender/select"),
                             FakeResponse::text(status, body, "application/json"));
        const GoogleSenderStore store(token, m_settings);
        const QString failure = taskFailure(store.select(QString::fromLatin1(tripsSender), std::nullopt));
        if (expected.endsWith(QLatin1String(": ")))
            QVERIFY2(failure.startsWith(expected), qPrintable(failure)); // the reader's own words follow
        else
            QCOMPARE(failure, expected);
        if (status == 401 || status == 403)
            QVERIFY(failsAs<OpsAuthException>(store.load()));
    }

    // The limit itself is allowed: 32,768 bytes pass and one more fails.
    void capsTheStatus_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("32,768 bytes") << qsizetype(32768) << QString();
        QTest::newRow("32,769 bytes") << qsizetype(32769) << tooLarge;
    }
    void capsTheStatus() {
        QFETCH(qsizetype, size);
        QFETCH(QString, expected);
        FakeResponse response = FakeResponse::json(200, paddedTo(encodeJson(sampleSenderStatus()), size));
        // In pieces of 4,096 bytes the allowed reply takes exactly eight, and the larger one goes
        // over the limit with a single byte in a ninth, so the size has to be added up across
        // pieces.
        response.chunkSize = 4096;
        m_service->route("GET", QStringLiteral("/email-sender"), response);
        QCOMPARE(taskFailure(GoogleSenderStore(token, m_settings).load()), expected);
    }

    // ---- the browser

    void connectOpensOnlyACheckedLink() {
        const QString link =
            m_service->url().toString() + QStringLiteral("/email-sender/authorize?state=") + state43;
        m_service->route("POST", QStringLiteral("/email-sender/connect"),
                         FakeResponse::json(200, encodeJson(authorizationReply(link))));
        const GoogleSenderStore store(token, m_settings);
        {
            // Here the link is good, so the failure can come only from the lack of a browser. The
            // block ends this fake path before the next one is set up.
            FakeBrowserPath none({}, FakeBrowserPath::Search::Only);
            QCOMPARE(taskFailure(store.connect()), chromeFailed);
        }
        {
            // A browser file that may not be run is no browser.
            FakeBrowserPath browser({QStringLiteral("google-chrome")}, FakeBrowserPath::Search::Only);
            const QString program = browser.programPath(QStringLiteral("google-chrome"));
            QFile::remove(program);
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            // Readable and writable but not executable: finding a file of the right name is not
            // enough for the store.
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(taskFailure(store.connect()), chromeFailed);
            QVERIFY(browser.launches().isEmpty());
        }
        FakeBrowserPath browser({QStringLiteral("google-chrome")}, FakeBrowserPath::Search::Only);
        // A new answer for the same route, now with a link to port 1. A working browser is in
        // place, so only the link check can keep it from opening.
        m_service->route(
            "POST", QStringLiteral("/email-sender/connect"),
            FakeResponse::json(
                200, encodeJson(authorizationReply(
                         QStringLiteral("http://127.0.0.1:1/email-sender/authorize?state=") + state43))));
        QCOMPARE(taskFailure(store.connect()), invalidLink);
        // A launch is recorded with some delay, so an empty list right after the failure would
        // prove nothing.
        QTest::qWait(200);
        QVERIFY(browser.launches().isEmpty());
    }

    void failuresOfTheConnection() {
        Settings settings = m_settings;
        // Plain http to a named host is refused before the token leaves, while the other tests use
        // http to the local address without trouble.
        settings.apiBaseUrl = QUrl(QStringLiteral("http://api.tarnwick.example"));
        QCOMPARE(taskFailure(GoogleSenderStore(token, settings).load()),
                 QStringLiteral("Bad state: The Google sender service address is not secure, so the session "
                                "was not sent."));
        settings.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort()));
        const QString refused = taskFailure(GoogleSenderStore(token, settings).load());
        // The network's own wording varies, so only two things are checked: there is a message,
        // and it is not one of the "Bad state" texts.
        QVERIFY2(!refused.isEmpty() && !refused.startsWith(QLatin1String("Bad state")), qPrintable(refused));
    }

  private:
    // Empty outside a running row; init fills it and cleanup empties it again.
    std::unique_ptr<FakeHttpService> m_service;
    Settings m_settings;
};

// Starts a core application without a GUI, so these tests need no display, only the event loop
// that the network calls run on.
QTEST_GUILESS_MAIN(GoogleSenderStoreTest)
#include "google-sender-store-test.moc"
