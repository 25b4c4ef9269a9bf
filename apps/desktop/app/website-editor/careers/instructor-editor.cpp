/*
 * Describes the instructor application page as data and leaves the work to FormPageEditor. The
 * constructor hands the description to the base class, which checks the page's template, builds
 * the controls in the order listed and fills them. Wording, order and fields of this page are
 * therefore changed in the table, without new widget code.
 */
#include "website-editor/careers/instructor-editor.h"

const FormPageLayout& InstructorEditor::layout() {
    // Built on the first call and shared by reference afterwards. An image path is followed from
    // the root of the page's content: the left field edits "src" inside "left" inside "photos".
    static const FormPageLayout instructor{
        .pageTemplate = QStringLiteral("instructor"),
        .objectName = QStringLiteral("InstructorEditor"),
        .pageFields = QStringList{QStringLiteral("Page URL")},
        .previewText = QStringLiteral("Preview Instructor page"),
        .richEntries = {{QStringLiteral("intro"), QStringLiteral("Instructor introduction")},
                        {QStringLiteral("requirements_body"), QStringLiteral("Requirements")},
                        {QStringLiteral("requested_documents"), QStringLiteral("Requested documents")},
                        {QStringLiteral("expectations_body"), QStringLiteral("Expectations")},
                        {QStringLiteral("consent"), QStringLiteral("Application consent")},
                        {QStringLiteral("legal_links"), QStringLiteral("Privacy and terms links")}},
        .imagesHeading = QStringLiteral("Photographs"),
        .imagesNote = QStringLiteral("Choose photos from your computer, then use Save draft to keep your changes."),
        .imagesNoteFirst = true,
        .imageFields = {{QStringLiteral("Left photograph URL"), Json::array({"photos", "left", "src"})},
                        {QStringLiteral("Right photograph URL"), Json::array({"photos", "right", "src"})}},
        .formHeading = QStringLiteral("Application content"),
        .formNote = QStringLiteral("Received applications and their attachments appear in Form answers."),
        .consents = {{QStringLiteral("consent_required"), QStringLiteral("Require application consent")}},
    };
    return instructor;
}

// layout() can be called before the base class is constructed because it is static.
InstructorEditor::InstructorEditor(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent)
    : FormPageEditor(layout(), state, std::move(page), std::move(settings), parent) {}
