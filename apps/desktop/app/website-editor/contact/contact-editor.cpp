/*
 * Builds the editor of a page with a visitor form from a FormPageLayout, top to bottom, in the
 * constructor. The bindings and the form's field editor both reach the content through the page
 * draft and send changes through m_editing, so they work on the same data. refresh() then brings
 * both up to date from the page. ContactEditor supplies only a layout.
 */
#include "website-editor/contact/contact-editor.h"

#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/editing/application-fields-editor.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

// m_editing must be ready before m_bindings, which is built on it; the order of the members in the
// class decides this. The page is copied here, not moved, because the lambdas and the body below
// still use it.
FormPageEditor::FormPageEditor(const FormPageLayout& layout, EditorState& state, PageDraftPtr page,
                               Settings settings, QWidget* parent)
    : PageEditorView(parent), m_template(layout.pageTemplate), m_editing(this, state, page, std::move(settings)),
      m_bindings(m_editing, [page, pageTemplate = layout.pageTemplate]() -> Json& {
          // The content is looked up on each call instead of being kept as a reference, and the
          // template name is captured by value so that the lambda does not depend on `layout`
          // staying alive.
          return page->contentForTemplate(pageTemplate);
      }) {
    setObjectName(layout.objectName);
    content(); // a page of another template fails here
    QVBoxLayout* column = panelColumn(this);
    QWidget* body = column->parentWidget();

    QStringList pageFields;
    // The page decides the order, and a name in the layout that the page lacks is skipped. An
    // unset list shows all fields, while a list that is set but empty shows none.
    for (const auto& [name, text] : page->fields) {
        if (!layout.pageFields || layout.pageFields->contains(name))
            pageFields.append(name);
    }
    addPageTop(column, body, m_bindings, m_editing, layout.previewText, page->title, pageFields);
    column->addWidget(richButtonRow(m_bindings, m_editing, layout.richEntries, body));
    column->addSpacing(24);

    // Without image fields the heading, the note and the spacing are left out too, as on the
    // contact page.
    if (!layout.imageFields.isEmpty()) {
        if (!layout.imagesHeading.isEmpty())
            addSectionHeading(column, layout.imagesHeading, body);
        auto* note = new Note(layout.imagesNote, body);
        if (layout.imagesNoteFirst) {
            column->addWidget(note);
            column->addSpacing(16);
        }
        for (const LabelledPath& image : layout.imageFields)
            column->addWidget(m_bindings.textField(image.label, image.path, body));
        if (!layout.imagesNoteFirst) {
            column->addSpacing(8);
            column->addWidget(note);
        }
        column->addSpacing(24);
    }

    addSectionHeading(column, layout.formHeading, body);
    column->addWidget(new Note(layout.formNote, body));
    column->addSpacing(16);
    // The field editor does not go through m_bindings: it gets its own way to read the content and
    // to make a change, which is why refresh() has to call it separately.
    m_fields = new ApplicationFieldsEditor(
        [page, pageTemplate = layout.pageTemplate]() -> Json& { return page->contentForTemplate(pageTemplate); },
        Json::array({"fields"}), [this](const std::function<void()>& edit) { m_editing.change(edit); }, body);
    column->addWidget(m_fields);
    for (const LabelledKey& consent : layout.consents)
        column->addWidget(m_bindings.checkBox(consent.label, Json::array({consent.key.toStdString()}), body));

    // Comes last because refresh() uses m_fields without a null check.
    refresh();
}

Json& FormPageEditor::content() const {
    return m_editing.page()->contentForTemplate(m_template);
}

void FormPageEditor::refresh() {
    m_bindings.refresh();
    m_fields->refresh();
}

// ---------------------------------------------------------------- ContactEditor

const FormPageLayout& ContactEditor::layout() {
    static const FormPageLayout contact{
        .pageTemplate = QStringLiteral("contact"),
        .objectName = QStringLiteral("ContactEditor"),
        .pageFields = QStringList{QStringLiteral("Page URL")},
        .previewText = QStringLiteral("Preview Contact page"),
        .richEntries = {{QStringLiteral("heading"), QStringLiteral("Contact heading")},
                        {QStringLiteral("intro"), QStringLiteral("Contact introduction")},
                        {QStringLiteral("consent"), QStringLiteral("Contact consent")},
                        {QStringLiteral("submit_label"), QStringLiteral("Contact button")},
                        {QStringLiteral("legal_links"), QStringLiteral("Privacy and terms links")}},
        .formHeading = QStringLiteral("Contact form content"),
        .formNote = QStringLiteral("Received messages appear in Form answers."),
        .consents = {{QStringLiteral("consent_required"), QStringLiteral("Require contact consent")}},
    };
    return contact;
}

ContactEditor::ContactEditor(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent)
    : FormPageEditor(layout(), state, std::move(page), std::move(settings), parent) {}
