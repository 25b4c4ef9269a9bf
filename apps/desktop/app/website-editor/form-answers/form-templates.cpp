/*
 * Runs the Templates tab as a stack of two views: a searchable table of forms and the editor of
 * the chosen one. A change of the EditorState or of the search text calls redraw, which works out
 * the uses anew, refills the table and finds the selected use again; showSelected then refreshes
 * the open FormTemplateEditor or builds another. Edits in that editor go through one ContentChange
 * to EditorState::editSupportingPage. Opening the live form and editing a rich text are QCoro
 * tasks that can still be running after the selection has changed, so they work on their own copy
 * of the use.
 */
#include "website-editor/form-answers/form-templates.h"

#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/editor-buttons.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/flow-layout.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/plain-tool-tip.h"
#include "website-editor/shared-pages/controls/record-table.h"
#include "website-editor/shared-pages/controls/row-controls.h"
#include "website-editor/shared-pages/controls/search-field.h"
#include "website-editor/shared-pages/editing/application-fields-editor.h"
#include "website-editor/shared-pages/editing/content-bindings.h"
#include "website-editor/shared-pages/editing/page-editing.h"
#include "website-editor/shared-pages/editing/page-editor-layout.h"
#include "website-editor/shared-pages/website/content-paths.h"
#include "website-editor/shared-pages/website/home-draft.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

const QString noWaitlistTrip = QStringLiteral(
    "No unexpired, launched sold-out trip currently shows the waitlist. Its shared fields are editable here.");

// Whether `value` can be edited as the rich text `key` of `use`: a document,
// or a plain text where the use accepts one.
bool isRichEntry(const FormUse& use, const QString& key, const Json* value) {
    // A null `value` is allowed and gives false, so the result of contentAt can be passed straight
    // in. The same test enables the button, guards the copy and is repeated before storing, which
    // keeps the three in agreement.
    return value && (value->is_object() || (value->is_string() && acceptsPlainText(use, key)));
}

// The document a rich text of `use` is edited from: a copy of its document, or
// a document of one paragraph holding its plain text; nothing when the entry
// is missing or of another kind.
std::optional<Json> richCopy(const FormUse& use, const QString& key, const Json* value) {
    if (!isRichEntry(use, key, value))
        return std::nullopt;
    if (value->is_string())
        return plainDocument(QString::fromStdString(value->get<std::string>()));
    return *value; // Json copies deeply
}

// The task of an editing that does not start.
QCoro::Task<> nothingToOpen() {
    // FormTemplates::rich hands on the task of editRichDocument and is no coroutine itself, so its
    // early exits need a finished task to return.
    co_return;
}

} // namespace

