#include "foundation/service-request.h"

#include "foundation/settings.h"

QCoro::Task<HttpReply> serviceExchange(ServiceRequest request, HttpLimits limits) {
    if (!isSecureServiceUrl(request.base))
        throw HttpFailure(
            HttpFailure::Kind::Insecure,
            QStringLiteral("The service address is not https or loopback, so nothing was sent."));
    HttpRequest http;
    http.method = std::move(request.method);
    http.url = serviceUrl(request.base, request.path);
    http.bearerToken = std::move(request.token);
    if (request.body)
        http.body = encodeJson(*request.body);
    co_return co_await httpExchange(std::move(http), limits);
}
