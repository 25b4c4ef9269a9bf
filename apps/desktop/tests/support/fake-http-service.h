#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// One request as the fake service received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;                                // the request target as sent
    QString path;                                     // decoded path, without the query
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;     // in the order sent, names as sent
    QByteArray body;                                  // raw body bytes
    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
    bool hasHeader(const QByteArray& name) const;     // case-insensitive, whatever its value
};

// What the fake service answers to one request, including faults on demand.
struct FakeResponse {
    int status = 200;
    QByteArray reason;                                // empty: a standard reason phrase
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;     // besides content-length and connection
    QByteArray contentType = "application/json";      // empty: none sent
    // Body sent in chunks of this size (0: all at once) ...
    qsizetype chunkSize = 0;
    // ... with this pause before the status line and between chunks.
    std::chrono::milliseconds delay{0};
    // Never answer (the connection stays open until the client gives up).
    bool silent = false;
    // Close the connection as soon as the request is read, without answering.
    bool dropWithoutAnswer = false;
    // Announce the whole body length but close the connection after this many body bytes (-1: send all).
    qsizetype closeAfterBodyBytes = -1;
    // Announce the whole body length but stop sending after this many body bytes, leaving the
    // connection open (-1: send all).
    qsizetype stallAfterBodyBytes = -1;

    static FakeResponse json(int status, const QByteArray& jsonText);
    static FakeResponse text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
    // A redirect to `location`.
    static FakeResponse redirect(int status, const QByteArray& location);
};

// A real HTTP/1.1 server on 127.0.0.1 and a free port, for tests of the remote
// clients. Routes are keyed by method and path; each route answers from a
// scripted queue of responses (the last one repeats) or from a handler.
// Unrouted requests get 404. Every request is recorded. Connections close after
// each response.
class FakeHttpService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    explicit FakeHttpService(QObject* parent = nullptr);
    ~FakeHttpService() override;

    // Base URL "http://127.0.0.1:<port>".
    QUrl url() const;
    quint16 port() const;

    // Replaces the route's answers by this sequence (the last one repeats).
    void route(const QByteArray& method, const QString& path, QList<FakeResponse> responses);
    void route(const QByteArray& method, const QString& path, FakeResponse response);
    void route(const QByteArray& method, const QString& path, Handler handler);
    // Answers every request whose path starts with `prefix` (after exact routes).
    void routePrefix(const QByteArray& method, const QString& prefix, Handler handler);

    const QList<RecordedRequest>& requests() const;
    QList<RecordedRequest> requests(const QByteArray& method, const QString& path) const;
    void clearRequests();

    // A port on 127.0.0.1 that refuses connections (nothing listens there).
    static quint16 refusedPort();

signals:
    void requestReceived(const RecordedRequest& request);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
