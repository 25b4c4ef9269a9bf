/*
 * Builds the book club page's editor as one column of controls bound to the page content. The
 * constructor first checks the template, then adds the page fields, rich-text buttons, artwork
 * entries and signup fields in the order they are seen. Each control is registered with
 * m_bindings, which finds its value by a path into the content and writes edits back through
 * m_editing. A later refresh only asks the bindings to read everything again.
 */
#include "website-editor/about-us/book-club-editor.h"

#include "website-editor/shared-pages/controls/panels.h"

#include <QCheckBox>
#include <QList>
#include <QVBoxLayout>

namespace {

const QString bookClubTemplate = QStringLiteral("book-club");

// Each key names a top-level entry of the page content, and the list order is the button order. A
// key the content lacks leaves its button disabled.
const QList<LabelledKey> readingAndMeetup = {
    {QStringLiteral("heading"), QStringLiteral("Welcome heading")},
    {QStringLiteral("intro"), QStringLiteral("Introduction")},
    {QStringLiteral("signup_heading"), QStringLiteral("Signup heading")},
    {QStringLiteral("signup_benefits"), QStringLiteral("Signup benefits")},
    {QStringLiteral("meetup_heading"), QStringLiteral("Meetup heading")},
    {QStringLiteral("meetup_date"), QStringLiteral("Meetup date")},
    {QStringLiteral("meeting_location"), QStringLiteral("Meeting location")},
    {QStringLiteral("meeting_note"), QStringLiteral("Meeting note")},
    {QStringLiteral("selection_heading"), QStringLiteral("Selection heading")},
    {QStringLiteral("book_title"), QStringLiteral("Book title and author")},
    {QStringLiteral("about_heading"), QStringLiteral("About heading")},
    {QStringLiteral("book_description"), QStringLiteral("Book description")},
    {QStringLiteral("why_heading"), QStringLiteral("Why this book heading")},
    {QStringLiteral("why_body"), QStringLiteral("Why this book content")},
};

// These keys are looked up under "photos". The "mobile" prefix matters: the constructor uses it to
// decide which entries get a description field.
const QList<LabelledKey> artwork = {
    {QStringLiteral("hero"), QStringLiteral("Hero artwork")},
    {QStringLiteral("mobile_hero"), QStringLiteral("Mobile hero rendition")},
    {QStringLiteral("cover"), QStringLiteral("Book cover")},
    {QStringLiteral("mobile_cover"), QStringLiteral("Mobile cover rendition")},
};

} // namespace

// m_bindings keeps the address of m_editing, so m_editing has to be constructed first and live as
// long. `page` is copied into both because the content function looks the content up anew at every
// use.
BookClubEditor::BookClubEditor(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent)
    : PageEditorView(parent), m_editing(this, state, page, std::move(settings)),
      m_bindings(m_editing, [page]() -> Json& { return page->contentForTemplate(bookClubTemplate); }) {
    setObjectName(QStringLiteral("BookClubEditor"));
    book(); // a page of another template fails here
    QVBoxLayout* layout = panelColumn(this);
    // The body, not the editor itself, is the parent of the controls, since the column is the
    // body's layout.
    QWidget* body = layout->parentWidget();
    addPageTop(layout, body, m_bindings, m_editing, QStringLiteral("Preview Book Club page"));
    addRichEntries(layout, body, m_bindings, m_editing, QStringLiteral("Reading and meetup content"),
                   readingAndMeetup);

    addSectionHeading(layout, QStringLiteral("Artwork"), body);
    layout->addWidget(
        new Note(QStringLiteral("Choose artwork from your computer, then use Save draft to keep your changes."), body));
    layout->addSpacing(16);
    // "hero" gets a URL and a description field; "mobile_hero" gets the URL field only.
    addPhotoEntries(layout, body, m_bindings, artwork,
                    [](const QString& key) { return !key.startsWith(QStringLiteral("mobile")); });

    layout->addSpacing(8);
    addSectionHeading(layout, QStringLiteral("Signup link"), body);
    layout->addWidget(new Note(QStringLiteral("The signup button opens the configured signup link below."), body));
    layout->addSpacing(16);
    layout->addWidget(m_bindings.textField(QStringLiteral("Signup label"), Json::array({"signup", "label"}), body));
    layout->addWidget(
        m_bindings.textField(QStringLiteral("Signup subtitle"), Json::array({"signup", "sublabel"}), body));
    layout->addWidget(
        m_bindings.textField(QStringLiteral("Signup destination"), Json::array({"signup", "href"}), body));
    layout->addWidget(
        m_bindings.checkBox(QStringLiteral("Open signup in a new tab"), Json::array({"signup", "new_tab"}), body));

    refresh();
}

// The content is fetched at every call instead of being kept, so the reference is that of the
// page's present content.
Json& BookClubEditor::book() const {
    return m_editing.page()->contentForTemplate(bookClubTemplate);
}

void BookClubEditor::refresh() {
    m_bindings.refresh();
}
