#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

// One HTTP exchange with a remote service, the mechanics every client shares:
// a fresh HTTP/1.1 connection per call (closed when the exchange ends in any
// way), the request sent exactly once (never resent behind the caller's back),
// redirects never followed, a connection time-out that ends once the
// connection (with TLS for https) is made, an overall time-out and an
// inactivity time-out (each optional), and a cap on the reply's size enforced while the body is read, before the status is
// looked at. A reply that breaks off before its announced end is a failure.
// Each client supplies its own constants and switches on the status itself.
// Only the headers asked for are sent: no content type without a body, no
// user-agent when it is empty.

// The "user-agent" a request carries unless its client asks for none.
inline constexpr char defaultUserAgent[] = "TarnwickOps/1.0";

struct HttpLimits {
    std::chrono::milliseconds connectTimeout{15000};
    // Longest time for the whole exchange, connecting included; a negative value means none.
    std::chrono::milliseconds overallTimeout{25000};
    // Largest accepted reply body in bytes; a negative value means no cap.
    qint64 replyCap = -1;
    // Longest pause once connected, restarted by every byte written or read
    // (but those of interim 1xx replies); a negative value means none.
    std::chrono::milliseconds inactivityTimeout{-1};
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    // Body bytes; none sends no body.
    std::optional<QByteArray> body;
    // "content-type" header, sent only with a body; empty sends none. Header names and
    // values must not hold line breaks.
    QByteArray contentType = "application/json; charset=utf-8";
    // Bearer token for "authorization"; empty sends none.
    QString bearerToken;
    // "user-agent" header; empty sends none.
    QByteArray userAgent = defaultUserAgent;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Status first: the statuses whose body is read. Empty (the default) reads the body of
    // every reply. Otherwise a reply with any other status ends after its head: the
    // connection is dropped and nothing of the body is read, so it never meets the cap
    // and its size costs nothing. Such a reply has its status and headers and an empty
    // body. A client that expects 200 and treats every other status by its number alone
    // asks for `request.readBodyOf = {200};` and then switches on `reply.status` as
    // before; only the expected reply is read and checked against the cap.
    QList<int> readBodyOf;
};

struct HttpReply {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order received, names as sent
    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// How an exchange failed, for the client to turn into its own message.
class HttpFailure : public std::exception {
public:
  enum class Kind {
      Oversize,        // the reply body grew past the cap
      TimedOut,        // the overall or the inactivity time-out expired
      ConnectTimedOut, // the connection was not made within the connection time-out
      Network,         // refused, reset, name lookup, TLS, malformed reply, closed mid-body, ...
      Insecure,        // nothing sent: the address may not carry a password or token
  };
  HttpFailure(Kind kind, QString description);
  Kind kind() const { return m_kind; }
  // The platform's description of the failure.
  const QString& description() const { return m_description; }
  const char* what() const noexcept override;

private:
    Kind m_kind;
    QString m_description;
    std::string m_what;
};

// Runs one exchange; yields the status and the whole body, or throws HttpFailure.
QCoro::Task<HttpReply> httpExchange(HttpRequest request, HttpLimits limits);

// `base` with its path replaced by `path` (an absolute path, possibly with a query), read as URL
// text: percent escapes in the path and query are kept, so encode each path segment once.
QUrl serviceUrl(const QUrl& base, const QString& path);
// The same with `path` appended to the base's own path ("https://api.example/v1" and
// "/trips" give "https://api.example/v1/trips"; a slash ending the base's path is not doubled).
QUrl serviceUrlUnderBase(const QUrl& base, const QString& path);

// Strict UTF-8 decoding; returns nothing when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes);
