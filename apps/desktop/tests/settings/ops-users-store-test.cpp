/*
 * Checks how e-mail addresses and replies of the Ops users service are accepted or refused, and
 * what the store sends over HTTP. The parsing tests pass values straight to opsUserEmail() and
 * OpsUsers::fromJson() and compare the result or the exact error text. The request tests run the
 * store's tasks against a fake HTTP service, whose routes have to be set before the call, and then
 * look at the requests it recorded. The helpers build one valid reply, and the bad ones depart
 * from its form in a single point, so each message can be traced to one rule.
 */
#include "foundation/errors.h"
#include "settings/ops-users-store.h"
#include "support/fake-http-service.h"
#include "support/json-compare.h"
#include "support/ops-auth-fixtures.h"
#include "support/run-task.h"
#include "support/task-failure.h"

#include <QTest>
#include <QTimeZone>

// Lets QTest keep these types as table columns, for addColumn() and QFETCH.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(FakeResponse)

namespace {

const QString token = QStringLiteral("session-token-1");
const QString usersPath = QStringLiteral("/auth/ops/users");
const QString removePath = QStringLiteral("/auth/ops/users/remove");
// Four messages for four kinds of refusal. The tests compare them in full, so a reply that is
// refused for the wrong reason fails as well.
const QString invalidEmail = QStringLiteral("FormatException: Enter a valid email address.");
const QString invalidResponse = QStringLiteral("FormatException: The Ops users response was invalid.");
const QString invalidRow = QStringLiteral("FormatException: An Ops user row was invalid.");
const QString invalidDate = QStringLiteral("FormatException: An Ops user date was invalid.");

// Takes whole code points, so a character beyond U+FFFF can be written as one literal and becomes
// a surrogate pair of two units in the QString.
QString fromUcs4(std::u32string_view text) {
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

// The date is a Json value rather than a text so that a test can also pass a wrong type, such as
// the number 5. The four keys are the complete set: badReplies_data() shows that a fifth is
// refused.
Json row(const char* email, const char* status = "active", Json createdAt = "2025-01-05T12:00:00Z") {
    return {{"email", email}, {"status", status}, {"created_at", std::move(createdAt)},
            {"updated_at", "2025-02-01T08:00:00Z"}};
}

// `users` is any Json value, which lets a test put an object where the list belongs. The contract
// version is the one the parser accepts.
Json usersReply(Json users, const char* currentEmail = "ops.admin@tarnwick.test") {
    return {{"contract_version", "tarnwick-ops-users-v1"}, {"users", std::move(users)},
            {"current_email", currentEmail}};
}

// Covers both statuses and both date forms: an active row with a full UTC time and a disabled one
// with a date alone.
const Json goodReply = usersReply(Json::array({row("ops.admin@tarnwick.test"),
                                               row("former.staff@tarnwick.test", "disabled", "2024-03-18")}));

// An empty result means that the reply was accepted. A bad reply that slips through therefore
// differs from its expected message and fails the test.
QString failureOf(const Json& reply) {
    try {
        OpsUsers::fromJson(reply);
    } catch (...) {
        return errorText(std::current_exception());
    }
    return {};
}

} // namespace

class OpsUsersStoreTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before every row of a table as well as before every plain test, so the list of recorded
    // requests starts empty each time; requests() relies on that when it expects exactly one.
    void init() { m_service = std::make_unique<FakeHttpService>(); }
    void cleanup() { m_service.reset(); }

