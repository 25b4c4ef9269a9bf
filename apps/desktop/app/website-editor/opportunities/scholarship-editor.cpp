/*
 * Builds the form for a scholarship page: rich-text entries, the course link, the artwork and the
 * wording of the application form. Most controls are bound through m_bindings by a JSON path into
 * the page's content. What lies under "fields" of the application is edited by a separate
 * ApplicationFieldsEditor, which works on the same content and sends its edits through m_editing.
 * The constructor makes both and then calls refresh(), which updates one after the other.
 */
#include "website-editor/opportunities/scholarship-editor.h"

#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/editing/application-fields-editor.h"
#include "website-editor/shared-pages/website/home-draft.h"

#include <QCheckBox>
#include <QList>
#include <QVBoxLayout>
#include <functional>
#include <optional>

namespace {

const QString scholarshipTemplate = QStringLiteral("scholarship");

// The path of a value in the content's "application" object: inApplication("fields") is
// ["application", "fields"].
ContentPath inApplication(const char* key) {
    return Json::array({"application", key});
}

// A button label kept as a rich-text document, in a one-line field: the
// document's plain text is shown (a saved plain text as it is), and a typed
// text is stored as a document of one paragraph holding it. A stored document
// that is the typed text's own keeps the text as typed, so a trailing blank
// stays where documentText would trim it.
TextForm documentLabelForm() {
    // A plain string is accepted for reading only: the writer below returns a document, so the
    // first edit turns a saved string into one.
    return {[](const Json& value, const QString& shown) -> std::optional<QString> {
                if (value.is_string())
                    return QString::fromStdString(value.get<std::string>());
                // Null ends here too, as nullopt; it is not shown as an empty label.
                if (!value.is_object())
                    return std::nullopt;
                // Has to be tried before documentText(). With "Apply " on screen and its own
                // document stored, this returns "Apply " with the blank, so a space typed before
                // the next word is not lost.
                if (value == plainDocument(shown))
                    return shown;
                // An object need not be a document. The exception becomes the same nullopt as a
                // value of the wrong kind, so one odd label does not break off a refresh.
                try {
                    return documentText(value);
                } catch (const std::exception&) {
                    return std::nullopt; // not a rich-text document
                }
            },
            [](const QString& text) { return plainDocument(text); }};
}

} // namespace

// These keys are looked up in the page content itself, unlike those of applicationRichEntries().
const QList<LabelledKey>& ScholarshipEditor::richEntries() {
    static const QList<LabelledKey> entries = {
        {QStringLiteral("heading"), QStringLiteral("Page heading")},
        {QStringLiteral("audience_heading"), QStringLiteral("Audience heading")},
        {QStringLiteral("course_date"), QStringLiteral("Course date")},
        {QStringLiteral("details_heading"), QStringLiteral("Details heading")},
        {QStringLiteral("details_body"), QStringLiteral("Details")},
        {QStringLiteral("eligibility_heading"), QStringLiteral("Eligibility heading")},
        {QStringLiteral("eligibility_body"), QStringLiteral("Eligibility")},
        {QStringLiteral("application_heading"), QStringLiteral("Application heading")},
    };
    return entries;
}

// Keys relative to the "application" object: the constructor passes that prefix along with them,
// so "legal_links" stands for ["application", "legal_links"].
const QList<LabelledKey>& ScholarshipEditor::applicationRichEntries() {
    static const QList<LabelledKey> entries = {
        {QStringLiteral("contact_consent"), QStringLiteral("Contact consent")},
        {QStringLiteral("rules_consent"), QStringLiteral("Scholarship rules")},
        {QStringLiteral("legal_links"), QStringLiteral("Privacy and terms links")},
    };
    return entries;
}

