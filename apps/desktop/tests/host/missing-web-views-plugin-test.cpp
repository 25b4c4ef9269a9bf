// The console without a working web engine plugin beside it: it starts and
// signs in as ever, and an editor shows why it cannot work. This program is
// built in a folder of its own, where no plugin is staged.
#include "emails/html-preview.h"
#include "support/console-start.h"
#include "website-editor/shared-pages/web/rich-text-editor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTest>

namespace {

QString pluginPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TARNWICK_WEB_VIEWS_PLUGIN));
}

// Some Qt plugin that is not ours.
QString otherQtPlugin() {
    const QDir formats(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    const QStringList plugins = formats.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    return plugins.isEmpty() ? QString() : formats.filePath(plugins.first());
}

} // namespace

class MissingEditorPluginTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { QFile::remove(pluginPath()); }

    void editorsShowTheError_data() {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "missing"
                                 << "Editor error: The web views plugin could not be loaded: ";
        QTest::newRow("not a library") << "junk"
                                       << "Editor error: The web views plugin could not be loaded: ";
        QTest::newRow("another plugin") << "other"
                                        << "Editor error: " + pluginPath() + " is not the web views plugin.";
    }

    void editorsShowTheError() {
        QFETCH(QString, plugin);
        QFETCH(QString, error);
        QVERIFY(!QFile::exists(pluginPath()));
        if (plugin == QLatin1String("junk")) {
            QFile junk(pluginPath());
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(4096, '\x7f'));
        } else if (plugin == QLatin1String("other")) {
            QVERIFY(!otherQtPlugin().isEmpty());
            QVERIFY(QFile::copy(otherQtPlugin(), pluginPath()));
        }

        // As the program starts it: the sign-in screen comes as ever.
        MainWindow window;
        QVERIFY(startConsole(window));

        // The dialog shows the error and can still be closed.
        EditorDialogRun run(&window);
        QDialog* dialog = run.dialog;
        QVERIFY(dialog);
        // The plugin is asked for once the editor's frame has been painted.
        QString shown;
        QTRY_VERIFY(!(shown = shownTextStartingWith(dialog, QStringLiteral("Editor error: "))).isEmpty());
        // A sentence of ours, ending with the loader's reason where it gives one.
        const bool withReason = error.endsWith(QLatin1String(": "));
        QVERIFY2(withReason ? shown.startsWith(error) && shown.size() > error.size() : shown == error,
                 qPrintable(shown));
        dialog->reject();
        QTRY_VERIFY(run.cancelled);

        // So does the inline editor.
        std::optional<Json> changed;
        RichContentInput input(Json(), [&](const Json& document) { changed = document; });
        input.resize(600, 400);
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QTRY_COMPARE(shownTextStartingWith(&input, QStringLiteral("Editor error: ")), shown);
        QVERIFY(!changed);

        // An e-mail preview shows the same reason in place of its view.
        EmailHtmlPreview preview(QStringLiteral("<p>Hello</p>"));
        preview.resize(400, 300);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY(!preview.view());
        QCOMPARE(QStringLiteral("Editor error: ") + preview.error().value_or(QString()), shown);

        QVERIFY(!webEngineLoaded());
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(MissingEditorPluginTest)
#include "missing-web-views-plugin-test.moc"
