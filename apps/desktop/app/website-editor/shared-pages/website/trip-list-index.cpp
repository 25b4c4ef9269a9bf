/*
 * Keeps a cache, per trip object, of the values the trips list compares, together with the sorted
 * list built from them. Both public calls go through made(), which holds its stored copies of the
 * fields against the trip and rebuilds the keys when one differs. A change that affects the order
 * comes back through a flag: ordered() sorts again on it, while keys() stores it in m_orderKnown
 * for the next ordered().
 */
#include "website-editor/shared-pages/website/trip-list-index.h"

#include "website-editor/shared-pages/website/page-draft.h"
#include "website-editor/shared-pages/website/trip-dates.h"
#include "website-editor/shared-pages/website/trip-draft.h"

#include <algorithm>
#include <vector>

QString activityKey(const QString& text) {
    QString lower = text.toLower();
    // The suffix goes before the filter below, which would remove the space that sets it apart:
    // "Hiking CME" gives "hiking", but "Acme" stays "acme".
    if (lower.endsWith(QStringLiteral(" cme")))
        lower.chop(4);
    QString key;
    // Letters outside a to z are dropped, not converted, so "Café 2" becomes "caf2".
    for (const QChar c : std::as_const(lower)) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            key.append(c);
    }
    return key;
}

TripListIndex::Made& TripListIndex::made(const TripDraft& trip, bool& reordered) {
    const Json& categoryIds = member(trip.websiteRecord, "category_ids");
    auto found = m_made.find(&trip);
    if (found != m_made.end()) {
        Made& known = found->second;
        // Only the id, title and start date take part in the sort. A new end date, status or
        // category list remakes the keys but asks for no new sort.
        const bool sameOrder =
            known.id == trip.id && known.title == trip.title && known.startDate == trip.startDate;
        if (sameOrder && known.endDate == trip.endDate && known.status == trip.status &&
            known.categoryIds == categoryIds)
            return known;
        if (!sameOrder)
            reordered = true;
    } else {
        reordered = true;
        found = m_made.emplace(&trip, Made()).first;
    }

    Made& made = found->second;
    made.id = trip.id;
    made.title = trip.title;
    made.startDate = trip.startDate;
    made.endDate = trip.endDate;
    made.status = trip.status;
    made.categoryIds = categoryIds;
    Keys& keys = made.keys;
    keys.start = tripDate(trip.startDate);
    // Without a valid start this stays a null date, even when the end date is valid.
    keys.last = keys.start ? tripDate(trip.endDate).value_or(*keys.start) : QDate();
    keys.lowerTitle = trip.title.toLower();
    // The Keys object is reused when a trip changes, so without this the new category keys would
    // be added to the old ones.
    keys.activityKeys.clear();
    if (categoryIds.is_array()) {
        for (const Json& category : categoryIds) {
            if (category.is_string())
                keys.activityKeys.append(activityKey(textOf(category)));
        }
    }
    keys.draftByStatus = trip.status == DraftStatus::draft || trip.status == DraftStatus::savedDraft;
    keys.catalogId = trip.id.toStdString();
    return made;
}

const TripListIndex::Keys& TripListIndex::keys(const TripDraft& trip) {
    bool reordered = false;
    const Made& known = made(trip, reordered);
    // made() has already stored the new fields, so the next ordered() would see no difference. The
    // change must be remembered here or the old order would be returned.
    if (reordered)
        m_orderKnown = false;
    return known.keys;
}

const std::vector<TripListIndex::Entry>& TripListIndex::ordered(const QList<std::shared_ptr<TripDraft>>& trips) {
    // The list comparison sees only which pointers are there and in what order; changes inside a
    // trip are reported by made() in the loop below.
    bool reordered = !m_orderKnown || trips != m_orderedFrom;
    // Keys are kept in nodes of their own: bringing one up to date moves no other.
    for (const std::shared_ptr<TripDraft>& trip : trips)
        made(*trip, reordered);

    // Keys of trips that left the list go (moving a node keeps its keys
    // where they are); they would only be read again for a trip at the same
    // address, and then their fields would not match.
    if (m_made.size() > std::size_t(trips.size())) {
        std::unordered_map<const TripDraft*, Made> kept;
        for (const std::shared_ptr<TripDraft>& trip : trips) {
            // A trip listed twice is found only the first time, because extract() takes its node
            // out of m_made.
            if (auto found = m_made.find(trip.get()); found != m_made.end())
                kept.insert(m_made.extract(found));
        }
        m_made.swap(kept);
    }
    if (!reordered)
        return m_ordered;

    m_ordered.clear();
    m_ordered.reserve(std::size_t(trips.size()));
    for (const std::shared_ptr<TripDraft>& trip : trips)
        m_ordered.push_back({trip, &m_made.at(trip.get()).keys});
    std::stable_sort(m_ordered.begin(), m_ordered.end(), [](const Entry& a, const Entry& b) {
        const Keys& left = *a.keys;
        const Keys& right = *b.keys;
        if (left.start.has_value() != right.start.has_value())
            return left.start.has_value();
        // Two trips without a start date skip this step and are ordered by title and id alone.
        if (left.start && *left.start != *right.start)
            return *left.start < *right.start;
        if (const int byTitle = QString::compare(left.lowerTitle, right.lowerTitle, Qt::CaseSensitive))
            return byTitle < 0;
        return QString::compare(a.trip->id, b.trip->id, Qt::CaseSensitive) < 0;
    });
    m_orderedFrom = trips;
    m_orderKnown = true;
    return m_ordered;
}
