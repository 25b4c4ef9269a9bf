/*
 * Turns a trip's stored JSON record into text fields that can be edited, and builds a new record
 * from them on saving. Loading keeps the whole record beside the fields, so saving starts from a
 * copy of it and overwrites only what the draft owns. Filled seats are the working count:
 * remaining seats are worked out from total and filled whenever both parse, and setting the
 * remaining seats changes the filled ones. Numbers stay as typed until saving, where one builder
 * either throws on the first bad value or keeps the stored one.
 */
#include "website-editor/shared-pages/website/trip-draft.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/json-read.h"
#include "website-editor/shared-pages/website/page-draft.h"
#include "website-editor/shared-pages/website/trip-dates.h"


namespace {

const QString recordSubject = QStringLiteral("Trip record");

// The decimal text of a number, a text as it is, nothing for null or a missing key.
std::optional<QString> textForm(const JsonRead& value) {
    if (value.isNothing())
        return std::nullopt;
    const Json& number = value.value();
    if (number.is_string())
        return textOf(number);
    // The unsigned test has to come first: is_number_integer is also true for unsigned numbers,
    // and reading one above the signed 64-bit range as qint64 would change its value.
    if (number.is_number_unsigned())
        return QString::number(number.get<quint64>());
    if (number.is_number_integer())
        return QString::number(number.get<qint64>());
    if (number.is_number_float())
        return QString::fromUtf8(encodeJson(number));
    value.fail(QStringLiteral("a number or a text"));
}

// A whole number from 0 to `largest`, or nothing.
std::optional<qint64> wholeNumberUpTo(const QString& text, qint64 largest) {
    const std::optional<qint64> number = parseWholeNumber(text);
    if (!number || *number < 0 || *number > largest)
        return std::nullopt;
    return number;
}

// Both limits are also spelled out in the error sentences of buildWebsiteContent, so change them
// together.
const qint64 largestSeatCount = 100000;
const qint64 largestRemovalDelay = 3650;

std::optional<qint64> difference(std::optional<qint64> a, std::optional<qint64> b) {
    qint64 result = 0;
    // An overflowing subtraction counts as no result, just like a missing operand.
    if (!a || !b || __builtin_sub_overflow(*a, *b, &result))
        return std::nullopt;
    return result;
}

} // namespace

