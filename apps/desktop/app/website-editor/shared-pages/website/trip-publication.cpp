/*
 * Lays the saved trip configurations over the website's trip records to give the public list.
 * publicWebsiteTrips takes the UTC day once and checks the whole catalogue before it reads a
 * record. Each record then passes unchanged when it has no configuration, or goes through isListed
 * and publishedCopy when it has one. These two helpers use the parsed dates and numbers without
 * checks of their own, so checkCatalog has to run first.
 */
#include "website-editor/shared-pages/website/trip-publication.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/website/trip-dates.h"

#include <QSet>

namespace {

void checkCatalog(const TripCatalog& catalog) {
    if (catalog.is_null())
        return;
    if (!catalog.is_object())
        throw StateError(QStringLiteral("Trip publication identity does not match the saved catalog."));
    // Every configuration is checked, also one that no record refers to, so a single bad entry
    // stops the whole publication.
    for (const auto& [id, configuration] : catalog.items()) {
        TripCatalogStore::validateConfiguration(configuration);
        if (configuration["trip_id"] != id)
            throw StateError(QStringLiteral("Trip publication identity does not match the saved catalog."));
    }
}

// The record as the public website shows it, with the configuration's facts set.
Json publishedCopy(const Json& record, const TripConfiguration& configuration) {
    const QDate start = *tripDate(textOf(configuration["start_date"]));
    const QDate end = *tripDate(textOf(configuration["end_date"]));
    const Json& total = configuration["total_spots"];
    const Json& filled = configuration["filled_spots"];

    Json copy = record;
    copy["title"] = configuration["title"];
    copy["date_label"] = jsonText(tripDateRange(start, end));
    // Assigning through copy["listing"] would create the object in a record that has none.
    if (member(record, "listing").is_object()) {
        // The year is that of the start, so a trip from 30 December to 2 January is filed under
        // the earlier year.
        copy["listing"]["year"] = start.year();
        copy["listing"]["order"] = tripListingOrder(start);
    }
    copy["total_seats"] = total;
    copy["filled_seats"] = filled;
    copy["limited_spots_threshold"] = configuration["limited_spots_threshold"];
    copy["expiration_days"] = configuration["expiration_days"];
    // With 12 spots and 9 filled, 3 remain and the trip is open for booking; with 12 filled, 0
    // remain and it shows the waitlist.
    copy["remaining_seats"] = total.get<qint64>() - filled.get<qint64>();
    copy["availability"] = total == filled ? "waitlist" : "booking";
    return copy;
}

bool isListed(const TripConfiguration& configuration, const QDate& today) {
    if (configuration["publication"] != "launched")
        return false;
    const QDate end = *tripDate(textOf(configuration["end_date"]));
    // An end date of 10 June with 5 expiration days gives 15 June: the trip is listed through 14
    // June and gone on the 15th.
    const QDate expiry = end.addDays(configuration["expiration_days"].get<qint64>());
    return today < expiry;
}

} // namespace

Json publicWebsiteTrips(const Json& records, const TripCatalog& catalog,
                        const std::function<QDateTime()>& now) {
    const QDate today = now().toUTC().date();
    checkCatalog(catalog);

    Json published = Json::array();
    QSet<QString> seenIds;
    for (const Json& record : records) {
        const Json& id = member(record, "id");
        if (!id.is_string() || seenIds.contains(textOf(id)))
            throw StateError(QStringLiteral("Duplicate or invalid website trip identity."));
        // The id is noted before the listing test, so a repeat of a trip that is not listed still
        // raises the error.
        seenIds.insert(textOf(id));

        const auto entry =
            catalog.is_object() ? catalog.find(id.get_ref<const std::string&>()) : catalog.end();
        if (!catalog.is_object() || entry == catalog.end()) {
            published.push_back(record);
            continue;
        }
        if (isListed(*entry, today))
            published.push_back(publishedCopy(record, *entry));
    }
    return published;
}
