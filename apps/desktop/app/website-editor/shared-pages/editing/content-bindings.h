#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"
#include "website-editor/shared-pages/editing/page-editing.h"
#include "website-editor/shared-pages/editing/photo-preview.h"
#include "website-editor/shared-pages/website/content-paths.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

// Controls bound to the page fields and to entries of the page content.
//
// Page content may lack an entry an editor reads or hold another type there.
// The controls of such an entry are then shown disabled with a tooltip saying
// so, nothing is written to it, and a missing list shows no entries.

// Enables `control` when its entry is there (and of the kind it edits), else
// disables it with `tip` (a missingEntryTip).
void markPresent(QWidget* control, bool present, const QString& tip);

// How a text field shows and stores the entry it is bound to.
struct TextForm {
    // The text shown for the stored `value`, or nothing when the value is not of
    // this form (the field is then disabled and nothing is written). `shown` is
    // the field's current text, so a stored value that is the echo of it keeps it.
    std::function<std::optional<QString>(const Json& value, const QString& shown)> show;
    // The value stored for a typed text.
    std::function<Json(const QString& text)> store;

    // A text stored exactly as typed.
    static TextForm plain();
};

// Controls bound to the page fields and to entries of the page content. Each
// control is refreshed from the page by refresh(): a value goes back through
// DraftField::setValue, and a control whose entry is missing or of another
// type is disabled with a tooltip.
class ContentBindings {
  public:
    // Runs an edit of the content through the editor state's edit operation.
    using Change = ContentChange;

    // `content` yields the page content the paths start from.
    ContentBindings(const PageEditing& editing, std::function<Json&()> content);
    // Bindings to other content than a page's (the site frame, say): each edit
    // goes through `change`. Such bindings have no page fields.
    ContentBindings(ContentChange change, std::function<Json&()> content);
    ContentBindings(const ContentBindings&) = delete;
    ContentBindings& operator=(const ContentBindings&) = delete;

    // A text field on a page field; each change runs the page-field action.
    DraftField* pageField(const QString& label, QWidget* parent, int lines = 1);
    // A text field of `lines` on the entry at `path`, a text unless `form` says
    // otherwise; each change stores the whole text in that form through change.
    DraftField* textField(const QString& label, ContentPath path, QWidget* parent,
                          TextForm form = TextForm::plain(), int lines = 1);
    // A check box on the boolean at `path`; each tick stores it through change.
    QCheckBox* checkBox(const QString& label, ContentPath path, QWidget* parent);
    // An outlined button "Edit <label>" that runs `open`; enabled only while
    // `key` holds a rich-text document.
    QPushButton* richButton(const QString& label, const QString& key, std::function<void()> open,
                            QWidget* parent);
    // The same for a rich-text document at `path`.
    QPushButton* richButton(const QString& label, ContentPath path, std::function<void()> open, QWidget* parent);
    // A text field on an optional text at `path`: it shows `absent` while the
    // entry is missing, and the first edit writes the entry. Disabled with a
    // tooltip when the entry holds another type or its object is missing.
    DraftField* optionalTextField(const QString& label, ContentPath path, std::function<QString()> absent,
                                  QWidget* parent);
    // A photo preview of the text at `path`.
    PhotoPreview* photo(ContentPath path, PreviewFit fit, QWidget* parent);

    // Binds `control` (an "Add …" button, say) to the list at `path`: enabled
    // while the content holds a list there, else disabled with a tooltip.
    void bindToList(QWidget* control, ContentPath path);
    // Runs `edit` on the list at `path` through change, when the content holds
    // a list there; otherwise nothing happens.
    void editList(const ContentPath& path, const std::function<void(Json& list)>& edit) const;

    // Shows the current values of every bound control.
    void refresh();
    // Binds a control of the editor's own: `refresh` runs now and on every refresh().
    void add(QWidget* control, std::function<void(QWidget*)> refresh);

  private:
    struct Binding {
        QPointer<QWidget> control;
        std::function<void(QWidget* control)> refresh;
    };

    const PageEditing* m_editing = nullptr;
    ContentChange m_change;
    std::function<Json&()> m_content;
    QList<Binding> m_bindings;
};

// An entry of the page content and its label in the editor.
struct LabelledKey {
    QString key;
    QString label;
};

// A text field's label and the entry of the page content it is bound to.
struct LabelledPath {
    QString label;
    ContentPath path;
};

// The numbered entries of a list in the page content (links, social links):
// the controls of each entry are made by `build` with the entry's index, and
// made again (as one KeyedBlock) only when the number of entries changes; a
// missing list shows none.
class NumberedEntries {
  public:
    using Build = std::function<void(ContentBindings& bindings, QVBoxLayout* fields, QWidget* parent, int index)>;

    // The entries go into a column added to `layout` of `body`.
    NumberedEntries(QVBoxLayout* layout, QWidget* body, const PageEditing& editing,
                    std::function<Json&()> content, ContentPath list, Build build);
    void refresh();

  private:
    // Fills `block` with `count` entries; returns what shows their values.
    std::function<void()> entries(QWidget* block, int count);

    const PageEditing& m_editing;
    std::function<Json&()> m_content;
    ContentPath m_list;
    Build m_build;
    std::unique_ptr<KeyedBlock> m_block;
};
