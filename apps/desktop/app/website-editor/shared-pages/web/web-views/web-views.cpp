#include "website-editor/shared-pages/web/web-views/web-views.h"

#include "website-editor/shared-pages/web/web-views/email-preview-web.h"
#include "website-editor/shared-pages/web/web-views/served-pages.h"
#include "website-editor/shared-pages/web/web-views/web-engine-start.h"
#include "website-editor/shared-pages/web/web-views/web-settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <QWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <optional>
#include <vector>

namespace {

const QByteArray kPageScheme = QByteArrayLiteral("tarnwick-editor");

// The editors' own web profile: off the record (nothing is written to disk),
// shared by every editor, made when the first editor needs it, and its page
// server.
QPointer<QWebEngineProfile> g_profile;
QPointer<PageServer> g_pageServer;

QWebEngineProfile* editorProfile() {
    if (!g_profile) {
        prepareWebEngine();
        g_profile = new QWebEngineProfile(QCoreApplication::instance());
        g_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        g_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        g_profile->setSpellCheckEnabled(false);
        g_pageServer = new PageServer(kPageScheme, QString(), g_profile);
        g_profile->installUrlSchemeHandler(kPageScheme, g_pageServer);
    }
    return g_profile;
}

// The script QWebChannel needs in the page, as Qt ships it; nothing when it
// cannot be read.
std::optional<QString> webChannelScript(QString& error) {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read qwebchannel.js: %1").arg(file.errorString());
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// A page that allows exactly one navigation: the load of the editor page
// that the editor asks for. Links, scripts, reloads, redirects and drops
// never take the view anywhere else, and no new window is ever made. The few
// navigations the engine does not submit for approval (to about:blank) are
// noticed: from then on the page is no longer taken for the editor page.
class EditorWebPage : public QWebEnginePage {
  public:
    EditorWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
            if (m_state == State::Loaded && url != m_pageUrl)
                m_state = State::Left;
        });
    }

    // Allows the next main-frame navigation when it goes to `url`; an empty
    // url stands for the data: URL of an HTML string.
    void expect(const QUrl& url) {
        m_expected = url;
        m_state = State::Expecting;
    }

    // True while the view shows the editor page it was allowed to load.
    bool showsEditorPage() const { return m_state == State::Loaded && url() == m_pageUrl; }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (m_state != State::Expecting || !isMainFrame)
            return false;
        const bool ours = m_expected.isEmpty() ? url.scheme() == QLatin1String("data") : url == m_expected;
        if (!ours)
            return false;
        m_state = State::Loaded;
        m_pageUrl = url;
        return true;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  private:
    enum class State { Idle, Expecting, Loaded, Left };
    State m_state = State::Idle;
    QUrl m_expected;
    QUrl m_pageUrl;
};

// The object behind "NativeContent": the page posts its answers here, and
// reports each document it shows with the number of its use.
class NativeContentChannel : public QObject {
    Q_OBJECT
  public:
    NativeContentChannel(std::function<void(const QString&)> receive, std::function<void(int)> shown,
                         QObject* parent)
        : QObject(parent), m_receive(std::move(receive)), m_shown(std::move(shown)) {}

    Q_INVOKABLE void postMessage(const QString& message) { m_receive(message); }
    Q_INVOKABLE void documentShown(int use) { m_shown(use); }

  private:
    std::function<void(const QString&)> m_receive;
    std::function<void(int)> m_shown;
};

void configure(QWebEngineSettings* settings, bool inlineEditing) {
    denyPageExtras(settings);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // In the dialog the user can type at once; inline, the screen keeps its focus.
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, !inlineEditing);
}

// The view of an editor page: it loads its page once and then serves one
// editor after another. Each use has a number (the first, the document filled
// into the page, is 0); the page reports the use of each document it shows,
// and only from then until the use ends are its answers taken, so that no
// answer about an earlier document reaches a later editor. It withdraws a
// served page that was never fetched when it goes.
class EditorWebView : public QWebEngineView {
  public:
    EditorWebView(bool inlineEditing, RichEditorEngine::Handlers handlers, QWidget* parent)
        : QWebEngineView(parent), m_handlers(std::move(handlers)), m_page(new EditorWebPage(editorProfile(), this)) {
        setPage(m_page);
        configure(m_page->settings(), inlineEditing);

        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &EditorWebView::windowGotKeyboard);

