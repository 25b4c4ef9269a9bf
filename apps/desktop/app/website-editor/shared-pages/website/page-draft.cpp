/*
 * Turns the saved content of a supporting page into an editable draft and back again. A fixed
 * table decides which templates are accepted and gives each its label and website section. Loading
 * copies the title, the path and, for reviews, the widget id into named fields; from then on edits
 * go to those fields while the record keeps the loaded values, until toWebsiteContent writes the
 * fields over a copy. Rich-text documents take the other route and are changed directly in the
 * record. The Home page entry carries no record, so saving it or editing its content raises
 * StateError.
 */
#include "website-editor/shared-pages/website/page-draft.h"

#include "foundation/errors.h"
#include "foundation/json-read.h"

namespace {

struct PageTemplate {
    const char* name;
    const char* kind;
    int section;
};

// A template absent from this table cannot be loaded as a draft. Several templates may share a
// section, so a section number does not identify a template: "team" and "story" both give 2,
// "scholarship" gives 3.
const PageTemplate pageTemplates[] = {
    {"reviews", "Reviews page", WebsiteSection::aboutUs},
    {"team", "Team page", WebsiteSection::aboutUs},
    {"story", "Story page", WebsiteSection::aboutUs},
    {"book-club", "Book club page", WebsiteSection::aboutUs},
    {"email-list", "Signup page", WebsiteSection::aboutUs},
    {"advertising", "Advertising page", WebsiteSection::opportunities},
    {"scholarship", "Scholarship page", WebsiteSection::opportunities},
    {"instructor", "Instructor application", WebsiteSection::careers},
    {"contact", "Contact page", WebsiteSection::contact},
    {"text-page", "Text page", WebsiteSection::menuFooter},
};

// The template named by `name`, a JSON text.
const PageTemplate* findTemplate(const Json& name) {
    for (const PageTemplate& entry : pageTemplates) {
        if (textEquals(name, entry.name))
            return &entry;
    }
    // Null means an unknown template, and callers must test for it. A found entry points into the
    // static table and so stays valid.
    return nullptr;
}

const PageTemplate* findTemplate(const QString& name) {
    return findTemplate(jsonText(name));
}

const QString reviewsTemplate = QStringLiteral("reviews");

} // namespace

const QString PageDraft::browserTitleField = QStringLiteral("Browser title");
const QString PageDraft::pageUrlField = QStringLiteral("Page URL");
const QString PageDraft::reviewFeedField = QStringLiteral("Review feed ID");

std::optional<QString> pageKindLabel(const QString& pageTemplate) {
    const PageTemplate* entry = findTemplate(pageTemplate);
    return entry ? std::optional<QString>(QString::fromLatin1(entry->kind)) : std::nullopt;
}

std::optional<int> pageTemplateSection(const QString& pageTemplate) {
    const PageTemplate* entry = findTemplate(pageTemplate);
    return entry ? std::optional<int>(entry->section) : std::nullopt;
}

std::optional<int> pageSectionOf(const Json& content) {
    const PageTemplate* entry = findTemplate(member(content, "template"));
    return entry ? std::optional<int>(entry->section) : std::nullopt;
}

PageDraft PageDraft::fromWebsiteContent(Json content) {
    const JsonRead read(QStringLiteral("Page content"), content);
    const PageTemplate* entry = findTemplate(member(read.map(), "template"));
    if (!entry)
        throw StateError(QStringLiteral("Unsupported supporting page template."));
    PageDraft draft;
    draft.kind = QString::fromLatin1(entry->kind);
    draft.title = read["title"].text();
    draft.fields.reserve(3);
    draft.fields.append({browserTitleField, draft.title});
    draft.fields.append({pageUrlField, read["path"].text()});
    if (QLatin1StringView(entry->name) == reviewsTemplate)
        draft.fields.append({reviewFeedField, read["widget_id"].text()});
    draft.status = DraftStatus::imported;
    // The content is moved only now because every field above is read from it.
    draft.websiteRecord = std::move(content);
    return draft;
}

PageDraft PageDraft::homePageEntry() {
    PageDraft entry;
    entry.title = QStringLiteral("Home Page");
    entry.kind = QStringLiteral("Home page");
    entry.status = DraftStatus::published;
    return entry;
}

std::optional<QString> PageDraft::field(const QString& key) const {
    for (const auto& [name, value] : fields) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

// Changes only the field: `title` keeps the loaded text and `dirty` is not set here.
void PageDraft::setField(const QString& key, const QString& value) {
    for (auto& [name, current] : fields) {
        if (name == key) {
            current = value;
            return;
        }
    }
    // A name other than the three known ones is kept in the draft but never reaches the saved
    // content, since toWebsiteContent writes only those three.
    fields.append({key, value});
}

Json PageDraft::toWebsiteContent() const {
    if (!websiteRecord)
        throw StateError(QStringLiteral("The Home page entry has no page content."));
    Json content = *websiteRecord;
    const auto write = [&](const char* key, const QString& fieldName) {
        const std::optional<QString> value = field(fieldName);
        // A field that is absent is saved as null, replacing the old value, while an empty text is
        // saved as an empty text.
        content[key] = value ? jsonText(*value) : Json();
    };
    write("title", browserTitleField);
    write("path", pageUrlField);
    // Without this test, pages of other templates would gain a "widget_id" key.
    if (member(content, "template") == "reviews")
        write("widget_id", reviewFeedField);
    return content;
}

Json& PageDraft::contentForTemplate(const QString& pageTemplate) {
    if (!websiteRecord || member(*websiteRecord, "template") != jsonText(pageTemplate))
        throw StateError(QStringLiteral("This page is not a ") + pageTemplate + QStringLiteral(" page."));
    return *websiteRecord;
}

Json PageDraft::richField(const QString& key) const {
    // A named constant of the record's own type lets the conditional below yield a reference, so
    // the record is not copied.
    const Json none;
    const JsonRead read(QStringLiteral("Page content"), websiteRecord ? *websiteRecord : none);
    return read[key.toUtf8().constData()].map();
}

Json& PageDraft::editRichField(const QString& key, Json document) {
    if (!websiteRecord)
        throw StateError(QStringLiteral("The Home page entry has no page content."));
    // A missing key is added here. The returned reference holds only until another key is added,
    // which may move the record's members.
    Json& place = (*websiteRecord)[key.toStdString()];
    place = std::move(document);
    return place;
}
