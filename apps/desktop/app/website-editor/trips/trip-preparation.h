#pragma once

#include "foundation/json.h"

#include <QString>

// The rules of a trip's preparation notes: dated notes for the trip's
// clients. Each check raises StateError with the user-facing sentence of the
// first rule it breaks; the timeline runs them too before it saves.
//
// Note: an object of exactly "id" (a record identity, unique within the
// list), "title" (trimmed, 1 to 160 long), "note" (trimmed, 1 to 10000) and
// "date" (a day date). Lengths count UTF-16 code units.

// A trip's note list: at most 100 notes (none is fine).
void validatePreparationNotes(const Json& notes);
// A preparation reply for `tripId` ("tarnwick-trip-preparation-v1", mode
// "sandbox", its "version" a whole number from 0 to 2^53 - 1, its "notes");
// yields it unchanged.
Json validatePreparation(Json reply, const QString& tripId);
