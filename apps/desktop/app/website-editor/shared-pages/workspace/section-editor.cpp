/*
 * Edits the pages of one website section. SectionEditor builds one of three layouts (the home
 * editor, a page list beside the chosen page's editor, or the menu and footer editor above its
 * text pages) and redraws it whenever EditorState reports a change. The drafts in EditorState are
 * the shared truth: the views hold pointers to them, and redraw compares those pointers to decide
 * whether to refresh an editor or make a new one. Page editors are chosen by the page's kind, with
 * GeneralPageEditor for kinds that have none of their own. Dialogs run as coroutines that watch
 * their widget through a QPointer.
 */
#include "website-editor/shared-pages/workspace/section-editor.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "website-editor/about-us/book-club-editor.h"
#include "website-editor/about-us/email-list-editor.h"
#include "website-editor/about-us/story-editor.h"
#include "website-editor/about-us/team-editor.h"
#include "website-editor/careers/instructor-editor.h"
#include "website-editor/contact/contact-editor.h"
#include "website-editor/home/home-editor.h"
#include "website-editor/menu-footer/menu-footer-editor.h"
#include "website-editor/opportunities/advertising-editor.h"
#include "website-editor/opportunities/scholarship-editor.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/status-pill.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/editing/media-library-scope.h"
#include "website-editor/shared-pages/web/site-preview.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

namespace {

const QColor iconInk(0x3d, 0x4a, 0x55);
const QColor iconAccent(0x1f, 0x5f, 0x8b);

QLabel* greyLine(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, QStringLiteral("PageEditorNote"), parent);
    label->setWordWrap(true);
    return label;
}

// A field shows five lines for longer texts of a page.
int fieldLines(const QString& key) {
    // The match is case-sensitive, so a key such as "pageIntroduction" needs the capitalised test
    // and "introductionText" the other; both get five lines, while "heading" gets one.
    return key.contains(QStringLiteral("content")) || key.contains(QStringLiteral("Introduction")) ||
                   key.contains(QStringLiteral("introduction"))
               ? 5
               : 1;
}

// Every page editor of its own kind is made the same way: from the editor
// state, the page and the settings.
template <typename Editor>
PageEditorView* pageEditorOf(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent) {
    return new Editor(state, std::move(page), std::move(settings), parent);
}

// The home editor's images: the installed template, and the media folders of
// the screen's media library scope.
HomeImageSources homeImagesFor(QWidget* screen) {
    HomeImageSources images = HomeImageSources::installed();
    images.media = MediaLibraryScope::foldersOf(screen);
    return images;
}

// The page content of a page editor: the draft's content, read without being
// made. A page without content reads as an empty object (so its controls show
// no entries and are disabled); nothing written to that object is kept.
std::function<Json&()> draftContent(const PageDraftPtr& page) {
    // The lambda shares ownership of the draft and of the fallback object, so the reference it
    // returns stays valid as long as a copy of the lambda lives. The record is looked up at each
    // call, which lets content added later be found.
    return [page, none = std::make_shared<Json>()]() -> Json& {
        if (page->websiteRecord)
            return *page->websiteRecord;
        *none = Json::object();
        // Reset to an empty object just before, so whatever a caller wrote into it last time is
        // gone.
        return *none;
    };
}

// A row of the page list: an article icon, the title and the kind under it.
QPushButton* pageRow(const PageDraft& page, QWidget* parent) {
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("PageListRow"));
    row->setProperty("selected", false);
    row->setAccessibleName(page.title);
    // In a dialog an auto-default button could be triggered by Enter; a row should react only to
    // its own click or key.
    row->setAutoDefault(false);
    row->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(10);
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("PageListIcon"));
    icon->setPixmap(opsIcon(OpsIcon::Document, iconInk).pixmap(18, 18));
    // The labels lie on top of the button, so without this a press on the icon, title or kind
    // would land on the label instead of the row.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = plainLabel(page.title, QStringLiteral("PageListTitle"), row);
    title->setWordWrap(true);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* kind = plainLabel(page.kind, QStringLiteral("PageListKind"), row);
    kind->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(kind);
    layout->addLayout(texts, 1);
    // As tall as its wrapped title needs: a push button's own height is fixed
    // to one line of text, which would cut a long title.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return row;
}

// What "Add a page" returns when the user created a page.
struct NewPageChoice {
    QString name;
    QString kind;
};

