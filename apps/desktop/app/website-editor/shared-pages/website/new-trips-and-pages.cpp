/*
 * Creates trips and pages in the website editor and adds them to the lists held by EditorState. A
 * trip starts from a record spelled out here, a page from the content of an already loaded page of
 * the same kind; both then go through their draft type's fromWebsiteContent and are announced with
 * changed(). The free functions derive ids, slugs and paths from their arguments alone, so the
 * random bytes and the stamp are what keep equal titles apart.
 */
#include "website-editor/shared-pages/website/new-trips-and-pages.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-content-operations.h"

namespace {

struct SectionName {
    const char* key;
    const char* label;
};

// The eight sections of every trip page, in page order.
const SectionName tripSections[] = {
    {"overview", "Overview"},         {"who-its-for", "Who It\u2019s For"},
    {"experience", "The Experience"}, {"itinerary", "Itinerary"},
    {"gear-faqs", "Gear & FAQs"},     {"cme", "CME"},
    {"pricing", "Pricing"},           {"risks", "Risks"},
};

Json emptyParagraphBlock() {
    return tripParagraphBlock(
        {{"format", "tiptap-v1"},
         {"document",
          {{"type", "doc"},
           {"content", Json::array({{{"type", "paragraph"}, {"content", Json::array()}}})}}}});
}

} // namespace

// Bytes past the sixteenth are ignored. The id is "trip-" plus 32 lowercase hex digits, and
// newTripSlug relies on that five-character prefix.
QString newTripId(const QByteArray& randomBytes) {
    if (randomBytes.size() < 16)
        throw StateError(QStringLiteral("The random source gave too few bytes for a trip id."));
    return QStringLiteral("trip-") + QString::fromLatin1(randomBytes.left(16).toHex());
}

// Keeps ASCII letters and digits and turns each run of other characters into one dash: "Café & Bar
// 2" becomes "caf-bar-2". As runs are already collapsed, removing one dash at each end is enough.
// A title without such letters or digits gives an empty slug.
QString newPageSlug(const QString& title) {
    const QString lower = title.toLower();
    QString slug;
    for (const QChar c : lower) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            slug.append(c);
        else if (!slug.endsWith(u'-'))
            slug.append(u'-');
    }
    if (slug.startsWith(u'-'))
        slug.remove(0, 1);
    if (slug.endsWith(u'-'))
        slug.chop(1);
    return slug;
}

QString newTripSlug(const QString& title, const QString& tripId) {
    // Skips "trip-" and takes the first eight hex digits, so "Alps" with the id "trip-01234567..."
    // gives "alps-01234567".
    return newPageSlug(title) + u'-' + tripId.mid(5, 8);
}

QString newPageStamp(qint64 microseconds) {
    // Base 36 uses digits and lowercase letters, which fit a slug unchanged: 1000000 becomes
    // "lfls".
    return QString::number(microseconds, 36);
}

QString newPagePath(const QString& title, const QString& stamp) {
    // An empty slug is replaced by "page", so the stamp "lfls" then gives "/page-lfls/".
    const QString slug = newPageSlug(title);
    return u'/' + (slug.isEmpty() ? QStringLiteral("page") : slug) + u'-' + stamp + u'/';
}

Json newTripWebsiteRecord(const QString& tripId, const QString& slug, const QString& title, int year,
                          qsizetype order) {
    Json sections = Json::array();
    for (const SectionName& section : tripSections)
        sections.push_back({{"key", section.key},
                            {"label", section.label},
                            {"mobile_label", nullptr},
                            {"mobile_content", nullptr},
                            {"blocks", Json::array({emptyParagraphBlock()})}});
    // addTrip passes this record straight to TripDraft::fromWebsiteContent, so a key that reader
    // requires has to be set here.
    Json record = Json::object();
    record["contract_version"] = "website-content-v2";
    record["template"] = "trip";
    record["id"] = jsonText(tripId);
    record["slug"] = jsonText(slug);
    record["source_url"] = nullptr;
    record["title"] = jsonText(title);
    record["date_label"] = "";
    record["category_ids"] = Json::array({"Hiking & Mountaineering CME"});
    record["in_calendar"] = true;
    record["availability"] = "booking";
    record["cta_label"] = "Ask about this trip";
    record["waitlist_url"] = nullptr;
    record["gallery"] = Json::array();
    record["overview_image"] = nullptr;
    record["overview_aside"] = Json::array();
    record["sections"] = std::move(sections);
    record["booking_groups"] = Json::array();
    record["listing"] = {
        {"year", year}, {"order", order}, {"artwork", nullptr}, {"category_artwork", nullptr}};
    return record;
}

// ---------------------------------------------------------------- EditorState

TripDraftPtr EditorState::addTrip(const QString& title) {
    // The id comes first because the slug takes digits from it. The order is the list size before
    // the append, so a fifth trip gets 4.
    const QString id = newTripId(m_random(16));
    const Json record =
        newTripWebsiteRecord(id, newTripSlug(title, id), title, m_today().year(), m_trips.size());
    auto draft = std::make_shared<TripDraft>(TripDraft::fromWebsiteContent(record));
    draft->status = DraftStatus::draft;
    draft->dirty = true;
    m_trips.append(draft);
    m_selectedTrip = draft;
    // Emitted last, so that listeners find the trip both listed and selected.
    emit changed();
    return draft;
}

void EditorState::addPage(int section, const QString& title, const QString& kind) {
    // Checked before anything is built, because m_pages[section] below would add a list for an
    // unknown section.
    if (!m_pages.contains(section))
        throw StateError(QStringLiteral("Website section %1 has no page list.").arg(section));
    // The first match in any section serves as the source, so it need not come from the section
    // being added to.
    PageDraftPtr source;
    for (const QList<PageDraftPtr>& pages : std::as_const(m_pages)) {
        for (const PageDraftPtr& page : pages) {
            if (!source && page->kind == kind && page->websiteRecord)
                source = page;
        }
    }
    if (!source)
        throw StateError(QStringLiteral("Load website content before adding a page."));

    Json content = source->toWebsiteContent();
    // One stamp goes into both the id and the path. Apart from these and the title, the new page
    // keeps the source's content.
    const QString stamp = newPageStamp(m_now());
    content["id"] = jsonText(QStringLiteral("page-") + stamp);
    content["title"] = jsonText(title);
    content["path"] = jsonText(newPagePath(title, stamp));
    auto draft = std::make_shared<PageDraft>(PageDraft::fromWebsiteContent(content));
    draft->status = DraftStatus::draft;
    m_pages[section].append(draft);
    emit changed();
}
