#pragma once

#include "foundation/json.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TripDraft;

// The form of an activity or category that the trips list compares: lower
// case, one trailing " cme" removed, then only a to z and 0 to 9 kept, so
// "Hiking & Mountaineering CME" and "Hiking & Mountaineering" read alike.
QString activityKey(const QString& text);

// What the trips list reads of each trip, worked out once per change of the
// trip instead of once per comparison or keystroke: its start and last day,
// its title in lower case, the keys of its categories and whether its status
// makes it a draft. A trip's keys are made again only when a field they come
// from differs from the one they were made from, so a trip changed in any way
// is never read from stale keys; the trips in list order are sorted again only
// when the list of trips or a key that orders them changed.
class TripListIndex {
  public:
    struct Keys {
        std::optional<QDate> start; // the start date, when it is a valid trip date
        QDate last;                 // the end date when valid, else the start date
        QString lowerTitle;
        QStringList activityKeys;   // activityKey of each category id
        bool draftByStatus = false; // its status is "Draft" or "Saved draft"
        std::string catalogId;      // its id, as the catalogue rows are keyed
    };

    // The keys of `trip`. The reference holds until the next call.
    const Keys& keys(const TripDraft& trip);

    // A trip in list order with its keys.
    struct Entry {
        std::shared_ptr<TripDraft> trip;
        const Keys* keys;
    };
    // `trips` in list order, each with its keys brought up to date: trips with
    // a valid start date first, by start date, then by title in lower case,
    // then by id (texts by character code); trips that compare equal keep
    // their order. The keys hold until the next call.
    const std::vector<Entry>& ordered(const QList<std::shared_ptr<TripDraft>>& trips);

  private:
    struct Made {
        // What the keys were made from.
        QString id;
        QString title;
        QString startDate;
        QString endDate;
        QString status;
        Json categoryIds;
        Keys keys;
    };
    // The entry of `trip`, made again when the trip changed since; `reordered`
    // is set when that changed a key of the order.
    Made& made(const TripDraft& trip, bool& reordered);

    std::unordered_map<const TripDraft*, Made> m_made;
    QList<std::shared_ptr<TripDraft>> m_orderedFrom; // the trips m_ordered was sorted from
    std::vector<Entry> m_ordered;
    bool m_orderKnown = false;
};
