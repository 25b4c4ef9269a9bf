/*
 * Checks which JSON replies OpsSession::fromJson turns into a session, and which of two messages
 * it gives for the others. Most tests start from one reply that passes, spoil one or two places in
 * it and compare what outcome() returns. The current time is handed in with the reply, so expiry
 * is judged against a chosen instant and not the machine's clock. The table in checks_data() feeds
 * checks() row by row; the tests after it cover the order of the two kinds of refusal and times
 * without a zone.
 */
#include "foundation/errors.h"
#include "ops-auth/ops-session.h"

#include <QTest>
#include <QTimeZone>

namespace {

const QString notAuthorized = QStringLiteral("This account is not authorized for Tarnwick Ops.");
const QString invalidSession = QStringLiteral("Ops returned an invalid or expired session.");
// Success has no message, so a row expects either one of the two texts above or this one.
const QString accepted;

// Fixed, so that the rows just before, at and just after the expiry stay exact whenever the tests
// run.
const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());

// Parsed anew on each call, so a test can alter its reply without touching another's. The "extra"
// member is there to show that members nobody asks for do not lead to a refusal.
Json validReply() {
    return Json::parse(R"({
        "authenticated": true,
        "session": {"token": "tok-1", "expiresAt": "2030-01-01T00:00:00Z"},
        "user": {"status": "active", "primaryEmail": "ops@tarnwick.test"},
        "account": {"accountType": "admin", "status": "active"},
        "permissions": {"isOpsAdmin": true},
        "extra": {"ignored": true}
    })");
}

// The message fromJson gives, or an empty text when it accepts the reply.
QString outcome(const Json& reply, const QDateTime& at = now) {
    // Only OpsAuthException is caught. A JSON type error would escape and fail the test, so the
    // rows with wrong types also show that fromJson reports them in its own way.
    try {
        OpsSession::fromJson(reply, at);
        return accepted;
    } catch (const OpsAuthException& e) {
        return e.message();
    }
}

} // namespace

class OpsSessionTest : public QObject {
    Q_OBJECT
  private slots:
    void acceptsValidReply() {
        const OpsSession session = OpsSession::fromJson(validReply(), now);
        QCOMPARE(session.token(), QStringLiteral("tok-1"));
        QCOMPARE(session.primaryEmail(), QStringLiteral("ops@tarnwick.test"));
    }

    // Neither spaces nor capitals are changed on the way in; trimming here would alter a token
    // that the service compares exactly.
    void textsAreTakenAsTheyAre() {
        Json reply = validReply();
        reply["user"]["primaryEmail"] = " Ops@Tarnwick.test ";
        reply["session"]["token"] = " tok ";
        const OpsSession session = OpsSession::fromJson(reply, now);
        QCOMPARE(session.primaryEmail(), QStringLiteral(" Ops@Tarnwick.test "));
        QCOMPARE(session.token(), QStringLiteral(" tok "));
    }

