#pragma once

#include "website-editor/shared-pages/rich-editor-engine.h"

#include <QObject>

// The web engine side of the rich-text editor, built as a Qt plugin: editor
// views in Qt WebEngine with their QWebChannel bridge. Only this plugin links
// Qt WebEngine and Qt WebChannel.
class RichEditorWeb : public QObject, public RichEditorEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RichEditorEngine_iid)
    Q_INTERFACES(RichEditorEngine)

  public:
    QWidget* createView(const QString& html, bool inlineEditing, Handlers handlers, QWidget* parent) override;
};
