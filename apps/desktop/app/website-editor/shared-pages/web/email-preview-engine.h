#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// What the e-mail preview asks of the web engine. It lives in the web engine
// plugin (web/web-views/) beside the rich-text editor's views, so that the
// console starts without the web engine in the process.

// The host of every preview page: a name under the reserved top-level domain
// "invalid", which no resolver answers, so a preview's address can never be reached.
inline const QString emailPreviewHost = QStringLiteral("email-preview.invalid");

// The address a preview's HTML is shown at: "https://email-preview.invalid/".
inline QUrl emailPreviewBaseUrl() {
    return QUrl(QStringLiteral("https://") + emailPreviewHost + QLatin1Char('/'));
}

// Whether a preview may follow a navigation to `url`: an about: or data:
// address, or one on the preview host; nowhere else. A URL that does not
// parse has no scheme and no host.
inline bool emailPreviewMayNavigate(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("about") || scheme == QLatin1String("data"))
        return true;
    return url.host() == emailPreviewHost;
}

class EmailPreviewEngine {
  public:
    virtual ~EmailPreviewEngine() = default;

    // A web view for previews, shut off from the outside: JavaScript is off
    // before anything loads, no window is ever opened, navigation is held to
    // emailPreviewMayNavigate, and the view has an off-the-record profile of
    // its own that keeps no cookie and no cache. Each failed load, and each
    // load error the view reports, goes to `failure` with its description.
    // The view belongs to `parent`.
    virtual QWidget* createPreviewView(std::function<void(const QString& description)> failure,
                                       QWidget* parent) = 0;
    // Loads `html` into a view made by createPreviewView, at emailPreviewBaseUrl().
    virtual void loadPreview(QWidget* view, const QString& html) = 0;
};

#define EmailPreviewEngine_iid "org.tarnwick.ops.EmailPreviewEngine/1.0"
Q_DECLARE_INTERFACE(EmailPreviewEngine, EmailPreviewEngine_iid)