        // A failed load of the page shows its description.
        connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || !m_inUse)
                return;
            const QString description = info.errorString();
            m_handlers.failure(
                description.isEmpty()
                    ? QStringLiteral("The editor page could not be loaded (error %1).").arg(info.errorCode())
                    : description);
        });
    }

    ~EditorWebView() override {
        if (!m_servedUrl.isEmpty() && g_pageServer)
            g_pageServer->withdraw(m_servedUrl);
    }

    void load(const QString& html) {
        // The page reaches the channel through Qt's qwebchannel.js, placed in
        // the page by the view itself (the page loads nothing from anywhere).
        QString error;
        const std::optional<QString> script = webChannelScript(error);
        if (!script) {
            m_handlers.failure(error);
            return;
        }
        QWebEngineScript channelScript;
        channelScript.setName(QStringLiteral("qwebchannel"));
        channelScript.setSourceCode(*script);
        channelScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
        channelScript.setWorldId(QWebEngineScript::MainWorld);
        channelScript.setRunsOnSubFrames(false);
        m_page->scripts().insert(channelScript);

        auto* channel = new QWebChannel(m_page);
        QPointer<EditorWebView> self(this);
        // What the page says is handled after the channel's own call has
        // returned, in its order: the handler may close the editor.
        const auto later = [self](std::function<void(EditorWebView&)> handle) {
            QTimer::singleShot(0, self, [self, handle = std::move(handle)] {
                if (self)
                    handle(*self);
            });
        };
        channel->registerObject(
            QStringLiteral("NativeContent"),
            new NativeContentChannel(
                [later](const QString& message) { later([message](EditorWebView& view) { view.receive(message); }); },
                [later](int use) { later([use](EditorWebView& view) { view.shown(use); }); }, channel));
        m_page->setWebChannel(channel);

        const QByteArray bytes = html.toUtf8();
        if (fitsInHtmlString(bytes)) {
            m_page->expect(QUrl());
            m_page->setHtml(html);
        } else if (g_pageServer) {
            m_servedUrl = g_pageServer->offer(bytes);
            m_page->expect(m_servedUrl);
            m_page->load(m_servedUrl);
        } else {
            m_handlers.failure(QStringLiteral("The editor page cannot be served."));
        }
    }

    // The page showed the document of a use, and still shows the editor page:
    // it can serve another editor once this one closes.
    bool reusable() const { return m_page->showsEditorPage() && m_shownUse == m_use; }

    // The editor using the view closed: its handlers are dropped and the page
    // drops the document, its history and its selection.
    void endUse() {
        m_inUse = false;
        m_handlers = {};
        m_page->runJavaScript(QStringLiteral("window.tarnwickEditor && window.tarnwickEditor.close();"));
    }

    // The next editor: the page shows `documentJson` in the mode asked.
    void startUse(const QString& documentJson, bool inlineEditing, RichEditorEngine::Handlers handlers) {
        m_handlers = std::move(handlers);
        m_inUse = true;
        ++m_use;
        m_page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, !inlineEditing);
        m_page->runJavaScript(QStringLiteral("window.tarnwickEditor.open(%1, %2, %3);")
                                  .arg(documentJson, inlineEditing ? QStringLiteral("true") : QStringLiteral("false"))
                                  .arg(m_use));
        if (!inlineEditing)
            setFocus();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched == focusProxy())
            m_focusReason = static_cast<QFocusEvent*>(event)->reason();
        return QWebEngineView::eventFilter(watched, event);
    }

  private:
    // The widget that shows the page takes the keyboard in Qt, but its page
    // only takes it while the widget's window is the one the system gives the
    // keyboard to: it is refused when the widget gets the keyboard before its
    // window does (a dialog shown while the window below still holds it). Once
    // the window gets the keyboard, the page is told again, for the same
    // reason (a Tab still enters the page at its first control).
    void watchPageFocus() {
        if (QWidget* widget = focusProxy())
            widget->installEventFilter(this);
    }

    void windowGotKeyboard(QWindow* focusWindow) {
        auto* widget = qobject_cast<QQuickWidget*>(focusProxy());
        if (!focusWindow || !widget || !widget->hasFocus() || widget->window()->windowHandle() != focusWindow ||
            widget->quickWindow()->activeFocusItem())
            return;
        QFocusEvent focusIn(QEvent::FocusIn, m_focusReason);
        QCoreApplication::sendEvent(widget, &focusIn);
    }

    // The widget that shows the page keeps its scene graph and graphics
    // resources while hidden (in a kept dialog or among the kept views), so
    // that showing it again costs a frame rather than a new scene graph.
    void keepGraphicsWhileHidden() {
        if (auto* quick = qobject_cast<QQuickWidget*>(focusProxy())) {
            quick->quickWindow()->setPersistentSceneGraph(true);
            quick->quickWindow()->setPersistentGraphics(true);
        }
    }

    void receive(const QString& message) {
        // Only the editor page may speak on the channel, and only about the
        // document of the editor using the view.
        if (m_inUse && m_shownUse == m_use && m_page->showsEditorPage())
            m_handlers.message(message);
    }

    void shown(int use) {
        if (!m_page->showsEditorPage())
            return;
        keepGraphicsWhileHidden();
        watchPageFocus();
        m_shownUse = use;
        if (m_inUse && use == m_use && m_handlers.shown)
            m_handlers.shown();
    }

    RichEditorEngine::Handlers m_handlers;
    EditorWebPage* m_page;
    QUrl m_servedUrl;
    bool m_inUse = true;
    int m_use = 0;
    int m_shownUse = -1;
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason;
};

