/*
 * Holds the drafts of the working website and announces each change of state with `changed`. Edit
 * operations alter a draft, mark it dirty and number the edit from one shared counter. A save
 * point records that counter, so that markDraftSaved can later clear just the marks that are no
 * newer. The trips list is computed on demand from the index keys and the current filters. Loaders
 * read their JSON before they replace the state it fills, and loadSavedSnapshot runs them in turn
 * and clears the marks last.
 */
#include "website-editor/shared-pages/website/editor-state.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/json-read.h"
#include "website-editor/shared-pages/website/trip-dates.h"
#include "website-editor/shared-pages/website/trip-list-index.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// The sections whose page lists start empty and are emptied again by a snapshot load. Home is left
// out because homePageEntry dereferences its single entry without a check, so that entry must
// outlive a load.
const int supportingSections[] = {WebsiteSection::aboutUs, WebsiteSection::opportunities,
                                  WebsiteSection::careers, WebsiteSection::contact,
                                  WebsiteSection::menuFooter};

// Runs `change` on `draft`; when it fails, the draft gets its former value back
// and the failure goes on to the caller.
template <typename Draft> void changeOrRestore(Draft& draft, const std::function<void()>& change) {
    // A full copy, assigned back into the same object on failure, so the draft keeps its address
    // and the shared pointers and m_lastEdits keys that refer to it stay valid.
    Draft before = draft;
    try {
        change();
    } catch (...) {
        draft = std::move(before);
        throw;
    }
}

} // namespace

EditorState::EditorState(Clock today, QObject* parent)
    : EditorState(std::move(today), systemMicroseconds, secureRandomBytes, parent) {}

EditorState::EditorState(Clock today, MicrosecondClock now, RandomBytes random, QObject* parent)
    : QObject(parent), m_today(std::move(today)), m_now(std::move(now)), m_random(std::move(random)),
      m_tripListIndex(std::make_unique<TripListIndex>()) {
    m_pages.insert(WebsiteSection::home, {std::make_shared<PageDraft>(PageDraft::homePageEntry())});
    for (const int section : supportingSections)
        m_pages.insert(section, {});
}

EditorState::~EditorState() = default;

// ---------------------------------------------------------------- edit operations

void EditorState::editSupportingPage(PageDraft& page, const std::function<void()>& change) {
    // A change that throws leaves here before the mark, the edit number and the signal, so a
    // failed edit is neither counted nor announced.
    changeOrRestore(page, change);
    page.dirty = true;
    noteEdit(&page);
    emit changed();
}

void EditorState::editPage(PageDraft& page, const QString& key, const QString& value) {
    page.setField(key, value);
    page.dirty = true;
    noteEdit(&page);
    emit changed();
}

void EditorState::editTrip(TripDraft& trip, const std::function<void()>& change) {
    changeOrRestore(trip, change);
    trip.dirty = true;
    noteEdit(&trip);
    emit changed();
}

void EditorState::editHome(const std::function<void()>& change) {
    if (m_home)
        changeOrRestore(*m_home, change);
    else
        change();
    // The mark goes on the Home page entry, not on the home draft, because pendingCount and both
    // markDraftSaved overloads look at the drafts in m_pages.
    homePageEntry().dirty = true;
    noteEdit(&homePageEntry());
    emit changed();
}

void EditorState::editNavigation(const std::function<void()>& change) {
    changeOrRestore(m_frame, change);
    m_navigationDirty = true;
    // The frame has no entry in m_lastEdits, so its last edit number has its own field, drawn from
    // the same counter to stay comparable with a save point.
    m_navigationEdit = ++m_edits;
    emit changed();
}

// ---------------------------------------------------------------- selection and removal

void EditorState::selectSection(int section) {
    m_section = section;
    m_selectedTrip.reset();
    emit changed();
}

void EditorState::openTrip(TripDraftPtr trip) {
    m_selectedTrip = std::move(trip);
    emit changed();
}

void EditorState::removeTrip(const TripDraft& trip) {
    const auto it = std::find_if(m_trips.begin(), m_trips.end(),
                                 [&](const TripDraftPtr& draft) { return draft.get() == &trip; });
    if (it == m_trips.end())
        return;
    // Must come before the erase, which invalidates the iterator. The removed list then also keeps
    // the draft alive, so `trip` stays valid.
    m_removedTrips.append(*it);
    m_trips.erase(it);
    m_selectedTrip.reset();
    emit changed();
}

// ---------------------------------------------------------------- trips list

