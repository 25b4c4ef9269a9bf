/*
 * Builds the Trips section's test data out of the sample website, overwriting the parts a test
 * cares about. Records from tripRecord go, as a JSON array, to stateWithTrips, which loads them
 * into an editor state.
 */
#include "support/trip-fixtures.h"

#include "support/sample-website.h"
#include "website-editor/shared-pages/website/editor-state.h"

RandomBytes countingRandom() {
    // Copies of the returned function share this counter and so continue one sequence, while
    // another countingRandom() starts again at 0. The cast wraps: the byte after 255 is 0.
    auto next = std::make_shared<int>(0);
    return [next](int count) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes.append(char((*next)++));
        return bytes;
    };
}

Json tripRecord(const QString& id, const QString& title, const QString& dateLabel,
                const QStringList& categories, const QString& overviewImage) {
    Json record = sampleContent("trip-reef-rescue-2025");
    record["id"] = jsonText(id);
    record["slug"] = jsonText(id);
    record["title"] = jsonText(title);
    record["date_label"] = jsonText(dateLabel);
    record["category_ids"] = Json::array();
    for (const QString& category : categories)
        record["category_ids"].push_back(jsonText(category));
    if (overviewImage.isEmpty()) {
        // Both photo fields are overwritten here too, or the sample trip's own photos would stay
        // in the record.
        record["overview_image"] = nullptr;
        record["gallery"] = Json::array();
    } else {
        record["overview_image"] = {{"src", jsonText(overviewImage)}, {"alt", jsonText(title)}};
        record["gallery"] = Json::array({record["overview_image"]});
    }
    return record;
}

std::unique_ptr<EditorState> stateWithTrips(const Json& trips, QDate today) {
    auto state = std::make_unique<EditorState>([today] { return today; });
    Json snapshot = savedSnapshot(sampleWebsiteDocuments());
    // Must come before the load, which is what hands the trips to the state.
    snapshot["trips"] = trips;
    state->loadSavedSnapshot(snapshot);
    return state;
}
