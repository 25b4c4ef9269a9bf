/*
 * Describes the signup page as data and leaves the building of the editor to FormPageEditor. The
 * constructor hands the base class the layout together with the state, page and settings. The
 * layout lists the rich-text entries, logo fields, form notes and consent boxes. Changing what the
 * editor offers therefore means changing this description, not adding controls.
 */
#include "website-editor/about-us/email-list-editor.h"

namespace {

// The consent boxes of the signup form, one per kind of e-mail: "Require
// <kind> consent" on "<kind>_consent_required".
QList<LabelledKey> consentBoxes(const QStringList& kinds) {
    // The kind forms both the content key and the label: "marketing" gives
    // "marketing_consent_required" with "Require marketing consent".
    QList<LabelledKey> boxes;
    for (const QString& kind : kinds)
        boxes.append({kind + QStringLiteral("_consent_required"),
                      QStringLiteral("Require ") + kind + QStringLiteral(" consent")});
    return boxes;
}

} // namespace

const FormPageLayout& EmailListEditor::layout() {
    // Built at the first call and kept for the rest of the program, so the returned reference
    // stays valid for the base class. Rich entries name the key first and the label second; image
    // fields put the label first and the content path second.
    static const FormPageLayout emailList{
        .pageTemplate = QStringLiteral("email-list"),
        .objectName = QStringLiteral("EmailListEditor"),
        .previewText = QStringLiteral("Preview Email List page"),
        .richEntries = {{QStringLiteral("heading"), QStringLiteral("Email List heading")},
                        {QStringLiteral("intro"), QStringLiteral("Email List introduction")},
                        {QStringLiteral("form_heading"), QStringLiteral("Notification heading")},
                        {QStringLiteral("alerts"), QStringLiteral("Notification benefits")},
                        {QStringLiteral("transactional_consent"), QStringLiteral("Transactional consent")},
                        {QStringLiteral("marketing_consent"), QStringLiteral("Marketing consent")},
                        {QStringLiteral("submit_label"), QStringLiteral("Signup button")},
                        {QStringLiteral("legal_links"), QStringLiteral("Privacy and terms links")}},
        .imagesNote = QStringLiteral("Choose a photo from your computer, then use Save draft to keep your changes."),
        .imageFields = {{QStringLiteral("Signup logo URL"), Json::array({"logo", "src"})},
                        {QStringLiteral("Signup logo description"), Json::array({"logo", "alt"})}},
        .formHeading = QStringLiteral("Signup form content"),
        .formNote = QStringLiteral("Received signups appear in Form answers."),
        .consents = consentBoxes({QStringLiteral("transactional"), QStringLiteral("marketing")}),
    };
    return emailList;
}

EmailListEditor::EmailListEditor(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent)
    : FormPageEditor(layout(), state, std::move(page), std::move(settings), parent) {}
