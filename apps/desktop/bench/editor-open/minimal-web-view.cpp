// The floor of a first rich-text editor: the smallest Qt program that shows
// the editor page, one QWebEngineView loading it once in a window of the
// console's size. It prints "first" and the ms from making the view to the
// page's load finished (its scripts, the editor's start, have run by then).
//   editor-open-minimal-web-view   (started by editor-open)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEngineView>
#include <cstdio>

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
    std::printf("first %.3f\n", double(clock.nsecsElapsed()) / 1e6);
    return 0;
}