// The editor of one form use below the tab's header row: for a contact page
// the note that both uses share the form, then a panel with the questions
// ("Form fields") and the "Buttons and consent". Every control is bound to the
// form's entry in the page content and refreshed in place, so the field being
// typed in keeps its text and caret.
class FormTemplateEditor : public QWidget {
  public:
    FormTemplateEditor(const FormUse& use, EditorState& state, std::function<void(const QString& key)> rich,
                       QWidget* parent)
        : QWidget(parent), m_use(use),
          m_change([state = QPointer<EditorState>(&state), page = use.page](const std::function<void()>& edit) {
              // An edit that arrives after the state is gone is dropped without running. The
              // captured draft is the one this editor was built for, whatever is selected by then.
              if (state)
                  state->editSupportingPage(*page, edit);
          }),
          m_bindings(m_change, [use]() -> Json& { return use.content(); }) {
        setObjectName(QStringLiteral("FormTemplateEditor"));
        auto* column = marginFree(new QVBoxLayout(this), 0);
        // The waitlist use has the contact template too, so the note appears in both editors.
        if (use.pageTemplate == QStringLiteral("contact")) {
            column->addWidget(new Note(QStringLiteral("Contact Us and Sold Out / Waitlist share these fields, "
                                                      "consent and legal links. Changes here update both."),
                                       this));
            column->addSpacing(16);
        }

        auto* body = new QWidget();
        auto* layout = marginFree(new QVBoxLayout(body), 0);
        layout->addWidget(sectionHeading(QStringLiteral("Form fields"), body));
        layout->addSpacing(4);
        auto* applies = plainLabel(QStringLiteral("Save & publish applies these changes to the live website."),
                                   QStringLiteral("PageEditorNote"), body);
        applies->setWordWrap(true);
        layout->addWidget(applies);
        layout->addSpacing(16);
        // Set before the widgets below because the note and the fields editor are built with it;
        // refresh() looks up the same path.
        m_fieldsPath = use.pathOf(QStringLiteral("fields"));
        m_noFields = plainLabel(missingEntryTip(QStringLiteral("list"), m_fieldsPath),
                                QStringLiteral("FormTemplateMissing"), body);
        m_noFields->setWordWrap(true);
        layout->addWidget(m_noFields);
        // The content is passed as a callable and not as a reference, so it is looked up through
        // the use each time it is asked for.
        m_fields = new ApplicationFieldsEditor([use]() -> Json& { return use.content(); }, m_fieldsPath,
                                               m_change, body);
        layout->addWidget(m_fields);
        layout->addSpacing(12);

        layout->addWidget(sectionHeading(QStringLiteral("Buttons and consent"), body));
        layout->addSpacing(10);
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("RichButtonRow"));
        auto* flow = marginFree(new FlowLayout(12, row));
        // The buttons, like the check boxes below, are made once and not in refresh(): which ones
        // exist depends only on the template and the waitlist flag, and a use that differs in
        // either gets a new editor through shows().
        for (const FormEntry& entry : formRichEntries(use))
            flow->addWidget(richButton(entry, rich, row));
        layout->addWidget(row);
        layout->addSpacing(12);
        for (const FormEntry& flag : formConsentFlags(use))
            layout->addWidget(m_bindings.checkBox(flag.label, use.pathOf(flag.key), body));
        column->addWidget(new Panel(body, 24, this));
        // Comes last because it reaches into m_fields, m_noFields and the bindings made above, and
        // gives them their first state.
        refresh();
    }

    // Whether this editor shows `use`: the same page draft, template and waitlist flag.
    bool shows(const FormUse& use) const {
        // Compares the draft pointers, not the page ids. A reloaded page can have the same id but
        // another draft, and the controls here are tied to the old one, so they must be rebuilt
        // and not refreshed.
        return use.page == m_use.page && use.pageTemplate == m_use.pageTemplate && use.waitlist == m_use.waitlist;
    }

    void refresh() {
        m_bindings.refresh();
        m_fields->refresh();
        const Json* fields = contentAt(m_use.content(), m_fieldsPath);
        // An empty list counts as present; only a missing entry or one of another kind disables
        // the fields and shows the note.
        const bool present = fields && fields->is_array();
        m_fields->setEnabled(present);
        // Takes its text from the note, so the tip and the note say the same thing.
        setPlainToolTip(m_fields, present ? QString() : m_noFields->text());
        m_noFields->setVisible(!present);
    }

  private:
    // An outlined button "Edit <label>", enabled while the entry holds a
    // document (or a plain text where the use accepts one).
    QPushButton* richButton(const FormEntry& entry, const std::function<void(const QString&)>& rich,
                            QWidget* parent) {
        auto* button = actionButton(QStringLiteral("Edit ") + entry.label, QStringLiteral("outlined"), parent);
        // The key is copied into the handler because `entry` refers to an element of a temporary
        // list that is gone once the constructor's loop ends.
        QObject::connect(button, &QPushButton::clicked, button, [rich, key = entry.key] { rich(key); });
        const Json path = m_use.pathOf(entry.key);
        // Bound instead of set once, since the entry can appear, vanish or change kind while the
        // editor stays open. The use and the path are captured by value, and the content is looked
        // up at each run.
        m_bindings.add(button, [use = m_use, key = entry.key, path](QWidget* control) {
            const bool present = isRichEntry(use, key, contentAt(use.content(), path));
            control->setEnabled(present);
            setPlainToolTip(control, present ? QString() : missingEntryTip(QStringLiteral("rich-text"), path));
        });
        return button;
    }

    FormUse m_use;
    // Every edit of the form: one EditorState::editSupportingPage on its page.
    ContentChange m_change;
    // Must stay declared after m_change: members are initialised in the order of declaration, and
    // this one is constructed from it.
    ContentBindings m_bindings;
    Json m_fieldsPath;
    QLabel* m_noFields = nullptr;
    ApplicationFieldsEditor* m_fields = nullptr;
};

