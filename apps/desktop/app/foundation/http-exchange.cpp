/*
 * Sends one HTTP request over a fresh TCP or TLS socket and returns the parsed reply or throws the
 * failure. httpExchange builds an Exchange, whose constructor starts connecting, and suspends on
 * its future while socket signals drive the stages from Connecting through Head and Body to Ended.
 * Arriving bytes gather in m_buffer, readHead cuts the heads off it, and the body readers move the
 * rest into m_reply. Time-outs, parse errors and socket errors meet in fail, a whole reply in
 * succeed, and both finish the future through end.
 */
#include "foundation/http-exchange.h"

#include <QFuture>
#include <QPromise>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <qcoro/qcorofuture.h>

// The exchange speaks HTTP/1.1 over its own socket rather than through
// QNetworkAccessManager: the manager silently sends a request again (POST
// included) when a connection closes before the reply, and may take a
// connection that broke mid-body for the end of an error reply. Neither may
// happen here: nothing is retried behind the caller's back.

HttpFailure::HttpFailure(Kind kind, QString description)
    : m_kind(kind), m_description(std::move(description)), m_what(m_description.toStdString()) {}

const char* HttpFailure::what() const noexcept {
    return m_what.c_str();
}

// The first match wins. A missing header and one with an empty value both give an empty array.
QByteArray HttpReply::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QUrl serviceUrl(const QUrl& base, const QString& path) {
    QUrl url = base;
    // Only the first "?" splits: "/a?x=1?2" gives the path "/a" and the query "x=1?2".
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    // The path is URL text like the query after it: escapes in it stay as they are.
    url.setPath(query < 0 ? path : path.left(query), QUrl::TolerantMode);
    // A null string removes the query, so one that `base` carries does not leak into the result.
    url.setQuery(query < 0 ? QString() : path.mid(query + 1), QUrl::TolerantMode);
    url.setFragment(QString());
    return url;
}

