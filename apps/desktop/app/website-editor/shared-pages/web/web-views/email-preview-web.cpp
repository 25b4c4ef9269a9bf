/*
 * Shows e-mail HTML in a web view with scripts off, navigation filtered and a separate browser
 * profile for each preview. The view's constructor builds the profile, request blocker, page
 * server and page; load() then gives the page its HTML directly or, when it is too large for that,
 * through the page server. registerEmailPreviewScheme describes the server's scheme to Qt, which
 * must happen before the web engine is first used. WebViews creates the views and fills them, and
 * load failures come back through the callback given at creation.
 */
#include "website-editor/shared-pages/web/web-views/email-preview-web.h"

#include "website-editor/shared-pages/web/web-views/served-pages.h"
#include "website-editor/shared-pages/web/web-views/web-engine-start.h"
#include "website-editor/shared-pages/web/web-views/web-settings.h"
#include "website-editor/shared-pages/web/web-views/web-views.h"

#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

namespace {

// The registration, the page server and the blocker's exception share this value; if they
// differed, pages from the server would not load.
const QByteArray kPreviewScheme = QByteArrayLiteral("tarnwick-email-preview");

// Goes only where emailPreviewMayNavigate lets it, and opens no window.
class EmailPreviewPage : public QWebEnginePage {
  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    // The navigation type and the main-frame flag are ignored, so frames inside the e-mail follow
    // the same rule as the page.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return emailPreviewMayNavigate(url);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// Nothing is ever fetched from the preview host over the network: no
// resolver answers it, and this way no request for it leaves the process.
class PreviewHostBlocker : public QWebEngineUrlRequestInterceptor {
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        // Pages from the page server use the same host under the custom scheme, so they are let
        // through. Requests to other hosts are not blocked here.
        if (url.host() == emailPreviewHost && url.scheme() != QLatin1String(kPreviewScheme))
            info.block(true);
    }
};

void configure(QWebEngineSettings* settings) {
    // The shared settings go first, so the values below hold whatever that call chose.
    denyPageExtras(settings);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    // The screen keeps the keyboard focus when a preview loads.
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
}

// One preview: its own off-the-record profile (no cookie accepted, no HTTP
// cache, nothing on disk), its page server and its page.
class EmailPreviewView : public QWebEngineView {
  public:
    EmailPreviewView(std::function<void(const QString&)> failure, QWidget* parent)
        : QWebEngineView(parent), m_failure(std::move(failure)) {
        prepareWebEngine();
        // Without a storage name the profile is off the record. It has no parent because the
        // destructor must delete it after the page.
        m_profile = new QWebEngineProfile();
        m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_profile->cookieStore()->setCookieFilter(
            [](const QWebEngineCookieStore::FilterRequest&) { return false; });
        m_profile->setSpellCheckEnabled(false);
        // The profile is the parent of the blocker and the page server, so both are deleted with
        // it.
        m_profile->setUrlRequestInterceptor(new PreviewHostBlocker(m_profile));
        m_server = new PageServer(kPreviewScheme, emailPreviewHost, m_profile);
        m_profile->installUrlSchemeHandler(kPreviewScheme, m_server);

        m_page = new EmailPreviewPage(m_profile, this);
        configure(m_page->settings());
        setPage(m_page);
        setContextMenuPolicy(Qt::NoContextMenu);

        connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
                return;
            const QString description = info.errorString();
            m_failure(
                description.isEmpty()
                    ? QStringLiteral("The preview could not be loaded (error %1).").arg(info.errorCode())
                    : description);
        });
    }

    // Left to the widget's own child cleanup, the page would be deleted after this body has run,
    // when its profile is already gone.
    ~EmailPreviewView() override {
        // A page goes before its profile.
        delete m_page;
        delete m_profile;
    }

    void load(const QString& html) {
        const QByteArray bytes = html.toUtf8();
        // setHtml turns the text into a percent-encoded data address, and Qt shows nothing larger
        // than 2 MB that way, so bigger e-mails are served as a page instead.
        if (fitsInHtmlString(bytes)) {
            m_page->setHtml(html, emailPreviewBaseUrl());
        } else {
            m_page->load(m_server->offer(bytes));
        }
    }

  private:
    std::function<void(const QString&)> m_failure;
    QWebEngineProfile* m_profile = nullptr;
    PageServer* m_server = nullptr;
    EmailPreviewPage* m_page = nullptr;
};

} // namespace

void registerEmailPreviewScheme() {
    QWebEngineUrlScheme scheme(kPreviewScheme);
    // With this syntax an address has a host but no port, which is why the default port stays
    // unspecified.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // Secure like https, as the address of a preview shown with setHtml.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QWidget* WebViews::createPreviewView(std::function<void(const QString& description)> failure,
                                          QWidget* parent) {
    return new EmailPreviewView(std::move(failure), parent);
}

void WebViews::loadPreview(QWidget* view, const QString& html) {
    // A null view, or one of another type, is ignored without an error.
    if (auto* preview = dynamic_cast<EmailPreviewView*>(view))
        preview->load(html);
}
