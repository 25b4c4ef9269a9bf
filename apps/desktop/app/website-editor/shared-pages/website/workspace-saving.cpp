#include "website-editor/shared-pages/website/workspace-saving.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/website/editor-state.h"

namespace {

bool isLive(const Json& document) {
    const Json& archivedAt = member(document, "archived_at");
    return archivedAt.is_null();
}

// A live document's type and content, read once.
struct LiveDocument {
    std::string_view type; // empty when the type is not a text
    Json* content;         // null when the content is not an object
};

LiveDocument liveDocumentOf(Json& document) {
    const Json& type = member(document, "document_type");
    const auto content = document.find("content");
    return {type.is_string() ? std::string_view(type.get_ref<const std::string&>()) : std::string_view(),
            content != document.end() && content->is_object() ? &*content : nullptr};
}

// The content of the one document of `type`, moved out of it.
Json singleContent(const QList<LiveDocument>& live, const char* type) {
    const LiveDocument* found = nullptr;
    for (const LiveDocument& document : live) {
        if (document.type != type)
            continue;
        if (found)
            throw StateError(QStringLiteral("Too many elements"));
        found = &document;
    }
    if (!found)
        throw StateError(QStringLiteral("No element"));
    if (!found->content)
        throw FormatError(
            QStringLiteral("The saved %1 document is not a JSON object.").arg(QLatin1String(type)));
    return std::move(*found->content);
}

// The contents of the documents of `type`, moved out of them.
Json contentsOf(const QList<LiveDocument>& live, const char* type) {
    Json contents = Json::array();
    for (const LiveDocument& document : live) {
        if (document.type != type)
            continue;
        if (!document.content)
            throw FormatError(
                QStringLiteral("A saved %1 document is not a JSON object.").arg(QLatin1String(type)));
        contents.push_back(std::move(*document.content));
    }
    return contents;
}

// A catalogue value as the trip draft holds it: a text unchanged, a number in decimal.
QString draftText(const Json& value) {
    if (value.is_string())
        return textOf(value);
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number())
        return QString::number(value.get<double>());
    return toQString(value.dump());
}

} // namespace

Json savedWebsiteSnapshot(QList<Json> documents) {
    QList<LiveDocument> live;
    live.reserve(documents.size());
    for (Json& document : documents) {
        if (isLive(document))
            live.append(liveDocumentOf(document));
    }
    if (live.isEmpty())
        throw StateError(QStringLiteral("No saved Tarnwick website was found."));
    Json snapshot = Json::object();
    snapshot["home"] = singleContent(live, "home");
    snapshot["frame"] = singleContent(live, "frame");
    snapshot["trips"] = contentsOf(live, "trip");
    snapshot["pages"] = contentsOf(live, "page");
    snapshot["listings"] = contentsOf(live, "listing");
    return snapshot;
}

void applyTripCatalog(EditorState& state, TripCatalog catalog) {
    TripCatalog& rows = state.tripCatalog();
    // The entries become the rows whole when there are none yet; otherwise
    // each moves into the rows, and `catalog` keeps only their keys.
    const bool whole = rows.empty() && catalog.is_object();
    if (whole) {
        rows = std::move(catalog);
    } else {
        for (auto it = catalog.begin(); it != catalog.end(); ++it)
            rows[it.key()] = std::move(it.value());
    }
    const TripCatalog& entries = whole ? rows : catalog;
    for (const TripDraftPtr& trip : state.trips()) {
        const std::string id = trip->id.toStdString();
        if (!entries.contains(id))
            continue;
        const Json& row = rows.at(id);
        const Json& start = member(row, "start_date");
        const Json& end = member(row, "end_date");
        if (!start.is_string() || !end.is_string())
            throw FormatError(QStringLiteral("The catalogue dates of %1 are not texts.").arg(trip->id));
        trip->startDate = textOf(start);
        trip->endDate = textOf(end);
        const Json& total = member(row, "total_spots");
        const Json& filled = member(row, "filled_spots");
        trip->totalSeats = draftText(total);
        trip->filledSeats = draftText(filled);
        trip->limitedSpotsThreshold = draftText(member(row, "limited_spots_threshold"));
        trip->expirationDays = draftText(member(row, "expiration_days"));
        if (!total.is_number_integer() || !filled.is_number_integer())
            throw FormatError(
                QStringLiteral("The catalogue spot counts of %1 are not whole numbers.").arg(trip->id));
        const qint64 totalSpots = total.get<qint64>();
        const qint64 filledSpots = filled.get<qint64>();
        trip->setRemainingSeats(QString::number(totalSpots - filledSpots));
        trip->websiteRecord["availability"] = totalSpots == filledSpots ? "waitlist" : "booking";
    }
}

void copyTripsIntoCatalog(EditorState& state) {
    TripCatalog& catalog = state.tripCatalog();
    for (const TripDraftPtr& trip : state.trips()) {
        const std::string id = trip->id.toStdString();
        if (!catalog.contains(id))
            continue;
        Json& row = catalog[id];
        row["title"] = jsonText(trip->title);
        row["start_date"] = jsonText(trip->startDate);
        row["end_date"] = jsonText(trip->endDate);
        TripCatalogStore::validateConfiguration(row);
        const qint64 total = row.at("total_spots").get<qint64>();
        const qint64 filled = row.at("filled_spots").get<qint64>();
        trip->totalSeats = QString::number(total);
        trip->setRemainingSeats(QString::number(total - filled));
        trip->websiteRecord["availability"] = filled == total ? "waitlist" : "booking";
    }
}

QList<TripConfiguration> tripCatalogRows(const EditorState& state) {
    QList<TripConfiguration> rows;
    const TripCatalog& catalog = state.tripCatalog();
    for (const TripDraftPtr& trip : state.trips()) {
        const std::string id = trip->id.toStdString();
        if (catalog.contains(id))
            rows.append(catalog.at(id));
    }
    return rows;
}
