/*
 * Checks the fake HTTP service at the level of bytes on a socket, where a regular HTTP client
 * would tidy up or refuse the requests these tests need to send. A RawClient writes a request as
 * given and gathers the reply until the service closes the connection; the test then compares that
 * reply and what the service recorded. Client and service share one thread, so waits go through
 * the event loop and a blocking socket call would stall both. The cases cover recording, chunked
 * bodies, refusals, clients that leave early and the choice between routes.
 */
#include "support/fake-http-service.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Sends raw bytes to the service and collects what comes back until it closes.
class RawClient {
  public:
    // Connecting only begins here and finishes on the event loop.
    explicit RawClient(quint16 port) { m_socket.connectToHost(QHostAddress::LocalHost, port); }
    // May be called before the connection is up: the socket buffers the bytes and sends them once
    // connected.
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    // Everything the service sent by the time it closed the connection.
    QByteArray replyUntilClosed() {
        [[maybe_unused]] const bool closed = QTest::qWaitFor(
            [&] {
                // Reads on each poll, so a long reply is gathered piece by piece while the socket
                // is still open.
                m_reply += m_socket.readAll();
                return m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            10000);
        // The last read picks up bytes that arrived together with the close. After a timeout the
        // part received so far is returned, and the caller's comparison fails on its content.
        return m_reply + m_socket.readAll();
    }
    // Bytes read directly from this socket are gone from what replyUntilClosed() returns later.
    QTcpSocket& socket() { return m_socket; }

  private:
    QTcpSocket m_socket;
    QByteArray m_reply;
};

} // namespace

class FakeHttpServiceTest : public QObject {
    Q_OBJECT
  private slots:
    void recordsTheRequestAsSent() {
        FakeHttpService service;
        // The route is given in decoded form, and the request below has to match it as "/a%20b/c".
        service.route("POST", "/a b/c", FakeResponse::json(201, R"({"ok":true})"));
        RawClient client(service.port());
        // The request repeats a header and a query key, mixes upper and lower case and pads a
        // value with spaces, so that any tidying by the service would show in the record.
        client.send("POST /a%20b/c?x=1&y=%C3%A9&x=2 HTTP/1.1\r\nHost: here\r\nX-First: one\r\n"
                    "x-second:  two  \r\nX-First: again\r\nContent-Length: 5\r\n\r\nhello");
        const QByteArray reply = client.replyUntilClosed();
        QVERIFY(reply.startsWith("HTTP/1.1 201 Created\r\n"));
        // Closing after each reply is what lets replyUntilClosed() end before its timeout.
        QVERIFY(reply.contains("\r\nconnection: close\r\n"));
        QVERIFY(reply.endsWith("\r\n\r\n{\"ok\":true}"));
        QCOMPARE(service.requests().size(), 1);
        const RecordedRequest& request = service.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/a b/c"));
        QCOMPARE(request.query.allQueryItemValues("x"), (QStringList{"1", "2"}));
        QCOMPARE(request.query.queryItemValue("y", QUrl::FullyDecoded), QString::fromUtf8("\xc3\xa9"));
        // A list of pairs and not a map: order, spelling and the repeated X-First must survive,
        // while the spaces around "two" are trimmed.
        const QList<QPair<QByteArray, QByteArray>> headers{{"Host", "here"},
                                                           {"X-First", "one"},
                                                           {"x-second", "two"},
                                                           {"X-First", "again"},
                                                           {"Content-Length", "5"}};
        QCOMPARE(request.headers, headers);
        // Lookup ignores case and gives the first of the repeated values, "one" and not "again".
        QCOMPARE(request.header("x-first"), QByteArray("one"));
        QCOMPARE(request.body, QByteArray("hello"));
    }

    void chunkedRequestBodyIsJoined() {
        FakeHttpService service;
        service.route("PUT", "/upload", FakeResponse::json(200, "{}"));
        RawClient client(service.port());
        // Sends the head alone, because a client that expects 100-continue holds its body back
        // until the service agrees to take it.
        client.send("PUT /upload HTTP/1.1\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return client.socket().bytesAvailable() > 0; }, 5000));
        // Reading the interim reply here removes it, so the final reply checked below starts with
        // its own status line.
        QVERIFY(client.socket().readAll().startsWith("HTTP/1.1 100 Continue\r\n\r\n"));
        // Chunk sizes are hexadecimal and may carry an extension: "4;part=1" announces the 4 bytes
        // "abcd", and "1A" announces 26 bytes.
        client.send("4;part=1\r\nabcd\r\n1A\r\n");
        // The 26 bytes arrive in a separate write from their size line. The chunk of size 0 ends
        // the body, and the trailer after it must not become part of it.
        client.send(QByteArray(26, 'z') + "\r\n0\r\nX-Trailer: t\r\n\r\n");
        QVERIFY(client.replyUntilClosed().startsWith("HTTP/1.1 200 OK\r\n"));
        QCOMPARE(service.requests().first().body, "abcd" + QByteArray(26, 'z'));
    }

    void malformedRequestsAreRefused_data() {
        QTest::addColumn<QByteArray>("request");
        // Expected values stop after the status code and a space, which fixes the code but leaves
        // the reason phrase free.
        QTest::addColumn<QByteArray>("statusLine");
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << QByteArray("HTTP/1.1 400 ");
        QTest::newRow("not HTTP/1") << QByteArray("GET / HTTP/2\r\n\r\n") << QByteArray("HTTP/1.1 400 ");
        QTest::newRow("header without colon")
            << QByteArray("GET / HTTP/1.1\r\nbroken\r\n\r\n") << QByteArray("HTTP/1.1 400 ");
        QTest::newRow("bad length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n")
                                    << QByteArray("HTTP/1.1 400 ");
        // Two different lengths leave the end of the body undecided, so the request is refused
        // although the two bytes sent would satisfy either length.
        QTest::newRow("two lengths")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab")
            << QByteArray("HTTP/1.1 400 ");
        QTest::newRow("bad chunk size")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
            << QByteArray("HTTP/1.1 400 ");
        // Expects 501 and not 400: the request is well formed, but its transfer coding is one the
        // service does not handle.
        QTest::newRow("unknown coding") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n")
                                        << QByteArray("HTTP/1.1 501 ");
        // The header value alone is 71,680 bytes, more than the service accepts for a request's
        // head.
        QTest::newRow("head too large")
            << "GET / HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n"
            << QByteArray("HTTP/1.1 431 ");
    }
    void malformedRequestsAreRefused() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        FakeHttpService service;
        RawClient client(service.port());
        client.send(request);
        QVERIFY(client.replyUntilClosed().startsWith(statusLine));
        // A refused request is not recorded either, so tests that count requests see only complete
        // ones.
        QVERIFY(service.requests().isEmpty());
    }

