#pragma once

#include "foundation/json.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// Status words of page and trip drafts.
namespace DraftStatus {
inline const QString imported = QStringLiteral("Imported");      // loaded from the saved website
inline const QString draft = QStringLiteral("Draft");            // made in the console, never saved
inline const QString savedDraft = QStringLiteral("Saved draft"); // made in the console, saved since
inline const QString published = QStringLiteral("Published");    // the Home page entry
} // namespace DraftStatus

// The website sections of the workspace.
namespace WebsiteSection {
constexpr int home = 0;
constexpr int trips = 1;
constexpr int aboutUs = 2;
constexpr int opportunities = 3;
constexpr int careers = 4;
constexpr int contact = 5;
constexpr int menuFooter = 6;
} // namespace WebsiteSection

// The kind label of a supporting page template ("Team page"), or nothing for
// another template.
std::optional<QString> pageKindLabel(const QString& pageTemplate);
// The website section that keeps pages of a template, or nothing for another template.
std::optional<int> pageTemplateSection(const QString& pageTemplate);
// The same for saved page content, by its "template" member.
std::optional<int> pageSectionOf(const Json& content);

// One supporting page of the website: a private deep copy of its saved content,
// the editable fields beside it, a status word and a changed mark. The Home page
// entry of section 0 is a page draft without content.
class PageDraft {
  public:
    // A draft of saved page content. Raises StateError "Unsupported supporting
    // page template." for another template, FormatError when "title", "path" or
    // (reviews) "widget_id" is not a text.
    static PageDraft fromWebsiteContent(Json content);
    // The entry of the home page in section 0.
    static PageDraft homePageEntry();

    // The page content; nothing only for the Home page entry. Page editors change
    // it in place inside EditorState::editSupportingPage.
    std::optional<Json> websiteRecord;
    QString title; // as loaded; the editable title is the field "Browser title"
    QString kind;
    QString status;
    // "Browser title", "Page URL" and, for reviews, "Review feed ID", in this order.
    QList<std::pair<QString, QString>> fields;
    bool dirty = false;

    std::optional<QString> field(const QString& key) const;
    // Sets a field, appending it when the draft has none of that name.
    void setField(const QString& key, const QString& value);

    // The content to save: a new copy of the content with the fields written over it.
    Json toWebsiteContent() const;
    // The draft's own content (not a copy); StateError "This page is not a <template>
    // page." unless the draft is of that template.
    Json& contentForTemplate(const QString& pageTemplate);
    // A copy of the rich-text document stored under `key`.
    Json richField(const QString& key) const;
    // Stores `document` under `key` (no change mark: run it inside an edit operation).
    Json& editRichField(const QString& key, Json document);

    static const QString browserTitleField;
    static const QString pageUrlField;
    static const QString reviewFeedField;
};