    // Each field wrong in each way; "<missing>" removes it.
    void checks_data() {
        // "pointer" is a JSON pointer into validReply(), and "value" is JSON source: R"("true")"
        // puts in a text, while a bare true or false puts in a boolean.
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // Not valid JSON, so it cannot be mistaken for a value that a row wants to put in.
        const QString missing = QStringLiteral("<missing>");
        auto row = [](const char* name, const char* pointer, const QString& value, const QString& expected) {
            QTest::newRow(name) << QString::fromLatin1(pointer) << value << expected;
        };
        // Authorisation.
        row("authenticated as text", "/authenticated", R"("true")", notAuthorized);
        row("authenticated false", "/authenticated", "false", notAuthorized);
        row("authenticated one", "/authenticated", "1", notAuthorized);
        row("authenticated missing", "/authenticated", missing, notAuthorized);
        row("session missing", "/session", missing, notAuthorized);
        // A session of the wrong shape counts as not authorized, whereas an object with a bad
        // token or expiry, further down, gives the other message.
        row("session a list", "/session", R"(["tok-1"])", notAuthorized);
        row("session a text", "/session", R"("tok-1")", notAuthorized);
        row("user missing", "/user", missing, notAuthorized);
        row("user null", "/user", "null", notAuthorized);
        row("account missing", "/account", missing, notAuthorized);
        row("account a text", "/account", R"("admin")", notAuthorized);
        row("permissions missing", "/permissions", missing, notAuthorized);
        row("permissions a list", "/permissions", "[]", notAuthorized);
        row("isOpsAdmin missing", "/permissions/isOpsAdmin", missing, notAuthorized);
        row("isOpsAdmin false", "/permissions/isOpsAdmin", "false", notAuthorized);
        row("isOpsAdmin as text", "/permissions/isOpsAdmin", R"("true")", notAuthorized);
        row("isOpsAdmin one", "/permissions/isOpsAdmin", "1", notAuthorized);
        row("accountType other", "/account/accountType", R"("owner")", notAuthorized);
        row("accountType capitalised", "/account/accountType", R"("Admin")", notAuthorized);
        row("accountType missing", "/account/accountType", missing, notAuthorized);
        row("account status disabled", "/account/status", R"("disabled")", notAuthorized);
        row("account status missing", "/account/status", missing, notAuthorized);
        row("user status invited", "/user/status", R"("invited")", notAuthorized);
        row("user status padded", "/user/status", R"(" active")", notAuthorized);
        row("user status missing", "/user/status", missing, notAuthorized);
        // Validity.
        row("token missing", "/session/token", missing, invalidSession);
        row("token empty", "/session/token", R"("")", invalidSession);
        row("token a number", "/session/token", "42", invalidSession);
        row("token null", "/session/token", "null", invalidSession);
        // The raw string keeps the backslashes for the JSON parser, which turns them into a real
        // line break. In an HTTP header such a token would end its line and begin another.
        row("token with a line break", "/session/token", R"("tok\r\nx-evil: 1")", invalidSession);
        row("primaryEmail missing", "/user/primaryEmail", missing, invalidSession);
        row("primaryEmail empty", "/user/primaryEmail", R"("")", invalidSession);
        row("primaryEmail a number", "/user/primaryEmail", "7", invalidSession);
        row("expiresAt missing", "/session/expiresAt", missing, invalidSession);
        // The expiry has to lie after now; the very same instant is already too late.
        row("expiresAt now", "/session/expiresAt", R"("2025-06-01T12:00:00Z")", invalidSession);
        // 14:00 at +02:00 is 12:00 UTC, equal to now, so instants are compared and not clock
        // readings.
        row("expiresAt now with offset", "/session/expiresAt", R"("2025-06-01T14:00:00+02:00")",
            invalidSession);
        row("expiresAt past", "/session/expiresAt", R"("2025-06-01T11:59:59Z")", invalidSession);
        row("expiresAt a past day", "/session/expiresAt", R"("2020-01-01")", invalidSession);
        row("expiresAt unparsable", "/session/expiresAt", R"("tomorrow")", invalidSession);
        row("expiresAt a number", "/session/expiresAt", "1893456000", invalidSession);
        // Rolled over into March, this date would lie in the future and pass; it has to be refused
        // instead.
        row("expiresAt no such day", "/session/expiresAt", R"("2030-02-30T00:00:00Z")", invalidSession);
        row("expiresAt no such hour", "/session/expiresAt", R"("2030-01-01T25:00:00Z")", invalidSession);
        row("expiresAt trailing text", "/session/expiresAt", R"("2030-01-01T00:00:00Z junk")",
            invalidSession);
        row("expiresAt empty", "/session/expiresAt", R"("")", invalidSession);
        // Accepted forms of the expiry.
        row("expiresAt a millisecond later", "/session/expiresAt", R"("2025-06-01T12:00:00.001Z")", accepted);
        // QDateTime holds milliseconds. Cut to that, this expiry would equal now and be refused,
        // so the finer digits have to count.
        row("expiresAt a microsecond later", "/session/expiresAt", R"("2025-06-01T12:00:00.000001Z")",
            accepted);
        // 13:00:01 at +01:00 is 12:00:01 UTC, one second after now.
        row("expiresAt with offset later", "/session/expiresAt", R"("2025-06-01T13:00:01+01:00")", accepted);
        row("expiresAt a future day", "/session/expiresAt", R"("2030-01-01")", accepted);
        row("expiresAt with a space", "/session/expiresAt", R"("2030-01-01 08:30:00")", accepted);
        row("expiresAt basic form", "/session/expiresAt", R"("20300101T083000Z")", accepted);
        row("expiresAt without seconds", "/session/expiresAt", R"("2030-01-01T08:30-05:00")", accepted);
    }

    void checks() {
        QFETCH(QString, pointer);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        Json reply = validReply();
        const Json::json_pointer at(pointer.toStdString());
        // Removal goes through the parent: for "/account/status" that is "/account", from which
        // "status" is erased. For "/session" the parent is the whole reply.
        if (value == QLatin1String("<missing>"))
            reply[at.parent_pointer()].erase(at.back());
        else
            reply[at] = Json::parse(value.toStdString());
        QCOMPARE(outcome(reply), expected);
    }

    // The empty token alone would give the other message, so the result shows which check comes
    // first. A reply that is no object at all ends there too.
    void authorisationIsCheckedFirst() {
        Json reply = validReply();
        reply["session"]["token"] = "";
        reply["account"]["status"] = "disabled";
        QCOMPARE(outcome(reply), notAuthorized);
        QCOMPARE(outcome(Json::array()), notAuthorized);
    }

    void expiryWithoutZoneIsLocalTime() {
        Json reply = validReply();
        // No "Z" and no offset. localNoon is the same reading in the machine's own zone, so the
        // test holds in every zone: at noon the session has expired, one second earlier it has
        // not.
        reply["session"]["expiresAt"] = "2025-06-01T12:00:00";
        const QDateTime localNoon(QDate(2025, 6, 1), QTime(12, 0), Qt::LocalTime);
        QCOMPARE(outcome(reply, localNoon), invalidSession);
        QCOMPARE(outcome(reply, localNoon.addSecs(-1)), accepted);
    }
};

// Runs without a GUI application, so no display is needed. The .moc include has to follow because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(OpsSessionTest)
#include "ops-session-test.moc"
