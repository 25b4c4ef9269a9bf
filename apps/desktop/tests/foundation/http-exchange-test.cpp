/*
 * Runs httpExchange against peers on the loopback address and checks that it ends as expected,
 * with a reply or with the right kind of failure. A test scripts a route on FakeHttpService, or
 * gives fixed bytes to a RawPeer, then builds a request with get() and limits with shortLimits().
 * run() carries the exchange to its end and folds a thrown HttpFailure into an Outcome, which the
 * test compares with its expectation and often with what the peer recorded. The peer has to be
 * listening before run() is called, because the URL holds the port it was given. The URL builder
 * serviceUrl and the decoder decodeUtf8 are also checked on their own, from tables and without a
 * peer.
 */
#include "foundation/http-exchange.h"
#include "support/fake-http-service.h"
#include "support/run-task.h"

#include <QElapsedTimer>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

using namespace std::chrono_literals;

// Qt Test keeps the cells of a data table as meta-type values, so the types used as columns below
// are declared to the meta-type system here.
Q_DECLARE_METATYPE(FakeResponse)
Q_DECLARE_METATYPE(HttpFailure::Kind)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<HttpFailure::Kind>)

namespace {

// Short limits keep the failing cases quick; the fake answers well within them otherwise.
HttpLimits shortLimits(qint64 cap = -1) {
    // A cap of -1 means no cap, which the 3 MB row of replyCap relies on. The inactivity limit
    // keeps its default, which noInactivityLimitByDefault expects to be off.
    HttpLimits limits;
    limits.connectTimeout = 2000ms;
    limits.overallTimeout = 300ms;
    limits.replyCap = cap;
    return limits;
}

// The method stays at its default, and the tests pair that with GET routes. Tests for other
// methods overwrite it before calling run().
HttpRequest get(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

// Runs the exchange to its end: the reply, or the kind of failure.
struct Outcome {
    // run() fills one of the two and leaves the other empty. A test therefore has to look at
    // failure before it dereferences reply; QVERIFY and QCOMPARE return from the test function
    // when they fail, so the lines after them can rely on what was checked.
    std::optional<HttpReply> reply;
    std::optional<HttpFailure::Kind> failure;
};

// Both arguments are taken by value, so a test can run the same request or limits again without
// one call affecting the next.
Outcome run(HttpRequest request, HttpLimits limits) {
    Outcome outcome;
    try {
        // The sockets of a RawPeer belong to the calling thread, so the wait in runTask has to
        // keep that thread's events running, or the peer could never answer.
        outcome.reply = runTask(httpExchange(std::move(request), limits));
    } catch (const HttpFailure& failure) {
        // Just the kind is kept, as that is what the tests compare. An exception of another type
        // is not caught here and fails the test as unexpected.
        outcome.failure = failure.kind();
    }
    return outcome;
}

// A peer that answers the first request head it reads with fixed bytes, for
// replies the fake service does not make (chunked, interim, malformed, ...).
class RawPeer {
  public:
    RawPeer(QByteArray reply, bool closeAfterReply) {
        // The lambda captures this without a context object. That holds because the sender is a
        // member: the connection goes away with m_server, and so with the RawPeer itself.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, reply, closeAfterReply] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time. The server is the parent of the sockets and deletes them with itself.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                // A request head may arrive in several reads, so the bytes must outlive a single
                // call of the handler. The handler captures by copy, and the shared pointer lets
                // its copies work on one buffer.
                auto received = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
                    // Looking before and after the append finds the one read that completes the
                    // head. With "GET /raw HTTP/1.1\r\n" in a first read and the rest in a second,
                    // the first returns early, the second writes the reply, and later body bytes
                    // find hadHead true and write nothing. Searching the whole buffer also catches
                    // an end of head that is split between two reads.
                    const bool hadHead = received->contains("\r\n\r\n");
                    received->append(socket->readAll());
                    if (hadHead || !received->contains("\r\n\r\n"))
                        return;
                    socket->write(reply);
                    // disconnectFromHost lets data already queued go out before it closes, so the
                    // full reply still reaches the client. Left open, the connection gives the
                    // client no end to wait for except the one the reply itself marks.
                    if (closeAfterReply)
                        socket->disconnectFromHost();
                });
            }
        });
        // No port is given, so the system picks a free one and url() reads it back. Tests running
        // side by side do not compete for a fixed port.
        m_server.listen(QHostAddress::LocalHost);
    }
    // The scheme changes the URL and nothing else: the peer speaks no TLS. Asking for https gives
    // a client whose handshake is never answered.
    QUrl url(const QString& scheme = QStringLiteral("http")) const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2/raw").arg(scheme).arg(m_server.serverPort()));
    }
    // Counts accepted connections whether or not a request arrived on them, so a second attempt
    // shows up even if it sends nothing.
    int connections() const { return m_connections; }

  private:
    QTcpServer m_server;
    int m_connections = 0;
};

// A self-signed certificate for 127.0.0.1 and its key, made with libcrypto.
std::pair<QSslCertificate, QSslKey> selfSignedCertificate() {
    // A P-256 key is quick to generate, so the pair can be made afresh for the test that needs it.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* certificate = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extension added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago to an hour ahead, so the dates give a client no ground to refuse the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    // This points into the certificate, which keeps ownership: the entry added next changes the
    // subject in place, and the name must not be freed here.
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // The name is copied, so this has to follow the adding of the entry. An issuer equal to the
    // subject is what makes the certificate self-issued.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate serves as both issuer and subject in the context from which the extension is
    // built.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // The address the client connects to is listed as an IP entry, so the host matches. What
    // remains to object to is that no known authority signed the certificate.
    X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    // The certificate takes a copy of the extension, which is why the original is freed right
    // after.
    X509_add_ext(certificate, altName, -1);
    X509_EXTENSION_free(altName);
    // The signature covers the fields set above, so signing comes last; a later change would make
    // it invalid.
    X509_sign(certificate, key, EVP_sha256());

    // PEM text in memory carries the pair from libcrypto to Qt without touching the disk. The key
    // is written without a passphrase, so QSslKey needs none.
    BIO* certificateOut = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certificateOut, certificate);
    BIO* keyOut = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr);
    // BIO_get_mem_data hands out a pointer into the BIO's own buffer. The QByteArray constructor
    // copies from it, so the result stays valid once the BIO is freed.
    const auto read = [](BIO* bio) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        return QByteArray(data, size);
    };
    // QSslKey has to be told the algorithm, and it must match the key generated above. Both
    // objects are built before the BIOs they read from are freed.
    std::pair<QSslCertificate, QSslKey> result{QSslCertificate(read(certificateOut)),
                                               QSslKey(read(keyOut), QSsl::Ec)};
    BIO_free(certificateOut);
    BIO_free(keyOut);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return result;
}

} // namespace