// The "Add a page" dialog above `parent`: yields the trimmed name and the
// chosen type, or nothing when it was closed without "Create page".
QCoro::Task<std::optional<NewPageChoice>> askNewPage(QWidget* parent, const QStringList& kinds) {
    // A column of 430 inside the dialog's margins of 24.
    QDialog* dialog = dialogFrame(parent, QStringLiteral("AddPageDialog"), QStringLiteral("Add a page"), 430 + 48);
    // Relies on dialogFrame giving the dialog a QVBoxLayout; the cast does not check it.
    auto* layout = static_cast<QVBoxLayout*>(dialog->layout());
    auto* column = new QWidget(dialog);
    column->setFixedWidth(430);
    auto* fields = new QVBoxLayout(column);
    marginFree(fields, 6);
    auto* nameLabel = plainLabel(QStringLiteral("Page name"), QStringLiteral("DraftFieldLabel"), column);
    auto* name = new QLineEdit(column);
    name->setObjectName(QStringLiteral("PageName"));
    name->setAccessibleName(QStringLiteral("Page name"));
    nameLabel->setBuddy(name);
    fields->addWidget(nameLabel);
    fields->addWidget(name);
    fields->addSpacing(10);
    auto* typeLabel = plainLabel(QStringLiteral("Page type"), QStringLiteral("DraftFieldLabel"), column);
    auto* type = new ChoiceBox(column);
    type->setObjectName(QStringLiteral("PageType"));
    type->setAccessibleName(QStringLiteral("Page type"));
    type->addItems(kinds);
    type->setCurrentIndex(0);
    typeLabel->setBuddy(type);
    fields->addWidget(typeLabel);
    fields->addWidget(type);
    fields->addSpacing(10);
    fields->addWidget(new Note(QStringLiteral("The template keeps the page consistent with the rest of the website."),
                               column));
    layout->addWidget(column);

    const QList<QPushButton*> buttons =
        addDialogButtons(dialog, {{QStringLiteral("Cancel")}, {QStringLiteral("Create page"), true}});
    // The buttons come back in the order of the list above, and the two indexes depend on it.
    QPushButton* cancel = buttons[0];
    QPushButton* create = buttons[1];
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(create, &QPushButton::clicked, dialog, [dialog, name] {
        if (!trimText(name->text()).isEmpty())
            dialog->accept(); // a blank name keeps the dialog open
    });
    // Enter goes through the Create button, so the blank-name check holds for the keyboard too.
    QObject::connect(name, &QLineEdit::returnPressed, create, &QPushButton::click);

    // Read when the dialog finishes, before it goes away.
    auto choice = std::make_shared<NewPageChoice>();
    // Shared between this slot and the coroutine, so the coroutine can read the answers after the
    // wait without touching the widgets. The slot runs for a cancelled dialog as well, which is
    // why the result code below, not the content of the choice, decides whether a page was asked
    // for.
    QObject::connect(dialog, &QDialog::finished, dialog, [choice, name, type] {
        choice->name = trimText(name->text());
        choice->kind = type->currentText();
    });
    name->setFocus();
    const int result = co_await dialogResult(dialog);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *choice;
}

} // namespace

// ---------------------------------------------------------------- editPageRich

QCoro::Task<> editPageRich(QPointer<QWidget> view, EditorState* state, PageDraftPtr page, QString key) {
    // The apply step runs only while the view is shown, so the state is still there.
    return editRichDocument(view, page, key, [state, page, key](Json document) {
        // The rich field goes straight into the draft. The browser title is then written through
        // EditorState with the value it already has, or an empty text where there is none, so that
        // this edit also passes through the state's own editing call.
        page->editRichField(key, std::move(document));
        state->editPage(*page, PageDraft::browserTitleField,
                        page->field(PageDraft::browserTitleField).value_or(QString()));
    });
}

// ---------------------------------------------------------------- GeneralPageEditor