    void emails_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected"); // empty: refused
        const QString local64 = QString(64, QLatin1Char('a'));
        // "a…a@" + domain + ".com": the domain fills the rest up to the length wanted.
        const auto address = [&](qsizetype length, const QString& extra = {}) {
            // Takes off the local part, the @, the four characters of ".com" and `extra`. For 254
            // that is 254 - 64 - 1 - 4 = 185 letters; with an astral character, which counts as
            // two, it is 183. The result has the wanted length in UTF-16 units.
            const qsizetype domain = length - local64.size() - 1 - 4 - extra.size();
            return local64 + QLatin1Char('@') + QString(domain, QLatin1Char('b')) + extra + QStringLiteral(".com");
        };
        QTest::newRow("blanks and capitals") << jsonText(QStringLiteral("  Ops.Admin@Tarnwick.TEST\t"))
                                             << QStringLiteral("ops.admin@tarnwick.test");
        // The longest address accepted; the next row is one unit longer and refused.
        QTest::newRow("254 units") << jsonText(address(254)) << address(254);
        QTest::newRow("255 units") << jsonText(address(255)) << QString();
        const QString astral = fromUcs4(U"\U0001F600"); // two UTF-16 units
        QTest::newRow("254 units with an astral character")
            << jsonText(address(254, astral)) << address(254, astral);
        // This address has 255 units but only 254 code points, so a limit that counted characters
        // instead of units would let it through.
        QTest::newRow("255 units with an astral character") << jsonText(address(255, astral)) << QString();
        QTest::newRow("no @") << jsonText(QStringLiteral("ops.admin.tarnwick.test")) << QString();
        QTest::newRow("no point after @") << jsonText(QStringLiteral("ops.admin@tarnwick")) << QString();
        QTest::newRow("two @") << jsonText(QStringLiteral("ops@admin@tarnwick.test")) << QString();
        QTest::newRow("blank inside") << jsonText(QStringLiteral("ops admin@tarnwick.test")) << QString();
        QTest::newRow("line break inside") << jsonText(QStringLiteral("ops@tarnwick\n.test")) << QString();
        // Unlike an ordinary blank, this character is outside ASCII. Inside the address it is
        // refused, while the next row shows it trimmed at the end.
        QTest::newRow("no-break space inside") << jsonText(fromUcs4(U"ops\u00A0x@tarnwick.test")) << QString();
        QTest::newRow("no-break space at an end")
            << jsonText(fromUcs4(U"ops@tarnwick.test\u00A0")) << QStringLiteral("ops@tarnwick.test");
        QTest::newRow("empty") << jsonText(QString()) << QString();
        // Values that are not text get the same message as a malformed address, not an error about
        // the JSON type.
        QTest::newRow("number") << Json(42) << QString();
        QTest::newRow("null") << Json() << QString();
    }
    void emails() {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        QString result;
        QString failure;
        try {
            result = opsUserEmail(value);
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        // If nothing was thrown, `failure` is still empty and differs from the message, so an
        // address accepted by mistake fails here.
        if (expected.isEmpty()) {
            QCOMPARE(failure, invalidEmail);
        } else {
            // Compared before the result, so that an unexpected refusal is reported with its
            // message instead of as an empty address.
            QCOMPARE(failure, QString());
            QCOMPARE(result, expected);
        }
    }

    void goodReplies() {
        const OpsUsers users = OpsUsers::fromJson(goodReply);
        QCOMPARE(users.currentEmail, QStringLiteral("ops.admin@tarnwick.test"));
        QCOMPARE(users.users.size(), 2);
        QCOMPARE(users.users[0].email, QStringLiteral("ops.admin@tarnwick.test"));
        QVERIFY(users.users[0].active);
        // The "Z" in the reply has to be kept as UTC; read as local time, the value would differ
        // on a machine in another zone.
        QCOMPARE(users.users[0].createdAt, QDateTime(QDate(2025, 1, 5), QTime(12, 0), QTimeZone::utc()));
        QCOMPARE(users.users[1].email, QStringLiteral("former.staff@tarnwick.test"));
        QVERIFY(!users.users[1].active);
        // A date alone is local midnight.
        QCOMPARE(users.users[1].createdAt, QDateTime(QDate(2024, 3, 18), QTime(0, 0)));

        // A list without rows is a valid reply, not a broken one.
        const OpsUsers empty = OpsUsers::fromJson(usersReply(Json::array()));
        QVERIFY(empty.users.isEmpty());
    }

    void badReplies_data() {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("expected");
        // The three keys of the reply are a closed set, so even a harmless addition is refused. A
        // change to the service's reply therefore needs a change to the parser too.
        Json extraKey = goodReply;
        extraKey["served_at"] = "2025-01-05";
        QTest::newRow("a fourth top-level key") << extraKey << invalidResponse;
        Json wrongVersion = goodReply;
        wrongVersion["contract_version"] = "tarnwick-ops-users-v2";
        QTest::newRow("wrong contract version") << wrongVersion << invalidResponse;
        QTest::newRow("users not a list") << usersReply(Json::object()) << invalidResponse;
        QTest::newRow("not an object") << Json::array() << invalidResponse;
        // A well-formed address that is not in its lower-case form breaks the reply's contract,
        // while the next row, which is no address at all, fails in the address check with that
        // check's message. The rows' own e-mails below follow the same split.
        QTest::newRow("capital in current_email")
            << usersReply(Json::array(), "Ops.admin@tarnwick.test") << invalidResponse;
        QTest::newRow("current_email not an address")
            << usersReply(Json::array(), "ops.admin") << invalidEmail;
        QTest::newRow("capital in a row's e-mail")
            << usersReply(Json::array({row("Former.staff@tarnwick.test")})) << invalidRow;
        QTest::newRow("row e-mail not an address") << usersReply(Json::array({row("former")})) << invalidEmail;
        Json fifthKey = row("former.staff@tarnwick.test");
        fifthKey["name"] = "Former";
        QTest::newRow("a row with a fifth key") << usersReply(Json::array({fifthKey})) << invalidRow;
        QTest::newRow("a row not an object") << usersReply(Json::array({"former.staff@tarnwick.test"}))
                                             << invalidRow;
        // The second row has another status, so the e-mail alone decides that two rows clash.
        QTest::newRow("two rows with one e-mail")
            << usersReply(Json::array({row("a@tarnwick.test"), row("a@tarnwick.test", "disabled")})) << invalidRow;
        QTest::newRow("status pending") << usersReply(Json::array({row("a@tarnwick.test", "pending")}))
                                        << invalidRow;
        QTest::newRow("created_at empty") << usersReply(Json::array({row("a@tarnwick.test", "active", "")}))
                                          << invalidDate;
        // A wrong type makes the row invalid, whereas the empty text above has the right type and
        // fails later, as a date.
        QTest::newRow("created_at a number")
            << usersReply(Json::array({row("a@tarnwick.test", "active", 5)})) << invalidRow;
        // Month 13 has the form of a date but does not exist. The field is checked even though the
        // row is otherwise good.
        Json badUpdate = row("a@tarnwick.test");
        badUpdate["updated_at"] = "2025-13-01";
        QTest::newRow("updated_at not a date") << usersReply(Json::array({badUpdate})) << invalidDate;
        // The whole reply is refused for one bad row, the last one included.
        QTest::newRow("a good row then a bad one")
            << usersReply(Json::array({row("a@tarnwick.test"), row("b@tarnwick.test", "gone")})) << invalidRow;
    }
    void badReplies() {
        QFETCH(Json, reply);
        QFETCH(QString, expected);
        QCOMPARE(failureOf(reply), expected);
    }

    // Each call: its method, path, body bytes in key order and bearer header.
    void requests_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("load") << QStringLiteral("load") << QByteArray("GET") << usersPath << QByteArray();
        QTest::newRow("add") << QStringLiteral("add") << QByteArray("POST") << usersPath
                             << QByteArray(R"({"contract_version":"tarnwick-ops-users-v1","email":"new.admin@tarnwick.test"})");
        QTest::newRow("remove")
            << QStringLiteral("remove") << QByteArray("POST") << removePath
            << QByteArray(R"({"contract_version":"tarnwick-ops-users-v1","email":"new.admin@tarnwick.test"})");
    }
    void requests() {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // The fake answers just this method and path with the good reply, so a call sent elsewhere
        // would not come back with the two users checked below.
        m_service->route(method, path, FakeResponse::json(200, encodeJson(goodReply)));
        const OpsUsersStore store(token, settingsWithAuth(m_service->url()));
        QCOMPARE(store.token(), token);
        const QString typed = QStringLiteral("  New.Admin@Tarnwick.test ");
        const OpsUsers users = runTask(call == QStringLiteral("load")  ? store.load()
                                       : call == QStringLiteral("add") ? store.add(typed)
                                                                       : store.remove(typed));
        QCOMPARE(users.users.size(), 2);
        const QList<RecordedRequest> requests = m_service->requests();
        // One call makes one request: no retry, and no separate load after an add or a remove.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, method);
        QCOMPARE(requests[0].path, path);
        QCOMPARE(requests[0].body, body);
        QCOMPARE(requests[0].header("authorization"), QByteArray("Bearer session-token-1"));
        // Only a request with a body carries a content type.
        QCOMPARE(requests[0].header("content-type"),
                 body.isEmpty() ? QByteArray() : QByteArray("application/json; charset=utf-8"));
    }

    void failures_data() {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        QTest::newRow("401") << FakeResponse::json(401, R"({"error":"unauthorized"})")
                             << QStringLiteral("Sign-in failed or the session expired. Check your Ops credentials.");
        QTest::newRow("403") << FakeResponse::json(403, R"({"error":"forbidden"})")
                             << QStringLiteral("This account is not authorized for Tarnwick Ops.");
        QTest::newRow("500") << FakeResponse::json(500, R"({"error":"internal"})")
                             << QStringLiteral("Ops authentication failed (HTTP 500). Please try again when ready.");
        QByteArray padded = encodeJson(goodReply);
        // Blanks after the JSON text leave it valid, so its size is the only thing wrong: 65,537
        // bytes is one more than the 65,536 that replyOfTheCapIsRead() expects to pass.
        padded.append(QByteArray(65537 - padded.size(), ' '));
        QTest::newRow("reply of 65,537 bytes")
            << FakeResponse::json(200, padded) << QStringLiteral("Ops returned an oversized response.");
        QTest::newRow("not JSON") << FakeResponse::json(200, "<html>")
                                  << QStringLiteral("Could not reach Ops authentication. No automatic retry was made.");
        // An error in the content of a reply keeps its own message, while a body that is not JSON,
        // in the row above, is reported as a failure to reach the service.
        QTest::newRow("contract broken") << FakeResponse::json(200, encodeJson(usersReply(Json::array(), "x")))
                                         << invalidEmail;
    }
    void failures() {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        // The same response is set for both methods, since a load and an add must report a failure
        // in the same words.
        m_service->route("GET", usersPath, response);
        m_service->route("POST", usersPath, response);
        const OpsUsersStore store(token, settingsWithAuth(m_service->url()));
        QCOMPARE(taskFailure(store.load()), expected);
        QCOMPARE(taskFailure(store.add(QStringLiteral("a@tarnwick.test"))), expected);
    }

    void replyOfTheCapIsRead() {
        QByteArray padded = encodeJson(goodReply);
        // Exactly 65,536 bytes, the largest reply accepted. Together with the row one byte longer
        // in failures_data() this fixes the limit from both sides.
        padded.append(QByteArray(65536 - padded.size(), ' '));
        m_service->route("GET", usersPath, FakeResponse::json(200, padded));
        const OpsUsersStore store(token, settingsWithAuth(m_service->url()));
        QCOMPARE(runTask(store.load()).users.size(), 2);
    }

    void invalidAddressSendsNothing_data() {
        QTest::addColumn<QString>("email");
        QTest::newRow("no @") << QStringLiteral("new.admin");
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("blank inside") << QStringLiteral("new admin@tarnwick.test");
    }
    void invalidAddressSendsNothing() {
        QFETCH(QString, email);
        // Both routes would answer with success, so the expected error can come only from the
        // store's own check of the address.
        m_service->route("POST", usersPath, FakeResponse::json(200, encodeJson(goodReply)));
        m_service->route("POST", removePath, FakeResponse::json(200, encodeJson(goodReply)));
        const OpsUsersStore store(token, settingsWithAuth(m_service->url()));
        QCOMPARE(taskFailure(store.add(email)), invalidEmail);
        QCOMPARE(taskFailure(store.remove(email)), invalidEmail);
        // The error text alone would not show that the check came first; the empty record proves
        // that nothing was sent by either call.
        QVERIFY(m_service->requests().isEmpty());
    }

  private:
    // Made in init() and dropped in cleanup(), so it is valid only while a test runs.
    std::unique_ptr<FakeHttpService> m_service;
};

// An event loop without a GUI is enough here, as the tests use tasks and HTTP but no widgets.
QTEST_GUILESS_MAIN(OpsUsersStoreTest)
#include "ops-users-store-test.moc"
