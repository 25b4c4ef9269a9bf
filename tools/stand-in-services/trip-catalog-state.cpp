/*
 * Holds the trips in memory as records: a configuration, its version and values derived from its
 * spot counts. load() builds the records from a file, save() replaces or adds one, and fileForm()
 * leaves the derived values out again so that load() can read the result back. Neither recordOf()
 * nor save() checks its input, so a configuration has to pass isValidConfiguration() first.
 */
#include "trip-catalog-state.h"

#include "sample-file.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace {

bool isProduct(const Json& product, bool spotType) {
    if (!product.is_object() || !isIdentity(product.value("id", Json())) ||
        !isTrimmedText(product.value("title", Json()), 1, 160))
        return false;
    const Json price = product.value("total_price", Json());
    const Json deposit = product.value("deposit_price", Json());
    // The price is tested first because its value is the upper limit of the deposit: with a
    // total_price of 20000, a deposit of 20001 fails. A deposit that is null or absent passes.
    if (!isWholeNumber(price, 50, 99999999) ||
        !(deposit.is_null() || isWholeNumber(deposit, 50, price.get<qint64>())))
        return false;
    const Json category = product.value("category", Json());
    // Only spot types need a category; an add-on passes whatever its category holds.
    return !spotType || category == "medical" || category == "non_medical";
}

// With a threshold of 5, 0 remaining gives "Sold out", 1 gives "1 Spot Left!", 5 gives "5 Spots
// Left!" and 6 gives "Available". A threshold of 0 never shows a count, since 0 remaining is
// caught first.
QString availabilityLabel(qint64 remaining, qint64 threshold) {
    if (remaining == 0)
        return QStringLiteral("Sold out");
    if (remaining <= threshold)
        return QStringLiteral("%1 %2 Left!").arg(remaining).arg(remaining == 1 ? "Spot" : "Spots");
    return QStringLiteral("Available");
}

// The record of a configuration at a version, with its derived values.
Json recordOf(const Json& configuration, qint64 version) {
    Json record = Json::object();
    for (const char* key : TripCatalogState::configurationKeys())
        record[key] = configuration[key];
    // Never negative for a valid configuration, where filled_spots may not exceed total_spots: 20
    // spots with 18 filled leave 2.
    const qint64 remaining = record["total_spots"].get<qint64>() - record["filled_spots"].get<qint64>();
    record["version"] = version;
    record["remaining_spots"] = remaining;
    record["sold_out"] = remaining == 0;
    record["availability_label"] =
        availabilityLabel(remaining, record["limited_spots_threshold"].get<qint64>()).toStdString();
    return record;
}

} // namespace

// The one list behind the exact key check, recordOf() and fileForm(). A key added here is also
// required of every trip that load() reads, so files without it are then refused.
const std::initializer_list<const char*>& TripCatalogState::configurationKeys() {
    static const std::initializer_list<const char*> keys = {"trip_id",
                                                            "title",
                                                            "start_date",
                                                            "end_date",
                                                            "total_spots",
                                                            "filled_spots",
                                                            "limited_spots_threshold",
                                                            "expiration_days",
                                                            "publication",
                                                            "currency",
                                                            "spot_types",
                                                            "add_ons"};
    return keys;
}

bool TripCatalogState::isValidConfiguration(const Json& trip) {
    // Runs first because the tests below index trip by these keys without looking for them.
    if (!hasExactKeys(trip, configurationKeys()))
        return false;
    // A trip may start and end on the same day: only an end date that sorts before the start date
    // is refused.
    if (!isIdentity(trip["trip_id"]) || !isTrimmedText(trip["title"], 1, 200) || !isDayDate(trip["start_date"]) ||
        !isDayDate(trip["end_date"]) || jsonString(trip["end_date"]) < jsonString(trip["start_date"]))
        return false;
    if (!isWholeNumber(trip["total_spots"], 1, 100000) ||
        !isWholeNumber(trip["filled_spots"], 0, trip["total_spots"].get<qint64>()) ||
        !isWholeNumber(trip["limited_spots_threshold"], 0, 100000) ||
        !isWholeNumber(trip["expiration_days"], 0, 3650))
        return false;
    if ((trip["publication"] != "draft" && trip["publication"] != "launched") || trip["currency"] != "usd")
        return false;
    const Json& spotTypes = trip["spot_types"];
    const Json& addOns = trip["add_ons"];
    // A draft may have no spot types yet, but a launched trip needs at least one. Add-ons may be
    // empty in both.
    if (!spotTypes.is_array() || !addOns.is_array() || spotTypes.size() > 100 || addOns.size() > 100 ||
        (trip["publication"] == "launched" && spotTypes.empty()))
        return false;
    // One set serves both lists, so an add-on cannot reuse the id of a spot type either.
    QSet<QString> ids;
    for (const auto& [products, spotType] : {std::pair{&spotTypes, true}, std::pair{&addOns, false}}) {
        for (const Json& product : *products) {
            if (!isProduct(product, spotType) || ids.contains(jsonString(product["id"])))
                return false;
            ids.insert(jsonString(product["id"]));
        }
    }
    return true;
}

TripCatalogState TripCatalogState::load(const QString& sampleDir) {
    const SampleFile sample(sampleDir, fileName);
    TripCatalogState state;
    for (Json entry : sample.entries("trips")) {
        const Json version = entry.value("version", Json());
        if (!isWholeNumber(version, 1, 9007199254740991))
            throw sample.failure("has a trip without a version from 1");
        // The version is not a configuration key, so the exact key check would refuse the entry
        // with it. The loop works on a copy, and the value was taken out above.
        entry.erase("version");
        // Loaded versions start at 1 and version() gives 0 for an id not seen yet, so any other
        // result means that the file lists the same trip twice.
        if (!isValidConfiguration(entry) || state.version(jsonString(entry["trip_id"])) != 0)
            throw sample.failure("has a trip that is not a valid configuration of its own id");
        state.m_records.push_back(recordOf(entry, version.get<qint64>()));
    }
    return state;
}

Json TripCatalogState::fileForm() const {
    Json trips = Json::array();
    for (const Json& record : m_records) {
        Json entry = Json::object();
        for (const char* key : configurationKeys())
            entry[key] = record[key];
        entry["version"] = record["version"];
        trips.push_back(std::move(entry));
    }
    return Json{{"trips", std::move(trips)}};
}

// Gives a pointer into m_records, not a copy, or null for an unknown id. Use it before the next
// save(), which may change the records.
const Json* TripCatalogState::record(const QString& tripId) const {
    for (const Json& record : m_records) {
        if (jsonString(record["trip_id"]) == tripId)
            return &record;
    }
    return nullptr;
}

qint64 TripCatalogState::version(const QString& tripId) const {
    const Json* found = record(tripId);
    return found ? (*found)["version"].get<qint64>() : 0;
}

const Json& TripCatalogState::save(const Json& configuration) {
    const QString id = jsonString(configuration["trip_id"]);
    for (Json& record : m_records) {
        if (jsonString(record["trip_id"]) == id) {
            // The new record is built from the old version before the assignment replaces it, so
            // version 3 becomes 4 and the trip keeps its place in the list.
            record = recordOf(configuration, record["version"].get<qint64>() + 1);
            return record;
        }
    }
    m_records.push_back(recordOf(configuration, 1));
    return m_records.back();
}
