// A stand-in for Google Chrome or Chromium in tests.
//
// Every start appends one line to the file named by TARNWICK_FAKE_BROWSER_LOG:
// the JSON array of its arguments. With TARNWICK_FAKE_BROWSER_FOLLOW=1 it also
// opens the last argument that is an http or https URL, following up to 10
// redirects, so that a sign-in's loopback redirect reaches the waiting console;
// only loopback hosts are ever contacted. The exit code is
// TARNWICK_FAKE_BROWSER_EXIT (default 0).

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <functional>

namespace {

constexpr int maxRedirects = 10;

bool isLoopback(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

void record(const QStringList& arguments) {
    const QString path = qEnvironmentVariable("TARNWICK_FAKE_BROWSER_LOG");
    if (path.isEmpty())
        return;
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "fake-browser: cannot write %s\n", qPrintable(path));
        return;
    }
    log.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
}

// Opens `url` and follows its redirects; calls `done` at the end.
class Visit : public QObject {
  public:
    explicit Visit(std::function<void()> done) : m_done(std::move(done)) {
        m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }

    void open(const QUrl& url, int redirects = 0) {
        if (!isLoopback(url)) {
            std::fprintf(stderr, "fake-browser: not opening %s (not a loopback address)\n",
                         qPrintable(url.toString()));
            m_done();
            return;
        }
        QNetworkRequest request(url);
        request.setTransferTimeout(10000);
        QNetworkReply* reply = m_manager.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply, url, redirects] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            std::fprintf(stderr, "fake-browser: GET %s -> %d\n", qPrintable(url.toString()), status);
            const QByteArray location = reply->rawHeader("location");
            if (status >= 300 && status < 400 && !location.isEmpty()) {
                if (redirects >= maxRedirects) {
                    std::fprintf(stderr, "fake-browser: too many redirects\n");
                    m_done();
                    return;
                }
                open(url.resolved(QUrl::fromEncoded(location)), redirects + 1);
                return;
            }
            m_done();
        });
    }

  private:
    QNetworkAccessManager m_manager;
    std::function<void()> m_done;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    record(arguments);

    bool numeric = false;
    int exitCode = qEnvironmentVariableIntValue("TARNWICK_FAKE_BROWSER_EXIT", &numeric);
    if (!numeric)
        exitCode = 0;

    if (qEnvironmentVariable("TARNWICK_FAKE_BROWSER_FOLLOW") != QLatin1String("1"))
        return exitCode;
    QUrl target;
    for (auto it = arguments.crbegin(); it != arguments.crend(); ++it) {
        const QUrl url(*it, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            target = url;
            break;
        }
    }
    if (target.isEmpty())
        return exitCode;
    Visit visit([exitCode] { QCoreApplication::exit(exitCode); });
    QTimer::singleShot(0, &visit, [&visit, target] { visit.open(target); });
    return QCoreApplication::exec();
}
