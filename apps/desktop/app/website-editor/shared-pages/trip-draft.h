#pragma once

#include "foundation/json.h"

#include <QString>
#include <QStringList>
#include <optional>

// A whole number as typed: an optional sign and decimal digits, white space
// around them ignored; nothing for any other text or a number beyond 64 bits.
std::optional<qint64> parseWholeNumber(const QString& text);

// One trip of the website: a private deep copy of its website record
// ("website-content-v2", template "trip") and the editable trip fields beside
// it. Numbers are held as typed; they are checked when the saved form is built.
class TripDraft {
  public:
    // Reads a saved trip record. Raises FormatError naming the key when
    // "category_ids" is not a list of texts, "id", "title", "date_label" or
    // "slug" is not a text, "listing" is not a map, "in_calendar" is not a
    // boolean, or a seat count or badge value is neither a number nor a text.
    static TripDraft fromWebsiteContent(const Json& record);

    Json websiteRecord;
    QString totalSeats;                        // "" when the record gives none
    QString filledSeats = QStringLiteral("0"); // "0" when nothing gives one
    QString loadedFilledSeats = QStringLiteral("0");
    std::optional<QString> storedRemainingSeats; // the last value given to setRemainingSeats
    QString limitedSpotsThreshold = QStringLiteral("3");
    QString expirationDays = QStringLiteral("7");
    QString id;
    QString title;
    QString startDate; // "YYYY-MM-DD" or ""
    QString endDate;   // "YYYY-MM-DD" or ""
    QString activity;
    QString status;
    QString dateLabel; // "date_label" as loaded
    QString slug;
    bool dirty = false;

    // Total less filled when both are whole numbers (it may be negative),
    // otherwise the stored remaining seats, or "".
    QString remainingSeats() const;
    // Stores the value; when it and the total are whole numbers, the filled
    // seats become total less remaining.
    void setRemainingSeats(const QString& value);
    // No seat remains; without a remaining count, the record's availability says "waitlist".
    bool soldOut() const;
    // The label of the start and end dates when both are valid and in order,
    // otherwise the label as loaded.
    QString dates() const;
    // The record's "category_ids".
    QStringList categoryIds() const;
    // The "src" of each "gallery" image, in order.
    QStringList photos() const;
};
