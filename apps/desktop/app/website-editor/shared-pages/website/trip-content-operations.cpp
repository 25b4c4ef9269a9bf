/*
 * Edits the saved record of a trip in place: its sections, photos, image positions and categories.
 * A section is read as one merged document and written back as a single paragraph block, so the
 * original division into blocks is lost on the first whole-section edit. Section and gallery edits
 * by index pass through sectionAt or galleryAt, which check the record through read-only access
 * before handing out a reference to change. None of these methods sets a change mark itself.
 */
#include "website-editor/shared-pages/website/trip-content-operations.h"

#include "foundation/errors.h"
#include "foundation/json-read.h"
#include "website-editor/shared-pages/website/trip-draft.h"
#include "website-editor/shared-pages/website/trip-section-body.h"

#include <algorithm>
#include <vector>

namespace {

const QString recordSubject = QStringLiteral("Trip record");

// The nested braces make an array holding one object: [{"type": "paragraph"}].
Json oneEmptyParagraph() {
    return Json::array({{{"type", "paragraph"}}});
}

// Every text node among `nodes`, at any depth, gets its marks without any link
// mark, followed by one link mark to `href` that opens a new tab.
void markAsLink(Json& nodes, const QString& href) {
    const Json link = {{"type", "link"}, {"attrs", {{"href", jsonText(href)}, {"target", "_blank"}}}};
    // An explicit stack replaces recursion, so deep nesting cannot exhaust the call stack. The
    // order of visits does not matter because each node is changed in place.
    std::vector<Json*> pending;
    for (Json& node : nodes)
        pending.push_back(&node);
    while (!pending.empty()) {
        Json& node = *pending.back();
        pending.pop_back();
        if (!node.is_object())
            continue;
        // Read through the const accessor: a node without a type stays without one.
        if (member(node, "type") == "text") {
            // Other marks keep their order and the new link goes last: [bold, old link] becomes
            // [bold, new link].
            Json marks = Json::array();
            const Json& old = member(node, "marks");
            if (old.is_array()) {
                for (const Json& mark : old) {
                    if (member(mark, "type") != "link")
                        marks.push_back(mark);
                }
            }
            marks.push_back(link);
            node["marks"] = std::move(marks);
        }
        // Children are taken only after this node has changed, so no pointer
        // into it goes stale.
        const auto content = node.find("content");
        if (content != node.end() && content->is_array()) {
            for (Json& child : *content)
                pending.push_back(&child);
        }
    }
}

// The top-level nodes of a block's rich-text document (none when absent).
Json blockNodes(const JsonRead& block) {
    const JsonRead nodes = block["content"]["document"]["content"];
    return nodes.isNothing() ? Json::array() : nodes.list();
}

// The section at `index` of a record, checked to be a map; StateError when there is none.
JsonRead sectionOf(const JsonRead& record, int index) {
    const JsonRead sections = record["sections"];
    if (index < 0 || std::size_t(index) >= sections.list().size())
        throw StateError(QStringLiteral("This trip has no section %1.").arg(index));
    // Called only for its check; the returned map is not needed.
    sections[std::size_t(index)].map();
    return sections[std::size_t(index)];
}

// The check must come first: on a mutable record, operator[] would add a missing "sections" key or
// pad the array with nulls up to `index` instead of failing.
Json& sectionAt(Json& record, int index) {
    sectionOf(JsonRead(recordSubject, record), index);
    return record["sections"][std::size_t(index)];
}

// Returns the whole gallery, not the photo, because callers erase and insert by position. The
// index is checked here, so their iterator arithmetic stays within the array.
Json& galleryAt(Json& record, int index) {
    const JsonRead gallery = JsonRead(recordSubject, record)["gallery"];
    if (index < 0 || std::size_t(index) >= gallery.list().size())
        throw StateError(QStringLiteral("This trip has no photo %1.").arg(index));
    return record["gallery"];
}

} // namespace