QUrl serviceUrlUnderBase(const QUrl& base, const QString& path) {
    // Taken in encoded form because serviceUrl reads it as URL text: a decoded "%3F" would pass
    // for the start of the query.
    QString basePath = base.path(QUrl::FullyEncoded);
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    // One slash was dropped from the base, so "/api/" and "/v1/trips" join as "/api/v1/trips".
    // `path` has to bring its own leading slash.
    return serviceUrl(base, basePath + path);
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error, instead of keeping it for a next
    // call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {

// Largest reply head (status line and headers) accepted.
constexpr qsizetype maxHeadBytes = 64 * 1024;

// A token as HTTP defines it (method and header names).
bool isToken(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (char c : text) {
        // Blanks, colons and line breaks all fail here, so a name or method cannot break up the
        // line it is written into.
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

// A line break inside a value would end its header and turn the rest into another one, so
// composeRequest refuses such a request.
bool isFieldValue(const QByteArray& text) {
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

// A plain decimal count; -1 otherwise.
qint64 decimalCount(const QByteArray& text) {
    // Eighteen digits stay below the largest qint64 (about 9.2e18), so the conversion cannot
    // overflow. Signs and blanks fail the digit check: "+5" gives -1.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    return text.toLongLong();
}

// Runs one exchange on its own socket and ends the wait exactly once.
class Exchange : public QObject {
  public:
    Exchange(HttpRequest request, const HttpLimits& limits)
        : m_request(std::move(request)), m_limits(limits) {
        // Started first, because start() at the end of this constructor may already fail and
        // finish the promise.
        m_done.start();
        m_connectTimer.setSingleShot(true);
        m_overallTimer.setSingleShot(true);
        m_inactivityTimer.setSingleShot(true);
        // A coarse timer may fire up to 5 % early; a limit never ends a call before its time.
        m_connectTimer.setTimerType(Qt::PreciseTimer);
        m_overallTimer.setTimerType(Qt::PreciseTimer);
        m_inactivityTimer.setTimerType(Qt::PreciseTimer);
        // Dividing by 1000.0 keeps the fraction: a count of 1500 reads as 1.5 seconds.
        connect(&m_connectTimer, &QTimer::timeout, this, [this] {
            fail(HttpFailure::Kind::ConnectTimedOut,
                 QStringLiteral("The connection was not made within %1 seconds.")
                     .arg(QString::number(m_limits.connectTimeout.count() / 1000.0)));
        });
        connect(&m_overallTimer, &QTimer::timeout, this, [this] {
            fail(HttpFailure::Kind::TimedOut,
                 QStringLiteral("The request did not complete within %1 seconds.")
                     .arg(QString::number(m_limits.overallTimeout.count() / 1000.0)));
        });
        connect(&m_inactivityTimer, &QTimer::timeout, this, [this] {
            fail(HttpFailure::Kind::TimedOut,
                 QStringLiteral("The service sent and took nothing for %1 seconds.")
                     .arg(QString::number(m_limits.inactivityTimeout.count() / 1000.0)));
        });
        start();
    }

    QFuture<void> future() { return m_done.future(); }
    const std::optional<HttpFailure>& failure() const { return m_failure; }
    // Moves the reply out, so it is good for one call, after the future has finished and failure()
    // was found empty.
    HttpReply takeReply() { return std::move(m_reply); }

  private:
    // Stages only move forward, and Ended is final: the handlers check it so that a late signal
    // changes nothing.
    enum class Stage { Connecting, Head, Body, Ended };
    // How the end of the body is recognised: there is none, a byte count is reached, the last
    // chunk arrives, or the peer closes.
    enum class BodyMode { None, Length, Chunked, UntilClose };
    // Each chunk goes through Size, Data and DataEnd and back to Size; a size of zero leads to
    // Trailer instead.
    enum class ChunkStage { Size, Data, DataEnd, Trailer };

    void start() {
        const QUrl& url = m_request.url;
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            fail(HttpFailure::Kind::Network, QStringLiteral("The address is not an http or https URL."));
            return;
        }
        // composeRequest has already ended the exchange through fail when it returns false. It
        // runs before any timer or socket exists to be undone.
        if (!composeRequest())
            return;
        const bool tls = scheme == QLatin1String("https");
        const quint16 port = quint16(url.port(tls ? 443 : 80));
        // Runs until connected(), so it covers the name lookup, the TCP connection and, for https,
        // the TLS handshake.
        m_connectTimer.start(m_limits.connectTimeout);
        // A negative limit means none, for this timer as for the inactivity timer.
        if (m_limits.overallTimeout.count() >= 0)
            m_overallTimer.start(m_limits.overallTimeout);
        if (tls) {
            if (!QSslSocket::supportsSsl()) {
                fail(HttpFailure::Kind::Network, QStringLiteral("TLS is not available on this system."));
                return;
            }
            // A child of the exchange, so destroying the exchange also destroys the socket.
            auto* socket = new QSslSocket(this);
            m_socket = socket;
            // Watched before connecting, so that no early error goes unnoticed.
            watchSocket();
            // Waits for `encrypted`, not for the bare TCP connection. Certificate errors are not
            // ignored here, so they arrive as a socket error and end as a Network failure.
            connect(socket, &QSslSocket::encrypted, this, &Exchange::connected);
            socket->connectToHostEncrypted(url.host(QUrl::FullyEncoded), port);
        } else {
            m_socket = new QTcpSocket(this);
            watchSocket();
            connect(m_socket, &QTcpSocket::connected, this, &Exchange::connected);
            m_socket->connectToHost(url.host(QUrl::FullyEncoded), port);
        }
    }

    // The request's bytes, or a failure when a method or header cannot be sent as given.
    bool composeRequest() {
        const QUrl& url = m_request.url;
        QList<QPair<QByteArray, QByteArray>> fields;
        // QUrl gives an IPv6 address without its brackets, but the host header needs them to tell
        // the address from a port: "::1" becomes "[::1]".
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        // A scheme's default port is left out: https on 443 sends the bare host, https on 8443
        // sends "host:8443".
        if (url.port() != -1 && url.port() != (tls ? 443 : 80))
            host += ':' + QByteArray::number(url.port());
        fields.append({"host", host});
        if (!m_request.userAgent.isEmpty())
            fields.append({"user-agent", m_request.userAgent});
        if (m_request.body && !m_request.contentType.isEmpty())
            fields.append({"content-type", m_request.contentType});
        if (!m_request.bearerToken.isEmpty())
            fields.append({"authorization", "Bearer " + m_request.bearerToken.toUtf8()});
        fields.append(m_request.headers);
        const QByteArray method = m_request.method;
        // A POST, PUT or PATCH without a body still announces zero bytes, so the service does not
        // wait for or ask about one.
        if (m_request.body)
            fields.append({"content-length", QByteArray::number(m_request.body->size())});
        else if (method == "POST" || method == "PUT" || method == "PATCH")
            fields.append({"content-length", QByteArray("0")});
        // The socket serves this one exchange. The peer is asked to close after its reply, which
        // is also what ends an UntilClose body.
        fields.append({"connection", QByteArray("close")});

        if (!isToken(method)) {
            fail(HttpFailure::Kind::Network, QStringLiteral("The request method cannot be sent."));
            return false;
        }
        // The encoded forms are pure ASCII, so toLatin1 loses nothing and no blank can split the
        // request line. An empty path has to be sent as "/".
        QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        m_outgoing = method + ' ' + target + " HTTP/1.1\r\n";
        // The fields set above are checked like the caller's: a bearer token with a line break
        // fails here, before anything is sent.
        for (const auto& [name, value] : fields) {
            if (!isToken(name) || !isFieldValue(value)) {
                fail(HttpFailure::Kind::Network, QStringLiteral("A request header cannot be sent as given."));
                return false;
            }
            m_outgoing += name + ": " + value + "\r\n";
        }
        m_outgoing += "\r\n";
        if (m_request.body)
            m_outgoing += *m_request.body;
        // Kept for chooseBodyMode, since a reply to HEAD may announce a length without sending a
        // body.
        m_headRequest = method == "HEAD";
        return true;
    }

    void watchSocket() {
        connect(m_socket, &QTcpSocket::readyRead, this, &Exchange::readMore);
        // Sent bytes count as activity, so a long upload does not run into the inactivity limit
        // while it makes progress.
        connect(m_socket, &QTcpSocket::bytesWritten, this, &Exchange::stillActive);
        connect(m_socket, &QTcpSocket::disconnected, this, &Exchange::closedByPeer);
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // A close by the peer is not yet a failure: it is the regular end of an UntilClose
            // body, so closedByPeer decides.
            if (error == QAbstractSocket::RemoteHostClosedError)
                closedByPeer();
            else
                fail(HttpFailure::Kind::Network, m_socket->errorString());
        });
    }

    void connected() {
        if (m_stage != Stage::Connecting)
            return;
        m_connectTimer.stop();
        m_stage = Stage::Head;
        stillActive();
        m_socket->write(m_outgoing);
        m_outgoing.clear();
        // readMore ignores bytes while the stage is Connecting, so any that came before the change
        // are picked up now.
        readMore();
    }

    // Bytes went out or came in: the inactivity time-out starts again.
    void stillActive() {
        if (m_stage != Stage::Ended && m_limits.inactivityTimeout.count() >= 0)
            m_inactivityTimer.start(m_limits.inactivityTimeout);
    }

    void readMore() {
        if (m_stage == Stage::Ended || m_stage == Stage::Connecting)
            return;
        // Bytes of the body restart the inactivity time-out, those of a head only
        // once the final head is complete: a peer cannot hold the call open with
        // interim (1xx) replies.
        const bool inBody = m_stage == Stage::Body;
        if (inBody && m_socket->bytesAvailable() > 0)
            stillActive();
        // The direct path needs an empty buffer: body bytes that arrived together with the head
        // must go into the reply first, or the order would be lost.
        if (inBody && m_mode == BodyMode::Length && m_buffer.isEmpty()) {
            readBodyFromSocket();
            return;
        }
        m_buffer.append(m_socket->readAll());
        // readHead returns true only after an interim reply, so a 100 and the 200 behind it are
        // both handled when they arrive in one read.
        while (m_stage == Stage::Head && readHead()) {
        }
        if (m_stage == Stage::Body) {
            // The head was completed in this call, so the inactivity limit starts again for the
            // body.
            if (!inBody)
                stillActive();
            readBody();
        }
    }

    // The peer closed the connection: what arrived decides between a reply and a failure.
    void closedByPeer() {
        if (m_stage == Stage::Ended)
            return;
        // Bytes still waiting in the socket may complete the reply, so they are read before the
        // close is judged.
        if (m_stage != Stage::Connecting)
            readMore();
        if (m_stage == Stage::Ended)
            return;
        // Only here does a close mean completeness. With a length of 1000 and 400 bytes received,
        // the exchange fails instead of returning a short body.
        if (m_stage == Stage::Body && m_mode == BodyMode::UntilClose) {
            succeed();
            return;
        }
        fail(HttpFailure::Kind::Network,
             m_stage == Stage::Body ? QStringLiteral("The connection closed before the whole reply arrived.")
                                    : QStringLiteral("The connection closed before a reply arrived."));
    }

    // Reads one head (status line and headers); false while incomplete or once ended.
    bool readHead() {
        // Nothing leaves the buffer until the blank line is in, so each call scans from the start.
        // "HTTP/1.1 200 OK\r\nA: b\r\n\r\n" gives two lines and an `end` of 25 (17 + 6 + 2). A
        // bare "\n" also ends a line.
        qsizetype from = 0;
        QList<QByteArray> lines;
        qsizetype end = -1;
        while (true) {
            const qsizetype newline = m_buffer.indexOf('\n', from);
            if (newline < 0)
                break;
            QByteArray line = m_buffer.mid(from, newline - from);
            if (line.endsWith('\r'))
                line.chop(1);
            from = newline + 1;
            if (line.isEmpty()) {
                end = from;
                break;
            }
            lines.append(line);
        }
        // The limit holds for a finished head and for one still growing without a blank line;
        // otherwise the buffer could grow without end.
        if (end < 0 || end > maxHeadBytes) {
            if (end > maxHeadBytes || m_buffer.size() > maxHeadBytes)
                fail(HttpFailure::Kind::Network, QStringLiteral("The reply's head is too large."));
            return false;
        }
        m_buffer.remove(0, end);
        if (lines.isEmpty() || !readStatusLine(lines.first())) {
            fail(HttpFailure::Kind::Network, QStringLiteral("The service sent a malformed reply."));
            return false;
        }
        // Drops the headers of an interim reply, so that the final reply carries only its own.
        m_reply.headers.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            const qsizetype colon = line.indexOf(':');
            // Refuses a missing or empty name, a blank before the colon, and a continuation line
            // that begins with a blank.
            if (colon <= 0 || !isToken(line.left(colon))) {
                fail(HttpFailure::Kind::Network, QStringLiteral("The service sent a malformed reply."));
                return false;
            }
            m_reply.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        if (m_reply.status < 200)
            return true; // an interim reply; the final one follows
        // An empty list means that the body is read for every status. A status outside a filled
        // list still succeeds, with an empty body.
        if (!m_request.readBodyOf.isEmpty() && !m_request.readBodyOf.contains(m_reply.status)) {
            // Status first: a body the client does not read is never taken in.
            m_buffer.clear();
            succeed();
            return false;
        }
        if (!chooseBodyMode()) {
            fail(HttpFailure::Kind::Network, QStringLiteral("The service sent a malformed reply."));
            return false;
        }
        m_stage = Stage::Body;
        // With no body to come, no further bytes would trigger readBody, so the exchange has to
        // end here.
        if (m_mode == BodyMode::None)
            succeed();
        else if (m_mode == BodyMode::Length)
            reserveBody();
        return false;
    }

    bool readStatusLine(const QByteArray& line) {
        // In "HTTP/1.1 200 OK" the blank is at index 8, the code at 9 to 11, and index 12 is a
        // blank or the end of the line.
        if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ')
            return false;
        const QByteArray code = line.mid(9, 3);
        // Below 100 also covers the -1 of a code that is not all digits; "2000" fails on the
        // character after its third digit.
        if (decimalCount(code) < 100 || (line.size() > 12 && line[12] != ' '))
            return false;
        m_reply.status = code.toInt();
        return m_reply.status != 101; // no protocol switch was asked for
    }

    bool chooseBodyMode() {
        // These replies have no body whatever their headers say; trusting a content-length here
        // would mean waiting for bytes that never come.
        if (m_headRequest || m_reply.status == 204 || m_reply.status == 304) {
            m_mode = BodyMode::None;
            return true;
        }
        QByteArray transfer;
        QByteArray length;
        for (const auto& [name, value] : m_reply.headers) {
            if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
                transfer = value.toLower();
            } else if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
                // Repeated lengths must agree as text: "5" twice passes, "5" and "6" make the
                // reply malformed.
                if (!length.isEmpty() && length != value)
                    return false;
                length = value;
            }
        }
        // Transfer-encoding takes precedence over content-length. Unless it ends in "chunked",
        // only the close marks the end of the body.
        if (!transfer.isEmpty()) {
            m_mode = transfer.endsWith("chunked") ? BodyMode::Chunked : BodyMode::UntilClose;
        } else if (!length.isEmpty()) {
            m_length = decimalCount(length);
            if (m_length < 0)
                return false;
            m_mode = m_length == 0 ? BodyMode::None : BodyMode::Length;
        } else {
            m_mode = BodyMode::UntilClose;
        }
        return true;
    }

    void readBody() {
        switch (m_mode) {
        case BodyMode::None:
            break;
        case BodyMode::UntilClose:
            append(m_buffer);
            m_buffer.clear();
            break;
        case BodyMode::Length: {
            // With a length of 10, 4 bytes stored and 8 buffered, 6 are taken, the surplus 2 are
            // dropped and the body is complete.
            const qsizetype take = qMin<qsizetype>(m_length - m_reply.body.size(), m_buffer.size());
            const bool complete = m_reply.body.size() + take == m_length;
            if (take < m_buffer.size())
                m_buffer.truncate(take);
            append(m_buffer);
            m_buffer.clear();
            // append may have ended the exchange at the cap, and that failure must stand.
            if (complete && m_stage != Stage::Ended)
                succeed();
            break;
        }
        case BodyMode::Chunked:
            readChunks();
            break;
        }
    }

    void readChunks() {
        // Traced on "4\r\nWiki\r\n0\r\n\r\n": size 4, the data "Wiki", its empty line, size 0,
        // then the blank line that ends the trailer. The stage and m_chunkLeft are kept between
        // calls, so input may break off at any byte. The loop also stops when append ends the
        // exchange at the cap.
        while (m_stage == Stage::Body) {
            if (m_chunkStage == ChunkStage::Data) {
                const qsizetype take = qMin<qsizetype>(m_chunkLeft, m_buffer.size());
                if (take == 0)
                    return;
                append(m_buffer.left(take));
                m_buffer.remove(0, take);
                m_chunkLeft -= take;
                if (m_chunkLeft == 0)
                    m_chunkStage = ChunkStage::DataEnd;
                continue;
            }
            const qsizetype newline = m_buffer.indexOf('\n');
            if (newline < 0) {
                // Bounds a size or trailer line whose line break does not come.
                if (m_buffer.size() > maxHeadBytes)
                    fail(HttpFailure::Kind::Network, QStringLiteral("The service sent a malformed reply."));
                return;
            }
            QByteArray line = m_buffer.left(newline);
            if (line.endsWith('\r'))
                line.chop(1);
            m_buffer.remove(0, newline + 1);
            if (m_chunkStage == ChunkStage::Size) {
                // Anything after a semicolon is a chunk extension and is ignored: "1a;x=y" is 26
                // bytes.
                const qsizetype semicolon = line.indexOf(';');
                const QByteArray size = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
                // Fifteen hexadecimal digits stay below 2^60, so the count fits a qint64.
                bool ok = !size.isEmpty() && size.size() <= 15;
                const qint64 count = ok ? size.toLongLong(&ok, 16) : -1;
                if (!ok || count < 0) {
                    fail(HttpFailure::Kind::Network, QStringLiteral("The service sent a malformed reply."));
                    return;
                }
                m_chunkLeft = count;
                m_chunkStage = count == 0 ? ChunkStage::Trailer : ChunkStage::Data;
            } else if (m_chunkStage == ChunkStage::DataEnd) {
                if (!line.isEmpty()) {
                    fail(HttpFailure::Kind::Network, QStringLiteral("The service sent a malformed reply."));
                    return;
                }
                m_chunkStage = ChunkStage::Size;
            } else if (line.isEmpty()) { // the end of the trailer
                // Trailer fields before this blank line were read and dropped; they do not join
                // the reply's headers.
                succeed();
                return;
            }
        }
    }

    // Room for the announced body, so that it is not copied as it grows. The
    // announcement is the peer's word: no more than one byte past the cap, and
    // no more than a bounded first guess when there is no cap.
    void reserveBody() {
        constexpr qint64 largestFirstGuess = 64 * 1024 * 1024;
        // An announced 200 MiB without a cap reserves 64 MiB, and with a cap of 1000 it reserves
        // 1001 bytes. A larger body still grows as it arrives.
        qint64 room = qMin(m_length, largestFirstGuess);
        if (m_limits.replyCap >= 0)
            room = qMin(room, m_limits.replyCap + 1);
        m_reply.body.reserve(qsizetype(room));
    }

    // Adds body bytes, failing as soon as the body grows past the cap.
    void append(const QByteArray& bytes) {
        // The bytes are shared only when the reserved room is too small for them; otherwise the
        // reservation is kept and filled.
        if (m_reply.body.isEmpty() && m_reply.body.capacity() < bytes.size())
            m_reply.body = bytes; // shared, not copied
        else
            m_reply.body.append(bytes);
        checkCap();
    }

    // The rest of a body of known length, read from the socket straight into
    // the reply: no more than the body still to come, nor one byte past the cap.
    void readBodyFromSocket() {
        QByteArray& body = m_reply.body;
        // The byte past the cap lets checkCap see the excess. With a cap of 1000, 900 bytes
        // stored, 4000 waiting and a length of 5000, 101 are read and the exchange fails at 1001.
        qint64 wanted = qMin(m_socket->bytesAvailable(), m_length - body.size());
        if (m_limits.replyCap >= 0)
            wanted = qMin(wanted, m_limits.replyCap + 1 - body.size());
        if (wanted <= 0)
            return;
        const qsizetype had = body.size();
        body.resize(had + qsizetype(wanted));
        const qint64 read = m_socket->read(body.data() + had, wanted);
        // The read may give fewer bytes than asked, or -1 on an error; shrinking back keeps
        // unfilled bytes out of the body.
        body.resize(had + qsizetype(qMax<qint64>(read, 0)));
        checkCap();
        if (m_stage != Stage::Ended && body.size() == m_length)
            succeed();
    }

    void checkCap() {
        // A body of exactly the cap passes, and a negative cap means no limit.
        if (m_limits.replyCap >= 0 && m_reply.body.size() > m_limits.replyCap)
            fail(HttpFailure::Kind::Oversize,
                 QStringLiteral("The reply is larger than %1 bytes.").arg(m_limits.replyCap));
    }

    void succeed() { end(); }

    void fail(HttpFailure::Kind kind, const QString& description) {
        // The first outcome stands: a later failure neither replaces it nor finishes the promise
        // again.
        if (m_stage == Stage::Ended)
            return;
        m_failure.emplace(kind, description);
        end();
    }

    void end() {
        m_stage = Stage::Ended;
        m_connectTimer.stop();
        m_overallTimer.stop();
        m_inactivityTimer.stop();
        if (m_socket) {
            // Cut off before abort(), whose own `disconnected` signal would otherwise call back
            // into closedByPeer.
            disconnect(m_socket, nullptr, this, nullptr);
            m_socket->abort();
        }
        // Comes last, so that whoever waits finds the reply or the failure settled and the socket
        // closed.
        m_done.finish();
    }

    HttpRequest m_request;
    HttpLimits m_limits;
    // Null until start() makes the socket; a request refused before that ends without one.
    QTcpSocket* m_socket = nullptr;
    QTimer m_connectTimer;
    QTimer m_overallTimer;
    QTimer m_inactivityTimer;
    QByteArray m_outgoing;
    bool m_headRequest = false;
    Stage m_stage = Stage::Connecting;
    // Bytes received but not yet parsed: part of a head, of a chunk, or the body bytes that came
    // with the head.
    QByteArray m_buffer;
    HttpReply m_reply;
    BodyMode m_mode = BodyMode::None;
    // The announced body length, meaningful only in BodyMode::Length.
    qint64 m_length = 0;
    ChunkStage m_chunkStage = ChunkStage::Size;
    qint64 m_chunkLeft = 0;
    // Stays empty when the exchange succeeds; httpExchange tells the two outcomes apart by it.
    std::optional<HttpFailure> m_failure;
    QPromise<void> m_done;
};

} // namespace

// Both parameters are taken by value, because the coroutine goes on after the caller's arguments
// may be gone.
QCoro::Task<HttpReply> httpExchange(HttpRequest request, HttpLimits limits) {
    // One connection per exchange; destroying the exchange closes it, whatever the outcome.
    auto exchange = std::make_unique<Exchange>(std::move(request), limits);
    co_await exchange->future();
    // The future only says that the exchange ended, so the failure is looked up here. An HTTP
    // error status such as 404 is not a failure: it comes back as a reply.
    if (exchange->failure())
        throw *exchange->failure();
    co_return exchange->takeReply();
}