void EditorState::setSearch(const QString& text) {
    m_search = text;
    emit changed();
}

void EditorState::setFilter(const QString& status) {
    m_statusFilter = status;
    dropYearWhenNotOffered();
    emit changed();
}

void EditorState::setActivityFilter(const QString& activity) {
    m_activityFilter = activity;
    dropYearWhenNotOffered();
    emit changed();
}

void EditorState::setYearFilter(std::optional<int> year) {
    m_year = year;
    emit changed();
}

void EditorState::dropYearWhenNotOffered() {
    // The offered years depend on neither the search nor the year filter itself, so a year is
    // dropped just when no trip that passes the status and activity filters starts in it.
    if (m_year && !tripFilterYears().contains(*m_year))
        m_year.reset();
}

EditorState::TripListFilter EditorState::tripListFilter() const {
    // Today is read once per pass, so the trips are all judged against the same day even if
    // midnight falls in between.
    TripListFilter filter{m_today(), std::nullopt, std::nullopt};
    if (m_statusFilter != TripFilter::allTrips)
        filter.status = m_statusFilter;
    if (m_activityFilter != TripFilter::allActivities)
        filter.activity = activityKey(m_activityFilter);
    return filter;
}

QString EditorState::tripListStatus(const TripDraft& trip) const {
    return tripListStatus(m_tripListIndex->keys(trip), m_today());
}

QString EditorState::tripListStatus(const TripListIndex::Keys& keys, QDate today) const {
    // The draft checks come before the dates: a trip marked as a draft in its keys or its
    // catalogue row is listed under drafts even when its dates are past.
    if (keys.draftByStatus)
        return TripFilter::drafts;
    if (textEquals(member(member(m_tripCatalog, keys.catalogId.c_str()), "publication"), "draft"))
        return TripFilter::drafts;
    if (!keys.start)
        return TripFilter::drafts;
    // Strictly before: a trip whose `last` is 9 May is still upcoming on 9 May and past on 10 May.
    if (keys.last < today)
        return TripFilter::past;
    return TripFilter::upcoming;
}

bool EditorState::matchesTripCategory(const TripListIndex::Keys& keys, const TripListFilter& filter) const {
    if (filter.status && tripListStatus(keys, filter.today) != *filter.status)
        return false;
    return !filter.activity || keys.activityKeys.contains(*filter.activity);
}

EditorState::TripList EditorState::tripList() const {
    const TripListFilter filter = tripListFilter();
    const QString search = trimText(m_search).toLower();
    // One pass over the trips in list order: each trip's keys are read once.
    TripList list;
    // The year filter has to wait for the whole first loop, because a year counts only if some
    // trip in the category starts in it. The trips wait here as pointers, so m_trips and the index
    // must not change until the second loop ends.
    std::vector<std::pair<const TripDraftPtr*, const TripListIndex::Keys*>> inCategory;
    for (const TripListIndex::Entry& entry : m_tripListIndex->ordered(m_trips)) {
        if (!matchesTripCategory(*entry.keys, filter))
            continue;
        inCategory.emplace_back(&entry.trip, entry.keys);
        if (entry.keys->start && !list.years.contains(entry.keys->start->year()))
            list.years.append(entry.keys->start->year());
    }
    std::sort(list.years.begin(), list.years.end());
    // A stored year that is not offered is ignored, not reset: if trips start in 2025 and 2026, a
    // filter of 2024 shows the trips of both years.
    if (m_year && list.years.contains(*m_year))
        list.selectedYear = m_year;
    for (const auto& [trip, keys] : inCategory) {
        if (list.selectedYear && (!keys->start || keys->start->year() != *list.selectedYear))
            continue;
        if (keys->lowerTitle.contains(search))
            list.visible.append(*trip);
    }
    return list;
}

QList<int> EditorState::tripFilterYears() const {
    return tripList().years;
}

std::optional<int> EditorState::selectedTripYear() const {
    return tripList().selectedYear;
}

QList<TripDraftPtr> EditorState::visibleTrips() const {
    return tripList().visible;
}

// ---------------------------------------------------------------- state queries

int EditorState::pendingCount() const {
    // A draft counts once however many edits it had, and one with the draft status counts even
    // without the dirty mark.
    const auto pending = [](const auto& draft) { return draft.dirty || draft.status == DraftStatus::draft; };
    int count = int(m_removedTrips.size());
    for (const TripDraftPtr& trip : m_trips)
        count += pending(*trip) ? 1 : 0;
    for (const QList<PageDraftPtr>& section : m_pages) {
        for (const PageDraftPtr& page : section)
            count += pending(*page) ? 1 : 0;
    }
    return count + (m_navigationDirty ? 1 : 0);
}

