#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/website/content-paths.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

// How a page editor changes its page: the editor of one page draft that the
// section editor keeps while the page is shown, and the routines through which
// every change of page content goes.

// The editor of one page draft. It is made anew for each page it shows and
// refreshed in place whenever the editor state notifies.
class PageEditorView : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    // Shows the page's current values; the field being typed in keeps its text and caret.
    virtual void refresh() = 0;
};

// Edits the rich-text document under `key` of the page content: a copy goes to
// the rich-text editor (openRichContentEditor); a document that comes back
// while `view` is still shown goes to `apply`. A cancel changes nothing; a
// failure is shown as a notice above the view.
QCoro::Task<> editRichDocument(QPointer<QWidget> view, PageDraftPtr page, QString key,
                               std::function<void(Json document)> apply);
// The same for a document taken from elsewhere in the content: `copy` goes to
// the rich-text editor and an applied document, while `view` is shown, to `apply`.
QCoro::Task<> editRichDocument(QPointer<QWidget> view, Json copy, std::function<void(Json document)> apply);

// Runs one edit of page content inside the owner's edit operation.
using ContentChange = std::function<void(const std::function<void()>& edit)>;

// The routines of a page editor, bound to its view, editor state and page.
class PageEditing {
  public:
    PageEditing(QWidget* view, EditorState& state, PageDraftPtr page, Settings settings);

    EditorState& state() const { return *m_state; }
    const PageDraftPtr& page() const { return m_page; }

    // The one path by which the editor changes its page content: runs `edit`
    // inside EditorState::editSupportingPage, which marks the page and notifies.
    void change(const std::function<void()>& edit) const;
    // Edits the rich-text entry under `key`; an applied document is stored
    // through change (marking the page even when the document is unchanged).
    QCoro::Task<> rich(const QString& key) const;
    // Edits the rich-text document at `path` inside the page content (such as
    // a form's text inside "application") the same way.
    QCoro::Task<> richAt(const ContentPath& path) const;
    // Sets a page field ("Browser title", "Page URL", ...) through EditorState::editPage.
    void pageField(const QString& label, const QString& text) const;
    // Opens the hosted page of the current "Page URL" text ("/" without one).
    void preview() const;

  private:
    QPointer<QWidget> m_view;
    EditorState* m_state;
    PageDraftPtr m_page;
    Settings m_settings;
};