std::optional<qint64> parseWholeNumber(const QString& text) {
    const QString trimmed = trimText(text);
    // An optional sign, then ASCII digits only.
    const qsizetype digitsFrom = trimmed.startsWith(u'+') || trimmed.startsWith(u'-') ? 1 : 0;
    // Rejects an empty text and a lone sign, which the digit loop below would let through.
    if (trimmed.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < trimmed.size(); ++i) {
        if (trimmed[i] < u'0' || trimmed[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // With only digits left, the conversion can fail only when the number does not fit in 64 bits.
    const qint64 value = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

Json wholeNumberOrNull(const QString& text) {
    if (const std::optional<qint64> number = parseWholeNumber(text))
        return *number;
    return Json();
}

QString tripActivity(const QStringList& categoryIds) {
    if (categoryIds.isEmpty())
        return QStringLiteral("No activity category");
    QString activity = categoryIds.first();
    // Four characters are the length of " CME", so "Cardiology CME" becomes "Cardiology"; a second
    // such ending would stay.
    if (activity.endsWith(QStringLiteral(" CME")))
        activity.chop(4);
    return activity;
}

TripDraft TripDraft::fromWebsiteContent(Json record) {
    const JsonRead read(recordSubject, record);
    const QStringList categories = read["category_ids"].texts();
    TripDraft draft;
    draft.id = read["id"].text();
    draft.title = read["title"].text();
    draft.dateLabel = read["date_label"].text();
    draft.activity = tripActivity(categories);
    draft.status = DraftStatus::imported;
    if (const std::optional<TripDatePair> dates = tripDatesFromLabel(draft.dateLabel)) {
        draft.startDate = tripDateValue(dates->start);
        draft.endDate = tripDateValue(dates->end);
    }
    draft.slug = read["slug"].text();
    draft.totalSeats = textForm(read["total_seats"]).value_or(QString());
    // Needs totalSeats already set, because it derives the filled seats: total 20 and remaining 5
    // give 15. A stored "filled_seats" then overrides that on the next line, and remainingSeats()
    // follows the filled count from there on.
    draft.setRemainingSeats(textForm(read["remaining_seats"]).value_or(QString()));
    draft.filledSeats = textForm(read["filled_seats"]).value_or(draft.filledSeats);
    // Remembers the count as loaded, stored or derived, so that saving can tell whether it was
    // edited.
    draft.loadedFilledSeats = draft.filledSeats;
    draft.limitedSpotsThreshold = textForm(read["limited_spots_threshold"]).value_or(QStringLiteral("3"));
    draft.expirationDays = textForm(read["expiration_days"]).value_or(QStringLiteral("7"));
    // These two reads discard their results; they only make loading fail on a value of the wrong
    // type.
    read["listing"].map();
    read["in_calendar"].boolean();
    // Moved last, since every read above still needs the record.
    draft.websiteRecord = std::move(record);
    return draft;
}

QString TripDraft::remainingSeats() const {
    if (const std::optional<qint64> remaining =
            difference(parseWholeNumber(totalSeats), parseWholeNumber(filledSeats)))
        return QString::number(*remaining);
    return storedRemainingSeats.value_or(QString());
}

void TripDraft::setRemainingSeats(const QString& value) {
    storedRemainingSeats = value;
    // If either number does not parse, filledSeats keeps its former value and only the stored text
    // changes.
    if (const std::optional<qint64> filled =
            difference(parseWholeNumber(totalSeats), parseWholeNumber(value)))
        filledSeats = QString::number(*filled);
}

bool TripDraft::soldOut() const {
    if (const std::optional<qint64> remaining = parseWholeNumber(remainingSeats()))
        return *remaining == 0;
    return member(websiteRecord, "availability") == "waitlist";
}

QString TripDraft::dates() const {
    const std::optional<QDate> start = tripDate(startDate);
    const std::optional<QDate> end = tripDate(endDate);
    if (start && end && *end >= *start)
        return tripDateRange(*start, *end);
    return dateLabel;
}

QStringList TripDraft::categoryIds() const {
    return JsonRead(recordSubject, websiteRecord)["category_ids"].texts();
}

QStringList TripDraft::photos() const {
    const JsonRead gallery = JsonRead(recordSubject, websiteRecord)["gallery"];
    QStringList sources;
    for (std::size_t i = 0; i < gallery.list().size(); ++i)
        sources.append(gallery[i]["src"].text());
    return sources;
}

// ---------------------------------------------------------------- saved form

Json TripDraft::toWebsiteContent() const {
    return buildWebsiteContent(SaveChecks::Strict);
}

Json TripDraft::toArchivedWebsiteContent() const {
    return buildWebsiteContent(SaveChecks::KeepStored);
}

Json TripDraft::buildWebsiteContent(SaveChecks checks) const {
    const bool strict = checks == SaveChecks::Strict;
    // Strict mode throws here; otherwise the caller gets false and must leave the stored value in
    // place.
    const auto check = [strict](bool passes, const char* sentence) {
        if (!passes && strict)
            throw StateError(QString::fromUtf8(sentence));
        return passes;
    };

    Json copy = websiteRecord;
    copy["title"] = jsonText(title);
    copy["slug"] = jsonText(slug);

    // The stored label is stale when it no longer names the draft's dates.
    const QString storedLabel = JsonRead(recordSubject, copy)["date_label"].text();
    const std::optional<TripDatePair> labelled = tripDatesFromLabel(storedLabel);
    // Compares days, not wording: a stored "March 1 – 8, 2025" stays as written while the draft
    // still runs from 2025-03-01 to 2025-03-08.
    const bool stale =
        !labelled || tripDateValue(labelled->start) != startDate || tripDateValue(labelled->end) != endDate;
    const std::optional<QDate> start = tripDate(startDate);
    if (stale && start && tripDate(endDate))
        copy["date_label"] = jsonText(dates());

    // Seat counts: an empty text removes a stored count, a whole number is stored.
    const auto writeSeatCount = [&](const char* key, const QString& text) {
        if (trimText(text).isEmpty()) {
            const auto it = copy.find(key);
            // A stored null already means no count, so its key is kept.
            if (it != copy.end() && !it->is_null())
                copy.erase(it);
            return;
        }
        const std::optional<qint64> count = wholeNumberUpTo(text, largestSeatCount);
        if (check(count.has_value(), "Seat counts must be whole numbers from 0 to 100000."))
            copy[key] = *count;
    };
    writeSeatCount("total_seats", totalSeats);
    writeSeatCount("remaining_seats", remainingSeats());
    // The pointer leads into copy, so it is fetched anew after steps that may add or erase keys.
    const auto numberAt = [&](const char* key) -> const Json* {
        const auto it = copy.find(key);
        return it != copy.end() && it->is_number() ? &*it : nullptr;
    };
    {
        const Json* total = numberAt("total_seats");
        const Json* remaining = numberAt("remaining_seats");
        // Total 10 with filled "-5" gives remaining 15, which passes the range check but fails
        // here. Both keys then go back to their stored state together, so that a new count is
        // never paired with an old one.
        if (total && remaining &&
            !check(!(*remaining > *total), "Remaining seats cannot exceed total seats.")) {
            for (const char* key : {"total_seats", "remaining_seats"}) {
                const auto stored = websiteRecord.find(key);
                if (stored != websiteRecord.end())
                    copy[key] = *stored;
                else
                    copy.erase(key);
            }
        }
    }

    // Only the start day matters here, so the listing is updated even without a valid end day:
    // 2025-03-01 gives year 2025 and order 301.
    if (stale && start) {
        JsonRead(recordSubject, copy)["listing"].map();
        Json& listing = copy["listing"];
        listing["year"] = start->year();
        listing["order"] = tripListingOrder(*start);
    }

    std::optional<qint64> filled = wholeNumberUpTo(filledSeats, largestSeatCount);
    // Total 10 with filled 12 makes remaining -2, which strict mode has already refused above.
    // When stored values are kept, the 12 is dropped here and any stored "filled_seats" remains.
    if (const Json* total = numberAt("total_seats"); filled && total && Json(*filled) > *total)
        filled.reset();
    check(filled.has_value(), "Filled seats must be a whole number and cannot exceed total seats.");
    const std::optional<qint64> threshold = wholeNumberUpTo(limitedSpotsThreshold, largestSeatCount);
    check(threshold.has_value(), "The badge threshold must be a whole number from 0 to 100000.");
    const std::optional<qint64> delay = wholeNumberUpTo(expirationDays, largestRemovalDelay);
    check(delay.has_value(), "Removal delay must be a whole number from 0 to 3650 days.");

    // A record that never carried "filled_seats" gains it only once the seats are edited.
    if (filled) {
        // A record with total 20 and remaining 5 loads as filled 15 and is saved without the new
        // key while nothing changes. The comparison includes the JSON type, so a total stored as
        // the text "20" and now written as a number counts as a change.
        const bool seatsUntouched =
            filledSeats == loadedFilledSeats && !copy.contains("filled_seats") &&
            member(copy, "total_seats") == member(websiteRecord, "total_seats") &&
            member(copy, "remaining_seats") == member(websiteRecord, "remaining_seats");
        if (!seatsUntouched)
            copy["filled_seats"] = *filled;
    }
    // The defaults 3 and 7 must match those in fromWebsiteContent: a missing key is added only
    // when the value differs from what loading would assume.
    if (threshold && (copy.contains("limited_spots_threshold") || *threshold != 3))
        copy["limited_spots_threshold"] = *threshold;
    if (delay && (copy.contains("expiration_days") || *delay != 7))
        copy["expiration_days"] = *delay;
    // Without a remaining count, soldOut() reads the stored availability, so a waitlisted trip
    // stays on the waitlist.
    copy["availability"] = soldOut() ? "waitlist" : "booking";
    return copy;
}
