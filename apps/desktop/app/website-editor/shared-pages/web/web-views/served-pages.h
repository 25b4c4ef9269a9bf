#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// Pages the views load from memory. QWebEnginePage::setHtml loads a page as a
// percent-encoded data: URL, and the engine refuses URLs longer than 2 MB: a
// longer page is served through a URL scheme of the plugin's own instead.

// True when `html` can be loaded with QWebEnginePage::setHtml.
bool fitsInHtmlString(const QByteArray& html);

// Serves each offered page once, at an address nobody can guess, to the
// navigation that loads it; then forgets it. Anything else it is asked for fails.
class PageServer : public QWebEngineUrlSchemeHandler {
  public:
    // Pages at `scheme`:<id>, or at `scheme`://`host`/<id> when `host` is not
    // empty (a scheme registered with the host syntax).
    PageServer(QByteArray scheme, QString host, QObject* parent);

    QUrl offer(QByteArray html);
    void withdraw(const QUrl& url);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    QByteArray m_scheme;
    QString m_host;
    QHash<QUrl, QByteArray> m_pages;
};
