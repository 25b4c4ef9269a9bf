/*
 * Tests the Ops authentication client over real loopback HTTP, with a session host fixture that
 * logs each read, write and removal of the stored token. The first tests send single requests and
 * check limits, headers and the message for each kind of bad reply. The later ones follow whole
 * flows: a sign-in posts a credential, checks the reply, confirms the new token at the session
 * endpoint and then stores it; a restore reads the token and confirms it; a sign-out ends the
 * session at the service and then removes the token. Failures are compared by their text, where an
 * empty text means success.
 */
#include "channel/method-channel.h"
#include "foundation/errors.h"
#include "ops-auth/ops-auth.h"
#include "support/fake-http-service.h"
#include "support/ops-auth-fixtures.h"
#include "support/run-task.h"
#include "support/session-host-fixture.h"
#include "support/task-failure.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Expected for more than a failed connection: an empty body, a page of HTML, invalid UTF-8 and a
// refused base address give the same text.
const QString unreachable =
    QStringLiteral("Could not reach Ops authentication. No automatic retry was made.");
const QString unauthorised =
    QStringLiteral("Sign-in failed or the session expired. Check your Ops credentials.");
// Used for a 403 and also for a 200 reply whose permissions say that the account is not an Ops
// admin.
const QString forbidden = QStringLiteral("This account is not authorized for Tarnwick Ops.");
// Expected when both checks of a sign-in passed and the write of the token then failed.
const QString notSaved =
    QStringLiteral("Could not save the Ops session in macOS Keychain. Sign-in was not completed.");

// A JSON object of exactly `size` bytes.
QByteArray objectOfSize(qsizetype size) {
    // The wrapping takes 8 + 2 bytes, so a size of 65,536 gets 65,526 filler characters. The size
    // must be at least 10 for the result to match it.
    const QByteArray head = "{\"pad\":\"";
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// Selects the reply that `request()` installs for a data row.
enum class Case {
    Oversize,
    OversizeUnauthorised,
    Redirect,
    Status,
    NotJson,
    BadUtf8,
    Array,
    Text,
    Silent,
    Dropped
};

} // namespace

// Lets the enum travel through the data columns. It has to stand outside the unnamed namespace,
// since it specialises a Qt template.
Q_DECLARE_METATYPE(Case)

class OpsAuthTest : public QObject {
    Q_OBJECT

    OpsAuth authFor(const QUrl& base, HttpLimits limits = opsAuthLimits()) {
        // The empty second argument leaves out the Google credential, which the tests using this
        // helper do not need.
        return OpsAuth(settingsWithAuth(base), {}, limits);
    }

  private slots:
    // `request()` below brings its own shorter times, so the values the client really uses are
    // pinned here.
    void limitsAreTheClientsOwn() {
        const HttpLimits limits = opsAuthLimits();
        QCOMPARE(limits.connectTimeout, 15000ms);
        QCOMPARE(limits.overallTimeout, 25000ms);
        QCOMPARE(limits.replyCap, 65536);
    }

    // The `status` column has two uses: the HTTP status in the `Status` rows and the body size in
    // bytes in the two oversize kinds. The remaining kinds do not read it.
    void request_data() {
        QTest::addColumn<Case>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        // The cap is inclusive: a body of exactly 65,536 bytes passes, and the next row fails with
        // one byte more.
        QTest::newRow("reply of 65,536 bytes") << Case::Oversize << 65536 << QString();
        QTest::newRow("reply of 65,537 bytes")
            << Case::Oversize << 65537 << "Ops returned an oversized response.";
        // The size outranks the status here. Otherwise this row would give the message for a 401.
        QTest::newRow("oversized 401")
            << Case::OversizeUnauthorised << 65537 << "Ops returned an oversized response.";
        // A redirect is reported like any other failed status, with its number in the text.
        QTest::newRow("302 not followed")
            << Case::Redirect << 302 << "Ops authentication failed (HTTP 302). Please try again when ready.";
        QTest::newRow("401") << Case::Status << 401 << unauthorised;
        QTest::newRow("403") << Case::Status << 403 << forbidden;
        QTest::newRow("500") << Case::Status << 500
                             << "Ops authentication failed (HTTP 500). Please try again when ready.";
        QTest::newRow("404") << Case::Status << 404
                             << "Ops authentication failed (HTTP 404). Please try again when ready.";
        // A 204 is a success status, but its empty body is not JSON, so the call still fails.
        QTest::newRow("204 empty body") << Case::Status << 204 << unreachable;
        QTest::newRow("not JSON") << Case::NotJson << 200 << unreachable;
        QTest::newRow("not UTF-8") << Case::BadUtf8 << 200 << unreachable;
        // Well-formed JSON that is not an object gets a different message from a body that cannot
        // be parsed at all.
        QTest::newRow("JSON array") << Case::Array << 200 << "Ops returned an invalid response.";
        QTest::newRow("JSON text") << Case::Text << 200 << "Ops returned an invalid response.";
        QTest::newRow("silent peer") << Case::Silent << 0
                                     << "Ops sign-in timed out. No automatic retry was made.";
        QTest::newRow("connection dropped mid-body") << Case::Dropped << 200 << unreachable;
    }

