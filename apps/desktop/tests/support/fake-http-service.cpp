/*
 * Answers HTTP requests on a loopback port with scripted or computed responses and keeps a record
 * of what arrived. HttpServerCore does the socket work and hands each request to the callback set
 * in the constructor. The callback records it, emits requestReceived, then looks for an exact
 * route, then the longest matching prefix, and falls back to 404. The chosen FakeResponse is
 * turned into the core's own response type on the way out. Routes and records share one Private
 * object, so both can change between requests.
 */
#include "support/fake-http-service.h"

#include "support/http-server-core.h"

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Returns the first match when a name was sent twice. An empty result can also mean a header sent
// with an empty value; hasHeader() tells the two apart.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Leaves contentType at its default, application/json. The text is sent as given, so a test can
// also answer with malformed JSON.
FakeResponse FakeResponse::json(int status, const QByteArray& jsonText) {
    FakeResponse response;
    response.status = status;
    response.body = jsonText;
    return response;
}

FakeResponse FakeResponse::text(int status, const QByteArray& body, const QByteArray& contentType) {
    FakeResponse response;
    response.status = status;
    response.body = body;
    response.contentType = contentType;
    return response;
}

FakeResponse FakeResponse::redirect(int status, const QByteArray& location) {
    FakeResponse response;
    response.status = status;
    response.contentType = "text/plain";
    response.body = "Moved to " + location;
    response.headers.append({"location", location});
    return response;
}

namespace {

struct Route {
    QList<FakeResponse> responses; // scripted answers, the last repeats
    // Counts the answers given so far and may run past the end of the list; answer() limits it to
    // the last index. With three responses the requests get 0, 1, 2, 2 and so on.
    qsizetype next = 0;
    FakeHttpService::Handler handler;

    FakeResponse answer(const RecordedRequest& request) {
        // A handler takes precedence, and `responses` stays empty on such a route. Without a
        // handler the list needs at least one entry.
        if (handler)
            return handler(request);
        const FakeResponse& response = responses.at(qMin(next, responses.size() - 1));
        ++next;
        return response;
    }
};

// Builds keys such as "GET /website/media". Method and path are compared exactly, including case,
// and the query plays no part.
QByteArray routeKey(const QByteArray& method, const QString& path) {
    return method + ' ' + path.toUtf8();
}

HttpServerResponse serverResponse(const FakeResponse& fake) {
    HttpServerResponse response;
    response.status = fake.status;
    response.reason = fake.reason;
    if (!fake.contentType.isEmpty())
        response.headers.append({"content-type", fake.contentType});
    // Added after content-type without looking for duplicates, so a content-type among these
    // headers is sent besides the one from contentType.
    response.headers.append(fake.headers);
    response.body = fake.body;
    response.chunkSize = fake.chunkSize;
    response.delay = fake.delay;
    response.silent = fake.silent;
    response.dropWithoutAnswer = fake.dropWithoutAnswer;
    response.closeAfterBodyBytes = fake.closeAfterBodyBytes;
    response.stallAfterBodyBytes = fake.stallAfterBodyBytes;
    return response;
}

} // namespace

struct FakeHttpService::Private {
    std::unique_ptr<HttpServerCore> core;
    QHash<QByteArray, Route> routes;
    // Prefix routes by method; the longest matching prefix answers.
    QList<std::tuple<QByteArray, QString, Handler>> prefixes;
    QList<RecordedRequest> requests;
};

FakeHttpService::FakeHttpService(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {
    d->core = std::make_unique<HttpServerCore>([this](const HttpServerRequest& received) {
        RecordedRequest request;
        request.method = received.method;
        request.target = received.target;
        request.path = received.path;
        request.query = received.query;
        request.headers = received.headers;
        request.body = received.body;
        // Recorded before an answer is looked up, so requests that end in 404 or a dropped
        // connection are in requests() too.
        d->requests.append(request);
        // A directly connected slot runs before the route lookup below, so a route it sets already
        // applies to this request.
        emit requestReceived(request);

        const auto exact = d->routes.find(routeKey(request.method, request.path));
        if (exact != d->routes.end())
            return serverResponse(exact->answer(request));
        const Handler* best = nullptr;
        // Starts below zero so that an empty prefix, of length 0, can still match as a catch-all.
        // For "/a/b/c" the prefixes "/a/" and "/a/b/" have lengths 3 and 5, and the second answers
        // whatever the order they were added in.
        qsizetype bestLength = -1;
        for (const auto& [method, prefix, handler] : d->prefixes) {
            if (method == request.method && request.path.startsWith(prefix) && prefix.size() > bestLength) {
                best = &handler;
                bestLength = prefix.size();
            }
        }
        if (best)
            return serverResponse((*best)(request));
        return serverResponse(FakeResponse::json(404, R"({"error":"not_found"})"));
    });
    // Port 0 lets the system pick a free port, which port() and url() report afterwards.
    if (!d->core->listen(QHostAddress::LocalHost, 0))
        qFatal("The fake HTTP service cannot listen: %s", qPrintable(d->core->errorString()));
}

FakeHttpService::~FakeHttpService() = default;

QUrl FakeHttpService::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

quint16 FakeHttpService::port() const {
    return d->core->port();
}

// Replacing a route also replaces its counter, so the new sequence starts from its first answer
// even if the old one was partly used.
void FakeHttpService::route(const QByteArray& method, const QString& path, QList<FakeResponse> responses) {
    Q_ASSERT(!responses.isEmpty());
    Route route;
    route.responses = std::move(responses);
    d->routes.insert(routeKey(method, path), std::move(route));
}

void FakeHttpService::route(const QByteArray& method, const QString& path, FakeResponse response) {
    route(method, path, QList<FakeResponse>{std::move(response)});
}

void FakeHttpService::route(const QByteArray& method, const QString& path, Handler handler) {
    Route route;
    route.handler = std::move(handler);
    d->routes.insert(routeKey(method, path), std::move(route));
}

void FakeHttpService::routePrefix(const QByteArray& method, const QString& prefix, Handler handler) {
    // Drops an earlier entry for the same method and prefix. The lookup keeps the first of equally
    // long matches, so the old handler would otherwise go on answering.
    d->prefixes.removeIf(
        [&](const auto& entry) { return std::get<0>(entry) == method && std::get<1>(entry) == prefix; });
    d->prefixes.append({method, prefix, std::move(handler)});
}

// Refers to the live list, which grows as requests arrive and is emptied by clearRequests(); the
// overload below returns a copy.
const QList<RecordedRequest>& FakeHttpService::requests() const {
    return d->requests;
}

QList<RecordedRequest> FakeHttpService::requests(const QByteArray& method, const QString& path) const {
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : d->requests) {
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

// Forgets the records only; routes stay, and their sequences go on from where they were.
void FakeHttpService::clearRequests() {
    d->requests.clear();
}

quint16 FakeHttpService::refusedPort() {
    // A socket bound to a loopback port but never listening: connections to it
    // are refused, and no one else can take the port while this process lives.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            qFatal("No socket for a refused port.");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel picks the port at bind(), and getsockname() then writes it back into
        // `address`.
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("Cannot bind a refused port.");
        return quint16(ntohs(address.sin_port)); // the socket stays open for the life of the process
    }();
    return port;
}
