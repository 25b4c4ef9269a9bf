/*
 * Turns the editor state into the records to save and into a list of document ids with their
 * titles. websiteSaveRecords needs loaded content and builds its list in a fixed order: home,
 * frame, listings, pages, trips, removed trips. An exception on the way leaves the caller without
 * any list, so no partial set comes out. websiteDocuments works with whatever parts are present,
 * merges entries by id and leaves out the site frame.
 */
#include "website-editor/shared-pages/website/website-save-records.h"

#include "foundation/errors.h"
#include "foundation/json-read.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-dates.h"

#include <QHash>

namespace {

// The "id" and "title" texts of a listing or page content.
std::pair<QString, QString> idAndTitle(const QString& subject, const Json& content) {
    const JsonRead read(subject, content);
    return {read["id"].text(), read["title"].text()};
}

} // namespace

Json websiteSaveRecord(const QString& documentId, const char* documentType, Json content, bool archived) {
    Json record = Json::object();
    record["document_id"] = jsonText(documentId);
    record["document_type"] = documentType;
    // The content is taken by value and moved on, so a caller that moves its document in avoids a
    // copy.
    record["content"] = std::move(content);
    record["archived"] = archived;
    return record;
}

QList<Json> EditorState::websiteSaveRecords() const {
    // m_home, m_frame and m_listings are dereferenced below without another test, so this check
    // has to come first.
    if (!websiteContentLoaded())
        throw StateError(QStringLiteral("Website content is still loading."));
    QList<Json> records;

    Json home = m_home->toWebsiteContent();
    // The id is read in a statement of its own because the order in which arguments are evaluated
    // is not fixed: inside the call below, home could already have been moved from.
    const QString homeId = JsonRead(QStringLiteral("Home content"), home)["id"].text();
    records.append(websiteSaveRecord(homeId, "home", std::move(home), false));
    records.append(websiteSaveRecord(siteFrameDocumentId, "frame", *m_frame, false));
    // The listings remain part of the editor state, so each is copied into its record, not moved.
    for (const Json& listing : *m_listings)
        records.append(websiteSaveRecord(idAndTitle(QStringLiteral("Listing"), listing).first, "listing",
                                         listing, false));
    for (Json& page : websitePages()) {
        const QString id = idAndTitle(QStringLiteral("Page content"), page).first;
        records.append(websiteSaveRecord(id, "page", std::move(page), false));
    }
    for (const TripDraftPtr& trip : m_trips) {
        const std::optional<QDate> start = tripDate(trip->startDate);
        const std::optional<QDate> end = tripDate(trip->endDate);
        // Equal dates pass, so a one-day trip can be saved; an end on 4 May after a start on 5 May
        // stops the whole save.
        if (!start || !end || *end < *start)
            throw StateError(QStringLiteral("Choose a valid start and end date for ") + trip->title +
                             QStringLiteral("."));
        records.append(websiteSaveRecord(trip->id, "trip", trip->toWebsiteContent(), false));
    }
    // A removed trip is archived whatever its dates, and whatever was typed into it.
    for (const TripDraftPtr& trip : m_removedTrips)
        records.append(websiteSaveRecord(trip->id, "trip", trip->toArchivedWebsiteContent(), true));
    return records;
}

DocumentTitles EditorState::websiteDocuments() const {
    DocumentTitles titles;
    // Holds the index in titles of each id already listed, which spares a search through the list
    // for each new entry.
    QHash<QString, qsizetype> placeOfId;
    // A later entry of an id already listed takes over its title and keeps its place.
    const auto put = [&](const QString& id, const QString& title) {
        const auto place = placeOfId.constFind(id);
        if (place != placeOfId.constEnd()) {
            titles[*place].second = title;
        } else {
            // The size is read before the append, so it is the index the new entry is about to
            // get: 0 for the first.
            placeOfId.insert(id, titles.size());
            titles.append({id, title});
        }
    };
    // The home page and the listings are each tested here, since this method does not require
    // loaded content.
    if (m_home && m_home->canonicalContent())
        put(JsonRead(QStringLiteral("Home content"), *m_home->canonicalContent())["id"].text(),
            QStringLiteral("Home Page"));
    if (m_listings) {
        for (const Json& listing : *m_listings) {
            const auto [id, title] = idAndTitle(QStringLiteral("Listing"), listing);
            put(id, title);
        }
    }
    // A page's title is its "Browser title", which its saved form is given;
    // only a page without one has its saved form made, to fail as it would.
    for (const auto& [sortId, page] : pagesById()) {
        const std::optional<QString> browserTitle = page->field(PageDraft::browserTitleField);
        const auto [id, title] =
            browserTitle ? std::pair{JsonRead(QStringLiteral("Page content"), *page->websiteRecord)["id"].text(),
                                     *browserTitle}
                         : idAndTitle(QStringLiteral("Page content"), page->toWebsiteContent());
        put(id, title);
    }
    // Only m_trips is read, so a trip in m_removedTrips has no entry here although
    // websiteSaveRecords still writes it.
    for (const TripDraftPtr& trip : m_trips) {
        const QString dates = trip->dates();
        // The title "Alps" with the dates text "May 2030" is listed as "Alps · May 2030". The
        // title stands alone when there is no dates text or when it is that same text, which would
        // otherwise appear twice.
        put(trip->id, dates.isEmpty() || dates == trip->title
                          ? trip->title
                          : trip->title + QStringLiteral(" \u00B7 ") + dates);
    }
    return titles;
}
