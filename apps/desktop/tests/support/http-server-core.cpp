/*
 * Serves HTTP over TCP, one request per connection, with answers that can be delayed, split, cut
 * short or held open. The core accepts sockets and hands each to a Connection, which it owns as a
 * child object. A Connection gathers bytes in a buffer, parses the head and then the body, calls
 * the core's handler and writes what it returns. Socket signals and one timer drive this, and
 * m_stage decides what arriving bytes mean. Size limits are read from the core during parsing, and
 * a breach is answered without calling the handler.
 */
#include "support/http-server-core.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <exception>

// The first of several headers with the same name wins. A missing header and one with an empty
// value both give an empty result.
QByteArray HttpServerRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray httpReasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Unknown";
    }
}

namespace {

// HTTP allows no body with these statuses, so writeHead adds no content-length of its own for
// them.
bool hasNoBody(int status) {
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// A header value that is a plain decimal count; -1 otherwise.
qint64 decimalCount(const QByteArray& text) {
    // Eighteen digits always fit into a qint64, so the conversion below cannot overflow. The digit
    // check also turns away signs and inner spaces.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    return text.toLongLong();
}

// The end of the next line in `buffer` from `from` (index of "\n"), -1 when none yet.
qsizetype lineEnd(const QByteArray& buffer, qsizetype from) {
    return buffer.indexOf('\n', from);
}

// Accepts both CRLF and a bare LF as line end: for "a: b\r\n" the LF is at index 5, the slice
// holds "a: b\r", and the CR is cut off.
QByteArray lineAt(const QByteArray& buffer, qsizetype from, qsizetype end) {
    QByteArray line = buffer.mid(from, end - from);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

// One client connection: reads one request, answers it, closes.
class HttpServerCore::Connection : public QObject {
  public:
    Connection(QTcpSocket* socket, HttpServerCore* core) : QObject(core), m_socket(socket), m_core(core) {
        // The socket now belongs to the connection instead of the server, so deleting the
        // connection deletes its socket too.
        socket->setParent(this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Connection::proceed);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readMore);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::drop);
        connect(socket, &QTcpSocket::errorOccurred, this, &Connection::drop);
        // Bytes that arrived before readyRead was connected may not be signalled again, so they
        // are fetched here.
        readMore();
    }

  private:
    // A request moves from Head to Body or Chunks, then to Answering and Done. A refusal jumps
    // straight to Answering.
    enum class Stage { Head, Body, Chunks, Answering, Done };
    // Size, Data and DataEnd repeat for each chunk; a chunk of size zero leads to Trailer instead.
    enum class ChunkStage { Size, Data, DataEnd, Trailer };
    enum class Step { Head, Body };

    // An error and a disconnect can both be signalled for one socket, so only the first call acts.
    // Deletion is deferred because this runs inside a signal of the socket, which is deleted along
    // with the connection.
    void drop() {
        if (m_stage == Stage::Done)
            return;
        m_stage = Stage::Done;
        m_timer.stop();
        deleteLater();
    }

    void readMore() {
        if (m_stage == Stage::Answering || m_stage == Stage::Done) {
            m_socket->readAll(); // anything after the request is ignored
            return;
        }
        m_buffer.append(m_socket->readAll());
        if (m_stage == Stage::Head && !readHead())
            return;
        // These checks follow one another because readHead changes the stage: body bytes that came
        // with the head are used in the same call, and a request without a body is dispatched at
        // once, with no further signal needed.
        if (m_stage == Stage::Body)
            readBody();
        if (m_stage == Stage::Chunks)
            readChunks();
    }

    // Parses the request line and headers; false while incomplete or after a refusal.
    bool readHead() {
        // Each call scans from the start of the buffer again, as nothing is removed until the
        // empty line that ends the head has arrived.
        qsizetype from = 0;
        qsizetype headEnd = -1;
        QList<QByteArray> lines;
        while (true) {
            const qsizetype end = lineEnd(m_buffer, from);
            if (end < 0)
                break;
            QByteArray line = lineAt(m_buffer, from, end);
            from = end + 1;
            if (line.isEmpty()) {
                if (lines.isEmpty())
                    continue; // stray empty lines before a request are allowed
                headEnd = from;
                break;
            }
            lines.append(line);
        }
        // Without this check, a client that never ends its head could make the buffer grow without
        // bound.
        if (headEnd < 0) {
            if (m_buffer.size() > m_core->m_maxHeadBytes)
                refuse(431);
            return false;
        }
        // The whole head may arrive in one read and skip the check above. Only headEnd counts
        // here, since the buffer may already hold body bytes.
        if (headEnd > m_core->m_maxHeadBytes) {
            refuse(431);
            return false;
        }
        m_buffer.remove(0, headEnd);

        // There is at least one line, because headEnd is set only after a non-empty one. Splitting
        // at single spaces means a doubled space gives four parts and a 400.
        const QList<QByteArray> parts = lines.first().split(' ');
        if (parts.size() != 3 || parts[0].isEmpty() || !parts[2].startsWith("HTTP/1.") ||
            !setTarget(parts[1])) {
            refuse(400);
            return false;
        }
        m_request.method = parts[0];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            const qsizetype colon = line.indexOf(':');
            // Refuses an empty name and a line that starts with a blank, which would continue the
            // header before it.
            if (colon <= 0 || line.front() == ' ' || line.front() == '\t') {
                refuse(400);
                return false;
            }
            const QByteArray name = line.left(colon);
            if (name.contains(' ') || name.contains('\t')) {
                refuse(400);
                return false;
            }
            m_request.headers.append({name, line.mid(colon + 1).trimmed()});
        }

        const QByteArray transfer = m_request.header("transfer-encoding").trimmed().toLower();
        const QByteArray lengthText = m_request.header("content-length").trimmed();
        // Every content-length is compared with the first one, so repeats of the same number pass.
        for (const auto& [name, value] : m_request.headers) {
            if (name.compare("content-length", Qt::CaseInsensitive) == 0 && value.trimmed() != lengthText) {
                refuse(400); // two different lengths
                return false;
            }
        }
        // Chunked framing takes precedence: when both headers are present, the length is not used.
        // For "gzip, chunked" only the chunks are undone, and the handler gets the body still
        // compressed.
        if (!transfer.isEmpty()) {
            if (!transfer.endsWith("chunked")) {
                refuse(501);
                return false;
            }
            m_stage = Stage::Chunks;
        } else if (!lengthText.isEmpty()) {
            m_bodyLength = decimalCount(lengthText);
            if (m_bodyLength < 0) {
                refuse(400);
                return false;
            }
            if (m_bodyLength > m_core->m_maxBodyBytes) {
                refuse(413);
                return false;
            }
            m_stage = Stage::Body;
        } else {
            m_bodyLength = 0;
            m_stage = Stage::Body;
        }
        // A client that sends this header may hold its body back until told to go on. The declared
        // length has passed its limit by now, so a body that is too large gets 413 instead.
        if (m_stage == Stage::Chunks || m_bodyLength > 0) {
            if (m_request.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0)
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return true;
    }

    bool setTarget(const QByteArray& target) {
        QByteArray pathPart;
        QByteArray queryPart;
        if (target.startsWith('/')) {
            // The query is split off before decoding, so an encoded question mark stays in the
            // path: "/a%3Fb?x=1" gives the path "/a?b" and the query "x=1".
            const qsizetype question = target.indexOf('?');
            pathPart = question < 0 ? target : target.left(question);
            queryPart = question < 0 ? QByteArray() : target.mid(question + 1);
        } else {
            const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
            // The absolute form needs a scheme, so a bare "*" is refused.
            if (!url.isValid() || url.scheme().isEmpty())
                return false;
            pathPart = url.path(QUrl::FullyEncoded).toLatin1();
            if (pathPart.isEmpty())
                pathPart = "/";
            queryPart = url.query(QUrl::FullyEncoded).toLatin1();
        }
        m_request.target = target;
        m_request.path = QUrl::fromPercentEncoding(pathPart);
        m_request.query = QUrlQuery(QString::fromLatin1(queryPart));
        return true;
    }

    void readBody() {
        if (m_buffer.size() < m_bodyLength)
            return;
        // Bytes beyond the declared length are dropped, as the connection takes no second request.
        m_request.body = m_buffer.left(m_bodyLength);
        m_buffer.clear();
        dispatch();
    }

    // Consumes as much as the buffer allows and keeps its place in m_chunkStage and m_chunkLeft
    // between reads. "5\r\nhello\r\n0\r\n\r\n" runs through Size, Data, DataEnd, Size and Trailer,
    // then dispatches "hello".
    void readChunks() {
        while (m_stage == Stage::Chunks) {
            // Data is taken by count, not by line, because it may contain line breaks itself.
            if (m_chunkStage == ChunkStage::Data) {
                const qsizetype take = qMin<qsizetype>(m_chunkLeft, m_buffer.size());
                m_request.body.append(m_buffer.left(take));
                m_buffer.remove(0, take);
                m_chunkLeft -= take;
                if (m_chunkLeft > 0)
                    return;
                m_chunkStage = ChunkStage::DataEnd;
                continue;
            }
            const qsizetype end = lineEnd(m_buffer, 0);
            if (end < 0) {
                if (m_buffer.size() > m_core->m_maxHeadBytes)
                    refuse(400);
                return;
            }
            const QByteArray line = lineAt(m_buffer, 0, end);
            m_buffer.remove(0, end + 1);
            switch (m_chunkStage) {
            case ChunkStage::Size: {
                const qsizetype semicolon = line.indexOf(';');
                // The size is hexadecimal and may be followed by an extension, which is ignored:
                // "1a;name=v" means 26 bytes.
                const QByteArray sizeText = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
                // Fifteen hexadecimal digits take at most 60 bits, so neither the size nor its sum
                // with the body length overflows.
                bool ok = !sizeText.isEmpty() && sizeText.size() <= 15;
                const qint64 size = ok ? sizeText.toLongLong(&ok, 16) : 0;
                if (!ok || size < 0) {
                    refuse(400);
                    return;
                }
                // The announced size is checked before its data is read, so a chunk that is too
                // large is never collected.
                if (m_request.body.size() + size > m_core->m_maxBodyBytes) {
                    refuse(413);
                    return;
                }
                m_chunkLeft = size;
                m_chunkStage = size == 0 ? ChunkStage::Trailer : ChunkStage::Data;
                break;
            }
            case ChunkStage::DataEnd:
                if (!line.isEmpty()) {
                    refuse(400);
                    return;
                }
                m_chunkStage = ChunkStage::Size;
                break;
            case ChunkStage::Trailer:
                if (line.isEmpty()) {
                    m_buffer.clear();
                    dispatch();
                    return;
                }
                break; // trailer fields are ignored
            case ChunkStage::Data:
                break;
            }
        }
    }

    void dispatch() {
        // Set before the handler runs, so that readMore discards whatever else the client sends.
        m_stage = Stage::Answering;
        HttpServerResponse response;
        // An exception must not pass through Qt's signal delivery, so it becomes a 500 answer.
        try {
            response = m_core->m_handler(m_request);
        } catch (const std::exception& e) {
            response = HttpServerResponse{};
            response.status = 500;
            response.headers = {{"content-type", "text/plain; charset=utf-8"}};
            response.body = "The handler failed: " + QByteArray(e.what());
        } catch (...) {
            response = HttpServerResponse{};
            response.status = 500;
        }
        answer(response);
    }

    void refuse(int status) {
        m_stage = Stage::Answering;
        HttpServerResponse response;
        response.status = status;
        answer(response);
    }

    void answer(const HttpServerResponse& response) {
        m_response = response;
        // The stage stays at Answering with no timer running, so the client waits until it
        // disconnects or the core is closed.
        if (m_response.silent)
            return;
        if (m_response.dropWithoutAnswer) {
            m_sendLimit = 0;
            m_end = End::Close;
            finishAnswer();
            return;
        }
        // An answer to HEAD sends no body, yet writeHead still announces the length of the full
        // one.
        const qsizetype size = m_request.method == "HEAD" ? 0 : m_response.body.size();
        m_sendLimit = size;
        m_end = End::Finish;
        if (m_response.closeAfterBodyBytes >= 0 && m_response.closeAfterBodyBytes < m_sendLimit) {
            m_sendLimit = m_response.closeAfterBodyBytes;
            m_end = End::Close;
        }
        // The smaller limit wins, and on a tie the close stays. With a body of 100 bytes, a close
        // after 40 and a stall after 10, ten bytes go out and the connection then hangs.
        if (m_response.stallAfterBodyBytes >= 0 && m_response.stallAfterBodyBytes < m_sendLimit) {
            m_sendLimit = m_response.stallAfterBodyBytes;
            m_end = End::Stall;
        }
        m_step = Step::Head;
        if (m_response.delay.count() > 0)
            m_timer.start(m_response.delay);
        else
            proceed();
    }

    // Writes the next part of the answer, pausing between parts as asked.
    void proceed() {
        // The head and the first body part go out in one pass; a delay applies before the head and
        // between body parts. A ten-byte body with a chunk size of 4 is written as 4, 4 and 2
        // bytes.
        while (m_stage == Stage::Answering) {
            if (m_step == Step::Head) {
                writeHead();
                m_step = Step::Body;
            } else {
                if (m_sent >= m_sendLimit) {
                    finishAnswer();
                    return;
                }
                const qsizetype step = m_response.chunkSize > 0 ? m_response.chunkSize : m_sendLimit;
                const qsizetype count = qMin(step, m_sendLimit - m_sent);
                m_socket->write(m_response.body.constData() + m_sent, count);
                m_sent += count;
                if (m_sent >= m_sendLimit) {
                    finishAnswer();
                    return;
                }
                if (m_response.delay.count() > 0) {
                    m_timer.start(m_response.delay);
                    return;
                }
            }
        }
    }

    void writeHead() {
        const QByteArray reason =
            m_response.reason.isEmpty() ? httpReasonPhrase(m_response.status) : m_response.reason;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_response.status) + ' ' + reason + "\r\n";
        bool hasLength = false;
        // A content-length given by the handler is sent as it is, even if it does not match the
        // body.
        for (const auto& [name, value] : m_response.headers) {
            hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
            head += name + ": " + value + "\r\n";
        }
        // Announces the full body even when m_sendLimit is lower, so the client can tell that an
        // answer was cut short.
        if (!hasLength && !hasNoBody(m_response.status))
            head += "content-length: " + QByteArray::number(m_response.body.size()) + "\r\n";
        head += "connection: close\r\n\r\n";
        m_socket->write(head);
    }