    // Installs one route according to the row, sends one GET with a token and compares the failure
    // text.
    void request() {
        QFETCH(Case, kind);
        QFETCH(int, status);
        QFETCH(QString, expected);

        FakeHttpService service;
        const QString path = QStringLiteral("/auth/admin-session");
        switch (kind) {
        case Case::Oversize:
            service.route("GET", path, FakeResponse::json(200, objectOfSize(status)));
            break;
        case Case::OversizeUnauthorised:
            service.route("GET", path, FakeResponse::json(401, objectOfSize(status)));
            break;
        case Case::Redirect:
            // The target is on the same fake and would answer with a valid object, so following
            // the redirect would turn the failure into a success and show up in the recorded
            // requests.
            service.route("GET", path, FakeResponse::redirect(302, service.url().toEncoded() + "/elsewhere"));
            service.route("GET", QStringLiteral("/elsewhere"), FakeResponse::json(200, "{}"));
            break;
        case Case::Status:
            // A 204 carries no body by definition, so this row sends none. The other statuses send
            // a valid object, which leaves the status as the cause of the failure.
            service.route("GET", path, FakeResponse::json(status, status == 204 ? "" : "{\"error\":\"no\"}"));
            break;
        case Case::NotJson:
            service.route("GET", path, FakeResponse::text(200, "<html>Sign in</html>", "text/html"));
            break;
        case Case::BadUtf8:
            // The bytes FF and FE cannot occur in UTF-8. The JSON around them is well formed, so
            // the encoding is the only fault.
            service.route("GET", path, FakeResponse::json(200, "{\"a\":\"\xff\xfe\"}"));
            break;
        case Case::Array:
            service.route("GET", path, FakeResponse::json(200, "[{\"authenticated\":true}]"));
            break;
        case Case::Text:
            service.route("GET", path, FakeResponse::json(200, "\"ok\""));
            break;
        case Case::Silent: {
            // Gives no answer, so the call ends when the client's own time limit runs out.
            FakeResponse silent;
            silent.silent = true;
            service.route("GET", path, silent);
            break;
        }
        case Case::Dropped: {
            // The body is 4,000 bytes, far below the cap, and the connection closes after 100 of
            // them, so the early close is what fails the call.
            FakeResponse dropped = FakeResponse::json(200, objectOfSize(4000));
            dropped.closeAfterBodyBytes = 100;
            service.route("GET", path, dropped);
            break;
        }
        }

        // The short times keep the silent row from waiting out the client's own 25 seconds. The
        // cap stays at its real value, on which the size rows depend.
        const OpsAuth auth = authFor(service.url(), HttpLimits{2s, 500ms, 65536});
        // The row at exactly the cap expects an empty text, meaning that the request succeeded.
        QCOMPARE(taskFailure(auth.request("GET", path, std::nullopt, QStringLiteral("tok"))), expected);
        if (kind == Case::Redirect)
            QVERIFY(service.requests("GET", QStringLiteral("/elsewhere")).isEmpty());
    }