bool EditorState::websiteContentLoaded() const {
    return m_home && m_home->canonicalContent() && m_tripsLoaded && m_pagesLoaded && m_listings && m_frame;
}

QList<std::pair<QString, const PageDraft*>> EditorState::pagesById() const {
    // Each id is read once, not at every comparison.
    QList<std::pair<QString, const PageDraft*>> byId;
    for (const QList<PageDraftPtr>& section : m_pages) {
        for (const PageDraftPtr& page : section) {
            if (page->websiteRecord)
                byId.append({textOf(member(*page->websiteRecord, "id")), page.get()});
        }
    }
    std::stable_sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
    });
    return byId;
}

QList<Json> EditorState::websitePages() const {
    const QList<std::pair<QString, const PageDraft*>> byId = pagesById();
    QList<Json> contents;
    contents.reserve(byId.size());
    for (const auto& [id, page] : byId)
        contents.append(page->toWebsiteContent());
    return contents;
}

QFuture<HomeDraftPtr> EditorState::loadHome() {
    // Only a saved snapshot gives a home draft (loadSavedSnapshot makes the future ready).
    if (!m_homeFuture) {
        // The failed future is kept, so repeated calls share it until loadSavedSnapshot puts a
        // ready one in its place.
        m_homeFuture = QtFuture::makeExceptionalFuture<HomeDraftPtr>(
            std::make_exception_ptr(StateError(QStringLiteral("Load the saved website before editing."))));
    }
    return *m_homeFuture;
}

// ---------------------------------------------------------------- loading

void EditorState::loadSavedSnapshot(Json snapshot) {
    JsonRead(QStringLiteral("Saved website"), snapshot).map();
    // A missing part reads as nothing (null), as the strict reads of each step expect.
    const auto part = [&snapshot](const char* key) {
        const auto found = snapshot.find(key);
        return found == snapshot.end() ? Json() : std::move(*found);
    };
    m_tripCatalog = Json::object();
    m_home = std::make_shared<HomeDraft>(HomeDraft::fromWebsiteContent(part("home")));
    m_homeFuture = QtFuture::makeReadyFuture(m_home);
    // loadImportedPages merges by title into the lists it finds, so without this, earlier pages
    // whose titles are not in the snapshot would remain.
    for (const int section : supportingSections)
        m_pages[section].clear();
    loadImportedPages(part("pages"));
    loadImportedTrips(part("trips"));
    loadImportedListings(part("listings"));
    loadImportedFrame(part("frame"));
    // Also turns drafts that were loaded with the draft status into saved drafts, so nothing just
    // loaded counts as pending.
    markDraftSaved();
}

void EditorState::loadImportedFrame(Json frame) {
    JsonRead(QStringLiteral("Saved frame"), frame).map();
    m_frame = std::move(frame);
    emit changed();
}

void EditorState::loadImportedListings(Json listings) {
    const JsonRead read(QStringLiteral("Saved listings"), listings);
    for (std::size_t i = 0; i < read.list().size(); ++i)
        read[i].map();
    m_listings = std::move(listings);
    emit changed();
}

void EditorState::loadImportedTrips(Json records) {
    const JsonRead read(QStringLiteral("Saved trips"), records);
    QList<TripDraftPtr> drafts;
    const std::size_t count = read.list().size();
    for (std::size_t i = 0; i < count; ++i) {
        prefetchAhead(records.get_ref<const Json::array_t&>().data(), count, i);
        drafts.append(std::make_shared<TripDraft>(TripDraft::fromWebsiteContent(std::move(records[i]))));
    }
    // From here on no record is read: one that cannot be read has already thrown, with the old
    // trips still in place.
    m_removedTrips.clear();
    m_trips = std::move(drafts);
    m_selectedTrip.reset();
    m_tripsLoaded = true;
    emit changed();
}

