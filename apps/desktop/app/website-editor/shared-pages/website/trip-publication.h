#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"

#include <QDateTime>
#include <functional>

// The trips that reach the public website, with the saved catalogue laid over the
// website's trip records. A trip with a configuration is listed only while it is
// launched and fewer than its expiration days have passed since its end date (in UTC
// days), and then carries the catalogue's title, dates, listing position, seats and
// availability; a trip without a configuration passes through as it is.
//
// `records` is the list of website trip records, `catalog` trip id → configuration;
// `now` reads the clock. Raises StateError when a configuration is invalid or filed
// under another id, or when a record's id is missing or repeated.
Json publicWebsiteTrips(const Json& records, const TripCatalog& catalog,
                        const std::function<QDateTime()>& now = &QDateTime::currentDateTimeUtc);
