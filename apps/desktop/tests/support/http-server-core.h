#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <chrono>
#include <functional>

class QTcpServer;

// A small HTTP/1.1 server on a QTcpServer, shared by the fake services of the
// tests and the stand-in services program. It reads one request per
// connection (Content-Length or chunked body), hands it to a handler and
// writes the handler's answer, faults included, then closes the connection.

struct HttpServerRequest {
    QByteArray method;
    QByteArray target;                               // the request target as sent
    QString path;                                    // decoded path, without the query
    QUrlQuery query;                                 // the query as sent
    QList<QPair<QByteArray, QByteArray>> headers;    // in the order sent, names as sent
    QByteArray body;                                 // raw body bytes (chunked bodies joined)
    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
};

struct HttpServerResponse {
    int status = 200;
    QByteArray reason; // empty: the standard phrase of the status
    // Sent as given, after the status line. "content-length" is added unless
    // present; "connection: close" is always added.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Faults on demand:
    qsizetype chunkSize = 0;            // body written this many bytes at a time (0: at once)
    std::chrono::milliseconds delay{0}; // pause before the status line and between writes
    bool silent = false;                // never answer; the connection stays open
    bool dropWithoutAnswer = false;     // close the connection without answering
    qsizetype closeAfterBodyBytes = -1; // close after this many body bytes (-1: send all)
    qsizetype stallAfterBodyBytes = -1; // stop sending after this many body bytes, leaving
                                        // the connection open (-1: send all)
};

// The standard reason phrase of an HTTP status ("Unknown" when none).
QByteArray httpReasonPhrase(int status);

class HttpServerCore : public QObject {
    Q_OBJECT
  public:
    // Answers one request. Runs on the server's thread; an exception becomes a 500.
    using Handler = std::function<HttpServerResponse(const HttpServerRequest&)>;

    explicit HttpServerCore(Handler handler, QObject* parent = nullptr);
    ~HttpServerCore() override;

    // Starts listening; port 0 picks a free port. False (see errorString) when it fails.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    QString errorString() const;
    // Stops listening and drops every open connection.
    void close();

    // Largest request head and body accepted; larger requests get 431 or 413.
    void setLimits(qsizetype maxHeadBytes, qsizetype maxBodyBytes);

  private:
    class Connection;
    void accept();

    Handler m_handler;
    QTcpServer* m_server;
    qsizetype m_maxHeadBytes = 64 * 1024;
    qsizetype m_maxBodyBytes = 256 * 1024 * 1024;
};
