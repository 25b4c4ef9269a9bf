#pragma once

#include "website-editor/contact/contact-editor.h"

// The signup page (template "email-list", kind "Signup page"): its page fields,
// texts, logo, the signup form and its transactional and marketing consents.
class EmailListEditor : public FormPageEditor {
    Q_OBJECT
  public:
    EmailListEditor(EditorState& state, PageDraftPtr page, Settings settings = Settings::build(),
                    QWidget* parent = nullptr);
    static const FormPageLayout& layout();
};