// `document` is the outer wrapper that sectionDocument returns, with "format" and "document"
// members, because blockNodes later looks for the nodes under content, document, content.
Json tripParagraphBlock(Json document) {
    return {{"kind", "paragraph"}, {"content", std::move(document)}};
}

// ---------------------------------------------------------------- sections

Json TripDraft::sectionDocument(int index) const {
    const Json saved = toWebsiteContent();
    const JsonRead record(recordSubject, saved);
    const JsonRead section = sectionOf(record, index);

    std::vector<JsonRead> blocks;
    const auto collect = [&](const JsonRead& list) {
        for (std::size_t i = 0; i < list.list().size(); ++i)
            blocks.push_back(list[i]);
    };
    collect(section["blocks"]);
    // The first section also shows the aside blocks, placed after its own.
    if (index == 0)
        collect(record["overview_aside"]);

    Json nodes = Json::array();
    for (const JsonRead& block : blocks) {
        Json own = blockNodes(block);
        // Merging drops each block's kind and address, so a link block's target survives only as a
        // mark on its text.
        if (block["kind"].value() == "link")
            markAsLink(own, block["href"].text());
        for (Json& node : own)
            nodes.push_back(std::move(node));
    }
    // When the merged nodes open with a heading that repeats the section's label, only the body
    // after it is kept; otherwise the nodes stay as they are.
    if (std::optional<Json> body = tripSectionBodyNodes(nodes, section.value()))
        nodes = std::move(*body);
    if (nodes.empty())
        nodes = oneEmptyParagraph();
    return {{"format", "tiptap-v1"}, {"document", {{"type", "doc"}, {"content", std::move(nodes)}}}};
}

void TripDraft::editWholeSection(int index, const Json& document) {
    // The document is copied into its block before the record changes, and a bad index then raises
    // StateError with nothing altered.
    Json block = tripParagraphBlock(document);
    Json& section = sectionAt(websiteRecord, index);
    section["blocks"] = Json::array({std::move(block)});
    section["mobile_content"] = nullptr;
    section["mobile_label"] = nullptr;
    // The aside was already merged into the document by sectionDocument; left in place it would
    // appear twice at the next read. `section` must not be used after this line, since adding a
    // key may move the record's members.
    if (index == 0)
        websiteRecord["overview_aside"] = Json::array();
}

void TripDraft::editSectionLabel(int index, const QString& label) {
    // Worked on a copy, so a block that cannot be read leaves the section as it was.
    Json section = sectionAt(websiteRecord, index);
    // Looks at the working copy, which the loops below change one document at a time.
    const JsonRead read(recordSubject, section);

    // Drops a leading heading that repeats the old label from one document;
    // true when the walk over the blocks ends here.
    const auto dropRepeatedHeading = [&](Json& document, const JsonRead& readDocument) {
        const JsonRead readNodes = readDocument["content"];
        // Copied, because the "content" member it comes from is overwritten below.
        const Json nodes = readNodes.isNothing() ? Json::array() : readNodes.list();
        std::optional<Json> body = tripSectionBodyNodes(nodes, section);
        const bool dropped = body.has_value();
        Json kept = dropped ? std::move(*body) : nodes;
        // Has to be worked out before `kept` is moved into the document.
        const bool meaningful = std::any_of(kept.begin(), kept.end(), isMeaningfulSectionNode);
        document["content"] = kept.empty() ? oneEmptyParagraph() : std::move(kept);
        // The walk ends once the heading is dropped or real content is met, since a later heading
        // would no longer be the leading one. With a first block holding nothing meaningful and a
        // second starting with the old label, the first lets the walk go on and the second ends
        // it.
        return dropped || meaningful;
    };

    const JsonRead blocks = read["blocks"];
    const std::size_t count = blocks.list().size();
    for (std::size_t i = 0; i < count; ++i) {
        const JsonRead document = blocks[i]["content"]["document"];
        document.map();
        Json changed = document.value();
        const bool done = dropRepeatedHeading(changed, JsonRead(recordSubject, changed));
        section["blocks"][i]["content"]["document"] = std::move(changed);
        if (done)
            break;
    }
    // The mobile version is a single document of its own, so it is treated separately and the
    // result of the walk is ignored.
    if (!read["mobile_content"].isNothing()) {
        const JsonRead document = read["mobile_content"]["document"];
        document.map();
        Json changed = document.value();
        dropRepeatedHeading(changed, JsonRead(recordSubject, changed));
        section["mobile_content"]["document"] = std::move(changed);
    }
    // The new label is set only after both passes, because tripSectionBodyNodes compares headings
    // with the label still stored in `section`.
    section["label"] = jsonText(label);
    section["mobile_label"] = nullptr;
    sectionAt(websiteRecord, index) = std::move(section);
}

