#pragma once

#include "website-editor/shared-pages/web/email-preview-engine.h"
#include "website-editor/shared-pages/web/rich-editor-engine.h"
#include "website-editor/shared-pages/web/web-views-plugin.h"

#include <QObject>

// The web engine side of the console, built as a Qt plugin: the rich-text
// editor's views in Qt WebEngine with their QWebChannel bridge, and the
// e-mail preview's views (email-preview-web.cpp). Only this plugin links Qt
// WebEngine and Qt WebChannel.
class WebViews : public QObject, public RichEditorEngine, public EmailPreviewEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebViewsPlugin_iid)
    Q_INTERFACES(RichEditorEngine EmailPreviewEngine)

  public:
    QWidget* openView(const std::function<QString()>& html, const QString& documentJson, bool inlineEditing,
                      Handlers handlers, QWidget* parent) override;
    void closeView(QWidget* view) override;
    bool releaseView(QWidget* view) override;
    bool reuseView(QWidget* view, const QString& documentJson, bool inlineEditing, Handlers handlers) override;
    bool hasKeptView() const override;

    QWidget* createPreviewView(std::function<void(const QString& description)> failure, QWidget* parent) override;
    void loadPreview(QWidget* view, const QString& html) override;
};
