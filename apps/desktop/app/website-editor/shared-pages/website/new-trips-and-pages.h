#pragma once

#include "foundation/json.h"

#include <QString>

// New trips and pages of the console. EditorState::addTrip and
// EditorState::addPage (editor-state.h) are defined in new-trips-and-pages.cpp
// with the helpers below.

// The id of a new trip: "trip-" and 16 random bytes as 32 lower-case
// hexadecimal digits. Fewer than 16 bytes raise StateError.
QString newTripId(const QByteArray& randomBytes);
// The slug of a new trip: the title's slug (see newPageSlug) joined by "-" to
// the first 8 hexadecimal digits of the id, such as "alpine-medicine-3f9c0a1b".
QString newTripSlug(const QString& title, const QString& tripId);
// The title in lower case, each run of characters other than a to z and 0 to 9
// made one "-", and one "-" removed at the start and at the end.
QString newPageSlug(const QString& title);
// The stamp of a new page: the microseconds since the epoch in base 36 (0-9, a-z).
QString newPageStamp(qint64 microseconds);
// The path of a new page: "/", the slug or "page" when it is empty, "-", the stamp, "/".
QString newPagePath(const QString& title, const QString& stamp);
// The trip website record of a new trip: every key of a trip page with empty
// content, the eight sections with one empty paragraph each, and the listing
// of `year` at position `order`.
Json newTripWebsiteRecord(const QString& tripId, const QString& slug, const QString& title, int year,
                          qsizetype order);
