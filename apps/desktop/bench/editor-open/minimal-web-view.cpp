// The floors of a rich-text editor, the smallest Qt program that shows the
// editor page:
//   - a first editor: one QWebEngineView loading the page once in a window of
//     the console's size; "first" is the ms from making the view to the page's
//     load finished (its scripts, the editor's start, have run by then);
//   - a later editor: a dialog of the editor's size holding a QWebEngineView
//     with the same page and the same bridge ("NativeContent" through
//     QWebChannel), opened and closed again, its page dropping the document on
//     close and handed the next one through the same call the console makes,
//     before the dialog is shown again; "fifth" is the ms from asking to the
//     document drawn on the screen (document-drawn.h) at the fifth open.
//   editor-open-minimal-web-view [dialog opens, default 5]   (started by editor-open)
#include "document-drawn.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

// The page's end of the bridge, as the console's: the page posts its answers
// and reports each document it shows with the number of its use, handled
// after the channel's own call has returned.
class NativeContent : public QObject {
    Q_OBJECT
  public:
    std::function<void(int use)> shown;

    Q_INVOKABLE void postMessage(const QString&) {}
    Q_INVOKABLE void documentShown(int use) {
        QTimer::singleShot(0, this, [this, use] {
            if (shown)
                shown(use);
        });
    }
};

// A dialog of the editor's size with its title and a web view with the
// editor page and its bridge, loading `html`.
class EditorDialog : public QDialog {
  public:
    EditorDialog(const QString& html, QWidget* parent) : QDialog(parent), view(new QWebEngineView(this)) {
        setWindowTitle(QStringLiteral("Edit website content"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 16);
        layout->addWidget(new QLabel(QStringLiteral("Edit website content"), this));
        layout->addWidget(view, 1);
        resize(1000, 740);
        QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (script.open(QIODevice::ReadOnly)) {
            QWebEngineScript channelScript;
            channelScript.setSourceCode(QString::fromUtf8(script.readAll()));
            channelScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
            channelScript.setWorldId(QWebEngineScript::MainWorld);
            view->page()->scripts().insert(channelScript);
        }
        channel.registerObject(QStringLiteral("NativeContent"), &content);
        view->page()->setWebChannel(&channel);
        view->setHtml(html);
    }
    ~EditorDialog() override { view->page()->setWebChannel(nullptr); }

    QWebEngineView* view;
    NativeContent content;
    QWebChannel channel;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 860);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // The same page as the console's first editor: the sample story page's
    // beginning in the dialog.
    QFile page(QCoreApplication::applicationDirPath() + QStringLiteral("/assets/rich-text-editor.html"));
    QFile sample(QStringLiteral(TARNWICK_SOURCE_DIR "/tools/stand-in-services/sample/website-documents.json"));
    if (!page.open(QIODevice::ReadOnly) || !sample.open(QIODevice::ReadOnly))
        return 1;
    QByteArray document = "null";
    for (const QJsonValue& saved : QJsonDocument::fromJson(sample.readAll()).array()) {
        if (saved[QStringLiteral("document_id")] == QStringLiteral("page-story"))
            document = QJsonDocument(saved[QStringLiteral("content")][QStringLiteral("beginning_body")].toObject())
                           .toJson(QJsonDocument::Compact)
                           .replace("<", "\\u003c")
                           .replace(">", "\\u003e");
    }
    QString html = QString::fromUtf8(page.readAll());
    html.replace(html.indexOf(QStringLiteral("__TARNWICK_ORIGIN__")), 19, QStringLiteral("\"null\""));
    html.replace(html.indexOf(QStringLiteral("__TARNWICK_CONTENT__")), 20, QString::fromUtf8(document));

    QElapsedTimer clock;
    clock.start();
    QWebEngineView view(&window);
    view.resize(1000, 740);
    bool finished = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&finished](bool) { finished = true; });
    view.setHtml(html);
    view.show();
    while (!finished && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (!finished)
        return 1;
    std::printf("first %.3f", double(clock.nsecsElapsed()) / 1e6);
    view.hide();

    // The later editor: the first open loads the page, every later one hands
    // it the document again, as the console's kept dialog does.
    const int opens = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::optional<EditorDialog> dialog;
    std::optional<DocumentDrawn> drawn;
    int use = 0;
    bool shown = false;
    double took = 0;
    for (int open = 1; open <= opens; ++open) {
        clock.start();
        shown = false;
        if (open == 1) {
            dialog.emplace(html, &window);
            dialog->content.shown = [&](int shownUse) {
                if (shownUse != use)
                    return;
                shown = true;
                if (drawn)
                    drawn->documentShown();
            };
        } else {
            ++use;
            dialog->view->page()->runJavaScript(QStringLiteral("window.tarnwickEditor.open(%1, false, %2);")
                                                    .arg(QString::fromUtf8(document))
                                                    .arg(use));
        }
        drawn.emplace(&*dialog, clock);
        dialog->open();
        if (open > 1)
            dialog->view->setFocus();
        while (clock.elapsed() < 60000) {
            drawn->watchPage();
            if (open == 1 ? shown : drawn->took() >= 0)
                break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        if (!shown || (open > 1 && drawn->took() < 0))
            return 1;
        took = open == 1 ? double(clock.nsecsElapsed()) / 1e6 : drawn->took();
        // Like the console's view, the page keeps its scene graph while hidden.
        if (auto* quick = qobject_cast<QQuickWidget*>(dialog->view->focusProxy())) {
            quick->quickWindow()->setPersistentSceneGraph(true);
            quick->quickWindow()->setPersistentGraphics(true);
        }
        drawn.reset();
        dialog->reject();
        dialog->view->page()->runJavaScript(QStringLiteral("window.tarnwickEditor.close();"));
        settle();
    }
    if (opens >= 5)
        std::printf(" fifth %.3f", took);
    std::printf("\n");
    return 0;
}

#include "minimal-web-view.moc"