// ---------------------------------------------------------------- photos

void TripDraft::removePhoto(int index) {
    Json& gallery = galleryAt(websiteRecord, index);
    gallery.erase(gallery.begin() + index);
}

// Moving index 2 of [a, b, c, d] gives [c, a, b, d]; index 0 leaves the order unchanged.
void TripDraft::movePhotoFirst(int index) {
    Json& gallery = galleryAt(websiteRecord, index);
    // Taken out before the erase, which destroys the element at that position.
    Json photo = std::move(gallery[std::size_t(index)]);
    gallery.erase(gallery.begin() + index);
    gallery.insert(gallery.begin(), std::move(photo));
}

void TripDraft::setOverviewPhoto(const QString& source) {
    // Replaces the whole value, so no other member of the previous image remains.
    websiteRecord["overview_image"] = {{"src", jsonText(source)}, {"alt", jsonText(title)}};
}

void TripDraft::addWebsitePhoto(const QString& source) {
    const JsonRead record(recordSubject, websiteRecord);
    // Both parts are checked before anything is written, so a malformed record is not left half
    // changed.
    record["gallery"].list();
    record["listing"].map();
    const Json image = {{"src", jsonText(source)}, {"alt", jsonText(title)}};
    websiteRecord["gallery"].push_back(image);
    // The new photo fills the overview image and the listing artwork only where they are empty;
    // existing choices stay.
    if (member(websiteRecord, "overview_image").is_null())
        websiteRecord["overview_image"] = image;
    // The reference is taken only now because the line above may add a key, which can move the
    // record's members.
    Json& listing = websiteRecord["listing"];
    if (member(listing, "artwork").is_null())
        listing["artwork"] = image;
}

// ---------------------------------------------------------------- positions and categories

QString TripDraft::overviewPosition() const {
    // The default is only returned, not stored, so reading a position leaves the record unchanged.
    return JsonRead(recordSubject, websiteRecord)["overview_position"].textOrNothing().value_or(
        QStringLiteral("center"));
}

void TripDraft::setOverviewPosition(const QString& position) {
    websiteRecord["overview_position"] = jsonText(position);
}

QString TripDraft::heroPosition() const {
    return JsonRead(recordSubject, websiteRecord)["hero_position"].textOrNothing().value_or(
        QStringLiteral("center 52%"));
}

void TripDraft::setHeroPosition(const QString& position) {
    websiteRecord["hero_position"] = jsonText(position);
}

void TripDraft::setCategory(const QString& category, bool selected) {
    QStringList ids = categoryIds();
    if (selected) {
        // Selecting a category twice adds it once; a new one goes last, so [a, b] with c becomes
        // [a, b, c].
        if (!ids.contains(category))
            ids.append(category);
    } else {
        ids.removeOne(category);
    }
    Json list = Json::array();
    for (const QString& id : std::as_const(ids))
        list.push_back(jsonText(id));
    websiteRecord["category_ids"] = std::move(list);
    // Worked out from the same list that was just stored, so the activity and the saved categories
    // agree.
    activity = tripActivity(ids);
}
