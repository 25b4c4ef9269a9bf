#include "website-editor/shared-pages/website/trip-catalog-store.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "foundation/service-request.h"

#include <algorithm>
#include <limits>

namespace {

const char* const contractVersion = "tarnwick-trips-v1";
const char* const sandboxMode = "sandbox";

// The keys of a trip configuration, in their order.
const char* const configurationKeys[] = {"trip_id",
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

// The service saved the trip but did not schedule its e-mails; only save() handles it.
class TripSchedulingPending : public std::exception {
  public:
    const char* what() const noexcept override { return "trip saved, e-mail scheduling pending"; }
};

// Every reply's body is read; a rejected session is one more failed status.
StoreRecipe tripRecipe() {
    return {HttpLimits{.connectTimeout = std::chrono::seconds(20), .overallTimeout = std::chrono::seconds(45),
                       .replyCap = 4194304},
            {QStringLiteral("The trip service address is not secure, so the session was not sent."),
             QStringLiteral("Trip response too large.")}};
}

[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

// A JSON integer as qint64; values beyond its range saturate (they fail every range check).
qint64 integerOf(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return v > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                     : qint64(v);
    }
    return value.is_number_integer() ? value.get<qint64>() : 0;
}

// The spot counts of a record, each found once.
struct SpotCounts {
    const Json& total;
    const Json& filled;
    const Json& threshold;
};

SpotCounts spotCountsOf(const Json& record) {
    return {member(record, "total_spots"), member(record, "filled_spots"),
            member(record, "limited_spots_threshold")};
}

qint64 remainingOf(const SpotCounts& counts) {
    qint64 remaining = 0;
    if (__builtin_sub_overflow(integerOf(counts.total), integerOf(counts.filled), &remaining))
        remaining = std::numeric_limits<qint64>::min();
    return remaining;
}

QString labelOf(const SpotCounts& counts) {
    return tripAvailabilityLabel(integerOf(counts.total), integerOf(counts.filled), integerOf(counts.threshold));
}

bool hasValidSettings(const Json& record, const SpotCounts& counts) {
    if (!isRecordIdentity(member(record, "trip_id")) || !isTrimmedText(member(record, "title"), 1, 200))
        return false;
    // Two day dates compare as their ASCII texts.
    const Json& start = member(record, "start_date");
    const Json& end = member(record, "end_date");
    if (!isDayDate(start) || !isDayDate(end) ||
        end.get_ref<const std::string&>() < start.get_ref<const std::string&>())
        return false;
    if (!isWholeNumberIn(counts.total, 1, 100000) ||
        !isWholeNumberIn(counts.filled, 0, integerOf(counts.total)) ||
        !isWholeNumberIn(counts.threshold, 0, 100000) ||
        !isWholeNumberIn(member(record, "expiration_days"), 0, 3650))
        return false;
    const Json& publication = member(record, "publication");
    if (!textEquals(publication, "draft") && !textEquals(publication, "launched"))
        return false;
    return textEquals(member(record, "currency"), "usd") &&
           isWholeNumberIn(member(record, "version"), 1, largestRecordVersion);
}

bool isValidProduct(const Json& product, bool spotType) {
    if (!product.is_object() || !isRecordIdentity(member(product, "id")))
        return false;
    if (!isTrimmedText(member(product, "title"), 1, 160))
        return false;
    const Json& total = member(product, "total_price");
    if (!isWholeNumberIn(total, 50, 99999999))
        return false;
    const Json& deposit = member(product, "deposit_price");
    if (!deposit.is_null() && !isWholeNumberIn(deposit, 50, integerOf(total)))
        return false;
    if (spotType) {
        const Json& category = member(product, "category");
        return textEquals(category, "medical") || textEquals(category, "non_medical");
    }
    return true;
}

// Each product valid, and no id used twice across both lists.
void checkProducts(const Json& record) {
    const bool launched = textEquals(member(record, "publication"), "launched");
    std::vector<std::string_view> ids;
    for (const char* key : {"spot_types", "add_ons"}) {
        const bool spotTypes = std::string_view(key) == "spot_types";
        const Json& products = member(record, key);
        if (!products.is_array() || products.size() > 100 || (spotTypes && launched && products.empty()))
            fail("Invalid trip products.");
        for (const Json& product : products) {
            if (!isValidProduct(product, spotTypes))
                fail("Invalid trip price or deposit.");
            ids.push_back(member(product, "id").get_ref<const std::string&>());
        }
    }
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
        fail("Invalid trip price or deposit.");
}

// The configuration of a checked record, moved out of it. When the record
// lists the configuration's keys first and in their order, as the service
// writes it, the record itself becomes the configuration once its other keys
// are gone; otherwise the configuration is built key by key.
TripConfiguration configurationOf(Json&& record) {
    Json::object_t& members = record.get_ref<Json::object_t&>();
    const std::size_t count = std::size(configurationKeys);
    bool inOrder = members.size() >= count;
    for (std::size_t i = 0; inOrder && i < count; ++i)
        inOrder = members[i].first == configurationKeys[i];
    if (inOrder) {
        members.erase(members.begin() + std::ptrdiff_t(count), members.end());
        return std::move(record);
    }
    TripConfiguration config = Json::object();
    for (const char* key : configurationKeys)
        config[key] = std::move(record[key]);
    return config;
}

// Every object at every depth with its keys in ascending order, as JSON text.
QByteArray sortedKeyText(const Json& value) {
    const std::string text = nlohmann::json::parse(encodeJson(value).toStdString()).dump();
    return QByteArray::fromStdString(text);
}

// A catalogue record as the service sends it, checked: raises StateError with
// the sentence of the first rule it breaks.
const Json& checkedRecord(const Json& value) {
    if (!value.is_object())
        fail("Invalid trip record.");
    if (!hasExactKeys(value,
                      {"trip_id", "title", "start_date", "end_date", "total_spots", "filled_spots",
                       "limited_spots_threshold", "expiration_days", "publication", "currency", "spot_types",
                       "add_ons", "version", "remaining_spots", "sold_out", "availability_label"}))
        fail("Invalid trip message fields.");
    const SpotCounts counts = spotCountsOf(value);
    if (!hasValidSettings(value, counts))
        fail("Invalid saved trip configuration.");
    checkProducts(value);
    const qint64 remaining = remainingOf(counts);
    const Json& remainingSpots = member(value, "remaining_spots");
    if (!isWholeNumber(remainingSpots) || integerOf(remainingSpots) != remaining ||
        member(value, "sold_out") != (remaining == 0) ||
        !textEquals(member(value, "availability_label"), labelOf(counts).toStdString()))
        fail("Invalid trip availability.");
    return value;
}

// A whole catalogue as load() takes it over.
struct LoadedCatalog {
    TripCatalog catalog = Json::object();
    Json versions = Json::object();
    QHash<QString, QByteArray> canonical;
};

// Each record is checked, then its configuration moves out of it while it is
// still at hand. A record that fails ends the decoding: nothing is taken over.
LoadedCatalog loadedCatalog(Json reply) {
    if (!member(reply, "trips").is_array())
        fail("Invalid trip catalog.");
    Json& trips = reply["trips"];
    LoadedCatalog loaded;
    loaded.canonical.reserve(qsizetype(trips.size()));
    const std::size_t count = trips.size();
    for (std::size_t at = 0; at < count; ++at) {
        prefetchAhead(trips.get_ref<const Json::array_t&>().data(), count, at);
        Json& record = trips[at];
        checkedRecord(record);
        std::string id = record["trip_id"].get<std::string>();
        loaded.versions[id] = std::move(record["version"]);
        TripConfiguration config = configurationOf(std::move(record));
        loaded.canonical.insert(toQString(id), encodeJson(config));
        loaded.catalog[std::move(id)] = std::move(config);
    }
    return loaded;
}

QString tripPath(const QString& tripId) {
    // The id enters the URL path: only ids of the catalogue's own pattern are allowed.
    if (!isRecordIdentity(jsonText(tripId)))
        fail("Invalid saved trip configuration.");
    return QStringLiteral("/sandbox/trips/") + tripId;
}

} // namespace

QString tripAvailabilityLabel(qint64 totalSpots, qint64 filledSpots, qint64 limitedSpotsThreshold) {
    const qint64 remaining = totalSpots - filledSpots;
    if (remaining == 0)
        return QStringLiteral("Sold out");
    if (remaining <= limitedSpotsThreshold) {
        return QString::number(remaining) +
               (remaining == 1 ? QStringLiteral(" Spot Left!") : QStringLiteral(" Spots Left!"));
    }
    return QStringLiteral("Available");
}

TripCatalogStore::TripCatalogStore(Settings settings) : m_settings(std::move(settings)) {}

TripConfiguration TripCatalogStore::configuration(const TripCatalogRecord& record) {
    TripConfiguration result = Json::object();
    for (const char* key : configurationKeys)
        result[key] = member(record, key);
    return result;
}

void TripCatalogStore::validateConfiguration(const TripConfiguration& configuration) {
    if (!isWholeNumber(member(configuration, "total_spots")) ||
        !isWholeNumber(member(configuration, "filled_spots")) ||
        !isWholeNumber(member(configuration, "limited_spots_threshold")))
        fail("Enter whole numbers for total, filled and limited spots.");
    checkedRecord(catalogRecord(configuration, 1));
}

TripCatalogRecord TripCatalogStore::catalogRecord(const TripConfiguration& configuration,
                                                  const Json& version) {
    TripCatalogRecord record = configuration;
    record["version"] = version;
    // Everything is worked out before the record grows: its members may move then.
    const SpotCounts counts = spotCountsOf(record);
    const qint64 remaining = remainingOf(counts);
    const bool soldOut = integerOf(counts.filled) == integerOf(counts.total);
    const std::string label = labelOf(counts).toStdString();
    record["remaining_spots"] = remaining;
    record["sold_out"] = soldOut;
    record["availability_label"] = label;
    return record;
}

QCoro::Task<TripCatalog> TripCatalogStore::load(QString token) {
    // A catalogue may be as large as the cap: it is parsed, checked and taken
    // apart on a worker thread, each record while it is still in that
    // thread's cache, and what is left of the reply is freed there too.
    QCoro::Task<LoadedCatalog> decoding =
        request(token, "GET", QStringLiteral("/sandbox/trips"), std::nullopt, loadedCatalog);
    LoadedCatalog loaded = co_await std::move(decoding);
    m_versions = std::move(loaded.versions);
    m_canonicalJson = std::move(loaded.canonical);
    co_return std::move(loaded.catalog);
}

QCoro::Task<void> TripCatalogStore::save(QString token, TripConfiguration configuration) {
    validateConfiguration(configuration);
    const QString id = textOf(configuration["trip_id"]);
    const std::string key = id.toStdString();
    const QByteArray text = encodeJson(configuration);
    const auto saved = m_canonicalJson.constFind(id);
    if (saved != m_canonicalJson.constEnd() && *saved == text)
        co_return;

    Json body = Json::object();
    body["contract_version"] = contractVersion;
    body["mode"] = sandboxMode;
    body["expected_version"] = m_versions.contains(key) ? m_versions[key] : Json(0);
    body["trip"] = configuration;

    Json reply;
    bool schedulingPending = false;
    try {
        reply = co_await request(token, "PUT", tripPath(id), std::move(body));
    } catch (const TripSchedulingPending&) {
        schedulingPending = true;
    }

    if (schedulingPending) {
        // The service saved the trip but could not schedule its e-mails. When the saved
        // catalogue holds what was sent, take its version but keep the old saved text, so
        // that the next save sends the same configuration again and scheduling is retried.
        TripCatalogStore fresh(m_settings);
        const TripCatalog reloaded = co_await fresh.load(token);
        const bool unchanged =
            reloaded.contains(key) &&
            sortedKeyText(reloaded[key]) == sortedKeyText(TripCatalogStore::configuration(configuration));
        if (!unchanged) {
            fail("Trip settings changed while scheduling emails. "
                 "Reload saved changes before saving again; no newer data has been overwritten.");
        }
        m_versions[key] = fresh.m_versions[key];
        fail("Trip settings were saved, but email scheduling was not confirmed. "
             "Choose Save & publish again to retry scheduling.");
    }

    const Json& record = checkedRecord(member(reply, "trip"));
    if (record["trip_id"] != key)
        fail("Saved trip identity mismatch.");
    m_versions[key] = record["version"];
    m_canonicalJson.insert(id, encodeJson(TripCatalogStore::configuration(record)));
}

QCoro::Task<Json> TripCatalogStore::request(QString token, QByteArray method, QString path,
                                            std::optional<Json> body) {
    return request(std::move(token), std::move(method), std::move(path), std::move(body),
                   [](Json reply) { return reply; });
}

template <typename Decode>
auto TripCatalogStore::request(QString token, QByteArray method, QString path, std::optional<Json> body,
                               Decode decode) -> QCoro::Task<std::invoke_result_t<Decode&, Json>> {
    ServiceRequest request{std::move(method), m_settings.apiBaseUrl, std::move(path), std::move(token),
                           std::move(body)};
    QCoro::Task<HttpReply> exchange = storeExchange(std::move(request), tripRecipe());
    HttpReply reply = co_await std::move(exchange);

    switch (reply.status) {
    case 409: {
        const Json error = parseJson(reply.body);
        if (member(error, "error") == "reserved_spots_conflict") {
            fail("This capacity would remove spots reserved at checkout. Keep enough spots for those "
                 "customers "
                 "to finish.");
        }
        fail("The trip changed elsewhere or its page is not saved. Load the saved website before saving "
             "again.");
    }
    case 400:
        fail("Check trip dates, capacity, prices and deposits. Launch needs at least one spot type.");
    case 503: {
        Json error;
        try {
            error = parseJson(reply.body);
        } catch (const FormatError&) {
        }
        if (member(error, "error") == "trip_saved_email_scheduling_needs_attention")
            throw TripSchedulingPending();
        break;
    }
    case 200: {
        // A reply may be as large as the cap: decoded on a worker thread.
        auto decodeReply = [body = reply.body, decode = std::move(decode)] {
            Json result = parseJson(body);
            if (!result.is_object() || member(result, "contract_version") != contractVersion ||
                member(result, "mode") != sandboxMode)
                fail("Invalid trip service response.");
            return decode(std::move(result));
        };
        QCoro::Task<std::invoke_result_t<Decode&, Json>> decoding = offThread(std::move(decodeReply));
        co_return co_await std::move(decoding);
    }
    default:
        break;
    }
    throw StateError(
        QStringLiteral("Sandbox trip service failed (%1). Your edits are still here.").arg(reply.status));
}
