#include "website-editor/shared-pages/website/workspace-saving.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/website/editor-state.h"

namespace {

bool isLive(const Json& document) {
    const Json& archivedAt = member(document, "archived_at");
    return archivedAt.is_null();
}

// The one document of a type the snapshot holds once (home, frame): how many
// are live, and the content of the first, taken over when it is an object.
struct Single {
    explicit Single(const char* name) : name(name) {}

    const char* name;
    int count = 0;
    bool isObject = false;
    Json content;

    void take(Json* found) {
        if (++count > 1)
            return;
        isObject = found != nullptr;
        if (found)
            content = std::move(*found);
    }
    Json checked() {
        if (count > 1)
            throw StateError(QStringLiteral("Too many elements"));
        if (count == 0)
            throw StateError(QStringLiteral("No element"));
        if (!isObject)
            throw FormatError(
                QStringLiteral("The saved %1 document is not a JSON object.").arg(QLatin1String(name)));
        return std::move(content);
    }
};

// The documents of a type the snapshot lists (trips, pages, listings): their
// contents, taken over in the order received, and whether one was not an object.
struct Listed {
    explicit Listed(const char* name) : name(name) {}

    const char* name;
    bool allObjects = true;
    Json contents = Json::array();

    void take(Json* found) {
        if (!found)
            allObjects = false;
        else if (allObjects)
            contents.push_back(std::move(*found));
    }
    Json checked() {
        if (!allObjects)
            throw FormatError(
                QStringLiteral("A saved %1 document is not a JSON object.").arg(QLatin1String(name)));
        return std::move(contents);
    }
};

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
    // One pass over the documents: each live one's content moves to its place,
    // and what is left of each document is freed while it is still at hand.
    // The faults found are reported afterwards, in the order of the parts.
    Single home{"home"};
    Single frame{"frame"};
    Listed trips{"trip"};
    Listed pages{"page"};
    Listed listings{"listing"};
    qsizetype live = 0;
    for (qsizetype at = 0; at < documents.size(); ++at) {
        prefetchAhead(documents.constData(), std::size_t(documents.size()), std::size_t(at));
        Json& document = documents[at];
        if (isLive(document)) {
            ++live;
            const Json& type = member(document, "document_type");
            const auto found = document.find("content");
            Json* content = found != document.end() && found->is_object() ? &*found : nullptr;
            if (textEquals(type, "home"))
                home.take(content);
            else if (textEquals(type, "frame"))
                frame.take(content);
            else if (textEquals(type, "trip"))
                trips.take(content);
            else if (textEquals(type, "page"))
                pages.take(content);
            else if (textEquals(type, "listing"))
                listings.take(content);
        }
        document = Json();
    }
    if (live == 0)
        throw StateError(QStringLiteral("No saved Tarnwick website was found."));
    Json snapshot = Json::object();
    snapshot["home"] = home.checked();
    snapshot["frame"] = frame.checked();
    snapshot["trips"] = trips.checked();
    snapshot["pages"] = pages.checked();
    snapshot["listings"] = listings.checked();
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
        const auto entry = entries.find(id);
        if (entry == entries.end())
            continue;
        const Json& row = whole ? *entry : rows.at(id);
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
