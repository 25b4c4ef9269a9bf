#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// What the rich-text editor asks of the web engine. It lives in a plugin of
// its own (rich-editor-web/), loaded the first time an editor opens, so that
// the console starts without the web engine in the process.
class RichEditorEngine {
  public:
    struct Handlers {
        // Each message the editor page posts on "NativeContent", delivered
        // after the channel's own call has returned, while the view still
        // shows that page.
        std::function<void(const QString& message)> message;
        // Why the page could not be shown.
        std::function<void(const QString& reason)> failure;
    };

    virtual ~RichEditorEngine() = default;

    // A web view that loads the editor page `html` at once and is held to it:
    // no other navigation, no new window. In the inline editor the page does
    // not take the keyboard focus when it loads. The view belongs to `parent`.
    virtual QWidget* createView(const QString& html, bool inlineEditing, Handlers handlers,
                                QWidget* parent) = 0;
};

#define RichEditorEngine_iid "org.tarnwick.ops.RichEditorEngine/1.0"
Q_DECLARE_INTERFACE(RichEditorEngine, RichEditorEngine_iid)