GeneralPageEditor::GeneralPageEditor(EditorState& state, PageDraftPtr page, Settings settings,
                                     std::function<void()> save, std::function<bool()> busy, QWidget* parent)
    : PageEditorView(parent), m_save(std::move(save)), m_busy(std::move(busy)),
      m_editing(this, state, page, std::move(settings)), m_bindings(m_editing, draftContent(page)) {
    setObjectName(QStringLiteral("GeneralPageEditor"));
    QVBoxLayout* layout = panelColumn(this);
    QWidget* body = layout->parentWidget();

    auto* top = new QHBoxLayout();
    top->addWidget(pageEditorTitle(page->title, body), 1);
    auto* pillSlot = new QWidget(body);
    // The pill gets a slot of its own so that refresh can replace it when the status changes,
    // without disturbing the title beside it.
    m_pill = std::make_unique<KeyedBlock>(marginFree(new QVBoxLayout(pillSlot), 0));
    top->addWidget(pillSlot, 0, Qt::AlignTop);
    layout->addLayout(top);
    layout->addSpacing(4);
    layout->addWidget(greyLine(QStringLiteral("Website page"), body));
    layout->addSpacing(16);
    layout->addWidget(dividerLine(body));
    layout->addSpacing(16);

    for (const auto& [key, value] : page->fields) {
        // A Reviews page gets no field for its browser title; the other kinds that end up in this
        // editor show it like any other field.
        if (page->kind == QStringLiteral("Reviews page") && key == PageDraft::browserTitleField)
            continue;
        layout->addWidget(m_bindings.pageField(key, body, fieldLines(key)));
    }
    // Decided once, while the editor is built: refresh updates what is there but neither adds nor
    // removes the note and the preview button.
    if (page->websiteRecord) {
        layout->addWidget(new Note(QStringLiteral("Google reviews come from the selected public review feed. "
                                                  "Use Save draft to keep your changes."),
                                   body));
        layout->addSpacing(12);
        auto* preview = previewButton(QStringLiteral("Preview reviews page"), body);
        connect(preview, &QPushButton::clicked, this, [this] { m_editing.preview(); });
        layout->addWidget(preview, 0, Qt::AlignLeft);
        layout->addSpacing(16);
    }
    m_saveButton = actionButton(QStringLiteral("Save draft"), QStringLiteral("filled"), body);
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        // Asked again at the click, because the button's enabled state dates from the last
        // refresh. Either callback may be empty: without m_busy the editor counts as idle, and
        // without m_save the click does nothing.
        if (m_busy && m_busy())
            return;
        if (m_save)
            m_save();
    });
    layout->addWidget(m_saveButton, 0, Qt::AlignRight);

    refresh();
}

void GeneralPageEditor::refresh() {
    const PageDraft& page = *m_editing.page();
    // Unsaved edits win over the stored status, so a dirty page reads "Draft changes" whatever its
    // status says.
    const QString status = page.dirty ? QStringLiteral("Draft changes") : page.status;
    // The status text serves as both the key and the content of the block. The maker therefore
    // returns an empty function: a pill has nothing to refresh, as a different status is a
    // different key.
    m_pill->show(status, [status](QWidget* block) -> std::function<void()> {
        marginFree(new QVBoxLayout(block), 0)->addWidget(new StatusPill(status, block));
        return {};
    });
    m_bindings.refresh();
    const bool busy = m_busy && m_busy();
    const QString saveText = busy ? QStringLiteral("Saving…") : QStringLiteral("Save draft");
    m_saveButton->setText(buttonText(saveText));
    // Screen readers get the plain text, while the visible label goes through buttonText.
    m_saveButton->setAccessibleName(saveText);
    m_saveButton->setEnabled(!busy);
}

// ---------------------------------------------------------------- TextPageEditor

TextPageEditor::TextPageEditor(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent)
    : PageEditorView(parent), m_editing(this, state, page, std::move(settings)),
      m_bindings(m_editing, draftContent(page)) {
    setObjectName(QStringLiteral("TextPageEditor"));
    QVBoxLayout* layout = panelColumn(this);
    QWidget* body = layout->parentWidget();
    layout->addWidget(pageEditorTitle(page->title, body));
    layout->addSpacing(4);
    layout->addWidget(greyLine(QStringLiteral("Changes appear when you save and publish."), body));
    layout->addSpacing(16);
    for (const auto& [key, value] : page->fields)
        layout->addWidget(m_bindings.pageField(key, body));

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto richButton = [&](const QString& label, const QString& key) {
        // The QPointer for the view is made from this at the click, and the captured page keeps
        // the draft alive while the rich editor is open. The returned task is not awaited: a QCoro
        // task starts at the call and goes on by itself.
        return m_bindings.richButton(
            label, key, [this, page, key] { editPageRich(this, &m_editing.state(), page, key); }, body);
    };
    buttons->addWidget(richButton(QStringLiteral("page heading"), QStringLiteral("heading")));
    buttons->addWidget(richButton(QStringLiteral("page body"), QStringLiteral("body")));
    auto* preview = previewButton(QStringLiteral("Preview text page"), body);
    connect(preview, &QPushButton::clicked, this, [this] { m_editing.preview(); });
    buttons->addWidget(preview);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    refresh();
}