// Views whose editor closed, waiting for the next one. They are children of
// a widget that is never shown, which goes (with them) before the engine's
// profile does, when the application ends.
constexpr std::size_t keptViewsAtMost = 2;

QWidget* keptViewsHolder() {
    static QPointer<QWidget> holder;
    if (!holder) {
        holder = new QWidget;
        holder->setObjectName(QStringLiteral("KeptEditorViews"));
        qAddPostRoutine([] { delete holder.data(); });
    }
    return holder;
}

std::vector<QPointer<EditorWebView>>& keptViews() {
    static std::vector<QPointer<EditorWebView>> views;
    std::erase_if(views, [](const QPointer<EditorWebView>& view) { return !view; });
    return views;
}

} // namespace

// Qt 6.4 wants an OpenGL context shared with the engine's, made here: the
// usual way, the attribute Qt::AA_ShareOpenGLContexts before the QApplication,
// would make it while the console starts. Qt warns that this late call is
// deprecated, and the engine warns that it was loaded from a plugin; both are
// expected. The plugin's schemes must be known before the engine starts too.
void prepareWebEngine() {
    static const bool prepared = [] {
        // The pages' controls are on the accessibility bus whenever assistive
        // technology is active (the engine follows Qt's accessibility, which
        // a screen reader turns on); on Linux the engine leaves them off
        // unless told.
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
            qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
        QtWebEngineQuick::initialize();
        QWebEngineUrlScheme scheme(kPageScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        // Secure (like https), unreachable from any other page, and no access
        // from its pages to anything else.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                        QWebEngineUrlScheme::NoAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
        registerEmailPreviewScheme();
        return true;
    }();
    Q_UNUSED(prepared);
}

QWidget* WebViews::openView(const std::function<QString()>& html, const QString& documentJson,
                                 bool inlineEditing, Handlers handlers, QWidget* parent) {
    std::vector<QPointer<EditorWebView>>& kept = keptViews();
    if (!kept.empty()) {
        EditorWebView* view = kept.back();
        kept.pop_back();
        view->setParent(parent);
        view->startUse(documentJson, inlineEditing, std::move(handlers));
        return view;
    }
    // The page is made before the view: a page that cannot be made starts nothing.
    const QString page = html();
    auto* view = new EditorWebView(inlineEditing, std::move(handlers), parent);
    view->load(page);
    return view;
}

void WebViews::closeView(QWidget* widget) {
    auto* view = dynamic_cast<EditorWebView*>(widget);
    if (!view)
        return;
    std::vector<QPointer<EditorWebView>>& kept = keptViews();
    if (!view->reusable() || kept.size() >= keptViewsAtMost) {
        view->hide();
        view->deleteLater();
        view->endUse();
        return;
    }
    view->endUse();
    view->setParent(keptViewsHolder());
    kept.emplace_back(view);
}

bool WebViews::releaseView(QWidget* widget) {
    auto* view = dynamic_cast<EditorWebView*>(widget);
    if (!view)
        return false;
    view->endUse();
    return view->reusable();
}

bool WebViews::reuseView(QWidget* widget, const QString& documentJson, bool inlineEditing, Handlers handlers) {
    auto* view = dynamic_cast<EditorWebView*>(widget);
    if (!view || !view->reusable())
        return false;
    view->startUse(documentJson, inlineEditing, std::move(handlers));
    return true;
}

bool WebViews::hasKeptView() const {
    return !keptViews().empty();
}

#include "web-views.moc"