    void refusedPortIsUnreachable() {
        // Loopback addresses may use plain HTTP, so the address itself is accepted and the refused
        // connection is what fails.
        const OpsAuth auth =
            authFor(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort())));
        QCOMPARE(taskFailure(auth.request("GET", QStringLiteral("/auth/admin-session"))), unreachable);
    }

    // The first two rows use plain HTTP to other hosts, by number and by name. The last two point
    // at loopback, which does not help when the scheme is missing or is not HTTP.
    void plainHttpOnlyToLoopback_data() {
        QTest::addColumn<QString>("base");
        QTest::newRow("remote http") << "http://10.255.255.1:9";
        QTest::newRow("remote http by name") << "http://auth.tarnwick.example";
        QTest::newRow("no scheme") << "127.0.0.1:9";
        QTest::newRow("ftp") << "ftp://127.0.0.1:9";
    }

    void plainHttpOnlyToLoopback() {
        QFETCH(QString, base);
        const OpsAuth auth = authFor(QUrl(base));
        // The request carries a password, the kind of content that must not cross a network in the
        // clear. An address that is not allowed gives the same text as a service that cannot be
        // reached.
        QCOMPARE(taskFailure(auth.request("POST", QStringLiteral("/auth/ops/email/password"),
                                          Json{{"email", "a@b.c"}, {"password", "secret"}})),
                 unreachable);
    }

    void requestHeadersAndBody() {
        FakeHttpService service;
        service.route("GET", QStringLiteral("/auth/admin-session"), FakeResponse::json(200, "{\"a\":1}"));
        service.route("POST", QStringLiteral("/auth/ops/email/password"), FakeResponse::json(200, "{}"));
        // The path replaces the base URL's path.
        QUrl base = service.url();
        base.setPath(QStringLiteral("/ignored/base"));
        const OpsAuth auth = authFor(base);

        // `std::nullopt` means that there is no body, which is different from an empty object. The
        // POST further down has a body and leaves the token out instead.
        const Json got = runTask(auth.request("GET", QStringLiteral("/auth/admin-session"), std::nullopt,
                                              QStringLiteral("tok-9")));
        QCOMPARE(encodeJson(got), QByteArray("{\"a\":1}"));
        runTask(auth.request("POST", QStringLiteral("/auth/ops/email/password"), Json{{"k", "v"}}));

        // The list is kept in a local because `get` and `post` refer to its elements.
        const QList<RecordedRequest> requests = service.requests();
        QCOMPARE(requests.size(), 2);
        const RecordedRequest& get = requests[0];
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(get.path, QStringLiteral("/auth/admin-session"));
        QCOMPARE(get.header("user-agent"), QByteArray("TarnwickOps/1.0"));
        QVERIFY(!get.hasHeader("content-type")); // no body, no content type
        QCOMPARE(get.header("authorization"), QByteArray("Bearer tok-9"));
        QVERIFY(get.body.isEmpty());
        const RecordedRequest& post = requests[1];
        QCOMPARE(post.header("content-type"), QByteArray("application/json; charset=utf-8"));
        // An absent header reads as an empty array, so this shows that a request without a token
        // carries no authorization.
        QCOMPARE(post.header("authorization"), QByteArray());
        QCOMPARE(post.body, QByteArray("{\"k\":\"v\"}"));
    }

    // The e-mail loses its surrounding blanks, tab and newline. The password keeps its two leading
    // spaces and the trailing one, since they may be part of it.
    void signInSendsTrimmedEmailAndPasswordAsTyped() {
        FakeHttpService service;
        SessionHostFixture channel;
        // This reply names a different e-mail from the session endpoint, so the test can tell
        // which of the two ends up in the session.
        service.route(
            "POST", QStringLiteral("/auth/ops/email/password"),
            FakeResponse::json(200, sessionReply(QStringLiteral("tok-new"), QStringLiteral("first@x.test"))));
        service.route(
            "GET", QStringLiteral("/auth/admin-session"),
            FakeResponse::json(200, sessionReply(QStringLiteral("tok-new"), QStringLiteral("ops@x.test"))));

        const std::optional<OpsSession> session =
            runTask(authFor(service.url())
                        .signIn(QStringLiteral(" \t ops@x.test \n"), QStringLiteral("  pass word ")));
        // The e-mail shown is the one the session endpoint confirmed.
        QCOMPARE(session->primaryEmail(), QStringLiteral("ops@x.test"));
        QCOMPARE(session->token(), QStringLiteral("tok-new"));

        const QList<RecordedRequest> requests = service.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path, QStringLiteral("/auth/ops/email/password"));
        QCOMPARE(requests[0].body, QByteArray(R"({"email":"ops@x.test","password":"  pass word "})"));
        QCOMPARE(requests[1].path, QStringLiteral("/auth/admin-session"));
        // The second request already uses the token from the first reply, before that token has
        // been stored.
        QCOMPARE(requests[1].header("authorization"), QByteArray("Bearer tok-new"));
        // One write and nothing else: a sign-in does not read or remove the previous token.
        QCOMPARE(channel.operations(), QStringList{QStringLiteral("write")});
        QCOMPARE(channel.token(), QStringLiteral("tok-new"));
    }

    // Empty fields are not refused locally. They go to the service, and its 401 decides the
    // outcome.
    void signInSendsEmptyTexts() {
        FakeHttpService service;
        SessionHostFixture channel;
        service.route("POST", QStringLiteral("/auth/ops/email/password"), FakeResponse::json(401, "{}"));
        const OpsAuth auth = authFor(service.url());
        QCOMPARE(taskFailure(auth.signIn(QString(), QString())), unauthorised);
        // A rejected sign-in stops after the POST, so there is no session check and nothing is
        // stored.
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(service.requests()[0].body, QByteArray(R"({"email":"","password":""})"));
        QVERIFY(channel.operations().isEmpty());
    }

    // Nothing is stored unless both the sign-in reply and the second check pass.
    void signInStoresOnlyAfterBothChecks_data() {
        // The `requests` column tells where each row must stop: 1 when the sign-in reply itself
        // fails, 2 when the session check does.
        QTest::addColumn<QByteArray>("signInReply");
        QTest::addColumn<int>("checkStatus");
        QTest::addColumn<QByteArray>("checkReply");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("requests");
        const QByteArray good = sessionReply(QStringLiteral("tok-new"), QStringLiteral("ops@x.test"));
        // Each bad reply is the good one with a single member changed, so that member is what
        // causes the refusal.
        Json notAdmin = Json::parse(good.toStdString());
        notAdmin["permissions"]["isOpsAdmin"] = false;
        Json expired = Json::parse(good.toStdString());
        // A date long past keeps the row independent of the day on which the test runs.
        expired["session"]["expiresAt"] = "2001-01-01T00:00:00Z";
        // The session check would have passed in this row and the next, so the count of 1 proves
        // that it was not asked.
        QTest::newRow("sign-in reply not an admin") << encodeJson(notAdmin) << 200 << good << forbidden << 1;
        QTest::newRow("sign-in reply expired")
            << encodeJson(expired) << 200 << good << "Ops returned an invalid or expired session." << 1;
        QTest::newRow("second check rejected") << good << 401 << QByteArray("{}") << unauthorised << 2;
        QTest::newRow("second check not an admin") << good << 200 << encodeJson(notAdmin) << forbidden << 2;
    }

    void signInStoresOnlyAfterBothChecks() {
        QFETCH(QByteArray, signInReply);
        QFETCH(int, checkStatus);
        QFETCH(QByteArray, checkReply);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        FakeHttpService service;
        SessionHostFixture channel;
        // An older token is in place first, to show that a failed sign-in neither overwrites nor
        // removes it.
        channel.setToken(QStringLiteral("tok-old"));
        service.route("POST", QStringLiteral("/auth/ops/email/password"),
                      FakeResponse::json(200, signInReply));
        service.route("GET", QStringLiteral("/auth/admin-session"),
                      FakeResponse::json(checkStatus, checkReply));
        const OpsAuth auth = authFor(service.url());
        QCOMPARE(taskFailure(auth.signIn(QStringLiteral("ops@x.test"), QStringLiteral("pw"))), expected);
        QCOMPARE(service.requests().size(), requests);
        QVERIFY(channel.operations().isEmpty());
        QCOMPARE(channel.token(), QStringLiteral("tok-old"));
    }

    void signInWhenTheTokenCannotBeSaved() {
        FakeHttpService service;
        SessionHostFixture channel;
        // Makes the store refuse the write while both HTTP checks pass, so the failure falls on
        // the last step of the sign-in.
        channel.fail(MemorySecretStore::Operation::Write);
        const QByteArray good = sessionReply(QStringLiteral("tok-new"), QStringLiteral("ops@x.test"));
        service.route("POST", QStringLiteral("/auth/ops/email/password"), FakeResponse::json(200, good));
        service.route("GET", QStringLiteral("/auth/admin-session"), FakeResponse::json(200, good));
        const OpsAuth auth = authFor(service.url());
        QCOMPARE(taskFailure(auth.signIn(QStringLiteral("ops@x.test"), QStringLiteral("pw"))), notSaved);
        // The failed write is still logged. A single entry shows that it was not tried again and
        // that no removal followed.
        QCOMPARE(channel.operations(), QStringList{QStringLiteral("write")});
    }

    // Having no credential source is an error with its own text, while a cancel ends without an
    // error and without a session.
    void providerLoginAsksTheGoogleCredential_data() {
        QTest::addColumn<int>("source"); // 0: none, 1: cancelled, 2: an identity token
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no Google sign-in") << 0 << googleSignInFailure() << false;
        QTest::newRow("cancelled") << 1 << QString() << false;
        QTest::newRow("identity token") << 2 << QString() << true;
    }

    void providerLoginAsksTheGoogleCredential() {
        QFETCH(int, source);
        QFETCH(QString, failure);
        QFETCH(bool, signedIn);
        FakeHttpService service;
        SessionHostFixture channel;
        const QByteArray good = sessionReply(QStringLiteral("tok-google"), QStringLiteral("ops@x.test"));
        service.route("POST", QStringLiteral("/auth/ops/google"), FakeResponse::json(200, good));
        service.route("GET", QStringLiteral("/auth/admin-session"), FakeResponse::json(200, good));
        int asked = 0;
        // Stays empty for source 0, which stands for a client built without Google sign-in.
        GoogleCredential google;
        if (source > 0) {
            // A coroutine lambda reaches its captures through the lambda object, so the credential
            // must stay alive until the task ends. `google` and `auth` are locals that last that
            // long.
            google = [&asked, source]() -> QCoro::Task<std::optional<Json>> {
                ++asked;
                if (source == 1)
                    co_return std::nullopt;
                Json credential = Json::object();
                credential["idToken"] = "id-1";
                co_return credential;
            };
        }
        const OpsAuth auth(settingsWithAuth(service.url()), google);
        std::optional<OpsSession> session;
        // The inner coroutine puts the login result aside in `session`, so the failure text and
        // the session can both be checked after one run.
        QCOMPARE(taskFailure([&]() -> QCoro::Task<> { session = co_await auth.providerLogin(); }()), failure);
        // A login asks for the credential once, even when the answer is a cancel.
        QCOMPARE(asked, source > 0 ? 1 : 0);
        QCOMPARE(bool(session), signedIn);
        QCOMPARE(channel.token(), signedIn ? QStringLiteral("tok-google") : QString());
        if (!signedIn) {
            // Without a credential there is nothing to exchange, so the service must not be
            // contacted.
            QVERIFY(service.requests().isEmpty());
            return;
        }
        QCOMPARE(service.requests().first().path, QStringLiteral("/auth/ops/google"));
        // The credential object becomes the request body unchanged, with no members added.
        QCOMPARE(service.requests().first().body, QByteArray(R"({"idToken":"id-1"})"));
    }

    // With no stored token, a restore gives no session and no error, and it sends nothing. The one
    // entry in the log is the read that found the store empty.
    void restoreWithoutStoredToken() {
        FakeHttpService service;
        SessionHostFixture channel;
        QVERIFY(!runTask(authFor(service.url()).restore()));
        QVERIFY(service.requests().isEmpty());
        QCOMPARE(channel.operations(), QStringList{QStringLiteral("read")});
    }

    // A restore confirms the stored token with a single GET. The token is already in the store, so
    // nothing is written back.
    void restoreChecksTheStoredToken() {
        FakeHttpService service;
        SessionHostFixture channel;
        channel.setToken(QStringLiteral("tok-stored"));
        service.route("GET", QStringLiteral("/auth/admin-session"),
                      FakeResponse::json(
                          200, sessionReply(QStringLiteral("tok-stored"), QStringLiteral("ops@x.test"))));
        const std::optional<OpsSession> restored = runTask(authFor(service.url()).restore());
        QVERIFY(restored);
        QCOMPARE(restored->primaryEmail(), QStringLiteral("ops@x.test"));
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(service.requests()[0].header("authorization"), QByteArray("Bearer tok-stored"));
        QCOMPARE(channel.operations(), QStringList{QStringLiteral("read")});
    }

    // A 401 during a restore is reported, but the token stays in the store. The log holds the read
    // alone, so there was no removal.
    void restoreWithRejectedTokenKeepsIt() {
        FakeHttpService service;
        SessionHostFixture channel;
        channel.setToken(QStringLiteral("tok-stale"));
        service.route("GET", QStringLiteral("/auth/admin-session"), FakeResponse::json(401, "{}"));
        const OpsAuth auth = authFor(service.url());
        QCOMPARE(taskFailure(auth.restore()), unauthorised);
        QCOMPARE(channel.token(), QStringLiteral("tok-stale"));
        QCOMPARE(channel.operations(), QStringList{QStringLiteral("read")});
    }

    // The token read comes first, so when it fails there is nothing to send and the service sees
    // no request.
    void restoreWhenTheChannelFails() {
        FakeHttpService service;
        SessionHostFixture channel;
        channel.fail(MemorySecretStore::Operation::Read);
        // The channel's own error passes as it is.
        try {
            runTask(authFor(service.url()).restore());
            QFAIL("the restore succeeded");
        } catch (const ChannelError& e) {
            // The code is compared because this error arrives as a `ChannelError`, not turned into
            // one of the authentication messages above.
            QCOMPARE(e.code(), QStringLiteral("ops-keychain"));
        }
        QVERIFY(service.requests().isEmpty());
    }

    // The service is told first and the token removed second. The failure test below depends on
    // this order: when the logout fails, the removal must not have happened.
    void signOutEndsTheSessionThenForgetsTheToken() {
        FakeHttpService service;
        SessionHostFixture channel;
        channel.setToken(QStringLiteral("tok-1"));
        service.route("POST", QStringLiteral("/auth/logout"), FakeResponse::json(200, "{\"ok\":true}"));
        // The token for the logout comes from the session passed in. That is why the log shows a
        // removal but no read.
        runTask(authFor(service.url()).signOut(OpsSession(QStringLiteral("tok-1"), QStringLiteral("a@b"))));
        QCOMPARE(service.requests().size(), 1);
        const RecordedRequest& logout = service.requests()[0];
        QCOMPARE(logout.header("authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(logout.body.isEmpty());
        QCOMPARE(channel.operations(), QStringList{QStringLiteral("remove")});
        QVERIFY(channel.token().isEmpty());
    }

    void signOutFailureKeepsTheToken_data() {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // The reply column plays no part in this row, because the base URL leads to a port that
        // refuses connections.
        QTest::newRow("service unreachable") << false << QByteArray() << unreachable;
        // Status 200 is not enough: the logout reply must also be a JSON object before the token
        // may be removed.
        QTest::newRow("reply not an object")
            << true << QByteArray("[]") << "Ops returned an invalid response.";
    }

    void signOutFailureKeepsTheToken() {
        QFETCH(bool, reachable);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        FakeHttpService service;
        SessionHostFixture channel;
        channel.setToken(QStringLiteral("tok-1"));
        // Installed in both rows, but the unreachable row does not get here, since its base URL is
        // another port.
        service.route("POST", QStringLiteral("/auth/logout"), FakeResponse::json(200, reply));
        const QUrl base =
            reachable ? service.url()
                      : QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort()));
        const OpsAuth auth = authFor(base);
        QCOMPARE(taskFailure(auth.signOut(OpsSession(QStringLiteral("tok-1"), QStringLiteral("a@b")))),
                 expected);
        // No removal was even tried, so the user still has a token with which to repeat the
        // sign-out.
        QVERIFY(channel.operations().isEmpty());
        QCOMPARE(channel.token(), QStringLiteral("tok-1"));
    }

    // Here the logout succeeds and the local removal fails. The sign-out as a whole then counts as
    // failed, although the service has already accepted it.
    void signOutWhenTheTokenCannotBeDeleted() {
        FakeHttpService service;
        SessionHostFixture channel;
        channel.setToken(QStringLiteral("tok-1"));
        channel.fail(MemorySecretStore::Operation::Remove);
        service.route("POST", QStringLiteral("/auth/logout"), FakeResponse::json(200, "{}"));
        const OpsAuth auth = authFor(service.url());
        // The store's own message comes through with its code in brackets, not replaced by an
        // authentication text.
        QCOMPARE(taskFailure(auth.signOut(OpsSession(QStringLiteral("tok-1"), QStringLiteral("a@b")))),
                 QStringLiteral("macOS Keychain operation failed (5). (ops-keychain)"));
        QCOMPARE(channel.token(), QStringLiteral("tok-1"));
    }
};

// Creates no GUI application, as these tests show no widgets. An event loop is enough for the HTTP
// traffic and the coroutines.
QTEST_GUILESS_MAIN(OpsAuthTest)
#include "ops-auth-test.moc"