// m_editing must be declared before m_bindings, which is built from it. The lambdas capture their
// own copy of `page`, so the pointer is not moved away here.
ScholarshipEditor::ScholarshipEditor(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent)
    : PageEditorView(parent), m_editing(this, state, page, std::move(settings)),
      m_bindings(m_editing, [page]() -> Json& { return page->contentForTemplate(scholarshipTemplate); }) {
    setObjectName(QStringLiteral("ScholarshipEditor"));
    // Run for its check alone, before any control is made.
    scholarship(); // a page of another template fails here
    QVBoxLayout* layout = panelColumn(this);
    QWidget* body = layout->parentWidget();
    addPageTop(layout, body, m_bindings, m_editing, QStringLiteral("Preview Scholarship page"));
    addRichEntries(layout, body, m_bindings, m_editing, QStringLiteral("Page content"), richEntries());

    addSectionHeading(layout, QStringLiteral("Course details link"), body);
    layout->addWidget(
        m_bindings.textField(QStringLiteral("Course link label"), Json::array({"course_link", "label"}), body));
    layout->addWidget(
        m_bindings.textField(QStringLiteral("Course link subtitle"), Json::array({"course_link", "sublabel"}), body));
    layout->addWidget(
        m_bindings.textField(QStringLiteral("Course link destination"), Json::array({"course_link", "href"}), body));
    layout->addWidget(m_bindings.checkBox(QStringLiteral("Open course details in a new tab"),
                                          Json::array({"course_link", "new_tab"}), body));
    layout->addSpacing(24);

    addSectionHeading(layout, QStringLiteral("Course artwork"), body);
    layout->addWidget(new Note(
        QStringLiteral("Choose artwork from your computer, then use Save draft to keep your changes."), body));
    layout->addSpacing(16);
    // The last argument separates the main artwork (true) from its mobile rendition (false).
    addPhotoEntry(layout, body, m_bindings, QStringLiteral("Course artwork"), Json::array({"photo"}), true);
    addPhotoEntry(layout, body, m_bindings, QStringLiteral("Mobile artwork rendition"), Json::array({"mobile_photo"}),
                  false);

    layout->addSpacing(8);
    addSectionHeading(layout, QStringLiteral("Application content"), body);
    layout->addWidget(new Note(
        QStringLiteral("Edit the application wording here. Received applications appear in Form answers."), body));
    layout->addSpacing(16);
    // A bare pointer to a member, captured by the edit callback below, so that callback must not
    // run once this editor is gone.
    const PageEditing* editing = &m_editing;
    // Takes a way to reach the content, the path inside it and a way to change it. Each edit is
    // wrapped in editing->change(), so this editor's changes take the route of m_editing and do
    // not write to the page unannounced.
    m_fields = new ApplicationFieldsEditor(
        [page]() -> Json& { return page->contentForTemplate(scholarshipTemplate); }, inApplication("fields"),
        [editing](const std::function<void()>& edit) { editing->change(edit); }, body);
    layout->addWidget(m_fields);
    layout->addSpacing(4);
    layout->addWidget(richButtonRow(m_bindings, m_editing, applicationRichEntries(), body, Json::array({"application"})));
    layout->addSpacing(12);
    // The flag lies beside the wording it belongs to: "contact_consent" holds the text,
    // "contact_consent_required" whether consent is required. The rules consent is kept the same
    // way.
    layout->addWidget(m_bindings.checkBox(QStringLiteral("Require contact consent"),
                                          inApplication("contact_consent_required"), body));
    layout->addWidget(m_bindings.checkBox(QStringLiteral("Require scholarship rules consent"),
                                          inApplication("rules_consent_required"), body));
    layout->addSpacing(8);
    // The label is stored as a rich-text document, so this one-line field needs
    // documentLabelForm() to convert in both directions.
    layout->addWidget(m_bindings.textField(QStringLiteral("Application button label"), inApplication("submit_label"),
                                           body, documentLabelForm()));

    // Comes last because refresh() uses m_fields, which is set only above.
    refresh();
}

// Refers to the page's own content, so a write through it skips m_editing.
Json& ScholarshipEditor::scholarship() const {
    return m_editing.page()->contentForTemplate(scholarshipTemplate);
}

// m_fields is not among the controls of m_bindings and has to be refreshed by its own call.
void ScholarshipEditor::refresh() {
    m_bindings.refresh();
    m_fields->refresh();
}
