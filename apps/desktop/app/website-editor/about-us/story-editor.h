#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/editing/page-editor-layout.h"

#include <memory>

// The editor of the story page (template "story"): its page fields, the
// narrative in the rich-text editor, the five photos and the numbered links
// to interviews and articles. It keeps nothing of its own: every value is read
// from the page on refresh and every change goes through the editor state.
class StoryEditor : public PageEditorView {
    Q_OBJECT
  public:
    // StateError "This page is not a story page." for a page of another template.
    StoryEditor(EditorState& state, PageDraftPtr page, Settings settings = Settings::build(),
                QWidget* parent = nullptr);

    // The page's content (not a copy).
    Json& story() const;
    void refresh() override;

  private:
    PageEditing m_editing;
    ContentBindings m_bindings;
    std::unique_ptr<NumberedEntries> m_links;
};
