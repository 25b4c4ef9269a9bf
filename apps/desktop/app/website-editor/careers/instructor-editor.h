#pragma once

#include "website-editor/contact/contact-editor.h"

// The instructor application page (template "instructor", kind "Instructor
// application"): its page path, texts, the two photographs, the application
// form and its consent.
class InstructorEditor : public FormPageEditor {
    Q_OBJECT
  public:
    InstructorEditor(EditorState& state, PageDraftPtr page, Settings settings = Settings::build(),
                     QWidget* parent = nullptr);
    static const FormPageLayout& layout();
};