// ---------------------------------------------------------------- FormTemplates

FormTemplates::FormTemplates(EditorState& state, ViewLiveForm viewLiveForm, Today today, QWidget* parent)
    : QWidget(parent), m_state(&state), m_viewLiveForm(std::move(viewLiveForm)), m_today(std::move(today)) {
    setObjectName(QStringLiteral("FormTemplates"));
    setAccessibleName(QStringLiteral("Templates"));
    auto* layout = marginFree(new QVBoxLayout(this), 0);
    m_views = new QStackedWidget(this);
    layout->addWidget(m_views);
    // Both views have to be built before the first redraw, which uses the table, the message and
    // the scroll area without checking that they exist.
    buildList();
    buildEditor();
    connect(&state, &EditorState::changed, this, &FormTemplates::redraw);
    redraw();
}

FormTemplates::~FormTemplates() = default;

void FormTemplates::buildList() {
    m_list = new QWidget(m_views);
    auto* layout = marginFree(new QVBoxLayout(m_list), 12);

    auto* heading = marginFree(new QHBoxLayout(), 12);
    heading->addWidget(plainLabel(QStringLiteral("Saved form templates"), QStringLiteral("FormTemplatesHeading"),
                                  m_list),
                       1);
    m_searchField = new QLineEdit(m_list);
    m_searchField->setObjectName(QStringLiteral("FormTemplatesSearch"));
    makeSearchField(m_searchField, QStringLiteral("Search templates"));
    m_searchField->setFixedWidth(230);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Kept in a member because redraw also runs on changes of the state and has to apply the
        // same search then.
        m_search = text;
        redraw();
    });
    heading->addWidget(m_searchField);
    layout->addLayout(heading);

    // The bordered panel: the table of forms, or the message that none matches.
    auto* panel = new QFrame(m_list);
    panel->setObjectName(QStringLiteral("FormTemplatesList"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    m_model = new FormUsesModel(this);
    m_table = recordTable(m_model, QStringLiteral("FormTemplatesTable"), QStringLiteral("Saved form templates"),
                          panel);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->setDefaultSectionSize(48);
    QHeaderView* columns = m_table->horizontalHeader();
    // The two text columns share the width left by the fixed Fields and button columns, so the
    // table fills its panel and needs no horizontal scroll bar.
    columns->setSectionResizeMode(FormUsesModel::FormColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(FormUsesModel::UsedOnColumn, QHeaderView::Stretch);
    // The condition is true for each row, so no form is without its button; pressing it does the
    // same as clicking elsewhere in the row.
    auto* edit = new RowButtonDelegate(
        QStringLiteral("FormTemplatesEdit"), [](const QModelIndex&) { return true; },
        [this](const QModelIndex& index, const QRect&) { openRow(index.row()); }, m_table);
    m_table->setItemDelegateForColumn(FormUsesModel::EditColumn, edit);
    columns->resizeSection(FormUsesModel::FieldsColumn, 90);
    columns->resizeSection(FormUsesModel::EditColumn, edit->cellWidth(FormUsesModel::editText));
    useRowControlsFromKeyboard(m_table);
    // Where the platform activates items on a single click, one click reaches openRow twice. The
    // second call finds the same use selected and only refreshes its editor.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex& index) { openRow(index.row()); });
    panelLayout->addWidget(m_table, 1);
    // redraw shows this in place of the table whenever there are no rows, which includes a website
    // without any forms.
    m_empty = plainLabel(QStringLiteral("No saved forms match your search."), QStringLiteral("FormTemplatesEmpty"),
                         panel);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    panelLayout->addWidget(m_empty, 1);
    layout->addWidget(panel, 1);
    m_views->addWidget(m_list);
}

void FormTemplates::buildEditor() {
    m_editor = new QWidget(m_views);
    auto* layout = marginFree(new QVBoxLayout(m_editor), 12);

    auto* header = marginFree(new QHBoxLayout(), 12);
    m_back = actionButton(QStringLiteral("All templates"), QStringLiteral("text"), m_editor);
    m_back->setIcon(opsIcon(OpsIcon::ArrowBack, QColor(0x1f, 0x5f, 0x8b)));
    m_back->setIconSize(QSize(16, 16));
    connect(m_back, &QPushButton::clicked, this, [this] { select(std::nullopt); });
    header->addWidget(m_back, 0, Qt::AlignVCenter);
    m_title = plainLabel(QString(), QStringLiteral("FormTemplateTitle"), m_editor);
    m_title->setWordWrap(true);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    m_viewButton = previewButton(QStringLiteral("View live form"), m_editor);
    // Reads the selection at the time of the click. view takes the use by value, so it keeps its
    // own copy while it waits, even if m_selected is reset.
    connect(m_viewButton, &QPushButton::clicked, this, [this] {
        if (m_selected)
            view(*m_selected);
    });
    header->addWidget(m_viewButton, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    m_scroll = new QScrollArea(m_editor);
    m_scroll->setObjectName(QStringLiteral("FormTemplateScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only what it holds takes the keyboard: Tab goes from the header's buttons straight to the fields.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAccessibleName(QStringLiteral("Form template"));
    layout->addWidget(m_scroll, 1);
    m_views->addWidget(m_editor);
}

void FormTemplates::select(std::optional<FormUse> use) {
    // Both flags are read before m_selected is overwritten. Going from one form straight to
    // another sets neither, and the focus is then left alone.
    const bool opening = use && !m_selected;
    const bool closing = !use && m_selected;
    m_selected = std::move(use);
    showSelected();
    // The focus moves only after showSelected has switched the views, because the widget that held
    // it is now on the hidden one: to the back button on opening, to the table on closing.
    if (opening)
        m_back->setFocus(Qt::OtherFocusReason);
    else if (closing)
        m_table->setFocus(Qt::OtherFocusReason);
}

void FormTemplates::openRow(int row) {
    // The row counts within the model's filtered uses, not within the full list from formUses. The
    // use is copied into the selection, so later changes of the model do not affect it.
    if (row >= 0 && row < m_model->uses().size())
        select(m_model->uses().at(row));
}

void FormTemplates::redraw() {
    if (!m_state)
        return;
    const QList<FormUse> uses = formUses(*m_state);
    m_model->show(uses, m_search);
    const bool none = m_model->rowCount() == 0;
    m_table->setVisible(!none);
    m_empty->setVisible(none);
    // Found again by page id and waitlist flag, so the selection survives a reload that brings new
    // drafts. The lookup covers all uses, not only those that pass the search. When the page is
    // gone or no longer carries a form, the selection becomes empty and showSelected returns to
    // the list.
    if (m_selected)
        m_selected = findFormUse(uses, m_selected->pageId(), m_selected->waitlist);
    showSelected();
}

void FormTemplates::showSelected() {
    // The editor of another form goes (later: this may run inside one of its own signals).
    const auto retireEditor = [this] {
        // takeWidget gives up the scroll area's ownership of the holder, so it has to be disposed
        // of here or it would stay behind.
        if (QWidget* old = m_scroll->takeWidget())
            retire(old);
        // The editor lies inside the holder just taken out, so its pointer is cleared along with
        // it.
        m_body = nullptr;
    };
    if (!m_selected) {
        retireEditor();
        m_views->setCurrentWidget(m_list);
        return;
    }
    // While the same draft stays selected, redraw ends in the refresh branch and the controls are
    // kept.
    if (!m_body || !m_body->shows(*m_selected)) {
        retireEditor();
        QPointer<FormTemplates> self(this);
        auto* holder = new QWidget();
        holder->setObjectName(QStringLiteral("FormTemplateBody"));
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 12, 12); // clear of the scroll bar
        column->setSpacing(0);
        m_body = new FormTemplateEditor(
            *m_selected, *m_state,
            [self](const QString& key) {
                // The returned task is dropped on purpose: a QCoro task starts at once and runs on
                // without its handle.
                if (self)
                    self->rich(key);
            },
            holder);
        column->addWidget(m_body);
        column->addStretch(1);
        // Comes after the holder has its layout and contents, because QScrollArea expects the
        // layout to be in place before the widget is set.
        m_scroll->setWidget(holder);
    } else {
        m_body->refresh();
    }
    m_title->setText(m_selected->title());
    m_title->setAccessibleName(m_selected->title());
    m_views->setCurrentWidget(m_editor);
}

QCoro::Task<> FormTemplates::view(FormUse use) {
    // Allows one opening at a time; a second call while the first still waits ends here.
    if (m_viewing || !m_state)
        co_return;
    // Worked out before anything is awaited, while the state is known to exist. Only the waitlist
    // use can come back without a path, which is why the notice speaks of sold-out trips.
    const std::optional<QString> path = liveFormPath(use, *m_state, m_today());
    if (!path) {
        showNotice(this, noWaitlistTrip);
        co_return;
    }
    // The tab can be destroyed while the live form is being opened; this pointer is how the code
    // after the wait finds out.
    QPointer<FormTemplates> self(this);
    const ViewLiveForm open = m_viewLiveForm; // kept in this frame while it runs
    m_viewing = true;
    m_viewButton->setEnabled(false);
    std::optional<QString> failure;
    try {
        co_await open(*path);
    } catch (const std::exception& error) {
        // Only noted here and shown further down, since the notice needs this widget and it may no
        // longer exist.
        failure = QStringLiteral("Could not open the form: ") + errorText(error);
    }
    if (!self)
        co_return;
    // Reached after success and after a caught failure alike, so the button can be used again in
    // both cases.
    m_viewing = false;
    m_viewButton->setEnabled(true);
    if (failure)
        showNotice(this, *failure);
}

QCoro::Task<> FormTemplates::rich(QString key) {
    if (!m_selected || !m_state)
        return nothingToOpen();
    // Copied so that the result is stored in the form the editor was opened from, even if another
    // one is selected by the time it is saved.
    const FormUse use = *m_selected;
    const Json path = use.pathOf(key);
    std::optional<Json> copy;
    try {
        // Editing works on a copy; the page content stays untouched until the callback below
        // stores the result.
        copy = richCopy(use, key, contentAt(use.content(), path));
    } catch (const std::exception& error) {
        showNotice(this, errorText(error));
        return nothingToOpen();
    }
    if (!copy) {
        // The button is disabled for such an entry; nothing opens.
        showNotice(this, missingEntryTip(QStringLiteral("rich-text"), path));
        return nothingToOpen();
    }
    // The document is stored only while this tab is shown (editRichDocument checks it).
    return editRichDocument(this, std::move(*copy),
                            [state = m_state, use, key, path](Json document) {
                                if (!state)
                                    return;
                                // Looked up again at the time of saving: the content may have
                                // changed since the editor opened, and a pointer kept from then
                                // could be dangling.
                                Json* stored = contentAt(use.content(), path);
                                if (!isRichEntry(use, key, stored))
                                    return; // the entry went away while the editor was open
                                // Stored inside the callable so that the change is made as an edit
                                // of this page. A plain-text button label is replaced here by the
                                // document.
                                state->editSupportingPage(*use.page, [&] { *stored = std::move(document); });
                            });
}
