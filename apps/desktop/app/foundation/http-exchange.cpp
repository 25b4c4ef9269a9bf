#include "foundation/http-exchange.h"

#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <qcoro/qcorofuture.h>

HttpFailure::HttpFailure(Kind kind, QString description)
    : m_kind(kind), m_description(std::move(description)), m_what(m_description.toStdString()) {}

const char* HttpFailure::what() const noexcept { return m_what.c_str(); }

QByteArray HttpReply::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QUrl serviceUrl(const QUrl& base, const QString& path) {
    QUrl url = base;
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    url.setPath(query < 0 ? path : path.left(query));
    url.setQuery(query < 0 ? QString() : path.mid(query + 1));
    url.setFragment(QString());
    return url;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {

// Watches one reply: reads the body as it arrives, enforces the cap and the
// two time-outs, and ends the wait exactly once.
class ExchangeWatch : public QObject {
public:
    ExchangeWatch(QNetworkReply* reply, const HttpLimits& limits) : m_reply(reply), m_cap(limits.replyCap) {
        m_done.start();
        m_connect.setSingleShot(true);
        m_overall.setSingleShot(true);
        connect(&m_connect, &QTimer::timeout, this, [this, limits] {
            fail(HttpFailure::Kind::ConnectTimedOut,
                 QStringLiteral("The connection was not made within %1 seconds.")
                     .arg(QString::number(limits.connectTimeout.count() / 1000.0)));
        });
        connect(&m_overall, &QTimer::timeout, this, [this, limits] {
            fail(HttpFailure::Kind::TimedOut, QStringLiteral("The request did not complete within %1 seconds.")
                                                  .arg(QString::number(limits.overallTimeout.count() / 1000.0)));
        });
        connect(reply, &QNetworkReply::requestSent, &m_connect, &QTimer::stop);
        connect(reply, &QNetworkReply::readyRead, this, &ExchangeWatch::readAvailable);
        connect(reply, &QNetworkReply::finished, this, &ExchangeWatch::finished);
        m_connect.start(limits.connectTimeout);
        m_overall.start(limits.overallTimeout);
    }

    QFuture<void> future() { return m_done.future(); }
    const std::optional<HttpFailure>& failure() const { return m_failure; }
    QByteArray takeBody() { return std::move(m_body); }

private:
    void readAvailable() {
        if (m_ended)
            return;
        m_body.append(m_reply->readAll());
        if (m_cap >= 0 && m_body.size() > m_cap)
            fail(HttpFailure::Kind::Oversize, QStringLiteral("The reply is larger than %1 bytes.").arg(m_cap));
    }

    void finished() {
        if (m_ended)
            return;
        readAvailable();
        if (m_ended)
            return;
        const QNetworkReply::NetworkError error = m_reply->error();
        const bool hasStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        // Errors that stand for an HTTP status are replies like any other; a
        // connection that broke (also after the status line) is a failure.
        const bool transportError = error != QNetworkReply::NoError &&
                                    (int(error) < 200 || error == QNetworkReply::ProtocolUnknownError ||
                                     error == QNetworkReply::ProtocolFailure || !hasStatus);
        if (transportError) {
            fail(HttpFailure::Kind::Network, m_reply->errorString());
            return;
        }
        end();
    }

    void fail(HttpFailure::Kind kind, const QString& description) {
        if (m_ended)
            return;
        m_failure.emplace(kind, description);
        end();
        m_reply->abort();
    }

    void end() {
        m_ended = true;
        m_connect.stop();
        m_overall.stop();
        disconnect(m_reply, nullptr, this, nullptr);
        m_done.finish();
    }

    QNetworkReply* m_reply;
    qint64 m_cap;
    QTimer m_connect;
    QTimer m_overall;
    QByteArray m_body;
    std::optional<HttpFailure> m_failure;
    QPromise<void> m_done;
    bool m_ended = false;
};

} // namespace

QCoro::Task<HttpReply> httpExchange(HttpRequest request, HttpLimits limits) {
    // One manager per exchange; destroying it closes its connections, whatever the outcome.
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setAutoDeleteReplies(false);

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setRawHeader("user-agent", request.userAgent);
    if (!request.contentType.isEmpty())
        networkRequest.setRawHeader("content-type", request.contentType);
    if (!request.bearerToken.isEmpty())
        networkRequest.setRawHeader("authorization", "Bearer " + request.bearerToken.toUtf8());
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply> reply(
        request.body ? manager->sendCustomRequest(networkRequest, request.method, *request.body)
                     : manager->sendCustomRequest(networkRequest, request.method));
    auto watch = std::make_unique<ExchangeWatch>(reply.get(), limits);
    co_await watch->future();

    if (watch->failure())
        throw *watch->failure();
    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = watch->takeBody();
    for (const auto& pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    co_return result;
}
