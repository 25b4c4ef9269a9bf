/*
 * Sends a ServiceRequest through three layers, each calling the one below. storeExchange applies a
 * store's recipe and turns a rejected session into an exception, clientExchange rewords
 * HttpFailure, and serviceExchange checks the address and builds the HttpRequest. The reply comes
 * back up the same path, and only storeExchange looks at its status.
 */
#include "foundation/service-request.h"

#include "foundation/errors.h"
#include "foundation/settings.h"

namespace {

// Every name and value percent-encoded whole ("+", "&" and "=" included).
QByteArray formBody(const QList<QPair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // Even an empty name and value leave "=" behind, so the body is empty only before the
        // first field.
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace

QCoro::Task<HttpReply> serviceExchange(ServiceRequest request, HttpLimits limits) {
    if (!isSecureServiceUrl(request.base))
        throw HttpFailure(
            HttpFailure::Kind::Insecure,
            QStringLiteral("The service address is not https or loopback, so nothing was sent."));
    HttpRequest http;
    http.method = std::move(request.method);
    http.url = request.keepBasePath ? serviceUrlUnderBase(request.base, request.path)
                                    : serviceUrl(request.base, request.path);
    http.bearerToken = std::move(request.token);
    // One body at most is sent: raw bytes win over JSON, and JSON over form fields.
    if (request.rawBody) {
        http.body = std::move(request.rawBody);
    } else if (request.body) {
        http.body = encodeJson(*request.body);
    } else if (!request.form.isEmpty()) {
        http.body = formBody(request.form);
        http.contentType = "application/x-www-form-urlencoded";
    }
    // Runs after the form type is set, so an explicit type replaces it; an empty text counts as
    // explicit, since only its presence is tested.
    if (request.contentType)
        http.contentType = std::move(*request.contentType);
    http.headers = std::move(request.headers);
    http.userAgent = std::move(request.userAgent);
    http.readBodyOf = std::move(request.readBodyOf);
    co_return co_await httpExchange(std::move(http), limits);
}

QCoro::Task<HttpReply> clientExchange(ServiceRequest request, HttpLimits limits,
                                      ExchangeFailureSentences sentences) {
    try {
        QCoro::Task<HttpReply> exchange = serviceExchange(std::move(request), limits);
        // Awaited inside the try: handing the task back unawaited would let its HttpFailure bypass
        // the catch below.
        co_return co_await std::move(exchange);
    } catch (const HttpFailure& failure) {
        if (failure.kind() == HttpFailure::Kind::Insecure)
            throw StateError(sentences.insecure);
        if (failure.kind() == HttpFailure::Kind::Oversize)
            throw StateError(sentences.oversize);
        throw PlatformError(failure.description());
    }
}

QCoro::Task<HttpReply> storeExchange(ServiceRequest request, StoreRecipe recipe) {
    // An empty recipe list leaves the request's own list in force.
    if (!recipe.readBodyOf.isEmpty())
        request.readBodyOf = std::move(recipe.readBodyOf);
    QCoro::Task<HttpReply> exchange = clientExchange(std::move(request), recipe.limits, std::move(recipe.failures));
    HttpReply reply = co_await std::move(exchange);
    if (recipe.rejectedSession && (reply.status == 401 || reply.status == 403))
        throw OpsAuthException(*recipe.rejectedSession);
    co_return reply;
}