void TextPageEditor::refresh() {
    m_bindings.refresh();
}

// ---------------------------------------------------------------- SectionEditor

SectionEditor::SectionEditor(int section, std::function<void()> onSave, std::function<bool()> busy,
                             EditorState& state, Settings settings, QWidget* parent)
    : QWidget(parent), m_section(section), m_onSave(std::move(onSave)), m_busy(std::move(busy)),
      m_state(state), m_settings(std::move(settings)) {
    setObjectName(QStringLiteral("SectionEditor"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The home editor fills the whole widget without a scroll area around it; the other sections
    // share the scrolling column below.
    if (section == WebsiteSection::home) {
        m_homeEditor = new HomeEditor(m_onSave, m_busy, m_state, m_settings, homeImagesFor(this), this);
        outer->addWidget(m_homeEditor);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("SectionScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* body = new QWidget(scroll);
        body->setObjectName(QStringLiteral("SectionBody"));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(32, 28, 32, 28);
        column->setSpacing(0);
        // Each builder sets its own members, m_textPages here and m_pageRows in the list layout.
        // redraw tells the layouts apart by which of them is set, so a new layout needs a member
        // and a branch there as well.
        if (section == WebsiteSection::menuFooter)
            buildMenuFooterSection(column);
        else
            buildListSection(column);
        column->addStretch(1);
        scroll->setWidget(body);
        outer->addWidget(scroll);
    }
    // Connected after the layout is built, so a change cannot reach redraw while its members are
    // still missing. The direct call then fills the view for the first time.
    connect(&m_state, &EditorState::changed, this, &SectionEditor::redraw);
    redraw();
}

QString SectionEditor::heading(int section) {
    // Indexed by section number, so the order of the texts matters: heading(1) is "Trips" and
    // heading(6) is "Menu & footer". A number outside 0 to 6 gives an empty text.
    static const QStringList headings = {QStringLiteral("Home Page"),    QStringLiteral("Trips"),
                                         QStringLiteral("About Us"),     QStringLiteral("Opportunities"),
                                         QStringLiteral("Careers"),      QStringLiteral("Contact Us"),
                                         QStringLiteral("Menu & footer")};
    return headings.value(section);
}

QStringList SectionEditor::templates(int section) {
    // These texts become the kind of the new page, and makePageEditor looks editors up by the same
    // texts, so a changed spelling must be changed there too. "Reviews page" and "Text page" have
    // no entry there and open in GeneralPageEditor.
    if (section == WebsiteSection::aboutUs)
        return {QStringLiteral("Story page"), QStringLiteral("Reviews page"), QStringLiteral("Signup page"),
                QStringLiteral("Book club page"), QStringLiteral("Text page")};
    if (section == WebsiteSection::opportunities)
        return {QStringLiteral("Scholarship page"), QStringLiteral("Advertising page"), QStringLiteral("Text page")};
    return {};
}

QList<PageDraftPtr> SectionEditor::sectionPages() const {
    // A section without an entry yields an empty list, so callers need no check. The list is a
    // copy, but its pointers lead to the state's own drafts.
    return m_state.pages().value(m_section);
}

void SectionEditor::buildListSection(QVBoxLayout* column) {
    // Works only because the column was installed on its widget before the call; a loose layout
    // would have no parent widget to give.
    QWidget* body = column->parentWidget();
    column->addWidget(new Eyebrow(QStringLiteral("Your website / Content"), body));
    column->addSpacing(8);
    // Stays null for the contact section, whose heading then has no button and whose subtitle
    // speaks of editing only.
    QPushButton* add = nullptr;
    QString subtitle = QStringLiteral("Update the content inside your existing page design.");
    if (m_section != WebsiteSection::contact) {
        subtitle = QStringLiteral("Create and edit pages using the templates for this section.");
        add = actionButton(QStringLiteral("Add page"), QStringLiteral("filled"), body);
        add->setObjectName(QStringLiteral("AddPage"));
        add->setIcon(opsIcon(OpsIcon::Plus, Qt::white));
        add->setIconSize(QSize(18, 18));
        connect(add, &QPushButton::clicked, this, [this] { addPage(); });
    }
    column->addWidget(new PageHeading(heading(m_section), subtitle, add, body));

    auto* row = new QHBoxLayout();
    row->setSpacing(24);
    m_pageList = new QFrame(body);
    m_pageList->setObjectName(QStringLiteral("PageList"));
    m_pageList->setFixedWidth(pageListWidth);
    auto* list = new QVBoxLayout(m_pageList);
    list->setContentsMargins(12, 16, 12, 12);
    list->setSpacing(4);
    auto* caption = new Eyebrow(QStringLiteral("Pages"), m_pageList);
    caption->setContentsMargins(4, 0, 0, 6);
    list->addWidget(caption);
    auto* rows = new QVBoxLayout();
    list->addLayout(rows);
    // The block works in a nested layout, so the "Pages" caption above it stays while the rows are
    // replaced.
    m_pageRows = std::make_unique<KeyedBlock>(rows);
    row->addWidget(m_pageList, 0, Qt::AlignTop);
    m_editorSlot = new QVBoxLayout();
    m_editorSlot->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_editorSlot, 1);
    column->addLayout(row);
}

void SectionEditor::buildMenuFooterSection(QVBoxLayout* column) {
    QWidget* body = column->parentWidget();
    m_menuFooter = new MenuFooterEditor(m_state, m_settings, MenuFooterEditor::currentMicroseconds, body);
    column->addWidget(m_menuFooter);
    column->addSpacing(24);
    // Placed in the column after the menu and footer editor, so the text pages follow it and can
    // be rebuilt without touching it.
    m_textPages = std::make_unique<KeyedBlock>(column);
}

void SectionEditor::redraw() {
    if (m_homeEditor) {
        m_homeEditor->redraw();
    } else if (m_pageRows) {
        const qsizetype count = sectionPages().size();
        // Pages may have gone since the last redraw. With three pages left, an index of 3 falls
        // back to 0; with none left it is also 0, and the lookup in redrawChosenPage then gives
        // null. This must come before the two calls below, which both read the index.
        if (m_selectedPage >= count)
            m_selectedPage = 0;
        redrawPageList();
        redrawChosenPage();
    } else if (m_textPages) {
        m_menuFooter->refresh();
        redrawTextPages();
    }
}

void SectionEditor::selectPage(int index) {
    // Not checked here: redraw sends an index past the end back to the first page.
    m_selectedPage = index;
    redraw();
}

void SectionEditor::redrawPageList() {
    const QList<PageDraftPtr> pages = sectionPages();
    // The key holds each page's address, title and kind, so an added, removed, reordered or
    // renamed page rebuilds the rows. The selection is left out of it and marked separately below,
    // so choosing a page keeps the buttons, including the one whose click is being handled.
    m_pageRows->show(pagesKey(pages), [this, pages](QWidget* block) -> std::function<void()> {
        auto* column = marginFree(new QVBoxLayout(block), 2);
        // The old buttons belong to the block being replaced, so their pointers must not outlive
        // it in the list.
        m_rowButtons.clear();
        for (qsizetype i = 0; i < pages.size(); ++i) {
            QPushButton* row = pageRow(*pages[i], block);
            // The captured index is the page's place in this very list; it stays right because a
            // new order gives a new key and new rows.
            connect(row, &QPushButton::clicked, this, [this, i] { selectPage(int(i)); });
            column->addWidget(row);
            m_rowButtons.append(row);
        }
        return {};
    });
    for (qsizetype i = 0; i < m_rowButtons.size(); ++i) {
        const bool selected = i == m_selectedPage;
        setStyleProperty(m_rowButtons[i], "selected", selected);
        // The title's own mark: a style rule on the row's children would not
        // be looked at again when the row changes.
        if (auto* title = m_rowButtons[i]->findChild<QLabel*>(QStringLiteral("PageListTitle")))
            setStyleProperty(title, "selected", selected);
        auto* icon = m_rowButtons[i]->findChild<QLabel*>(QStringLiteral("PageListIcon"));
        // The icon is a drawn pixmap, which a style rule cannot recolour, so it is drawn again in
        // the ink for its state.
        if (icon)
            icon->setPixmap(opsIcon(OpsIcon::Document, selected ? iconAccent : iconInk).pixmap(18, 18));
    }
}

void SectionEditor::redrawChosenPage() {
    const QList<PageDraftPtr> pages = sectionPages();
    // Null when the section has no pages.
    const PageDraftPtr chosen = pages.value(m_selectedPage);
    // The same draft with its editor still there needs only a refresh, which keeps the cursor and
    // focus of the field being edited. No page now and none before needs nothing. A different
    // draft, or a page whose editor is missing, goes on to the replacement below.
    if (chosen == m_editorPage && (m_editor || !chosen)) {
        if (m_editor)
            m_editor->refresh();
        return;
    }
    if (m_editor) {
        // deleteLater waits for the event loop, so the old editor is hidden at once to keep it
        // from showing beside the new one. Deleting it directly could destroy a widget whose own
        // signal led to this redraw.
        m_editor->hide();
        m_editor->deleteLater();
    }
    m_editorPage = chosen;
    m_editor = chosen ? makePageEditor(chosen) : nullptr;
    if (m_editor) {
        m_editorSlot->addWidget(m_editor);
        m_editor->show();
    }
}

PageEditorView* SectionEditor::makePageEditor(const PageDraftPtr& page) {
    using Make = PageEditorView* (*)(EditorState&, PageDraftPtr, Settings, QWidget*);
    // The table holds plain function pointers, one pageEditorOf instance for each kind, so an
    // editor listed here must have a constructor taking state, page, settings and parent.
    static const QHash<QString, Make> editors = {
        {QStringLiteral("Story page"), pageEditorOf<StoryEditor>},
        {QStringLiteral("Book club page"), pageEditorOf<BookClubEditor>},
        {QStringLiteral("Team page"), pageEditorOf<TeamEditor>},
        {QStringLiteral("Advertising page"), pageEditorOf<AdvertisingEditor>},
        {QStringLiteral("Scholarship page"), pageEditorOf<ScholarshipEditor>},
        {QStringLiteral("Contact page"), pageEditorOf<ContactEditor>},
        {QStringLiteral("Signup page"), pageEditorOf<EmailListEditor>},
        {QStringLiteral("Instructor application"), pageEditorOf<InstructorEditor>},
    };
    // The body of the scroll area, taken from the page list; this method can therefore be used
    // only in the list layout.
    QWidget* parent = m_pageList->parentWidget();
    // A kind missing from the table gives a null pointer and falls through to the general editor,
    // which alone is also handed the save and busy callbacks.
    if (const Make make = editors.value(page->kind))
        return make(m_state, page, m_settings, parent);
    return new GeneralPageEditor(m_state, page, m_settings, m_onSave, m_busy, parent);
}

void SectionEditor::redrawTextPages() {
    const QList<PageDraftPtr> pages = sectionPages();
    // Titles and kinds are left out of this key, so a change to them refreshes the editors in
    // place instead of rebuilding them under the user's cursor.
    m_textPages->show(pagesKey(pages, false), [this, pages](QWidget* block) -> std::function<void()> {
        auto* column = marginFree(new QVBoxLayout(block), 24);
        QList<PageEditorView*> editors;
        for (const PageDraftPtr& page : pages) {
            auto* editor = new TextPageEditor(m_state, page, m_settings, block);
            column->addWidget(editor);
            editors.append(editor);
        }
        // Used while the key stays the same. The editors are children of the block, so these
        // pointers are good for as long as the block is.
        return [editors] {
            for (PageEditorView* editor : editors)
                editor->refresh();
        };
    });
}

QString SectionEditor::pagesKey(const QList<PageDraftPtr>& pages, bool titled) {
    QStringList key;
    for (const PageDraftPtr& page : pages) {
        // The address stands for the draft itself. Drafts at 0x1a0 and 0x2b0 give "1a0" and "2b0"
        // on two lines; with titles, each address is followed by a line for the title and one for
        // the kind. No pages give an empty key.
        key.append(QString::number(quintptr(page.get()), 16));
        if (titled)
            key.append(page->title + QLatin1Char('\n') + page->kind);
    }
    return key.join(QLatin1Char('\n'));
}

QCoro::Task<> SectionEditor::addPage() {
    // Turns this into a QPointer before anything is awaited. The coroutine is static so that it
    // has no hidden this to use after the widget has gone.
    return runAddPage(this);
}

QCoro::Task<> SectionEditor::runAddPage(QPointer<SectionEditor> self) {
    try {
        // The section is read before the wait, while the widget is certainly there; afterwards
        // self has to be tested before each use, as the editor may have been closed behind the
        // dialog.
        const std::optional<NewPageChoice> choice = co_await askNewPage(self, templates(self->m_section));
        if (!self || !choice)
            co_return;
        self->m_state.addPage(self->m_section, choice->name, choice->kind);
        // Selects the last page of the section, counted after the adding: with three pages now,
        // index 2.
        self->selectPage(int(self->sectionPages().size()) - 1);
    } catch (const std::exception& error) {
        // The click handler does not await this task, so an exception leaving it would reach
        // nobody; it is shown as a notice, provided the widget still exists to show it on.
        if (self)
            showNotice(self, errorText(error));
    }
}
