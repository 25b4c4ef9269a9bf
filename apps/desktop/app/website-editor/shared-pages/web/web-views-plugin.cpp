/*
 * Loads the web views plugin on demand and hands out its two interfaces. Both accessors go through
 * webEnginePlugin, which sets g_plugin only once the instance has passed the interface checks, so
 * a failed load leaves it null. webViewsPluginLoaded just reads that pointer, which lets callers
 * ask without causing a load.
 */
#include "website-editor/shared-pages/web/web-views-plugin.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/web/email-preview-engine.h"
#include "website-editor/shared-pages/web/rich-editor-engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <memory>

namespace {

QObject* g_plugin = nullptr;

// The plugin's instance, which offers both interfaces; loaded on first use.
QObject& webEnginePlugin() {
    // A reference, so the assignment at the end sets g_plugin itself.
    QObject*& plugin = g_plugin;
    if (plugin)
        return *plugin;
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TARNWICK_WEB_VIEWS_PLUGIN));
    auto loader = std::make_unique<QPluginLoader>(path);
    QObject* instance = loader->instance();
    if (!instance)
        throw PlatformError(
            QStringLiteral("The web views plugin could not be loaded: %1").arg(loader->errorString()));
    if (!qobject_cast<RichEditorEngine*>(instance) || !qobject_cast<EmailPreviewEngine*>(instance)) {
        loader->unload();
        throw PlatformError(QStringLiteral("%1 is not the web views plugin.").arg(path));
    }
    // The loader may go: the plugin stays loaded until the program ends.
    plugin = instance;
    return *plugin;
}

} // namespace

bool webViewsPluginLoaded() {
    return g_plugin != nullptr;
}

RichEditorEngine& richEditorEngine() {
    // The cast cannot give null here: webEnginePlugin() has checked both interfaces or thrown.
    return *qobject_cast<RichEditorEngine*>(&webEnginePlugin());
}

EmailPreviewEngine& emailPreviewEngine() {
    return *qobject_cast<EmailPreviewEngine*>(&webEnginePlugin());
}
