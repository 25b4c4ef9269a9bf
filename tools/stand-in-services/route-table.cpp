/*
 * Picks the handler for a request and builds the JSON replies the handlers share. dispatch() tries
 * exact paths first, then patterns in the order they were added, then the longest fitting prefix,
 * and logs one line once the status is known. Register routes before dispatching, because the
 * lookups work with pointers into the lists.
 */
#include "route-table.h"

namespace {

// The request's path as sent, with anything unprintable replaced, for the log.
QString loggedPath(const HttpServerRequest& request) {
    const qsizetype query = request.target.indexOf('?');
    QByteArray path = query < 0 ? request.target : request.target.left(query);
    // Spaces and control characters become "?", and so do bytes above 0x7e, whether char is signed
    // or not, so a path cannot break the log line.
    for (char& c : path) {
        if (c < 0x21 || c > 0x7e)
            c = '?';
    }
    return QString::fromLatin1(path);
}

} // namespace

RouteTable::RouteTable(QString service, Log log) : m_service(std::move(service)), m_log(std::move(log)) {}

void RouteTable::add(const QByteArray& method, const QString& path, RouteHandler handler) {
    // Adding the same method and path again replaces the earlier handler.
    m_routes[path].insert(method, std::move(handler));
}

void RouteTable::addPattern(const QByteArray& method, const QString& pattern, RouteHandler handler) {
    m_patterns.append({method, pattern.split(QLatin1Char('/')), std::move(handler)});
}

void RouteTable::addPrefix(const QByteArray& method, const QString& prefix, RouteHandler handler) {
    m_prefixes.append({method, prefix, std::move(handler)});
}

const RouteHandler* RouteTable::patternRoute(const HttpServerRequest& request) const {
    const QStringList segments = request.path.split(QLatin1Char('/'));
    for (const auto& [method, pattern, handler] : m_patterns) {
        if (method != request.method || pattern.size() != segments.size())
            continue;
        bool fits = true;
        for (qsizetype i = 0; fits && i < pattern.size(); ++i)
            fits = pattern[i] == QLatin1String("*") ? !segments[i].isEmpty() : pattern[i] == segments[i];
        if (fits)
            return &handler;
    }
    return nullptr;
}

HttpServerResponse RouteTable::dispatch(const HttpServerRequest& request) const {
    HttpServerResponse response;
    const auto exact = m_routes.constFind(request.path);
    // A path known here does not fall through to patterns or prefixes. A GET on a path that has
    // only a POST route gets 405, even when a GET prefix "/" exists.
    if (exact != m_routes.constEnd()) {
        const auto handler = exact->constFind(request.method);
        response =
            handler != exact->constEnd()
                ? (*handler)(request)
                : errorReply(405, "method_not_allowed", QStringLiteral("This method is not allowed here."));
    } else if (const RouteHandler* pattern = patternRoute(request)) {
        response = (*pattern)(request);
    } else {
        const RouteHandler* best = nullptr;
        // Starting at -1 lets even an empty prefix win, and the strict comparison below keeps the
        // first added of two equally long ones.
        qsizetype bestLength = -1;
        for (const auto& [method, prefix, handler] : m_prefixes) {
            if (method == request.method && request.path.startsWith(prefix) && prefix.size() > bestLength) {
                best = &handler;
                bestLength = prefix.size();
            }
        }
        response =
            best ? (*best)(request) : noSuchEndpointReply();
    }
    if (m_log) {
        m_log(QStringLiteral("%1 %2 %3 %4")
                  .arg(m_service, QString::fromLatin1(request.method), loggedPath(request))
                  .arg(response.status));
    }
    return response;
}

HttpServerResponse jsonReply(int status, const Json& body) {
    HttpServerResponse response;
    response.status = status;
    response.headers.append({QByteArray("content-type"), QByteArray("application/json; charset=utf-8")});
    const std::string text = body.dump();
    response.body = QByteArray(text.data(), qsizetype(text.size()));
    return response;
}

HttpServerResponse errorReply(int status, const char* code, const QString& message) {
    Json body = Json::object();
    body["error"] = code;
    body["message"] = message.toStdString();
    return jsonReply(status, body);
}

HttpServerResponse noSuchEndpointReply() {
    return errorReply(404, "not_found", QStringLiteral("No such endpoint."));
}

HttpServerResponse versionConflictReply(const QString& what) {
    return errorReply(409, "version_conflict", what + QStringLiteral(" changed since the expected version."));
}

HttpServerResponse stateNotKeptReply() {
    return errorReply(500, "state_not_kept",
                      QStringLiteral("The change was made but could not be kept in the state folder."));
}

std::optional<Json> jsonObjectBody(const HttpServerRequest& request) {
    // A parse error and a value that is not an object both end at the nullopt below, so callers
    // need no handling of their own.
    try {
        Json body = Json::parse(request.body.constBegin(), request.body.constEnd());
        if (body.is_object())
            return body;
    } catch (const Json::exception&) {
    }
    return std::nullopt;
}

QString bearerToken(const HttpServerRequest& request) {
    const QByteArray value = request.header("authorization");
    // "Bearer " has 7 characters, so a value of 7 or fewer holds no token. The scheme is matched
    // in any case, the token is passed on unchanged.
    if (value.size() <= 7 || value.left(7).compare("bearer ", Qt::CaseInsensitive) != 0)
        return {};
    return QString::fromUtf8(value.mid(7));
}
