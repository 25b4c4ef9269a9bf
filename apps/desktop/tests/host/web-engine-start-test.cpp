// The console starts without the web engine: it is loaded from its plugin
// the first time an editor opens.
#include "support/console-start.h"

#include <QSignalSpy>
#include <QTest>

class WebEngineStartTest : public QObject {
    Q_OBJECT
  private slots:
    void webEngineLoadsWithTheFirstEditor() {
        QVERIFY(!webEngineLoaded());
        // As the program starts it.
        MainWindow window;
        QVERIFY(startConsole(window));
        QVERIFY(!webEngineLoaded());

        EditorDialogRun run(&window);
        QDialog* dialog = run.dialog;
        QVERIFY(dialog);
        // The editor shows its frame first and loads the engine once that is painted.
        QTRY_VERIFY_WITH_TIMEOUT(webEngineLoaded(), 30000);
        // The engine loaded this late still shows the editor page.
        const auto webView = [dialog]() -> QWidget* {
            for (QWidget* child : dialog->findChildren<QWidget*>()) {
                if (child->inherits("QWebEngineView"))
                    return child;
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(webView(), 30000);
        QWidget* view = webView();
        QSignalSpy loaded(view, SIGNAL(loadFinished(bool)));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(shownTextStartingWith(dialog, QStringLiteral("Editor error: ")), QString());
        dialog->reject();
        QTRY_VERIFY(run.cancelled);
    }
};

QTEST_MAIN(WebEngineStartTest)
#include "web-engine-start-test.moc"
