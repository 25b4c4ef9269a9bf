#include "support/workspace-fixtures.h"

#include "website-editor/trips/trip-catalog-store.h"

#include <QTest>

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
    record["remaining_spots"] = total - filled;
    record["sold_out"] = total == filled;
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
    for (const QList<PageDraftPtr>& section : state.pages()) {
        for (const PageDraftPtr& page : section) {
            if (page->title == title)
                return page;
        }
    }
    return nullptr;
}

std::unique_ptr<EditorWorkspace> openWorkspace(WorkspaceServices services, QSize size) {
    auto workspace = std::make_unique<EditorWorkspace>(std::move(services));
    workspace->resize(size);
    workspace->show();
    if (!QTest::qWaitFor([&] { return !workspace->initialLoading(); }, 20000))
        qWarning("the workspace's first load did not end");
    return workspace;
}
