/*
 * Checks the envelope of a preparation reply, then its list of notes, and throws at the first rule
 * broken, so a reply is yielded only when all of it has passed.
 */
#include "website-editor/trips/trip-preparation.h"

#include "foundation/contract.h"
#include "foundation/errors.h"

#include <string_view>
#include <unordered_set>

void validatePreparationNotes(const Json& notes) {
    if (!notes.is_array() || notes.size() > 100)
        throw StateError(QStringLiteral("A trip can have up to 100 preparation notes."));
    std::unordered_set<std::string_view> ids;
    for (const Json& note : notes) {
        // hasExactKeys comes first so that the keys read after it exist, and isRecordIdentity
        // comes before get_ref, which would throw its own error on a value that is not a string.
        // insert yields false for an id already in the set, so the second of two equal ids fails.
        if (!hasExactKeys(note, {"id", "title", "note", "date"}) || !isRecordIdentity(note["id"]) ||
            !ids.insert(note["id"].get_ref<const std::string&>()).second ||
            !isTrimmedText(note["title"], 1, 160) || !isTrimmedText(note["note"], 1, 10000) ||
            !isDayDate(note["date"]))
            throw StateError(QStringLiteral("Give each note a title, valid YYYY-MM-DD date and note text."));
    }
}

Json validatePreparation(Json reply, const QString& tripId) {
    if (!hasExactKeys(reply, {"contract_version", "mode", "trip_id", "version", "notes"}) ||
        !textEquals(reply["contract_version"], "tarnwick-trip-preparation-v1") ||
        !textEquals(reply["mode"], "sandbox") || !textEquals(reply["trip_id"], tripId.toStdString()) ||
        !isWholeNumberIn(reply["version"], 0, largestRecordVersion))
        throw StateError(QStringLiteral("Invalid trip preparation response."));
    validatePreparationNotes(reply["notes"]);
    return reply;
}
