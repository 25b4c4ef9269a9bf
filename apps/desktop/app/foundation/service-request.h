#pragma once

#include "foundation/http-exchange.h"
#include "foundation/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

// One request to a service of the console (a JSON body, form fields for an
// OAuth token endpoint, or raw bytes where a client sends a file), sent the way
// every remote client sends it. Each client keeps its own limits, its status
// switch, its sentences and its contract checks; only these mechanics are shared.
struct ServiceRequest {
    QByteArray method = "GET";
    // The service's base URL; `path` (an absolute path, possibly with a query) replaces its
    // path, or is appended to it when `keepBasePath` is set.
    QUrl base;
    QString path;
    // Bearer token; empty sends none.
    QString token{};
    // The body as compact UTF-8 JSON; none sends no body.
    std::optional<Json> body{};
    // Form fields sent as an "application/x-www-form-urlencoded" body, in this
    // order, when there is no JSON body.
    QList<QPair<QString, QString>> form{};
    // Raw body bytes, sent as they are in place of `body` or `form`.
    std::optional<QByteArray> rawBody{};
    // The "content-type" header: none sends the body's own ("application/json;
    // charset=utf-8", or the form type for form fields), an empty text sends none.
    std::optional<QByteArray> contentType{};
    // Further headers, sent after the standard ones. Names and values must not hold line breaks.
    QList<QPair<QByteArray, QByteArray>> headers{};
    // The "user-agent" header; empty sends none.
    QByteArray userAgent = defaultUserAgent;
    // Status first (see HttpRequest::readBodyOf): the statuses whose body is read; empty reads every body.
    QList<int> readBodyOf{};
    // Keep the base URL's own path and append `path` to it (serviceUrlUnderBase) rather
    // than replace it (serviceUrl).
    bool keepBasePath = false;
};

// Sends `request` with `limits` through httpExchange and yields the reply, or
// throws HttpFailure. A password or token never travels in the clear: when
// `base` is neither https nor plain http to a loopback host
// (isSecureServiceUrl), nothing is sent and HttpFailure::Kind::Insecure is thrown.
// Inside a coroutine, make the request a named value before the co_await: GCC 12
// destroys a braced temporary of a co_await expression twice.
QCoro::Task<HttpReply> serviceExchange(ServiceRequest request, HttpLimits limits);

// What a client says when its exchange failed before it could read a status:
// nothing was sent because the address may not carry the session, or the reply
// grew past the client's cap.
struct ExchangeFailureSentences {
    QString insecure;
    QString oversize;
};

// serviceExchange with the failures in the client's words: an insecure address
// and an oversize reply become StateError with the client's sentence, any other
// failure becomes PlatformError with the platform's description.
QCoro::Task<HttpReply> clientExchange(ServiceRequest request, HttpLimits limits,
                                      ExchangeFailureSentences sentences);

// How one store of the console exchanges with its service: its limits (the
// reply cap among them), what it says when the exchange failed before a status
// could be read, which statuses' bodies it reads at all (status first), and,
// where it has one, its sentence for a session the service rejects. Each store
// keeps its own values; storeExchange applies them in one order for all.
struct StoreRecipe {
    HttpLimits limits;
    ExchangeFailureSentences failures;
    // The statuses whose body is read (ServiceRequest::readBodyOf); empty reads every body.
    QList<int> readBodyOf{};
    // The OpsAuthException sentence of a 401 or 403 reply; none leaves those
    // statuses to the store's own switch.
    std::optional<QString> rejectedSession{};
};

// clientExchange of `request` with the recipe: nothing is sent to an address
// that may not carry the session (the recipe's sentence), a reply past the cap
// fails with the recipe's sentence, only the listed statuses' bodies are read,
// and a 401 or 403 throws OpsAuthException with the recipe's sentence before
// anything of the reply is used. Every other status is the store's to switch on.
QCoro::Task<HttpReply> storeExchange(ServiceRequest request, StoreRecipe recipe);
