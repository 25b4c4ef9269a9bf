/*
 * Sends requests through the service exchange to a fake HTTP server and compares what the server
 * recorded and what came back. The later tests go through the client exchange, which words
 * failures, and the store exchange, which adds a rejected session and a choice of bodies to read.
 * A test sets its route first, runs the exchange to its end, and only then looks at the recorded
 * requests. Addresses with a refused port stand in for network failures, so no outside host has to
 * answer.
 */
#include "foundation/errors.h"
#include "foundation/service-request.h"
#include "support/fake-http-service.h"
#include "support/run-task.h"

#include <QTest>

using namespace std::chrono_literals;

// Makes the optional a metatype, which a column of a test table and its QFETCH need.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class ServiceRequestTest : public QObject {
    Q_OBJECT

  private slots:
    void sendsJsonWithTheBearerToken() {
        FakeHttpService service;
        // Routes are named by the decoded path: the request below asks for `a%20b` and must match
        // `a b` here.
        service.route("PUT", QStringLiteral("/trips/a b"), FakeResponse::json(201, R"({"ok":true})"));
        QUrl base = service.url();
        // Must not show up in what is sent, since the request's own path replaces it.
        base.setPath(QStringLiteral("/ignored"));

        const HttpReply reply = runTask(serviceExchange({"PUT", base, QStringLiteral("/trips/a%20b?mode=x"),
                                                         QStringLiteral("tok-1"), Json{{"b", 1}, {"a", "é"}}},
                                                        HttpLimits{2000ms, 10000ms, 1024}));
        QCOMPARE(reply.status, 201);
        QCOMPARE(reply.body, QByteArray(R"({"ok":true})"));

        const QList<RecordedRequest> sent = service.requests("PUT", QStringLiteral("/trips/a b"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].query.toString(), QStringLiteral("mode=x"));
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(sent[0].header("content-type"), QByteArray("application/json; charset=utf-8"));
        // Keys keep the order they were given, b before a, and é goes out as its two UTF-8 bytes
        // rather than as an escape.
        QCOMPARE(sent[0].body, QByteArray("{\"b\":1,\"a\":\"\xc3\xa9\"}"));
    }

    void withoutTokenOrBody() {
        FakeHttpService service;
        service.route("GET", QStringLiteral("/status"), FakeResponse::json(200, "{}"));
        runTask(serviceExchange({"GET", service.url(), QStringLiteral("/status"), {}, std::nullopt},
                                HttpLimits{2000ms, 10000ms, 1024}));
        const QList<RecordedRequest> sent = service.requests("GET", QStringLiteral("/status"));
        QCOMPARE(sent.size(), 1);
        // With no token or body the headers are left out altogether, not sent empty.
        QVERIFY(!sent[0].hasHeader("authorization"));
        QVERIFY(!sent[0].hasHeader("content-type"));
        QCOMPARE(sent[0].header("user-agent"), QByteArray(defaultUserAgent));
        QVERIFY(sent[0].body.isEmpty());
    }

    // The base URL's own path is replaced by default, or kept with `keepBasePath`.
    void basePathReplacedOrKept_data() {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("sentPath");
        QTest::newRow("replaced") << "/api/v2" << false << "/sandbox/ops/trips/a b/trip-plans";
        QTest::newRow("kept") << "/api/v2" << true << "/api/v2/sandbox/ops/trips/a b/trip-plans";
        // The slash ending the base and the one starting the request path must join as one.
        QTest::newRow("kept, ending in a slash") << "/api/v2/" << true << "/api/v2/sandbox/ops/trips/a b/trip-plans";
        // An escaped base path must not be escaped again: `%20` has to arrive as one space, not as
        // a literal `%20`.
        QTest::newRow("kept, escapes once") << "/api%20v2" << true << "/api v2/sandbox/ops/trips/a b/trip-plans";
        QTest::newRow("kept, no path") << "" << true << "/sandbox/ops/trips/a b/trip-plans";
    }
    void basePathReplacedOrKept() {
        QFETCH(QString, basePath);
        QFETCH(bool, keep);
        QFETCH(QString, sentPath);
        FakeHttpService service;
        service.route("GET", sentPath, FakeResponse::json(200, "{}"));
        QUrl base = service.url();
        // Tolerant mode reads `%20` as an escape; the default decoded mode would take the percent
        // sign literally and encode it.
        base.setPath(basePath, QUrl::TolerantMode);
        // The base's query must go in both modes, leaving only the `mode=x` of the request.
        base.setQuery(QStringLiteral("dropped=1"));
        ServiceRequest request{"GET", base, QStringLiteral("/sandbox/ops/trips/a%20b/trip-plans?mode=x")};
        request.keepBasePath = keep;
        const HttpReply reply = runTask(serviceExchange(std::move(request), HttpLimits{2000ms, 10000ms, 1024}));
        QCOMPARE(reply.status, 200);
        const QList<RecordedRequest> sent = service.requests("GET", sentPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].query.toString(), QStringLiteral("mode=x"));
    }

    // The user-agent choice and the statuses whose body is read reach the exchange.
    void userAgentAndStatusFirstPassOn() {
        FakeHttpService service;
        // The body is 5002 bytes against a limit of 1024, so reading it would fail the exchange.
        // Status 500 is not in `readBodyOf`, so the reply comes back with an empty body instead.
        service.route("POST", QStringLiteral("/refunds"), FakeResponse::json(500, "[" + QByteArray(5000, '1') + "]"));
        ServiceRequest request{"POST", service.url(), QStringLiteral("/refunds"), QStringLiteral("tok-1"),
                               Json{{"amount", 1}}};
        // A cleared user agent means no such header, rather than the default one.
        request.userAgent.clear();
        request.readBodyOf = {201};
        const HttpReply reply = runTask(serviceExchange(std::move(request), HttpLimits{2000ms, 10000ms, 1024}));
        QCOMPARE(reply.status, 500);
        QVERIFY(reply.body.isEmpty());
        // Unlike indexing, value(0) gives an empty request when none was recorded, so the checks
        // below can fail without reading past the end.
        const RecordedRequest sent = service.requests().value(0);
        QVERIFY(!sent.hasHeader("user-agent"));
        QCOMPARE(sent.header("content-type"), QByteArray("application/json; charset=utf-8"));
    }

    void sendsFormFields() {
        FakeHttpService service;
        service.route("POST", QStringLiteral("/token"), FakeResponse::json(200, "{}"));
        ServiceRequest request{"POST", service.url(), QStringLiteral("/token")};
        // The first value holds the form's own separators, and a plus sign that a form decoder
        // would read as a space, so each has to be escaped.
        request.form = {{QStringLiteral("code"), QStringLiteral("4/a+b&c=d")},
                        {QStringLiteral("name é"), QStringLiteral("two words")}};
        runTask(serviceExchange(request, HttpLimits{2000ms, 10000ms, 1024}));
        const QList<RecordedRequest> sent = service.requests("POST", QStringLiteral("/token"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        // Spaces become `%20` rather than `+`, é becomes two escaped bytes, and the fields keep
        // their order.
        QCOMPARE(sent[0].body, QByteArray("code=4%2Fa%2Bb%26c%3Dd&name%20%C3%A9=two%20words"));
    }

    void sendsRawBytesWithTheirTypeAndHeaders_data() {
        // Optional, so that a row can leave the type unset and get the JSON one, even though the
        // body is raw bytes.
        QTest::addColumn<std::optional<QByteArray>>("contentType");
        QTest::addColumn<QByteArray>("sentType");
        QTest::newRow("a type of its own") << std::optional<QByteArray>("image/png") << QByteArray("image/png");
        QTest::newRow("no type") << std::optional<QByteArray>("") << QByteArray();
        QTest::newRow("JSON by default") << std::optional<QByteArray>()
                                         << QByteArray("application/json; charset=utf-8");
    }

    void sendsRawBytesWithTheirTypeAndHeaders() {
        QFETCH(std::optional<QByteArray>, contentType);
        QFETCH(QByteArray, sentType);
        FakeHttpService service;
        service.route("PUT", QStringLiteral("/files/a"), FakeResponse::json(200, "{}"));
        // Carries a JSON body as well, to show that the raw bytes take its place.
        ServiceRequest request{"PUT", service.url(), QStringLiteral("/files/a"), QStringLiteral("tok-1"),
                               Json{{"ignored", true}}};
        // The length is given because the bytes include a zero, where a plain C string would end:
        // four for the signature text, two for the line ending, the zero and three letters make
        // 10.
        request.rawBody = QByteArray("\x89PNG\r\n\x00raw", 10);
        request.contentType = contentType;
        // The value must arrive as written, with its `%20` not decoded.
        request.headers = {{"x-file-name", "a%20b.png"}};
        runTask(serviceExchange(std::move(request), HttpLimits{2000ms, 10000ms, 1024}));

        const RecordedRequest sent = service.requests("PUT", QStringLiteral("/files/a")).value(0);
        QCOMPARE(sent.body, QByteArray("\x89PNG\r\n\x00raw", 10));
        QCOMPARE(sent.header("content-type"), sentType);
        QCOMPARE(sent.header("x-file-name"), QByteArray("a%20b.png"));
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer tok-1"));
    }

    // Only https, or plain http to a loopback host, may carry a password or
    // token; to any other address nothing is sent.
    void httpsOrLoopbackOnly_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("allowed");
        const QString refused = QString::number(FakeHttpService::refusedPort());
        QTest::newRow("remote http by name") << "http://api.tarnwick.example" << false;
        // A loopback address is not enough by itself: this row has no scheme and the next has one
        // other than http or https.
        QTest::newRow("no scheme") << "127.0.0.1:9" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1:9" << false;
        QTest::newRow("remote http by address") << "http://192.0.2.1:" + refused << false;
        QTest::newRow("localhost") << "http://localhost:" + refused << true;
        QTest::newRow("LOCALHOST") << "http://LOCALHOST:" + refused << true;
        QTest::newRow("127.0.0.1") << "http://127.0.0.1:" + refused << true;
        QTest::newRow("127.0.0.2") << "http://127.0.0.2:" + refused << true;
        QTest::newRow("[::1]") << "http://[::1]:" + refused << true;
        // Uses a loopback address only so that the connection is refused locally; https is allowed
        // to other hosts too.
        QTest::newRow("https") << "https://127.0.0.1:" + refused << true;
    }

    // Both outcomes throw the same exception type, so the kind is what tells them apart: Insecure
    // means refused before sending, Network means a connection was tried.
    void httpsOrLoopbackOnly() {
        QFETCH(QString, base);
        QFETCH(bool, allowed);
        // Nothing listens at the allowed addresses: the exchange is tried and fails on the network.
        try {
            runTask(serviceExchange({"POST", QUrl(base), QStringLiteral("/login"), QStringLiteral("tok-1"),
                                     Json{{"password", "secret"}}},
                                    HttpLimits{2000ms, 10000ms, 1024}));
            QFAIL("the exchange succeeded");
        } catch (const HttpFailure& failure) {
            QCOMPARE(failure.kind(), allowed ? HttpFailure::Kind::Network : HttpFailure::Kind::Insecure);
        }
    }

    // A refused connection must leave the service exchange as an HttpFailure with its kind intact,
    // because callers tell failures apart by that kind.
    void exchangeFailuresPassOn() {
        try {
            runTask(serviceExchange(
                {"GET",
                 QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort())),
                 QStringLiteral("/status"),
                 {},
                 std::nullopt},
                HttpLimits{2000ms, 10000ms, 1024}));
            QFAIL("the exchange succeeded");
        } catch (const HttpFailure& failure) {
            QCOMPARE(failure.kind(), HttpFailure::Kind::Network);
        }
    }

    // The clients' wording of a failed exchange: their own sentence where they
    // have one, the platform's description otherwise.
    void clientExchangeWordsTheFailures_data() {
        QTest::addColumn<QString>("base"); // empty: the fake service
        QTest::addColumn<QString>("failure");
        // True where a PlatformError is expected. Its wording differs between systems, so the test
        // asks only that there is some.
        QTest::addColumn<bool>("platform");
        QTest::newRow("insecure address") << "http://192.0.2.1:9" << "Bad state: Not sent." << false;
        QTest::newRow("oversize reply") << "" << "Bad state: Too large." << false;
        QTest::newRow("refused connection")
            << QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort()) << "" << true;
    }

    void clientExchangeWordsTheFailures() {
        QFETCH(QString, base);
        QFETCH(QString, failure);
        QFETCH(bool, platform);
        FakeHttpService service;
        // 2002 bytes, over the limit of 1024, so a request that reaches the fake service fails on
        // size.
        service.route("GET", QStringLiteral("/status"), FakeResponse::json(200, "[" + QByteArray(2000, '1') + "]"));
        ServiceRequest request{"GET", base.isEmpty() ? service.url() : QUrl(base), QStringLiteral("/status"),
                               QStringLiteral("tok-1"), std::nullopt};
        // The rows expect these sentences back behind the prefix `Bad state: `.
        const ExchangeFailureSentences sentences{QStringLiteral("Not sent."), QStringLiteral("Too large.")};
        try {
            runTask(clientExchange(std::move(request), HttpLimits{2000ms, 10000ms, 1024}, sentences));
            QFAIL("the exchange succeeded");
        } catch (const PlatformError& error) {
            // Handlers are tried in order, so a platform error is taken here before the general
            // handler below can see it.
            QVERIFY(platform);
            QVERIFY(!error.message().isEmpty());
        } catch (const std::exception& error) {
            QVERIFY(!platform);
            QCOMPARE(errorText(error), failure);
        }
        // Rows with an address of their own must leave the fake service untouched; the oversize
        // row is the one that uses it.
        if (!base.isEmpty())
            QVERIFY(service.requests().isEmpty());
    }

    void clientExchangeYieldsTheReply() {
        FakeHttpService service;
        service.route("GET", QStringLiteral("/status"), FakeResponse::json(409, R"({"error":"x"})"));
        const HttpReply reply = runTask(clientExchange({"GET", service.url(), QStringLiteral("/status"), {}, std::nullopt},
                                                       HttpLimits{2000ms, 10000ms, 1024}, {}));
        // An error status is still a reply, not a failure: the caller gets 409 and the body to
        // judge for itself.
        QCOMPARE(reply.status, 409);
        QCOMPARE(reply.body, QByteArray(R"({"error":"x"})"));
    }

    // A store's recipe: its rejected-session sentence for 401 and 403 (none
    // leaves them to the store), and only the listed statuses' bodies read, so
    // an oversize body of another status is no failure.
    void storeExchangeFollowsTheRecipe_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withSentence");
        QTest::addColumn<QList<int>>("readBodyOf");
        QTest::addColumn<QString>("failure"); // empty: the reply comes back
        QTest::addColumn<QByteArray>("body");
        // An empty list sets no restriction, so the body of whatever status arrives is read.
        const QList<int> every;
        const QList<int> onlyOk{200};
        QTest::newRow("401 with a sentence") << 401 << true << every << "Session rejected." << QByteArray();
        // The session is rejected although 403 is not a listed status: the sentence does not
        // depend on the body being read.
        QTest::newRow("403 with a sentence") << 403 << true << onlyOk << "Session rejected." << QByteArray();
        QTest::newRow("401 left to the store") << 401 << false << every << "" << QByteArray("[1]");
        QTest::newRow("other status read") << 409 << true << every << "" << QByteArray("[1]");
        // The same large body as in the next row, but 500 is not listed, so it goes unread and the
        // reply comes back empty.
        QTest::newRow("other status unread") << 500 << true << onlyOk << "" << QByteArray();
        QTest::newRow("oversize listed status") << 200 << true << onlyOk << "Bad state: Too large." << QByteArray();
    }

    // Runs one status through a recipe. A row with a failure text must end in one of the handlers,
    // and a row without one must return the reply with its status and body.
    void storeExchangeFollowsTheRecipe() {
        QFETCH(int, status);
        QFETCH(bool, withSentence);
        QFETCH(QList<int>, readBodyOf);
        QFETCH(QString, failure);
        QFETCH(QByteArray, body);
        FakeHttpService service;
        // Statuses 200 and 500 get 2002 bytes, over the 1024 limit; the others get three bytes,
        // which fit.
        const QByteArray sent = status == 200 || status == 500 ? "[" + QByteArray(2000, '1') + "]" : QByteArray("[1]");
        service.route("GET", QStringLiteral("/status"), FakeResponse::json(status, sent));
        StoreRecipe recipe{HttpLimits{2000ms, 10000ms, 1024},
                           {QStringLiteral("Not sent."), QStringLiteral("Too large.")},
                           readBodyOf};
        // Left unset otherwise, in which case a 401 comes back as an ordinary reply.
        if (withSentence)
            recipe.rejectedSession = QStringLiteral("Session rejected.");
        ServiceRequest request{"GET", service.url(), QStringLiteral("/status"), QStringLiteral("tok-1"), std::nullopt};
        try {
            const HttpReply reply = runTask(storeExchange(std::move(request), std::move(recipe)));
            QVERIFY2(failure.isEmpty(), "the exchange succeeded");
            QCOMPARE(reply.status, status);
            QCOMPARE(reply.body, body);
        } catch (const OpsAuthException& error) {
            // The rows expect a rejected session's sentence bare, whereas the oversize failure
            // carries the prefix `Bad state: `.
            QCOMPARE(errorText(error), failure);
        } catch (const std::exception& error) {
            QCOMPARE(errorText(error), failure);
        }
    }
};

QTEST_GUILESS_MAIN(ServiceRequestTest)
#include "service-request-test.moc"
