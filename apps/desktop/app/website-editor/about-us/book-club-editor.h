#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/editing/page-editor-layout.h"

// The editor of the book club page (template "book-club"): its page fields,
// the reading and meetup texts in the rich-text editor, the artwork and the
// signup link. It keeps nothing of its own: every value is read from the page
// on refresh and every change goes through the editor state.
class BookClubEditor : public PageEditorView {
    Q_OBJECT
  public:
    // StateError "This page is not a book-club page." for a page of another template.
    BookClubEditor(EditorState& state, PageDraftPtr page, Settings settings = Settings::build(),
                   QWidget* parent = nullptr);

    // The page's content (not a copy).
    Json& book() const;
    void refresh() override;

  private:
    PageEditing m_editing;
    ContentBindings m_bindings;
};