void EditorState::loadImportedPages(Json contents) {
    const JsonRead read(QStringLiteral("Saved pages"), contents);
    const std::size_t count = read.list().size();
    QList<std::pair<int, PageDraftPtr>> drafts;
    drafts.reserve(qsizetype(count));
    const Json* const items = contents.get_ref<const Json::array_t&>().data();
    // This pass only sorts contents into sections and moves nothing, so an unsupported template
    // anywhere in the list is refused before a draft is built.
    for (std::size_t i = 0; i < count; ++i) {
        prefetchAhead(items, count, i);
        const std::optional<int> section = pageSectionOf(read[i].map());
        if (!section)
            throw StateError(QStringLiteral("Unsupported supporting page template."));
        drafts.append({*section, nullptr});
    }
    // Every draft is made before any list changes, so a content that cannot be
    // read leaves the page lists as they were.
    for (std::size_t i = 0; i < count; ++i) {
        prefetchAhead(items, count, i);
        drafts[qsizetype(i)].second =
            std::make_shared<PageDraft>(PageDraft::fromWebsiteContent(std::move(contents[i])));
    }

    // A copy of the lists that shares the drafts themselves; moving it back at the end replaces
    // the lists of all sections at once.
    QMap<int, QList<PageDraftPtr>> pages = m_pages;
    QList<PageDraftPtr>& textPages = pages[WebsiteSection::menuFooter];
    textPages.clear();
    // Per section, title → the place of the first page of that title.
    QHash<int, QHash<QString, qsizetype>> firstOfTitle;
    for (const auto& [section, draft] : std::as_const(drafts)) {
        if (section == WebsiteSection::menuFooter) {
            textPages.append(draft);
            continue;
        }
        QList<PageDraftPtr>& list = pages[section];
        auto known = firstOfTitle.find(section);
        if (known == firstOfTitle.end()) {
            known = firstOfTitle.insert(section, {});
            // Runs backwards so that the lowest place is inserted last and wins: titles A, B, A
            // give A at 0 and B at 1.
            for (qsizetype at = list.size() - 1; at >= 0; --at)
                known->insert(list[at]->title, at);
        }
        const auto same = known->constFind(draft->title);
        if (same != known->constEnd()) {
            // Two contents with the same title in one load also meet here, and the later one takes
            // the earlier one's place.
            list[*same] = draft;
        } else {
            known->insert(draft->title, list.size());
            list.append(draft);
        }
    }
    m_pages = std::move(pages);
    m_pagesLoaded = true;
    emit changed();
}

// ---------------------------------------------------------------- saving

void EditorState::markDraftSaved() {
    // m_edits is not reset, so later edit numbers keep rising and stay comparable with a save
    // point already taken.
    m_lastEdits.clear();
    m_removedTrips.clear();
    m_navigationDirty = false;
    const auto saved = [](auto& draft) {
        draft.dirty = false;
        if (draft.status == DraftStatus::draft)
            draft.status = DraftStatus::savedDraft;
    };
    for (const TripDraftPtr& trip : std::as_const(m_trips))
        saved(*trip);
    for (const QList<PageDraftPtr>& section : std::as_const(m_pages)) {
        for (const PageDraftPtr& page : section)
            saved(*page);
    }
    emit changed();
}

void EditorState::noteEdit(const void* draft) {
    m_lastEdits.insert(draft, ++m_edits);
}

EditorState::SavePoint EditorState::savePoint() const {
    // Copies shared pointers, not drafts: edits made during the save reach the same objects, and
    // `edits` is what tells them apart. The pointers also keep the drafts alive, so no new draft
    // can take over one of their addresses in m_lastEdits while the point exists.
    SavePoint point;
    point.edits = m_edits;
    point.trips = m_trips;
    for (const QList<PageDraftPtr>& section : m_pages)
        point.pages.append(section);
    point.removedTrips = m_removedTrips;
    return point;
}

void EditorState::markDraftSaved(const SavePoint& point) {
    // Takes out only the trips of the point, so a trip removed during the save stays pending for
    // the next one.
    for (const TripDraftPtr& trip : point.removedTrips) {
        m_removedTrips.removeOne(trip);
        m_lastEdits.remove(trip.get());
    }
    if (m_navigationEdit <= point.edits)
        m_navigationDirty = false;
    const auto saved = [&](auto& draft) {
        // With a point at 7 edits, a page last edited as number 5 loses its mark, while one edited
        // again as number 8 keeps it.
        if (m_lastEdits.value(&draft, 0) > point.edits)
            return; // edited while the save was under way
        draft.dirty = false;
        if (draft.status == DraftStatus::draft)
            draft.status = DraftStatus::savedDraft;
    };
    // Goes through the lists of the point, not m_trips and m_pages, so drafts added during the
    // save keep their marks.
    for (const TripDraftPtr& trip : point.trips)
        saved(*trip);
    for (const PageDraftPtr& page : point.pages)
        saved(*page);
    emit changed();
}
