#include "website-editor/about-us/story-editor.h"

#include "website-editor/shared-pages/editor-controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString storyTemplate = QStringLiteral("story");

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

StoryEditor::StoryEditor(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent)
    : PageEditorView(parent), m_editing(this, state, page, std::move(settings)),
      m_bindings(m_editing, [page]() -> Json& { return page->contentForTemplate(storyTemplate); }) {
    setObjectName(QStringLiteral("StoryEditor"));
    story(); // a page of another template fails here
    QVBoxLayout* layout = panelColumn(this);
    QWidget* body = layout->parentWidget();
    addPageTop(layout, body, m_bindings, m_editing, QStringLiteral("Preview Story page"));
    addRichEntries(layout, body, m_bindings, m_editing, QStringLiteral("Narrative"), narrative);

    layout->addWidget(sectionHeading(QStringLiteral("Photos"), body));
    layout->addSpacing(10);
    layout->addWidget(
        new Note(QStringLiteral("Choose photos from your computer, then use Save draft to keep your changes."), body));
    layout->addSpacing(16);
    addPhotoEntries(layout, body, m_bindings, photos, [](const QString&) { return true; });

    layout->addSpacing(8);
    layout->addWidget(sectionHeading(QStringLiteral("Interviews and articles"), body));
    layout->addSpacing(10);
    auto* links = new QWidget(body);
    links->setObjectName(QStringLiteral("StoryLinks"));
    m_links = new QVBoxLayout(links);
    marginFree(m_links, 0);
    layout->addWidget(links);

    refresh();
}

Json& StoryEditor::story() const {
    return m_editing.page()->contentForTemplate(storyTemplate);
}

void StoryEditor::refresh() {
    m_bindings.refresh();
    refreshLinks();
}

void StoryEditor::refreshLinks() {
    const Json* list = contentAt(story(), Json::array({"media_links"}));
    const qsizetype count = list && list->is_array() ? qsizetype(list->size()) : 0;
    if (count == m_linkCount) {
        m_linkBindings->refresh();
        return;
    }
    m_linkCount = count;
    while (QLayoutItem* item = m_links->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const PageDraftPtr page = m_editing.page();
    m_linkBindings = std::make_unique<ContentBindings>(
        m_editing, [page]() -> Json& { return page->contentForTemplate(storyTemplate); });
    QWidget* parent = m_links->parentWidget();
    for (qsizetype i = 0; i < count; ++i) {
        const QString n = QString::number(i + 1);
        const int index = int(i);
        auto* link = new QWidget(parent);
        auto* fields = new QVBoxLayout(link);
        fields->setContentsMargins(0, 0, 0, 16);
        fields->setSpacing(0);
        fields->addWidget(m_linkBindings->textField(QStringLiteral("Link ") + n + QStringLiteral(" label"),
                                                    Json::array({"media_links", index, "label"}), link));
        fields->addWidget(m_linkBindings->textField(QStringLiteral("Link ") + n + QStringLiteral(" subtitle"),
                                                    Json::array({"media_links", index, "sublabel"}), link));
        fields->addWidget(m_linkBindings->textField(QStringLiteral("Link ") + n + QStringLiteral(" destination"),
                                                    Json::array({"media_links", index, "href"}), link));
        fields->addWidget(m_linkBindings->checkBox(QStringLiteral("Open link ") + n + QStringLiteral(" in a new tab"),
                                                   Json::array({"media_links", index, "new_tab"}), link));
        m_links->addWidget(link);
        link->show();
    }
}