    void finishAnswer() {
        // The socket stays open and the stage stays at Answering; drop cleans up once the client
        // leaves.
        if (m_end == End::Stall)
            return;
        // Done comes before the disconnect, so that drop ignores the signal it causes. Qt still
        // sends the bytes already written before it closes the socket.
        m_stage = Stage::Done;
        m_socket->disconnectFromHost();
        // A socket that is already unconnected sends no further signal, so deletion is scheduled
        // here.
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
        else
            connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

    enum class End { Finish, Close, Stall };

    QTcpSocket* m_socket;
    HttpServerCore* m_core;
    QTimer m_timer;
    Stage m_stage = Stage::Head;
    QByteArray m_buffer;
    HttpServerRequest m_request;
    qint64 m_bodyLength = 0;
    ChunkStage m_chunkStage = ChunkStage::Size;
    qint64 m_chunkLeft = 0;
    HttpServerResponse m_response;
    Step m_step = Step::Head;
    // Counts body bytes only, not the head; m_sent never passes it, and it never exceeds the
    // body's size.
    qsizetype m_sendLimit = 0;
    qsizetype m_sent = 0;
    End m_end = End::Finish;
};

HttpServerCore::HttpServerCore(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &HttpServerCore::accept);
}

HttpServerCore::~HttpServerCore() {
    // Connections use the core's handler and limits through a plain pointer, so they are deleted
    // before those members are destroyed.
    close();
}

// With port 0 the system picks a free port, which port() then reports.
bool HttpServerCore::listen(const QHostAddress& address, quint16 port) {
    return m_server->listen(address, port);
}

quint16 HttpServerCore::port() const {
    return m_server->serverPort();
}

QString HttpServerCore::errorString() const {
    return m_server->errorString();
}

void HttpServerCore::close() {
    m_server->close();
    // Works on a copy, because each deletion changes the list of children. The server object is
    // kept, so listen can be called again.
    const QList<QObject*> children = this->children();
    for (QObject* child : children) {
        if (child != m_server)
            delete child;
    }
}

// Connections read the limits as they parse, so a change also affects requests still being
// received.
void HttpServerCore::setLimits(qsizetype maxHeadBytes, qsizetype maxBodyBytes) {
    m_maxHeadBytes = maxHeadBytes;
    m_maxBodyBytes = maxBodyBytes;
}

void HttpServerCore::accept() {
    // Several clients may be waiting behind one signal, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        new Connection(socket, this);
}
