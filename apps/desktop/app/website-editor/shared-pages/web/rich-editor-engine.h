#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// What the rich-text editor asks of the web engine. It lives in a plugin of
// its own (web/web-views/), loaded the first time an editor opens, so that
// the console starts without the web engine in the process.
//
// A loaded editor page is kept for the next editor instead of being loaded
// again: an editor that closes hands its view back (closeView), the page drops
// its document with its undo history and selection, and the next editor that
// opens gets that view and hands the page its document through the bridge.
// Editors shown at the same time each have a view of their own. An editor
// that stays in its window (a dialog kept for the next one) can keep its view
// there instead: releaseView, then reuseView for its next document.
class RichEditorEngine {
  public:
    struct Handlers {
        // Each message the editor page posts on "NativeContent" about the
        // document this editor handed it, delivered after the channel's own
        // call has returned, while the view still shows that page.
        std::function<void(const QString& message)> message;
        // Why the page could not be shown.
        std::function<void(const QString& reason)> failure;
        // The page shows this editor's document.
        std::function<void()> shown;
    };

    virtual ~RichEditorEngine() = default;

    // A web view for `parent` showing the editor page with `documentJson` (the
    // document as a JSON text that can stand in a script): a kept view, whose
    // page is handed the document and the mode, or else a new view that loads
    // the page `html` makes (with the same document and mode filled in) at
    // once and is held to it: no other navigation, no new window. In the inline
    // editor the page does not take the keyboard focus.
    virtual QWidget* openView(const std::function<QString()>& html, const QString& documentJson,
                              bool inlineEditing, Handlers handlers, QWidget* parent) = 0;

    // The editor of `view` (made by openView) closes: nothing of its handlers
    // is called again; the page drops its document and the view is kept for
    // the next editor, or goes when its page is not a loaded editor page.
    virtual void closeView(QWidget* view) = 0;

    // The editor of `view` is done with its document but keeps the view where
    // it is: nothing of its handlers is called again and the page drops the
    // document. True when the view can show another one (reuseView).
    virtual bool releaseView(QWidget* view) = 0;

    // A released `view` shows `documentJson` in the mode asked, for an editor
    // with these handlers, where it is. False when it cannot: the caller then
    // closes it and opens another.
    virtual bool reuseView(QWidget* view, const QString& documentJson, bool inlineEditing, Handlers handlers) = 0;

    // A kept view waits for the next editor: opening one does not start anything.
    virtual bool hasKeptView() const = 0;
};

#define RichEditorEngine_iid "org.tarnwick.ops.RichEditorEngine/2.1"
Q_DECLARE_INTERFACE(RichEditorEngine, RichEditorEngine_iid)