// Qt Test runs the slot ending in _data first and then calls the slot of the same name once for
// each row. Tests that need a peer create their own, so counts of requests and connections start
// from zero in each row.
class HttpExchangeTest : public QObject {
    Q_OBJECT
  private slots:
    // The bodies are JSON, HTML, plain text and bytes that are not valid UTF-8. The exchange is
    // expected to hand them over as they came, without parsing them or turning an error status
    // into a failure.
    void statusIsReturnedNotJudged_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("200") << 200 << QByteArray(R"({"ok":true})");
        QTest::newRow("201") << 201 << QByteArray("{}");
        QTest::newRow("204 empty") << 204 << QByteArray();
        QTest::newRow("400") << 400 << QByteArray(R"({"error":"bad"})");
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"who"})");
        QTest::newRow("403") << 403 << QByteArray("{}");
        QTest::newRow("404") << 404 << QByteArray("missing");
        QTest::newRow("409") << 409 << QByteArray(R"({"error":"conflict"})");
        QTest::newRow("500") << 500 << QByteArray("<html>oops</html>");
        QTest::newRow("503") << 503 << QByteArray("not json at all \xff\xfe");
    }
    void statusIsReturnedNotJudged() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeHttpService service;
        // The cap of 1024 used below is larger than any of these bodies, so it plays no part in
        // the result.
        service.route("GET", "/thing", FakeResponse::text(status, body));
        const Outcome outcome = run(get(serviceUrl(service.url(), "/thing")), shortLimits(1024));
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.reply->status, status);
        QCOMPARE(outcome.reply->body, body);
    }

    void anyReasonPhrase() {
        FakeHttpService service;
        FakeResponse response = FakeResponse::json(418, "{}");
        // The phrase is not the registered one for the code. The exchange has to go by the number
        // alone.
        response.reason = "I Am Not A Teapot After All";
        service.route("GET", "/odd", response);
        const Outcome outcome = run(get(serviceUrl(service.url(), "/odd")), shortLimits());
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.reply->status, 418);
    }

    void replyHeadersAreKept() {
        FakeHttpService service;
        FakeResponse response = FakeResponse::json(200, "{}");
        response.headers.append(qMakePair(QByteArray("X-Request-Trace"), QByteArray("abc 123")));
        service.route("GET", "/h", response);
        const Outcome outcome = run(get(serviceUrl(service.url(), "/h")), shortLimits());
        QVERIFY(!outcome.failure);
        // Names are looked up in lower case although the service was given mixed case, so the
        // lookup must ignore case. An absent header reads as an empty value instead of an error.
        QCOMPARE(outcome.reply->header("x-request-trace"), QByteArray("abc 123"));
        QCOMPARE(outcome.reply->header("content-type"), QByteArray("application/json"));
        QCOMPARE(outcome.reply->header("x-absent"), QByteArray());
    }

    // The cap is enforced while the body is read and before the status is looked at.
    void replyCap_data() {
        // A row gives the body size, the cap and the size of the pieces in which the service sends
        // the body. The limit is inclusive: 65536 bytes against a cap of 65536 pass, 65537 fail.
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<qsizetype>("chunkSize");
        QTest::addColumn<bool>("oversize");
        QTest::newRow("exactly the cap") << 200 << qsizetype(65536) << qint64(65536) << qsizetype(0) << false;
        QTest::newRow("one past the cap") << 200 << qsizetype(65537) << qint64(65536) << qsizetype(0) << true;
        // An error status with too large a body is still Oversize here, since the request does not
        // restrict which bodies are read; statusFirst covers the case where it does.
        QTest::newRow("one past, status 401")
            << 401 << qsizetype(65537) << qint64(65536) << qsizetype(0) << true;
        QTest::newRow("one past, status 500")
            << 500 << qsizetype(65537) << qint64(65536) << qsizetype(0) << true;
        // 65536 bytes make 65 pieces of 997 and one of 731, so piece borders do not fall on the
        // cap and the running total has to be right.
        QTest::newRow("exactly, small chunks")
            << 200 << qsizetype(65536) << qint64(65536) << qsizetype(997) << false;
        QTest::newRow("one past, small chunks")
            << 200 << qsizetype(65537) << qint64(65536) << qsizetype(997) << true;
        QTest::newRow("one past, 401, small chunks")
            << 401 << qsizetype(65537) << qint64(65536) << qsizetype(1000) << true;
        // The first piece fills the cap exactly and is still allowed. The single byte that follows
        // must be what ends the exchange.
        QTest::newRow("last byte alone")
            << 200 << qsizetype(65537) << qint64(65536) << qsizetype(65536) << true;
        // Zero is a real cap that admits just an empty body, unlike -1, which turns the cap off.
        QTest::newRow("cap zero, empty body") << 200 << qsizetype(0) << qint64(0) << qsizetype(0) << false;
        QTest::newRow("cap zero, one byte") << 200 << qsizetype(1) << qint64(0) << qsizetype(0) << true;
        QTest::newRow("no cap, 3 MB")
            << 200 << qsizetype(3 * 1024 * 1024) << qint64(-1) << qsizetype(0) << false;
    }
    void replyCap() {
        QFETCH(int, status);
        QFETCH(qsizetype, size);
        QFETCH(qint64, cap);
        QFETCH(qsizetype, chunkSize);
        QFETCH(bool, oversize);
        FakeHttpService service;
        QByteArray body(size, 'x');
        // A letter every 251 bytes breaks up the run of x, so a piece lost, doubled or out of
        // place shows in the comparison. The letters move on by 17 each time (251 mod 26): a at 0,
        // r at 251, i at 502, and the pattern repeats after 6526 bytes. An empty body skips the
        // loop.
        for (qsizetype i = 0; i < size; i += 251)
            body[i] = char('a' + i % 26);
        FakeResponse response = FakeResponse::text(status, body);
        response.chunkSize = chunkSize;
        service.route("GET", "/big", response);
        HttpLimits limits = shortLimits(cap);
        // The usual 300 ms could cut off a large body sent in small pieces, and TimedOut would
        // then hide the result under test.
        limits.overallTimeout = 5000ms;
        const Outcome outcome = run(get(serviceUrl(service.url(), "/big")), limits);
        if (oversize) {
            QCOMPARE(outcome.failure, std::optional(HttpFailure::Kind::Oversize));
        } else {
            QVERIFY(!outcome.failure);
            QCOMPARE(outcome.reply->status, status);
            QCOMPARE(outcome.reply->body, body);
        }
    }

    // The peer announces a large body, sends more than the cap and then stalls:
    // only a cap enforced while reading ends the exchange before the time-out.
    void capEndsTheReadWithoutWaitingForTheRest() {
        FakeHttpService service;
        FakeResponse response = FakeResponse::text(200, QByteArray(10 * 1024 * 1024, 'z'));
        // 70000 bytes pass the cap of 65536 by 4464, so the overrun arrives before the peer falls
        // silent.
        response.stallAfterBodyBytes = 70000;
        service.route("GET", "/endless", response);
        HttpLimits limits = shortLimits(65536);
        // With a minute to go, an exchange that waited for the announced 10 MB would end as
        // TimedOut, not as Oversize.
        limits.overallTimeout = 60000ms;
        const Outcome outcome = run(get(serviceUrl(service.url(), "/endless")), limits);
        QCOMPARE(outcome.failure, std::optional(HttpFailure::Kind::Oversize));
    }

    void failures_data() {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<HttpFailure::Kind>("kind");
        // 402 bytes in pieces of 40 make eleven pieces. Each pause is shorter than the limit, so
        // this row shows that the overall time is counted across the whole exchange and does not
        // start afresh when data arrives.
        FakeResponse slow = FakeResponse::json(200, QByteArray(400, ' ') + "{}");
        slow.chunkSize = 40;
        slow.delay = 100ms; // ten pauses of 100 ms each: well past the 300 ms limit
        QTest::newRow("slow peer") << slow << HttpFailure::Kind::TimedOut;
        FakeResponse lateStatus = FakeResponse::json(200, "{}");
        lateStatus.delay = 2000ms;
        QTest::newRow("status line late") << lateStatus << HttpFailure::Kind::TimedOut;
        // The peer never answers at all, so the limit has to work before there is any reply to
        // read.
        FakeResponse silent;
        silent.silent = true;
        QTest::newRow("silent peer") << silent << HttpFailure::Kind::TimedOut;
        // The status and ten bytes of the body arrive in time, yet the call must still fail: a
        // partial body is not returned as a reply.
        FakeResponse stalled = FakeResponse::json(200, QByteArray(1000, ' '));
        stalled.stallAfterBodyBytes = 10;
        QTest::newRow("stalls mid-body") << stalled << HttpFailure::Kind::TimedOut;
        // A connection that ends before the body is complete is a Network failure, told apart from
        // the time-outs above because the peer's close ends it at once.
        FakeResponse closed = FakeResponse::json(200, QByteArray(1000, ' '));
        closed.closeAfterBodyBytes = 100;
        QTest::newRow("closed mid-body") << closed << HttpFailure::Kind::Network;
        // The same break with no body byte at all, so that an early end is not taken for an empty
        // body.
        FakeResponse closedAtOnce = FakeResponse::json(200, QByteArray(1000, ' '));
        closedAtOnce.closeAfterBodyBytes = 0;
        QTest::newRow("closed after the head") << closedAtOnce << HttpFailure::Kind::Network;
        // After an error status the platform tends to take a broken connection for the end of the body.
        for (int status : {401, 404, 409, 500}) {
            // The ten bytes go out as two pieces of five, so the reader has already taken in part
            // of the body when the connection breaks.
            FakeResponse closedError = FakeResponse::json(status, QByteArray(1000, ' '));
            closedError.closeAfterBodyBytes = 10;
            closedError.chunkSize = 5;
            QTest::addRow("%d closed mid-body", status) << closedError << HttpFailure::Kind::Network;
        }
    }
    void failures() {
        QFETCH(FakeResponse, response);
        QFETCH(HttpFailure::Kind, kind);
        FakeHttpService service;
        service.route("GET", "/fault", response);
        const Outcome outcome = run(get(serviceUrl(service.url(), "/fault")), shortLimits(65536));
        QCOMPARE(outcome.failure, std::optional(kind));
        // The request is recorded once in every row. A second record would mean the exchange had
        // sent it again after the failure.
        QCOMPARE(service.requests().size(), 1);
    }

    // No overall limit and a pause limit: a slow but steady peer is waited for
    // as long as it keeps sending; one that stops for longer than the pause is not.
    void inactivityWithoutOverallLimit_data() {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<std::optional<HttpFailure::Kind>>("kind");
        // This is the same reply that fails as "slow peer" under the overall limit. Here each new
        // piece starts the pause count again, so it gets through.
        FakeResponse steady = FakeResponse::json(200, QByteArray(400, ' ') + "{}");
        steady.chunkSize = 40;
        steady.delay = 100ms; // about 1.1 s in all, each pause well within the 400 ms limit
        QTest::newRow("slow but steady") << steady << std::optional<HttpFailure::Kind>();
        // Waiting for the status line counts as a pause too: 1500 ms of silence exceeds the 400 ms
        // allowed.
        FakeResponse lateStatus = FakeResponse::json(200, "{}");
        lateStatus.delay = 1500ms;
        QTest::newRow("status line late") << lateStatus << std::optional(HttpFailure::Kind::TimedOut);
        FakeResponse stalled = FakeResponse::json(200, QByteArray(1000, ' '));
        // Ten bytes arrive and then nothing more, so the limit must keep working once the body has
        // begun.
        stalled.stallAfterBodyBytes = 10;
        QTest::newRow("stalls mid-body") << stalled << std::optional(HttpFailure::Kind::TimedOut);
    }
    void inactivityWithoutOverallLimit() {
        QFETCH(FakeResponse, response);
        QFETCH(std::optional<HttpFailure::Kind>, kind);
        FakeHttpService service;
        service.route("GET", "/slow", response);
        HttpLimits limits = shortLimits();
        // A negative value turns the overall limit off, which leaves the pause limit to end a
        // stalled call.
        limits.overallTimeout = -1ms;
        limits.inactivityTimeout = 400ms;
        const Outcome outcome = run(get(serviceUrl(service.url(), "/slow")), limits);
        // An empty optional in the row means a reply is expected, so this one comparison covers
        // both outcomes.
        QCOMPARE(outcome.failure, kind);
        if (!kind)
            QCOMPARE(outcome.reply->body, response.body);
        QCOMPARE(service.requests().size(), 1);
    }

    // Interim replies are no activity: a peer that sends "100 Continue" every
    // 10 ms and never a final reply is given up after the pause limit.
    void interimRepliesDoNotHoldTheCallOpen() {
        // Declared first and so destroyed last: the timer that writes to the sockets is gone
        // before the server deletes them.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTimer interim;
        interim.setInterval(10);
        QList<QTcpSocket*> peers;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                peers.append(socket);
            // The interim replies begin with the connection and do not wait for the request, so
            // the client may meet them at any point of the exchange.
            interim.start();
        });
        QObject::connect(&interim, &QTimer::timeout, [&] {
            for (QTcpSocket* socket : peers)
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        });
        // At one reply every 10 ms, some forty arrive within the 400 ms limit. If each counted as
        // activity, the limit would never run out, and with the overall limit off the call would
        // not end.
        HttpLimits limits = shortLimits();
        limits.overallTimeout = -1ms;
        limits.inactivityTimeout = 400ms;
        QElapsedTimer timer;
        timer.start();
        const Outcome outcome =
            run(get(QUrl(QStringLiteral("http://127.0.0.1:%1/interim").arg(server.serverPort()))), limits);
        QCOMPARE(outcome.failure, std::optional(HttpFailure::Kind::TimedOut));
        // The lower bound shows that the interim replies did not cut the wait short, the upper one
        // that they did not stretch it. The wide margin leaves room for a slow machine, and the
        // measured time is printed on failure.
        QVERIFY2(timer.elapsed() >= 400 && timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }

    // Without an inactivity limit only the overall limit ends a stalled reply.
    void noInactivityLimitByDefault() {
        FakeHttpService service;
        FakeResponse lateStatus = FakeResponse::json(200, "{}");
        // 600 ms is longer than the 400 ms pause limit used in the tests above and far below the
        // overall limit of 5000 ms. A built-in pause limit of that order would turn this reply
        // into a time-out.
        lateStatus.delay = 600ms;
        service.route("GET", "/late", lateStatus);
        HttpLimits limits = shortLimits();
        limits.overallTimeout = 5000ms;
        const Outcome outcome = run(get(serviceUrl(service.url(), "/late")), limits);
        QVERIFY(outcome.reply);
        QCOMPARE(outcome.reply->body, QByteArray("{}"));
    }

    // A client cannot tell whether a dropped request was already acted on, so sending a POST again
    // could carry it out twice. The rule is checked for GET as well, where repeating would be
    // tempting.
    void droppedIsNotResent_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("GET") << QByteArray("GET");
        QTest::newRow("POST") << QByteArray("POST");
        QTest::newRow("PUT") << QByteArray("PUT");
        QTest::newRow("DELETE") << QByteArray("DELETE");
    }
    void droppedIsNotResent() {
        QFETCH(QByteArray, method);
        FakeHttpService service;
        FakeResponse drop;
        drop.dropWithoutAnswer = true;
        service.route(method, "/drop", drop);
        HttpRequest request = get(serviceUrl(service.url(), "/drop"));
        request.method = method;
        // The other methods carry a body, so the rule is tested with and without one.
        if (method != "GET")
            request.body = "{}";
        const Outcome outcome = run(request, shortLimits());
        QCOMPARE(outcome.failure, std::optional(HttpFailure::Kind::Network));
        // The service records the request before it drops the connection, so a repeat would make
        // this 2.
        QCOMPARE(service.requests().size(), 1);
    }

    // Replies the fake service does not make, read by the exchange's own parser.
    void rawReplies_data() {
        // In rows that expect a failure the status 0 and the empty body are fillers and are not
        // compared. The close column matters: where it is false the peer keeps the connection
        // open, and the exchange must find the end of the reply by itself within the 300 ms limit.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("close");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<HttpFailure::Kind>>("failure");
        const auto none = std::optional<HttpFailure::Kind>();
        const auto network = std::optional(HttpFailure::Kind::Network);
        // Chunks of 5 and 6 bytes join to the 11 bytes of "hello world". The extension after the
        // second size and the trailer after the last chunk are read past and do not end up in the
        // body.
        QTest::newRow("chunked") << QByteArray("GET")
                                 << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "5\r\nhello\r\n6;note=x\r\n world\r\n0\r\nTrailer: t\r\n\r\n")
                                 << false << 200 << QByteArray("hello world") << none;
        // The second chunk promises six bytes and delivers three before the close. The five good
        // bytes before it are not returned.
        QTest::newRow("chunked cut short")
            << QByteArray("GET")
            << QByteArray("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n"
                          "5\r\nhello\r\n6\r\n wo")
            << true << 0 << QByteArray() << network;
        // Chunk sizes are hexadecimal: 20 is 32 bytes and 21 is 33. Neither passes the cap of 64,
        // but together they make 65, so the cap has to count the body across chunks.
        QTest::newRow("chunked over the cap")
            << QByteArray("GET")
            << QByteArray("HTTP/1.1 401 Unauthorized\r\ntransfer-encoding: chunked\r\n\r\n") +
                   QByteArray("20\r\n") + QByteArray(32, 'a') + QByteArray("\r\n21\r\n") +
                   QByteArray(33, 'b') + QByteArray("\r\n0\r\n\r\n")
            << false << 0 << QByteArray() << std::optional(HttpFailure::Kind::Oversize);
        // With neither a length nor chunks, the close itself marks the end of the body, so here it
        // is not a failure.
        QTest::newRow("body until close")
            << QByteArray("GET") << QByteArray("HTTP/1.1 200 OK\r\n\r\nuntil close") << true << 200
            << QByteArray("until close") << none;
        // The 100 reply is skipped and the 201 behind it in the same bytes is the one reported.
        QTest::newRow("interim reply first")
            << QByteArray("GET")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\ncontent-length: 2\r\n\r\n{}")
            << false << 201 << QByteArray("{}") << none;
        // Line feeds without carriage returns and version 1.0 are both accepted.
        QTest::newRow("bare line feeds")
            << QByteArray("GET") << QByteArray("HTTP/1.0 202 Accepted\ncontent-length: 3\n\nabc") << false
            << 202 << QByteArray("abc") << none;
        // Here even the space that normally follows the code is missing.
        QTest::newRow("no reason phrase")
            << QByteArray("GET") << QByteArray("HTTP/1.1 409\r\ncontent-length: 0\r\n\r\n") << false << 409
            << QByteArray() << none;
        // A 204 has no body by definition, so the exchange must finish at the end of the head.
        // Waiting for the close would end in a time-out, as the peer leaves the connection open.
        QTest::newRow("204 without length, left open")
            << QByteArray("DELETE") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << 204
            << QByteArray() << none;
        // The length describes what a GET would have returned. Waiting for those bytes would time
        // out, and holding 1000 against the cap of 64 would wrongly give Oversize.
        QTest::newRow("HEAD announces a body it does not send")
            << QByteArray("HEAD") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 1000\r\n\r\n") << false
            << 200 << QByteArray() << none;
        QTest::newRow("malformed status") << QByteArray("GET") << QByteArray("HTTP/1.1 abc OK\r\n\r\n")
                                          << true << 0 << QByteArray() << network;
        QTest::newRow("not HTTP") << QByteArray("GET") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n") << true
                                  << 0 << QByteArray() << network;
        // Neither length can be preferred, so the reply is refused although three bytes did
        // arrive.
        QTest::newRow("two different lengths")
            << QByteArray("GET")
            << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 2\r\ncontent-length: 3\r\n\r\nabc") << true << 0
            << QByteArray() << network;
        // A signed number is not a valid length and must not be read as "length unknown", which
        // would make this an ordinary body until close.
        QTest::newRow("length not a number")
            << QByteArray("GET") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: -1\r\n\r\n") << true << 0
            << QByteArray() << network;
        // The announced size, two to the power of 40, is far over the cap of 64, yet the result is
        // Network: the cap counts bytes received, and here three arrive before the close.
        QTest::newRow("a terabyte announced, a few bytes sent")
            << QByteArray("GET") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 1099511627776\r\n\r\nabc")
            << true << 0 << QByteArray() << network;
        // Although a 1xx status, 101 is not skipped like 100. The peer sends nothing after it, so
        // waiting for a final reply would give TimedOut instead of Network.
        QTest::newRow("protocol switch")
            << QByteArray("GET") << QByteArray("HTTP/1.1 101 Switching Protocols\r\nupgrade: h2c\r\n\r\n")
            << false << 0 << QByteArray() << network;
    }
    void rawReplies() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, reply);
        QFETCH(bool, close);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<HttpFailure::Kind>, failure);
        RawPeer peer(reply, close);
        HttpRequest request = get(peer.url());
        request.method = method;
        // The cap of 64 leaves ample room for the longest valid body, 11 bytes, and lets the
        // chunked row overrun it by one.
        const Outcome outcome = run(request, shortLimits(64));
        QCOMPARE(outcome.failure, failure);
        if (!failure) {
            QCOMPARE(outcome.reply->status, status);
            QCOMPARE(outcome.reply->body, body);
        }
        // One connection shows that a malformed or broken reply does not lead to another attempt.
        QCOMPARE(peer.connections(), 1);
    }

    // The connection time-out covers the TLS handshake: a peer that accepts
    // the connection but never answers the handshake times it out.
    void handshakeNeverAnsweredTimesOutTheConnection() {
        // An empty reply with the connection left open: whatever the client sends, nothing comes
        // back.
        RawPeer peer(QByteArray(), false);
        HttpLimits limits = shortLimits();
        // 200 ms runs out long before the overall 5000 ms, so the failure can be put down to the
        // connection phase and must carry its own kind.
        limits.connectTimeout = 200ms;
        limits.overallTimeout = 5000ms;
        const Outcome outcome = run(get(peer.url(QStringLiteral("https"))), limits);
        QCOMPARE(outcome.failure, std::optional(HttpFailure::Kind::ConnectTimedOut));
    }

    // A limit never ends a call early: a silent peer is given the whole overall
    // time, an unanswered handshake the whole connection time.
    void limitsAreNeverEarly_data() {
        // The flag chooses which limit is under test and, with it, which of the two peers the URL
        // points to.
        QTest::addColumn<bool>("handshake");
        QTest::addColumn<HttpFailure::Kind>("kind");
        QTest::newRow("overall, silent peer") << false << HttpFailure::Kind::TimedOut;
        QTest::newRow("connection, handshake never answered") << true << HttpFailure::Kind::ConnectTimedOut;
    }
    void limitsAreNeverEarly() {
        QFETCH(bool, handshake);
        QFETCH(HttpFailure::Kind, kind);
        const std::chrono::milliseconds limit = 1000ms;
        HttpLimits limits = shortLimits();
        // The limit under test is 1000 ms and the other 5000 ms, so the other cannot fire first
        // and blur the measurement.
        limits.connectTimeout = handshake ? limit : 5000ms;
        limits.overallTimeout = handshake ? 5000ms : limit;
        FakeHttpService service;
        FakeResponse silent;
        silent.silent = true;
        service.route("GET", "/silent", silent);
        RawPeer peer(QByteArray(), false);
        const QUrl url = handshake ? peer.url(QStringLiteral("https")) : serviceUrl(service.url(), "/silent");
        // A timer that fires slightly early may do so just now and then, so the measurement is
        // repeated.
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer clock;
            clock.start();
            // The loop counter hides the helper of the same name, hence the leading colons. The
            // clock starts before the call, so set-up work can lengthen the measured time but not
            // shorten it.
            const Outcome outcome = ::run(get(url), limits);
            const qint64 elapsed = clock.elapsed();
            QCOMPARE(outcome.failure, std::optional(kind));
            QVERIFY2(elapsed >= limit.count(), qPrintable(QString::number(elapsed)));
        }
    }

    // A certificate no authority vouches for ends the exchange before a byte of the request is sent.
    void untrustedCertificateIsRefused() {
        // Without a TLS backend the handshake would fail for another reason, and the test would
        // seem to pass without having checked the certificate.
        if (!QSslSocket::supportsSsl())
            QSKIP("TLS is not available");
        const auto [certificate, key] = selfSignedCertificate();
        // If the pair could not be made or read, the server could not offer it and the exchange
        // would fail anyway. These checks keep that from passing for a refusal.
        QVERIFY(!certificate.isNull());
        QVERIFY(!key.isNull());
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        QSslServer server;
        server.setSslConfiguration(configuration);
        QByteArray received;
        // This signal comes once a connection is in the queue, which a QSslServer does when the
        // handshake has completed. newConnection can come earlier, when there is nothing to take
        // yet.
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
            // The handler keeps its own copy of the socket pointer, since the loop variable is
            // gone when data arrives. What it collects is already decrypted, so a token that had
            // been sent would appear in plain text.
            while (QTcpSocket* socket = server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [&, socket] { received += socket->readAll(); });
        });
        QVERIFY(server.listen(QHostAddress::LocalHost));
        HttpRequest request = get(QUrl(QStringLiteral("https://127.0.0.1:%1/auth").arg(server.serverPort())));
        // The token is a marker to search for on the server's side: it would be the costliest part
        // of the request to hand to an unverified peer.
        request.bearerToken = QStringLiteral("never-sent");
        HttpLimits limits = shortLimits();
        limits.overallTimeout = 5000ms;
        const Outcome outcome = run(request, limits);
        // A refused certificate has no kind of its own and is reported as Network.
        QCOMPARE(outcome.failure, std::optional(HttpFailure::Kind::Network));
        QVERIFY(!received.contains("never-sent"));
    }

    void headerWithLineBreakIsNotSent_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("headerName");
        QTest::addColumn<QByteArray>("headerValue");
        // Written out unchanged, the line break would end the authorization line and turn the rest
        // into a header of its own.
        QTest::newRow("token with CRLF")
            << QStringLiteral("abc\r\nx-injected: 1") << QByteArray() << QByteArray();
        // A lone line feed has to be refused as well, since lenient readers, such as the
        // exchange's own parser, take it for the end of a line.
        QTest::newRow("value with LF") << QString() << QByteArray("x-note") << QByteArray("a\nx-injected: 1");
        // A space is not allowed in a header name, so names are checked as well as values.
        QTest::newRow("name with space") << QString() << QByteArray("x note") << QByteArray("a");
    }
    void headerWithLineBreakIsNotSent() {
        QFETCH(QString, token);
        QFETCH(QByteArray, headerName);
        QFETCH(QByteArray, headerValue);
        FakeHttpService service;
        HttpRequest request = get(serviceUrl(service.url(), "/h"));
        request.bearerToken = token;
        if (!headerName.isEmpty())
            request.headers.append(qMakePair(headerName, headerValue));
        const Outcome outcome = run(request, shortLimits());
        QCOMPARE(outcome.failure, std::optional(HttpFailure::Kind::Network));
        // The service records requests without a matching route too, so an empty list shows that
        // the request was stopped before it was sent, and not merely left unanswered.
        QVERIFY(service.requests().isEmpty());
    }

    void refusedPortIsANetworkFailure() {
        QUrl url(QStringLiteral("http://127.0.0.1/x"));
        url.setPort(FakeHttpService::refusedPort());
        const Outcome outcome = run(get(url), shortLimits());
        // A refusal is an answer from the system, so it is reported as Network and not as a
        // connection time-out.
        QCOMPARE(outcome.failure, std::optional(HttpFailure::Kind::Network));
    }

    void redirectsAreNotFollowed_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("301") << 301;
        QTest::newRow("302") << 302;
        QTest::newRow("303") << 303;
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }
    void redirectsAreNotFollowed() {
        QFETCH(int, status);
        FakeHttpService service;
        const QByteArray target = serviceUrl(service.url(), "/target").toEncoded();
        // The target is routed for both methods because a client that follows 303 switches to GET,
        // while 307 and 308 keep POST. Either way a followed redirect would find an answer and
        // leave a second record.
        service.route("POST", "/start", FakeResponse::redirect(status, target));
        service.route("POST", "/target", FakeResponse::json(200, R"({"followed":true})"));
        service.route("GET", "/target", FakeResponse::json(200, R"({"followed":true})"));
        HttpRequest request = get(serviceUrl(service.url(), "/start"));
        request.method = "POST";
        request.body = "{}";
        // A client that followed would risk passing the token on to whatever address the reply
        // names.
        request.bearerToken = "secret-token";
        const Outcome outcome = run(request, shortLimits(65536));
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.reply->status, status);
        // The redirect comes back as an ordinary reply with its location, so the caller can decide
        // what to do with it.
        QCOMPARE(outcome.reply->header("location"), target);
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(service.requests().first().path, QStringLiteral("/start"));
    }

    // Only the headers asked for: the JSON type only with a body, no user-agent when it is empty.
    void headersSent_data() {
        // The rows vary the three things that decide which headers go out: a body (sent with POST
        // here), a token and the user agent.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("userAgent");
        QTest::newRow("GET without token") << QByteArray("GET") << QString() << QByteArray(defaultUserAgent);
        QTest::newRow("GET with token") << QByteArray("GET") << QStringLiteral("tok-123.abc")
                                        << QByteArray(defaultUserAgent);
        QTest::newRow("POST with token") << QByteArray("POST") << QStringLiteral("tok-456")
                                         << QByteArray(defaultUserAgent);
        QTest::newRow("DELETE without token") << QByteArray("DELETE") << QString() << QByteArray(defaultUserAgent);
        QTest::newRow("GET without user-agent") << QByteArray("GET") << QStringLiteral("tok-1") << QByteArray();
        QTest::newRow("POST without user-agent") << QByteArray("POST") << QStringLiteral("tok-1") << QByteArray();
        QTest::newRow("another user-agent") << QByteArray("GET") << QString() << QByteArray("Probe/2");
    }
    void headersSent() {
        QFETCH(QByteArray, method);
        QFETCH(QString, token);
        QFETCH(QByteArray, userAgent);
        FakeHttpService service;
        service.route(method, "/h", FakeResponse::json(200, "{}"));
        HttpRequest request = get(serviceUrl(service.url(), "/h"));
        request.method = method;
        request.bearerToken = token;
        request.userAgent = userAgent;
        if (method == "POST")
            request.body = R"({"a":1})";
        const Outcome outcome = run(request, shortLimits());
        QVERIFY(!outcome.failure);
        QCOMPARE(service.requests().size(), 1);
        const RecordedRequest& recorded = service.requests().first();
        // The port is part of the host value because it is not the default one for http.
        QCOMPARE(recorded.header("host"), "127.0.0.1:" + QByteArray::number(service.port()));
        // header() gives an empty value both for an absent header and for an empty one, so
        // hasHeader() is needed to show that nothing was sent.
        QCOMPARE(recorded.hasHeader("user-agent"), !userAgent.isEmpty());
        QCOMPARE(recorded.header("user-agent"), userAgent);
        // The optional is tested for being set, not for its content: having a body at all is what
        // brings in the content type.
        QCOMPARE(recorded.hasHeader("content-type"), bool(request.body));
        if (request.body)
            QCOMPARE(recorded.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(recorded.hasHeader("authorization"), !token.isEmpty());
        if (!token.isEmpty())
            QCOMPARE(recorded.header("authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(recorded.header("cookie"), QByteArray());
    }

    // A POST without a body carries its zero length and no content type.
    void emptyPostHasNoContentType() {
        FakeHttpService service;
        service.route("POST", "/sign-out", FakeResponse::json(200, "{}"));
        HttpRequest request = get(serviceUrl(service.url(), "/sign-out"));
        request.method = "POST";
        const Outcome outcome = run(request, shortLimits());
        QVERIFY(!outcome.failure);
        const RecordedRequest& recorded = service.requests().first();
        // The explicit zero tells the server that no body follows, so it does not wait for one.
        QCOMPARE(recorded.header("content-length"), QByteArray("0"));
        QVERIFY(!recorded.hasHeader("content-type"));
    }

    // Status first: the body of a status the client does not read is never taken
    // in, so neither its size, nor its pace, nor a connection breaking mid-body
    // decides the outcome; the reply carries the status and an empty body.
    void statusFirst_data() {
        // An empty readBodyOf means that every body is read; otherwise just those of the listed
        // statuses are. The bodyRead column matters in the rows that expect a reply, where it
        // tells whether the body is filled or empty.
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QList<int>>("readBodyOf");
        QTest::addColumn<std::optional<HttpFailure::Kind>>("failure");
        QTest::addColumn<bool>("bodyRead");
        // 200000 bytes are well over the cap of 65536 used below, so reading this body to its end
        // always fails.
        const QByteArray huge(200000, 'x');
        const QList<int> only200{200};
        const QList<int> none;
        QTest::newRow("expected status, body read")
            << FakeResponse::json(200, R"({"ok":true})") << only200 << std::optional<HttpFailure::Kind>() << true;
        QTest::newRow("expected status, over the cap")
            << FakeResponse::text(200, huge) << only200 << std::optional(HttpFailure::Kind::Oversize) << false;
        // This row and the next send the same reply and differ only in the list. With 500 unlisted
        // the body is left alone and the status gets through; with an empty list the cap applies
        // and the status is lost.
        QTest::newRow("500 over the cap") << FakeResponse::text(500, huge) << only200
                                          << std::optional<HttpFailure::Kind>() << false;
        QTest::newRow("500 over the cap, every body read")
            << FakeResponse::text(500, huge) << none << std::optional(HttpFailure::Kind::Oversize) << false;
        QTest::newRow("401, one of several read") << FakeResponse::json(401, R"({"error":"who"})")
                                                  << QList<int>{200, 401} << std::optional<HttpFailure::Kind>()
                                                  << true;
        // Used twice in the same way: ignoring the body returns the 403 at once, reading it runs
        // into the overall limit.
        FakeResponse stalled = FakeResponse::text(403, huge);
        stalled.stallAfterBodyBytes = 10;
        QTest::newRow("403 that stalls mid-body")
            << stalled << only200 << std::optional<HttpFailure::Kind>() << false;
        QTest::newRow("403 that stalls mid-body, every body read")
            << stalled << none << std::optional(HttpFailure::Kind::TimedOut) << false;
        // The break after ten bytes would be a Network failure if the body were read, as in
        // failures().
        FakeResponse broken = FakeResponse::text(404, huge);
        broken.closeAfterBodyBytes = 10;
        QTest::newRow("404 closed mid-body") << broken << QList<int>{201}
                                             << std::optional<HttpFailure::Kind>() << false;
        // The list is taken literally: a successful status that is not on it has its body left out
        // as well.
        QTest::newRow("200 when 201 is read") << FakeResponse::json(200, R"({"ok":true})") << QList<int>{201}
                                              << std::optional<HttpFailure::Kind>() << false;
    }
    void statusFirst() {
        QFETCH(FakeResponse, response);
        QFETCH(QList<int>, readBodyOf);
        QFETCH(std::optional<HttpFailure::Kind>, failure);
        QFETCH(bool, bodyRead);
        FakeHttpService service;
        service.route("GET", "/first", response);
        HttpRequest request = get(serviceUrl(service.url(), "/first"));
        request.readBodyOf = readBodyOf;
        const Outcome outcome = run(request, shortLimits(65536));
        QCOMPARE(outcome.failure, failure);
        QCOMPARE(service.requests().size(), 1);
        // After an expected failure there is no reply, so the checks below must not be reached.
        if (failure)
            return;
        QCOMPARE(outcome.reply->status, response.status);
        // The headers are kept even when the body is skipped.
        QCOMPARE(outcome.reply->header("content-type"), response.contentType);
        QCOMPARE(outcome.reply->body, bodyRead ? response.body : QByteArray());
    }

    void extraHeadersAndNoContentType() {
        FakeHttpService service;
        service.route("PUT", "/raw", FakeResponse::json(200, "{}"));
        HttpRequest request = get(serviceUrl(service.url(), "/raw"));
        request.method = "PUT";
        // Clearing the type stops the JSON default from being attached to a body that is not JSON.
        request.contentType.clear();
        // The length is given explicitly for these raw bytes: one for \x89, three letters and the
        // two of the line end.
        request.body = QByteArray("\x89PNG\r\n", 6);
        request.headers.append(qMakePair(QByteArray("x-upload-name"), QByteArray("photo.png")));
        const Outcome outcome = run(request, shortLimits());
        QVERIFY(!outcome.failure);
        const RecordedRequest& recorded = service.requests().first();
        QCOMPARE(recorded.header("x-upload-name"), QByteArray("photo.png"));
        // header() reads as empty when the header is absent, so this check also passes when no
        // content type is sent.
        QVERIFY(!recorded.header("content-type").startsWith("application/json"));
    }

    void bodyAndMethodExact_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<std::optional<QByteArray>>("body");
        // Every byte value once, then 70000 zero bytes, 70256 in all. Text handling, stopping at a
        // zero byte or an assumed 64 KB limit would each change what the service records.
        QByteArray binary;
        for (int i = 0; i < 256; ++i)
            binary.append(char(i));
        binary += QByteArray(70000, '\0');
        QTest::newRow("GET no body") << QByteArray("GET") << std::optional<QByteArray>();
        // The spaces inside the quotes and the two-byte character must arrive as written, with no
        // trimming or re-encoding.
        QTest::newRow("POST json") << QByteArray("POST")
                                   << std::optional<QByteArray>(
                                          "{\"email\":\" a@b.c \",\"password\":\" p \xc3\xa9\"}");
        // A body that is set but empty and one that is not set are different requests to the
        // exchange, yet both must reach the service as zero bytes, which is why the comparison
        // below uses value_or.
        QTest::newRow("POST empty body") << QByteArray("POST") << std::optional<QByteArray>(QByteArray(""));
        QTest::newRow("POST no body") << QByteArray("POST") << std::optional<QByteArray>();
        QTest::newRow("PUT binary") << QByteArray("PUT") << std::optional<QByteArray>(binary);
        QTest::newRow("PATCH") << QByteArray("PATCH") << std::optional<QByteArray>("[1,2]");
        QTest::newRow("DELETE") << QByteArray("DELETE") << std::optional<QByteArray>();
        // A method outside the usual set has to be passed through by name, with its body.
        QTest::newRow("custom method") << QByteArray("PURGE") << std::optional<QByteArray>("x");
    }
    void bodyAndMethodExact() {
        QFETCH(QByteArray, method);
        QFETCH(std::optional<QByteArray>, body);
        FakeHttpService service;
        service.route(method, "/m", FakeResponse::json(200, "{}"));
        HttpRequest request = get(serviceUrl(service.url(), "/m"));
        request.method = method;
        request.body = body;
        const Outcome outcome = run(request, shortLimits());
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.reply->status, 200);
        QCOMPARE(service.requests().size(), 1);
        const RecordedRequest& recorded = service.requests().first();
        QCOMPARE(recorded.method, method);
        QCOMPARE(recorded.body, body.value_or(QByteArray()));
    }

    void pathAndQueryReplaceTheBasePath() {
        FakeHttpService service;
        service.route("GET", "/auth/ops/users", FakeResponse::json(200, "{}"));
        // The base is given a path, a query and a fragment, so the test can show that just its
        // scheme, host and port survive.
        QUrl base = service.url();
        base.setPath(QStringLiteral("/ignored/base/"));
        base.setQuery(QStringLiteral("dropped=1"));
        base.setFragment(QStringLiteral("frag"));
        const Outcome outcome = run(
            get(serviceUrl(base, QStringLiteral("/auth/ops/users?after=a%20b&mode=sandbox"))), shortLimits());
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.reply->status, 200);
        const RecordedRequest& recorded = service.requests().first();
        QCOMPARE(recorded.path, QStringLiteral("/auth/ops/users"));
        // The encoded space reaches the service as one space. Had it been encoded twice, decoding
        // would leave "a%20b" here.
        QCOMPARE(recorded.query.queryItemValue("after", QUrl::FullyDecoded), QStringLiteral("a b"));
        QCOMPARE(recorded.query.queryItemValue("mode"), QStringLiteral("sandbox"));
        QVERIFY(!recorded.query.hasQueryItem("dropped"));
    }

    void serviceUrlTable_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "https://auth.example"
                               << "/auth/admin-session"
                               << "https://auth.example/auth/admin-session";
        QTest::newRow("base path replaced") << "https://api.example/v9/ignored"
                                            << "/sandbox/trips"
                                            << "https://api.example/sandbox/trips";
        QTest::newRow("port kept") << "http://127.0.0.1:47802/"
                                   << "/x"
                                   << "http://127.0.0.1:47802/x";
        QTest::newRow("query from path") << "https://api.example/?old=1#frag"
                                         << "/media?folder=a"
                                         << "https://api.example/media?folder=a";
        QTest::newRow("no query clears the base's") << "https://api.example/p?old=1"
                                                    << "/q"
                                                    << "https://api.example/q";
        // %2F has to stay as it is: decoded, it would split one path segment into two, and encoded
        // again it would become %252F.
        QTest::newRow("encoded slash kept once") << "https://api.example"
                                                 << "/sandbox/trips/a%2Fb"
                                                 << "https://api.example/sandbox/trips/a%2Fb";
        QTest::newRow("encoded space kept once") << "https://api.example"
                                                 << "/media/a%20b?q=c%20d"
                                                 << "https://api.example/media/a%20b?q=c%20d";
        // A raw space is encoded while existing escapes are left alone, so callers may pass either
        // form.
        QTest::newRow("raw space encoded") << "https://api.example"
                                           << "/media/a b"
                                           << "https://api.example/media/a%20b";
    }
    void serviceUrlTable() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The fully encoded form is compared because other forms may show escapes decoded, which
        // would hide a difference.
        QCOMPARE(serviceUrl(QUrl(base), path).toString(QUrl::FullyEncoded), expected);
    }

    void decodeUtf8Strict_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        // Empty input is valid: the result is an empty text, not a missing one.
        QTest::newRow("empty") << QByteArray() << true << QString();
        QTest::newRow("ascii") << QByteArray("{\"a\":1}") << true << QStringLiteral("{\"a\":1}");
        QTest::newRow("two-byte") << QByteArray("caf\xc3\xa9") << true << QStringLiteral("caf\u00e9");
        QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x99\x82") << true
                                   << QString::fromUcs4(U"\U0001F642");
        // A byte of c3 calls for a continuation byte from 80 to bf, and 28 is not one.
        QTest::newRow("bad continuation") << QByteArray("\xc3\x28") << false << QString();
        QTest::newRow("lone continuation") << QByteArray("a\x80") << false << QString();
        // These two bytes spell "/" in a longer form than needed. Accepting it would let one
        // character have two encodings.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false << QString();
        // The bytes work out to U+D800, half of a surrogate pair, which is not a character on its
        // own.
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << false << QString();
        // e2 opens a three-byte sequence and just one more byte follows. The valid "ok" in front
        // does not rescue the input.
        QTest::newRow("truncated at end") << QByteArray("ok\xe2\x82") << false << QString();
        // The bytes work out to U+110000, the first value past the end of Unicode.
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false << QString();
        QTest::newRow("latin-1 byte") << QByteArray("\xe9t\xe9") << false << QString();
    }
    void decodeUtf8Strict() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        // Invalid bytes give no value at all, as opposed to a text with replacement characters
        // that a caller might take for real.
        const std::optional<QString> decoded = decodeUtf8(bytes);
        QCOMPARE(decoded.has_value(), valid);
        if (valid)
            QCOMPARE(*decoded, text);
    }

    // The fake records every request in order, and a scripted route repeats its last answer.
    void scriptedAnswersRepeatTheLast() {
        FakeHttpService service;
        // Two answers are scripted and three requests made, so the third has to get the second
        // answer again.
        service.route("GET", "/seq", {FakeResponse::json(500, "{}"), FakeResponse::json(200, R"({"n":2})")});
        QList<int> statuses;
        for (int i = 0; i < 3; ++i)
            statuses.append(run(get(serviceUrl(service.url(), "/seq")), shortLimits()).reply->status);
        QCOMPARE(statuses, QList<int>({500, 200, 200}));
        QCOMPARE(service.requests("GET", "/seq").size(), 3);
        // A path without a route is answered with 404, which comes back as a reply; tests that
        // forget a route see a status and not a failure.
        const Outcome unrouted = run(get(serviceUrl(service.url(), "/nowhere")), shortLimits());
        QCOMPARE(unrouted.reply->status, 404);
        // The handler echoes the path it was given. The expected "/files/a b.txt" for "a%20b.txt"
        // shows that recorded paths are already decoded.
        service.routePrefix("GET", "/files/", [](const RecordedRequest& request) {
            return FakeResponse::text(200, request.path.toUtf8());
        });
        const Outcome prefixed = run(get(serviceUrl(service.url(), "/files/a%20b.txt")), shortLimits());
        QCOMPARE(prefixed.reply->body, QByteArray("/files/a b.txt"));
        // Three scripted requests, one without a route and one by prefix make five, so every kind
        // is recorded in the same list.
        QCOMPARE(service.requests().size(), 5);
        service.clearRequests();
        QVERIFY(service.requests().isEmpty());
    }
};

// Sockets and timers need an application object for their events but no display, so the variant
// without a GUI is enough. The class is declared in a source file, which is why its generated moc
// code is included below it.
QTEST_GUILESS_MAIN(HttpExchangeTest)
#include "http-exchange-test.moc"
