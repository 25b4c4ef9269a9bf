#pragma once

#include "json-values.h"
#include "support/http-server-core.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

using RouteHandler = std::function<HttpServerResponse(const HttpServerRequest&)>;

// The routes of one stand-in service, by method and path. A path without a
// route gets 404 and a known path with another method 405, both as JSON.
// Every answered request is reported to the log as "<service> <method> <path>
// <status>": never a query, a header or a body.
class RouteTable {
  public:
    using Log = std::function<void(const QString& line)>;
    RouteTable(QString service, Log log);

    void add(const QByteArray& method, const QString& path, RouteHandler handler);
    // Answers paths of as many segments as `pattern`, where a "*" segment stands
    // for any one non-empty segment ("/sandbox/trips/*/*"), that have no exact
    // route; the first pattern added wins. They come before the prefixes.
    void addPattern(const QByteArray& method, const QString& pattern, RouteHandler handler);
    // Answers paths that start with `prefix` and have no exact route or pattern; the longest prefix wins.
    void addPrefix(const QByteArray& method, const QString& prefix, RouteHandler handler);

    HttpServerResponse dispatch(const HttpServerRequest& request) const;

  private:
    const RouteHandler* patternRoute(const HttpServerRequest& request) const;

    QString m_service;
    Log m_log;
    QHash<QString, QHash<QByteArray, RouteHandler>> m_routes; // path -> method -> handler
    QList<std::tuple<QByteArray, QStringList, RouteHandler>> m_patterns;
    QList<std::tuple<QByteArray, QString, RouteHandler>> m_prefixes;
};

// A JSON reply with this status.
HttpServerResponse jsonReply(int status, const Json& body);
// {"error": code, "message": message}
HttpServerResponse errorReply(int status, const char* code, const QString& message);
// 404 "not_found": "No such endpoint."
HttpServerResponse noSuchEndpointReply();
// 409 "version_conflict" for a save whose expected version is not the present one:
// "<what> changed since the expected version."
HttpServerResponse versionConflictReply(const QString& what);
// 500 "state_not_kept": a change was made but could not be written to the state folder.
HttpServerResponse stateNotKeptReply();
// The request body as a JSON object; none when it is not valid UTF-8 JSON or not an object.
std::optional<Json> jsonObjectBody(const HttpServerRequest& request);
// The bearer token of the "authorization" header; empty when there is none.
QString bearerToken(const HttpServerRequest& request);
