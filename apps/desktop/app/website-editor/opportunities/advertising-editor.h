#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/editing/page-editor-layout.h"

#include <memory>

// The editor of the advertising page (template "advertising"): its page
// fields, the 32 rich-text entries, the two e-mail actions, the eight
// photographs and the social links. It keeps nothing of its own: every value
// is read from the page on refresh and every change goes through the editor state.
class AdvertisingEditor : public PageEditorView {
    Q_OBJECT
  public:
    // StateError "This page is not a advertising page." for a page of another template.
    AdvertisingEditor(EditorState& state, PageDraftPtr page, Settings settings = Settings::build(),
                      QWidget* parent = nullptr);

    // The page's content (not a copy).
    Json& ad() const;
    void refresh() override;

    // The rich-text entries in the order of their buttons.
    static const QList<LabelledKey>& richEntries();

  private:
    PageEditing m_editing;
    ContentBindings m_bindings;
    std::unique_ptr<NumberedEntries> m_socials;
};
