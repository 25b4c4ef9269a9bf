/*
 * Reads a saved trip record into editable text fields and derives seats, dates and sold-out state
 * from them on request. Total and filled seats are the working values, and the remaining count is
 * computed from them whenever both are whole numbers. The full record is kept beside the fields,
 * and categoryIds and photos read from it at each call.
 */
#include "website-editor/shared-pages/trip-draft.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/json-read.h"
#include "website-editor/shared-pages/page-draft.h"
#include "website-editor/trips/trip-dates.h"

#include <QRegularExpression>

namespace {

const QString recordSubject = QStringLiteral("Trip record");

// The decimal text of a number, a text as it is, nothing for null or a missing key.
std::optional<QString> textForm(const JsonRead& value) {
    if (value.isNothing())
        return std::nullopt;
    const Json& number = value.value();
    if (number.is_string())
        return textOf(number);
    // The JSON library also counts unsigned values as integers, so this test must come first to
    // keep values above the signed 64-bit range intact.
    if (number.is_number_unsigned())
        return QString::number(number.get<quint64>());
    if (number.is_number_integer())
        return QString::number(number.get<qint64>());
    if (number.is_number_float())
        return QString::fromUtf8(encodeJson(number));
    value.fail(QStringLiteral("a number or a text"));
}

// An unknown operand or an overflow gives nothing, so callers fall back instead of using a wrapped
// number.
std::optional<qint64> difference(std::optional<qint64> a, std::optional<qint64> b) {
    qint64 result = 0;
    if (!a || !b || __builtin_sub_overflow(*a, *b, &result))
        return std::nullopt;
    return result;
}

} // namespace

std::optional<qint64> parseWholeNumber(const QString& text) {
    static const QRegularExpression pattern = wholePattern(QStringLiteral("[+-]?[0-9]+"));
    const QString trimmed = trimText(text);
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    // The pattern has already settled the form, so this conversion is left to catch the range: "
    // +12 " gives 12, while "9223372036854775808" gives nothing.
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

TripDraft TripDraft::fromWebsiteContent(const Json& record) {
    const JsonRead read(recordSubject, record);
    const QStringList categories = read["category_ids"].texts();
    TripDraft draft;
    draft.id = read["id"].text();
    draft.title = read["title"].text();
    draft.dateLabel = read["date_label"].text();
    if (categories.isEmpty()) {
        draft.activity = QStringLiteral("No activity category");
    } else {
        // Only the first category names the activity, without its suffix: "Wilderness CME" becomes
        // "Wilderness".
        draft.activity = categories.first();
        if (draft.activity.endsWith(QStringLiteral(" CME")))
            draft.activity.chop(4);
    }
    draft.status = DraftStatus::imported;
    // A label that cannot be read as dates leaves both fields empty, and dates() then returns the
    // label itself.
    if (const std::optional<TripDatePair> dates = tripDatesFromLabel(draft.dateLabel)) {
        draft.startDate = tripDateValue(dates->start);
        draft.endDate = tripDateValue(dates->end);
    }
    draft.slug = read["slug"].text();
    draft.websiteRecord = record;
    // The order matters. The total must be set before setRemainingSeats, which derives the filled
    // seats from it, and a "filled_seats" in the record then overrides that result. With total 12
    // and remaining 5 the filled seats become 7; a recorded 6 replaces this, and remainingSeats()
    // gives 6.
    draft.totalSeats = textForm(read["total_seats"]).value_or(QString());
    draft.setRemainingSeats(textForm(read["remaining_seats"]).value_or(QString()));
    draft.filledSeats = textForm(read["filled_seats"]).value_or(draft.filledSeats);
    draft.loadedFilledSeats = draft.filledSeats;
    draft.limitedSpotsThreshold = textForm(read["limited_spots_threshold"]).value_or(QStringLiteral("3"));
    draft.expirationDays = textForm(read["expiration_days"]).value_or(QStringLiteral("7"));
    // The results are dropped; these two reads only check the types, so a malformed record fails
    // on loading.
    read["listing"].map();
    read["in_calendar"].boolean();
    return draft;
}

QString TripDraft::remainingSeats() const {
    // The computed count wins over the stored one: total 10 and filled 12 give "-2", whatever was
    // stored.
    if (const std::optional<qint64> remaining =
            difference(parseWholeNumber(totalSeats), parseWholeNumber(filledSeats)))
        return QString::number(*remaining);
    return storedRemainingSeats.value_or(QString());
}

void TripDraft::setRemainingSeats(const QString& value) {
    storedRemainingSeats = value;
    // If either text is not a whole number, filledSeats keeps its previous value.
    if (const std::optional<qint64> filled =
            difference(parseWholeNumber(totalSeats), parseWholeNumber(value)))
        filledSeats = QString::number(*filled);
}

bool TripDraft::soldOut() const {
    // When there is a count it decides alone, and the record's availability is not consulted.
    if (const std::optional<qint64> remaining = parseWholeNumber(remainingSeats()))
        return *remaining == 0;
    return member(websiteRecord, "availability") == "waitlist";
}

QString TripDraft::dates() const {
    const std::optional<QDate> start = tripDate(startDate);
    const std::optional<QDate> end = tripDate(endDate);
    // Equal dates pass, so a one-day trip is labelled from its dates.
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