    // A client that goes away in the middle of an answer leaves the service serving.
    void survivesClientsThatLeave() {
        FakeHttpService service;
        FakeResponse slow = FakeResponse::text(200, QByteArray(100000, 'x'));
        // Cuts the 100,000-byte body into 100 pieces, so the answer is still under way when the
        // client leaves.
        slow.chunkSize = 1000;
        slow.delay = 5ms;
        service.route("GET", "/slow", slow);
        FakeResponse silent;
        // No reply will come on this route, so the client leaves while the service is still
        // holding its request.
        silent.silent = true;
        service.route("GET", "/silent", silent);
        service.route("GET", "/ok", FakeResponse::json(200, "{}"));
        for (const QByteArray& path : {QByteArray("/slow"), QByteArray("/silent")}) {
            auto client = std::make_unique<RawClient>(service.port());
            client->send("GET " + path + " HTTP/1.1\r\n\r\n");
            // Waits until the request is recorded; leaving sooner would test a broken connection
            // and not an abandoned answer.
            QTRY_COMPARE(service.requests("GET", QString::fromLatin1(path)).size(), 1);
            if (path == "/slow") // leave once part of the body arrived, with more still to come
                QTRY_VERIFY(client->socket().bytesAvailable() > 5000);
            // abort() drops the connection at once, without waiting for pending data as a normal
            // close would.
            client->socket().abort();
            client.reset();
            QTest::qWait(50); // the service notices and its timers fire meanwhile
        }
        // A fresh client gets a normal answer only if neither departure stopped the service.
        RawClient client(service.port());
        client.send("GET /ok HTTP/1.1\r\n\r\n");
        QVERIFY(client.replyUntilClosed().startsWith("HTTP/1.1 200 OK\r\n"));
    }

    void handlersAndPrefixes() {
        FakeHttpService service;
        service.routePrefix("GET", "/media/",
                            [](const RecordedRequest&) { return FakeResponse::json(200, "1"); });
        service.routePrefix("GET", "/media/uploads/",
                            [](const RecordedRequest&) { return FakeResponse::json(200, "2"); });
        service.route("GET", "/media/uploads/exact", [](const RecordedRequest& request) {
            return FakeResponse::text(202, request.header("x-echo"));
        });
        // Each call uses a new connection, since the service closes it after replying. The body
        // begins 4 bytes after the start of the blank line's "\r\n\r\n".
        const auto get = [&](const QByteArray& path, const QByteArray& extra = {}) {
            RawClient client(service.port());
            client.send("GET " + path + " HTTP/1.1\r\n" + extra + "\r\n");
            const QByteArray reply = client.replyUntilClosed();
            return reply.mid(reply.indexOf("\r\n\r\n") + 4);
        };
        QCOMPARE(get("/media/a.jpg"), QByteArray("1"));
        // This path fits both prefixes, and the longer one must answer.
        QCOMPARE(get("/media/uploads/b.jpg"), QByteArray("2"));
        // An exact route wins over both prefixes that fit it, and its handler sees the headers of
        // the request.
        QCOMPARE(get("/media/uploads/exact", "X-Echo: hi\r\n"), QByteArray("hi"));
        // A path without a route gets the service's own not-found body.
        QCOMPARE(get("/other"), QByteArray(R"({"error":"not_found"})"));
        // Created after the earlier requests, so it counts just the next one, and shows that the
        // signal is sent for a path without a route too.
        QSignalSpy spy(&service, &FakeHttpService::requestReceived);
        get("/other");
        QCOMPARE(spy.size(), 1);
    }
};

// The sockets need an event loop but no window, so the test runs without a display.
QTEST_GUILESS_MAIN(FakeHttpServiceTest)
#include "fake-http-service-test.moc"
