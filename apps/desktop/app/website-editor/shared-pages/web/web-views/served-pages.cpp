/*
 * Keeps HTML in memory under one-time addresses: offer stores the bytes and returns the URL to
 * load, a GET for exactly that URL takes the entry out, and withdraw drops one that was never
 * fetched.
 */
#include "website-editor/shared-pages/web/web-views/served-pages.h"

#include <QBuffer>
#include <QUuid>
#include <QWebEngineUrlRequestJob>

bool fitsInHtmlString(const QByteArray& html) {
    // The encoded length counts: 700,000 "<" characters become 2,100,000 as "%3C", past the limit
    // of 2,097,152.
    constexpr qsizetype maxUrlLength = 2 * 1024 * 1024;
    static const QByteArray prefix = QByteArrayLiteral("data:text/html;charset=UTF-8,");
    return prefix.size() + html.toPercentEncoding().size() <= maxUrlLength;
}

PageServer::PageServer(QByteArray scheme, QString host, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_scheme(std::move(scheme)), m_host(std::move(host)) {}

QUrl PageServer::offer(QByteArray html) {
    QUrl url;
    url.setScheme(QString::fromLatin1(m_scheme));
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (m_host.isEmpty()) {
        url.setPath(id);
    } else {
        url.setHost(m_host);
        url.setPath(QLatin1Char('/') + id);
    }
    m_pages.insert(url, std::move(html));
    return url;
}

void PageServer::withdraw(const QUrl& url) {
    m_pages.remove(url);
}

void PageServer::requestStarted(QWebEngineUrlRequestJob* job) {
    const auto it = m_pages.find(job->requestUrl());
    if (it == m_pages.end() || job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* body = new QBuffer(job);
    body->setData(*it);
    body->open(QIODevice::ReadOnly);
    // The buffer holds the bytes itself, so the entry can go before the engine reads the reply.
    m_pages.erase(it);
    job->reply(QByteArrayLiteral("text/html"), body);
}
