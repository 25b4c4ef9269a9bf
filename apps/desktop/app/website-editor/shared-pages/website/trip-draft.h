#pragma once

#include "foundation/json.h"

#include <QString>
#include <QStringList>
#include <optional>

// A whole number as typed: an optional sign and decimal digits, white space
// around them ignored; nothing for any other text or a number beyond 64 bits.
std::optional<qint64> parseWholeNumber(const QString& text);
// A seat text as a catalogue row holds it: the whole number as a JSON integer,
// or null when the text is not one.
Json wholeNumberOrNull(const QString& text);

// The activity of a trip: its first category id without one trailing " CME",
// or "No activity category" when it has none.
QString tripActivity(const QStringList& categoryIds);

// One trip of the website: a private deep copy of its website record
// ("website-content-v2", template "trip") and the editable trip fields beside
// it. Numbers are held as typed; they are checked when the saved form is built.
class TripDraft {
  public:
    // Reads a saved trip record. Raises FormatError naming the key when
    // "category_ids" is not a list of texts, "id", "title", "date_label" or
    // "slug" is not a text, "listing" is not a map, "in_calendar" is not a
    // boolean, or a seat count or badge value is neither a number nor a text.
    static TripDraft fromWebsiteContent(Json record);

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

    // ---- saved form

    // The trip website record to save: a new copy of the record with the draft's
    // title, slug, date label, listing order, seat counts, filled seats, badge
    // threshold, removal delay and availability written over it. Keys keep the
    // record's order; new keys are appended. Raises StateError with the sentence
    // of the first check that fails (seat counts, filled seats, badge threshold,
    // removal delay); the draft is not changed.
    Json toWebsiteContent() const;
    // The record of a removed trip, for its archived save record: as
    // toWebsiteContent, but never failing. A seat, filled, badge or delay text
    // that does not pass its check keeps the value stored in the record (seat
    // counts that contradict each other keep both stored values), so a typing
    // slip in a trip that is gone cannot stop every later save.
    Json toArchivedWebsiteContent() const;

    // ---- content operations
    // Each changes `websiteRecord` in place without a change mark or a
    // notification: run them inside EditorState::editTrip. An index outside its
    // list raises StateError and changes nothing.

    // Section `index` (0 to 7; 0 also owns "overview_aside") of the saved form as
    // one rich-text document: link blocks become link marks and a leading heading
    // repeating the section's label is dropped. Fails as toWebsiteContent does.
    Json sectionDocument(int index) const;
    // Replaces the section's blocks by one paragraph block holding a copy of
    // `document`, clears its mobile label and content and, for section 0, the
    // overview aside.
    void editWholeSection(int index, const Json& document);
    // Renames the section: a leading heading repeating the old label leaves the
    // body, "label" becomes `label` and "mobile_label" null.
    void editSectionLabel(int index, const QString& label);
    // Removes the gallery photo at `index`; the overview photo and the listing artwork stay.
    void removePhoto(int index);
    // Moves the gallery photo at `index` to the front.
    void movePhotoFirst(int index);
    // The overview photo becomes {"src": source, "alt": title}.
    void setOverviewPhoto(const QString& source);
    // Appends {"src": source, "alt": title} to the gallery; it also becomes the
    // overview photo and the listing artwork where there is none.
    void addWebsitePhoto(const QString& source);
    // "overview_position", "center" when there is none.
    QString overviewPosition() const;
    void setOverviewPosition(const QString& position);
    // "hero_position", "center 52%" when there is none.
    QString heroPosition() const;
    void setHeroPosition(const QString& position);
    // Adds (selected) or removes one category id and updates `activity`.
    void setCategory(const QString& category, bool selected);

  private:
    enum class SaveChecks { Strict, KeepStored };
    Json buildWebsiteContent(SaveChecks checks) const;
};
