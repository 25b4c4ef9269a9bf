/*
 * Builds the form for a page whose template is "story" and loads its controls from the page's JSON
 * content. The constructor lays out page fields, narrative, photos and link rows from top to
 * bottom, tying controls to keys or paths in that content. The content is asked for through the
 * page on each access, so the editor holds no copy that could go stale. refresh() loads the stored
 * values, and the constructor calls it once, after the link rows exist.
 */
#include "website-editor/about-us/story-editor.h"

#include "website-editor/shared-pages/controls/panels.h"

#include <QCheckBox>
#include <QLabel>
#include <QList>
#include <QVBoxLayout>

namespace {

const QString storyTemplate = QStringLiteral("story");

// The first text of each pair is the key in the page's content, the second the label for people;
// changing a key points the control at different data.
const QList<LabelledKey> narrative = {
    {QStringLiteral("heading"), QStringLiteral("Page heading")},
    {QStringLiteral("beginning_heading"), QStringLiteral("Beginnings heading")},
    {QStringLiteral("beginning_body"), QStringLiteral("Beginnings story")},
    {QStringLiteral("spark_heading"), QStringLiteral("Spark heading")},
    {QStringLiteral("spark_body"), QStringLiteral("Spark story")},
    {QStringLiteral("signature"), QStringLiteral("Signature")},
    {QStringLiteral("first_trip_heading"), QStringLiteral("First trip heading")},
    {QStringLiteral("first_trip_caption"), QStringLiteral("First trip caption")},
};

const QList<LabelledKey> photos = {
    {QStringLiteral("mobile_portrait"), QStringLiteral("Mobile portrait")},
    {QStringLiteral("desktop_climb"), QStringLiteral("Desktop climbing portrait")},
    {QStringLiteral("mountain"), QStringLiteral("Mountain photo")},
    {QStringLiteral("mobile_mountain"), QStringLiteral("Mobile mountain rendition")},
    {QStringLiteral("first_trip"), QStringLiteral("First trip photo")},
};

} // namespace

// m_bindings is built from m_editing, so the class must go on declaring m_editing first: members
// are built in declaration order, not in the order written here.
StoryEditor::StoryEditor(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent)
    : PageEditorView(parent), m_editing(this, state, page, std::move(settings)),
      m_bindings(m_editing, [page]() -> Json& { return page->contentForTemplate(storyTemplate); }) {
    setObjectName(QStringLiteral("StoryEditor"));
    story(); // a page of another template fails here
    QVBoxLayout* layout = panelColumn(this);
    QWidget* body = layout->parentWidget();
    addPageTop(layout, body, m_bindings, m_editing, QStringLiteral("Preview Story page"));
    addRichEntries(layout, body, m_bindings, m_editing, QStringLiteral("Narrative"), narrative);

    addSectionHeading(layout, QStringLiteral("Photos"), body);
    layout->addWidget(
        new Note(QStringLiteral("Choose photos from your computer, then use Save draft to keep your changes."), body));
    layout->addSpacing(16);
    addPhotoEntries(layout, body, m_bindings, photos, [](const QString&) { return true; });

    layout->addSpacing(8);
    addSectionHeading(layout, QStringLiteral("Interviews and articles"), body);
    m_links = std::make_unique<NumberedEntries>(
        layout, body, m_editing, [page]() -> Json& { return page->contentForTemplate(storyTemplate); },
        Json::array({"media_links"}), [](ContentBindings& bindings, QVBoxLayout* fields, QWidget* link, int index) {
            // Paths count from 0 and labels from 1: index 0 gives "Link 1 label" for
            // media_links/0/label.
            const QString n = QString::number(index + 1);
            fields->addWidget(bindings.textField(QStringLiteral("Link ") + n + QStringLiteral(" label"),
                                                 Json::array({"media_links", index, "label"}), link));
            fields->addWidget(bindings.textField(QStringLiteral("Link ") + n + QStringLiteral(" subtitle"),
                                                 Json::array({"media_links", index, "sublabel"}), link));
            fields->addWidget(bindings.textField(QStringLiteral("Link ") + n + QStringLiteral(" destination"),
                                                 Json::array({"media_links", index, "href"}), link));
            fields->addWidget(bindings.checkBox(QStringLiteral("Open link ") + n + QStringLiteral(" in a new tab"),
                                                Json::array({"media_links", index, "new_tab"}), link));
        });

    // This has to stay last, because refresh() uses m_links without a null test.
    refresh();
}

Json& StoryEditor::story() const {
    return m_editing.page()->contentForTemplate(storyTemplate);
}

void StoryEditor::refresh() {
    m_bindings.refresh();
    m_links->refresh();
}
