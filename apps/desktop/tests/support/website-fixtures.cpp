/*
 * Supplies trips, lookups and an in-memory website service to tests that need a whole website
 * behind the editor. FakeWebsiteApi keeps the saved documents and the trip catalogue as JSON; its
 * GET handlers send them as they stand and its save handlers change them, so a later load returns
 * what an earlier save stored. Trip records come from tripCatalogRecord both at the start and on a
 * save, which keeps their derived fields in step with their spots. The handlers hold a pointer to
 * the object, so it has to stay in place while its service can answer.
 */
#include "support/website-fixtures.h"

#include "support/sample-website.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"

Json tripConfiguration(const char* id, const char* title, const char* start, const char* end, qint64 total,
                       qint64 filled) {
    return Json{{"trip_id", id},
                {"title", title},
                {"start_date", start},
                {"end_date", end},
                {"total_spots", total},
                {"filled_spots", filled},
                {"limited_spots_threshold", 3},
                {"expiration_days", 7},
                {"publication", "draft"},
                {"currency", "usd"},
                {"spot_types", Json::array()},
                {"add_ons", Json::array()}};
}

Json tripCatalogRecord(const Json& configuration, qint64 version) {
    Json record = configuration;
    const qint64 total = record["total_spots"].get<qint64>();
    const qint64 filled = record["filled_spots"].get<qint64>();
    record["version"] = version;
    // The derived fields follow from the two counts: 12 spots with 5 filled leave 7 and are not
    // sold out, while 12 of 12 leave 0 and are.
    record["remaining_spots"] = total - filled;
    record["sold_out"] = total == filled;
    // The label comes from the application's own function, so the fake service cannot word
    // availability differently from the editor.
    record["availability_label"] =
        tripAvailabilityLabel(total, filled, record["limited_spots_threshold"].get<qint64>()).toStdString();
    return record;
}

TripDraftPtr tripWithId(const EditorState& state, const QString& id) {
    for (const TripDraftPtr& trip : state.trips()) {
        if (trip->id == id)
            return trip;
    }
    return nullptr;
}

PageDraftPtr pageTitled(const EditorState& state, const QString& title) {
    // Sections are searched in the state's order, so when two pages share a title the one in the
    // earlier section is returned.
    for (const QList<PageDraftPtr>& section : state.pages()) {
        for (const PageDraftPtr& page : section) {
            if (page->title == title)
                return page;
        }
    }
    return nullptr;
}

FakeWebsiteApi::FakeWebsiteApi()
    : documents(sampleWebsiteDocuments()),
      catalog(Json::array({
          tripCatalogRecord(tripConfiguration("trip-alpine-medicine-2026", "Alpine Medicine", "2026-03-01",
                                              "2026-03-08", 12, 12),
                            3),
          tripCatalogRecord(tripConfiguration("trip-bighorn-2026", "Bighorn Wilderness Medicine", "2026-07-10",
                                              "2026-07-16", 12, 5),
                            2),
          tripCatalogRecord(tripConfiguration("trip-reef-rescue-2025", "Reef Rescue Medicine", "2025-11-02",
                                              "2025-11-09", 10, 4),
                            1),
          tripCatalogRecord(tripConfiguration("trip-backcountry-ski", "Backcountry Ski Medicine", "2027-01-18",
                                              "2027-01-24", 10, 2),
                            1),
      })) {
    // The reply is built anew for each request, so changes a test makes directly to `documents`
    // show up in the next load.
    api.route("GET", "/website/documents", [this](const RecordedRequest&) {
        return FakeResponse::json(
            200, encodeJson(Json{{"contract_version", "website-edit-v1"}, {"documents", documents}}));
    });
    api.route("POST", "/website/documents", [this](const RecordedRequest& request) {
        const Json body = parseJson(request.body);
        Json saved = Json::array();
        for (const Json& record : body["documents"]) {
            // The new version follows from the request alone: an expected version of 4 is stored
            // as 5, whatever the stored document held. An archived document gets a fixed time,
            // which keeps replies repeatable, and one that is not archived gets null.
            Json document = {
                {"document_id", record["document_id"]},
                {"document_type", record["document_type"]},
                {"content", record["content"]},
                {"content_version", record["expected_version"].get<qint64>() + 1},
                {"archived_at", record["archived"] == true ? Json("2026-01-01T00:00:00Z") : Json()}};
            replaceDocument(document);
            saved.push_back(document);
        }
        FakeResponse response = FakeResponse::json(
            200, encodeJson(Json{{"contract_version", "website-edit-v1"}, {"documents", saved}}));
        // Only the reply is held back. The documents are already replaced by now, so a test can
        // look at the stored result while the editor still waits for its save to end.
        response.delay = saveDelay;
        return response;
    });
    api.route("GET", "/sandbox/trips", [this](const RecordedRequest&) {
        return FakeResponse::json(200, encodeJson(Json{{"contract_version", "tarnwick-trips-v1"},
                                                       {"mode", "sandbox"},
                                                       {"trips", catalog}}));
    });
    api.routePrefix("PUT", "/sandbox/trips/", [this](const RecordedRequest& request) {
        // The counter goes up before the comparison, so failed saves count as well. With
        // failingTripSave at 2, the first save succeeds, the second gets 500 and leaves the
        // catalogue as it was, and the third succeeds. The default 0 matches no save, since the
        // first one is number 1.
        if (++savedTrips == failingTripSave)
            return FakeResponse::json(500, "{}");
        const Json body = parseJson(request.body);
        // Derived fields are worked out again from the trip that was sent, so a changed number of
        // spots also changes the remaining spots and the label.
        Json record = tripCatalogRecord(body["trip"], body["expected_version"].get<qint64>() + 1);
        // Replaces the entry in place, which keeps the catalogue's order. A trip id the catalogue
        // does not hold is answered with its record but not added.
        for (Json& existing : catalog) {
            if (existing["trip_id"] == record["trip_id"])
                existing = record;
        }
        return FakeResponse::json(200, encodeJson(Json{{"contract_version", "tarnwick-trips-v1"},
                                                       {"mode", "sandbox"},
                                                       {"trip", record}}));
    });
}

Settings FakeWebsiteApi::settings() const {
    Settings settings = Settings::build();
    // The address is known only once the fake service exists, so settings are made per object and
    // not shared between tests.
    settings.apiBaseUrl = api.url();
    settings.publicSiteOrigin = QUrl(QStringLiteral("https://www.tarnwick.test"));
    return settings;
}

// A known document_id is replaced where it stands, keeping the order of the list; an unknown one
// is appended, which is how a newly created document enters the store.
void FakeWebsiteApi::replaceDocument(const Json& document) {
    for (Json& existing : documents) {
        if (existing["document_id"] == document["document_id"]) {
            existing = document;
            return;
        }
    }
    documents.push_back(document);
}

int FakeWebsiteApi::count(const QByteArray& method, const QString& path) const {
    return api.requests(method, path).size();
}

int FakeWebsiteApi::tripSaves() const {
    int saves = 0;
    // Counts by method alone, so a trip save that was answered with 500 is included.
    for (const RecordedRequest& request : api.requests())
        saves += request.method == "PUT" ? 1 : 0;
    return saves;
}
