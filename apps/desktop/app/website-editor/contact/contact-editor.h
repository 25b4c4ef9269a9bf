#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/editing/page-editor-layout.h"

#include <QStringList>
#include <optional>

class ApplicationFieldsEditor;

// What sets one page that carries a visitor form apart from the others.
struct FormPageLayout {
    QString pageTemplate{};
    QString objectName{};
    // The page fields shown, by name; nothing shows them all.
    std::optional<QStringList> pageFields{};
    QString previewText{};
    QList<LabelledKey> richEntries{};
    // The images: an optional heading, a note before or after their fields, and the fields.
    QString imagesHeading{};
    QString imagesNote{};
    bool imagesNoteFirst = false;
    QList<LabelledPath> imageFields{};
    QString formHeading{};
    QString formNote{};
    // The consent check boxes, each on a yes-or-no entry of the content.
    QList<LabelledKey> consents{};
};

// The editor of a page that carries a visitor form (contact, signup,
// instructor application): the page fields its layout shows, the preview, the
// "Edit" buttons of its rich-text entries, its images, and its form: the
// fields' wording (ApplicationFieldsEditor on "fields") and the consent boxes.
// It keeps nothing of its own: every value is read from the page on refresh
// and every change goes through the editor state.
class FormPageEditor : public PageEditorView {
    Q_OBJECT
  public:
    // StateError "This page is not a <template> page." for a page of another template.
    FormPageEditor(const FormPageLayout& layout, EditorState& state, PageDraftPtr page, Settings settings,
                   QWidget* parent);

    // The page's content (not a copy).
    Json& content() const;
    void refresh() override;

  private:
    QString m_template;
    PageEditing m_editing;
    ContentBindings m_bindings;
    ApplicationFieldsEditor* m_fields = nullptr;
};

// The contact page (template "contact", kind "Contact page").
class ContactEditor : public FormPageEditor {
    Q_OBJECT
  public:
    ContactEditor(EditorState& state, PageDraftPtr page, Settings settings = Settings::build(),
                  QWidget* parent = nullptr);
    static const FormPageLayout& layout();
};
