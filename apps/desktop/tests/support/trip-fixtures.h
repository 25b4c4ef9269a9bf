#pragma once

#include "foundation/json.h"
#include "foundation/request-id.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

class EditorState;

// What the tests of the Trips section screens share: small websites of a few
// trips on a fixed clock.

// Random bytes 0, 1, 2, ... on the first call, 16, 17, ... on the next.
RandomBytes countingRandom();

// A saved trip record: the sample's reef trip renamed, dated by `dateLabel`, in
// `categories`, with `overviewImage` as its overview photo "src" (none when empty)
// and that photo also as its gallery.
Json tripRecord(const QString& id, const QString& title, const QString& dateLabel,
                const QStringList& categories, const QString& overviewImage = {});

// An editor state on the clock `today` holding the sample website with `trips`
// (saved trip records) as its trips.
std::unique_ptr<EditorState> stateWithTrips(const Json& trips, QDate today = QDate(2026, 6, 1));
