#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/editor-icons.h"
#include "website-editor/shared-pages/editor-state.h"
#include "website-editor/shared-pages/preview-images.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <qcoro/qcorotask.h>

class DraftField;
class QCheckBox;
class QPushButton;

// What the page editors of the supporting pages share: the editor of one page
// draft that the section editor keeps while the page is shown, the routines by
// which fixed-layout page editors change their page, and controls bound to
// entries of the page content.
//
// Page content may lack an entry an editor reads or hold another type there.
// The controls of such an entry are then shown disabled with a tooltip saying
// so, nothing is written to it, and a missing list shows no entries.

// The editor of one page draft. It is made anew for each page it shows and
// refreshed in place whenever the editor state notifies.
class PageEditorView : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    // Shows the page's current values; the field being typed in keeps its text and caret.
    virtual void refresh() = 0;
};

// A path into page content: object keys (texts) and list indices (integers),
// such as ["media_links", 1, "new_tab"].
using ContentPath = Json;

// `path` followed by `step`.
ContentPath subPath(ContentPath path, Json step);

// The value at `path`, or null when an entry on the way is missing.
const Json* contentAt(const Json& content, const ContentPath& path);
Json* contentAt(Json& content, const ContentPath& path);
// The text at `path`, or nothing when it is missing or not a text.
std::optional<QString> contentText(const Json& content, const ContentPath& path);
// The boolean at `path`, or nothing when it is missing or not a boolean.
std::optional<bool> contentFlag(const Json& content, const ContentPath& path);
// The tooltip of a control whose entry the page lacks: `kind` is "text",
// "rich-text" or "yes-or-no".
QString missingEntryTip(const QString& kind, const ContentPath& path);

// Edits the rich-text document under `key` of the page content: a copy goes to
// the rich-text editor (openRichContentEditor); a document that comes back
// while `view` is still shown goes to `apply`. A cancel changes nothing; a
// failure is shown as a notice above the view.
QCoro::Task<> editRichDocument(QPointer<QWidget> view, PageDraftPtr page, QString key,
                               std::function<void(Json document)> apply);
// The same for a document taken from elsewhere in the content: `copy` goes to
// the rich-text editor and an applied document, while `view` is shown, to `apply`.
QCoro::Task<> editRichDocument(QPointer<QWidget> view, Json copy, std::function<void(Json document)> apply);

// Runs one edit of page content inside the owner's edit operation.
using ContentChange = std::function<void(const std::function<void()>& edit)>;

// The routines of a fixed-layout page editor (story, book club, team,
// advertising, scholarship), bound to its view, editor state and page.
class PageEditing {
  public:
    PageEditing(QWidget* view, EditorState& state, PageDraftPtr page, Settings settings);

    EditorState& state() const { return *m_state; }
    const PageDraftPtr& page() const { return m_page; }

    // The one path by which the editor changes its page content: runs `edit`
    // inside EditorState::editSupportingPage, which marks the page and notifies.
    void change(const std::function<void()>& edit) const;
    // Edits the rich-text entry under `key`; an applied document is stored
    // through change (marking the page even when the document is unchanged).
    QCoro::Task<> rich(const QString& key) const;
    // Edits the rich-text document at `path` inside the page content (such as
    // a form's text inside "application") the same way.
    QCoro::Task<> richAt(const ContentPath& path) const;
    // Sets a page field ("Browser title", "Page URL", ...) through EditorState::editPage.
    void pageField(const QString& label, const QString& text) const;
    // Opens the hosted page of the current "Page URL" text ("/" without one).
    void preview() const;

  private:
    QPointer<QWidget> m_view;
    EditorState* m_state;
    PageDraftPtr m_page;
    Settings m_settings;
};

// The 120 by 120 preview of a photo reference from its local file
// (websiteMediaFile), scaled to fit inside the box (PreviewFit::Inside) or to
// cover it (PreviewFit::Cover), or the placeholder "Photo unavailable" when the
// file cannot be read or decoded. A large photo shows once it is decoded.
class PhotoPreview : public QLabel {
    Q_OBJECT
  public:
    static constexpr int side = 120;

    explicit PhotoPreview(PreviewFit fit, QWidget* parent = nullptr);
    // Shows the photo of `reference`, when it changed (the preview images keep what it decoded).
    void setReference(const QString& reference);
    bool unavailable() const { return m_unavailable; }

  private:
    void showPicture(const QPixmap& pixmap);

    PreviewFit m_fit;
    std::optional<QString> m_reference;
    bool m_unavailable = true;
};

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

class QVBoxLayout;

// The column of a page editor: a margin-free column inside one Panel that
// fills `view`. Its parent widget is the body the editor's controls go in.
QVBoxLayout* panelColumn(QWidget* view);

// The parts of a fixed-layout page editor, added to `layout` of `body`:

// The page's title, "Changes appear when you save and publish.", a field per
// page field and the preview button `previewText`.
void addPageTop(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const PageEditing& editing,
                const QString& previewText);
// The same with the heading `title` and only the page fields named in `fields`.
void addPageTop(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const PageEditing& editing,
                const QString& previewText, const QString& title, const QStringList& fields);
// `heading` and a wrapping row of "Edit <label>" buttons, one per rich-text entry, each running `rich`.
void addRichEntries(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const PageEditing& editing,
                    const QString& heading, const QList<LabelledKey>& entries);
