#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/editing/page-editor-layout.h"

class ApplicationFieldsEditor;

// The editor of the scholarship page (template "scholarship"): its page fields,
// the eight rich-text entries, the course details link, the course artwork and
// the application form inside "application" (its fields, consent texts and
// flags, and the button label). It keeps nothing of its own: every value is
// read from the page on refresh and every change goes through the editor state.
//
// The application's "submit_label" is a rich-text document, as the form
// templates edit it; "Application button label" shows its plain text and each
// edit stores a document of one paragraph holding the typed text. A saved plain
// text is shown as it is until the first edit stores a document.
class ScholarshipEditor : public PageEditorView {
    Q_OBJECT
  public:
    // StateError "This page is not a scholarship page." for a page of another template.
    ScholarshipEditor(EditorState& state, PageDraftPtr page, Settings settings = Settings::build(),
                      QWidget* parent = nullptr);

    // The page's content (not a copy), and its application form.
    Json& scholarship() const;
    void refresh() override;

    // The rich-text entries of the page, then those of its application form, in button order.
    static const QList<LabelledKey>& richEntries();
    static const QList<LabelledKey>& applicationRichEntries();

  private:
    PageEditing m_editing;
    ContentBindings m_bindings;
    ApplicationFieldsEditor* m_fields = nullptr;
};