// For each photo entry of the content's "photos": its label, the photo preview,
// "<label> URL" on its "src" and, where `described` says so, "<label>
// description" on its "alt".
void addPhotoEntries(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings,
                     const QList<LabelledKey>& entries, const std::function<bool(const QString& key)>& described);
// One photo entry at `photo` (an object with "src" and "alt"): its label, the
// preview (fitted inside), "<label> URL" and, when `described`, "<label> description".
void addPhotoEntry(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const QString& label,
                   const ContentPath& photo, bool described);
// A wrapping row of "Edit <label>" buttons, one per rich-text entry under
// `within` (the content itself when empty), each editing its document.
QWidget* richButtonRow(ContentBindings& bindings, const PageEditing& editing, const QList<LabelledKey>& entries,
                       QWidget* parent, const ContentPath& within = Json::array());

// The numbered entries of a list in the page content (links, social links):
// the controls of each entry are made by `build` with the entry's index, and
// made again only when the number of entries changes; a missing list shows none.
class NumberedEntries {
  public:
    using Build = std::function<void(ContentBindings& bindings, QVBoxLayout* fields, QWidget* parent, int index)>;

    // The entries go into a column added to `layout` of `body`.
    NumberedEntries(QVBoxLayout* layout, QWidget* body, const PageEditing& editing,
                    std::function<Json&()> content, ContentPath list, Build build);
    void refresh();

  private:
    QVBoxLayout* m_entries = nullptr;
    const PageEditing& m_editing;
    std::function<Json&()> m_content;
    ContentPath m_list;
    Build m_build;
    std::unique_ptr<ContentBindings> m_bindings;
    qsizetype m_count = -1;
};

// A place in an editor whose controls are made anew when its key changes (a
// record's id and position, say) and refreshed in place otherwise, so the
// field being typed in keeps its focus and caret. Replaced controls are deleted
// later, never inside a signal of their own.
class KeyedBlock {
  public:
    // Fills `block` and returns what shows its current values.
    using Maker = std::function<std::function<void()>(QWidget* block)>;

    // The block's widget goes at `index` of `layout` (-1: at its end).
    explicit KeyedBlock(QVBoxLayout* layout, int index = -1) : m_layout(layout), m_index(index) {}
    KeyedBlock(const KeyedBlock&) = delete;
    KeyedBlock& operator=(const KeyedBlock&) = delete;

    // Makes the block with `make` when `key` differs from the last one, then shows its values.
    void show(const QString& key, const Maker& make);
    // Removes the block.
    void clear();

  private:
    QVBoxLayout* m_layout;
    int m_index;
    std::optional<QString> m_key;
    QPointer<QWidget> m_widget;
    std::function<void()> m_refresh;
};

// The blocks of a list of records, one per record key (its id), in list order.
// A key's block is made when the key appears and kept while the key stays:
// when the list is reordered it moves with its record, so the field being
// typed in keeps its focus and caret; the block of a key that has gone is
// removed (later, never inside a signal of its own). A key that repeats gets a
// block of its own each time.
class KeyedBlocks {
  public:
    // Fills the block of the new key of the record at `index` and returns what
    // shows the values of the record at a position of the list (its position
    // may change later).
    using Maker = std::function<std::function<void(int index)>(QWidget* block, int index)>;

    // The blocks are the only items of `layout`.
    explicit KeyedBlocks(QVBoxLayout* layout) : m_layout(layout) {}
    KeyedBlocks(const KeyedBlocks&) = delete;
    KeyedBlocks& operator=(const KeyedBlocks&) = delete;

    // Shows one block per key of `keys`, in their order, making new ones with
    // `make`; then shows each block's values at its position.
    void show(const QStringList& keys, const Maker& make);
    int count() const { return int(m_blocks.size()); }
    // The block at `index` of the list.
    QWidget* block(int index) const { return m_blocks.at(index).widget; }

  private:
    struct Block {
        QString key;
        QPointer<QWidget> widget;
        std::function<void(int index)> show;
    };

    QVBoxLayout* m_layout;
    QList<Block> m_blocks;
};

// Hides `widget` and deletes it later (it may be inside one of its own signals).
void retire(QWidget* widget);

// A drop-down under its label `label` (its buddy and accessible name), added
// to `layout`; its current entry is cut with an ellipsis where it does not fit.
class QComboBox;
QComboBox* labelledChoice(const QString& label, QVBoxLayout* layout, QWidget* parent);

// The title of a page editor (large, bold), wrapped when it is longer than the editor is wide.
QLabel* pageEditorTitle(const QString& title, QWidget* parent);
// A heading inside a page editor (for example "Narrative" or "Photos").
QLabel* sectionHeading(const QString& text, QWidget* parent);
// A section's heading added to `layout`, with the room page editors leave under it.
void addSectionHeading(QVBoxLayout* layout, const QString& text, QWidget* parent);
// The preview button of a page editor: outlined, with the open-in-new icon.
QPushButton* previewButton(const QString& text, QWidget* parent);
// Two outlined buttons `up` and `down` (arrow icons) in a row added to
// `layout`; they run `move` with -1 and +1. Their enablement is the caller's.
std::pair<QPushButton*, QPushButton*> addMoveButtons(QVBoxLayout* layout, QWidget* parent, const QString& up,
                                                     const QString& down, const std::function<void(int step)>& move);
// An outlined button with `icon` before its text.
QPushButton* iconTextButton(const QString& text, OpsIcon icon, QWidget* parent);
// A small button that shows only `icon`; its tooltip and accessible name are `name`.
QPushButton* iconButton(OpsIcon icon, const QString& name, QWidget* parent);
