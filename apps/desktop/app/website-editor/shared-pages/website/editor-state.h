#pragma once

#include "foundation/json.h"
#include "foundation/request-id.h"
#include "website-editor/shared-pages/website/home-draft.h"
#include "website-editor/shared-pages/website/page-draft.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"
#include "website-editor/shared-pages/website/trip-draft.h"
#include "website-editor/shared-pages/website/trip-list-index.h"

#include <QDate>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using TripDraftPtr = std::shared_ptr<TripDraft>;
using PageDraftPtr = std::shared_ptr<PageDraft>;
using HomeDraftPtr = std::shared_ptr<HomeDraft>;

// Document id → display title, in insertion order.
using DocumentTitles = QList<std::pair<QString, QString>>;

// Status groups and filters of the trips list.
namespace TripFilter {
inline const QString allTrips = QStringLiteral("All trips");
inline const QString upcoming = QStringLiteral("Upcoming Trips");
inline const QString drafts = QStringLiteral("Draft Trips");
inline const QString past = QStringLiteral("Past Trips");
inline const QString allActivities = QStringLiteral("All activities");
} // namespace TripFilter

// The single observable model of the working website: the home draft, the site
// frame, the listings, the supporting pages by section, the trip drafts with
// their catalogue rows, the timeline drafts, the selection and the trips-list
// filters. Screens own no data: they read drafts here and change them only
// through the edit operations, each of which applies the change, marks the
// draft changed and emits `changed` once. An operation whose change fails
// leaves the draft as it was, sets no mark and emits nothing.
class EditorState : public QObject {
    Q_OBJECT
  public:
    // Today's date in local time; the trips list compares trip dates with it.
    using Clock = std::function<QDate()>;

    // Microseconds since the epoch; new pages are stamped with it.
    using MicrosecondClock = std::function<qint64()>;

    explicit EditorState(Clock today = &QDate::currentDate, QObject* parent = nullptr);
    // `today` also gives new trips their listing year; `random` makes trip ids.
    EditorState(Clock today, MicrosecondClock now, RandomBytes random, QObject* parent = nullptr);
    ~EditorState() override;

    // ---- fields

    // Trip id → timeline drafts of that trip (a JSON object), kept and changed
    // by the trips' timelines (TripTimelineDrafts); a load leaves them alone.
    Json& timelineDrafts() { return m_timelineDrafts; }
    // Trip id → catalogue configuration (a JSON object); emptied when a saved
    // snapshot is loaded, filled by the workspace, edited in place by the
    // spots-and-payments tab and the save.
    TripCatalog& tripCatalog() { return m_tripCatalog; }
    const TripCatalog& tripCatalog() const { return m_tripCatalog; }
    // The home page draft, or null before the first load.
    const HomeDraftPtr& home() const { return m_home; }
    // The website section shown (1, Trips, at first).
    int section() const { return m_section; }
    // The trip open in the trip editor, or null for the trips list.
    const TripDraftPtr& selectedTrip() const { return m_selectedTrip; }
    const QString& search() const { return m_search; }
    const QString& statusFilter() const { return m_statusFilter; }
    const QString& activityFilter() const { return m_activityFilter; }
    // The year filter as last set (see selectedTripYear).
    std::optional<int> year() const { return m_year; }
    // The frame (menu and footer) changed since the last save.
    bool navigationDirty() const { return m_navigationDirty; }
    // The listing records (a JSON list), or null before they are loaded.
    const Json* listings() const { return m_listings ? &*m_listings : nullptr; }
    bool tripsLoaded() const { return m_tripsLoaded; }
    // The frame content, or null before it is loaded. The menu-and-footer
    // editor changes it in place inside editNavigation.
    Json* frame() { return m_frame ? &*m_frame : nullptr; }
    const Json* frame() const { return m_frame ? &*m_frame : nullptr; }
    // The trips of the website, in load order, new trips appended.
    const QList<TripDraftPtr>& trips() const { return m_trips; }
    // Supporting pages by section: 0 (the Home page entry alone), 2, 3, 4, 5, 6.
    const QMap<int, QList<PageDraftPtr>>& pages() const { return m_pages; }
    // The first and only page of section 0.
    PageDraft& homePageEntry() const { return *m_pages.constFind(WebsiteSection::home)->first(); }
    // Trips removed since the last save, in removal order.
    const QList<TripDraftPtr>& removedTrips() const { return m_removedTrips; }
    bool pagesLoaded() const { return m_pagesLoaded; }

    // ---- edit operations

    // Runs `change` (which alters the page's content), marks the page changed.
    void editSupportingPage(PageDraft& page, const std::function<void()>& change);
    // Sets the page's editable field `key` ("Browser title", "Page URL",
    // "Review feed ID") to `value`, marks the page changed.
    void editPage(PageDraft& page, const QString& key, const QString& value);
    // Runs `change` (which alters the trip draft), marks the trip changed.
    void editTrip(TripDraft& trip, const std::function<void()>& change);
    // Runs `change` (which alters the home draft), marks the Home page entry changed.
    void editHome(const std::function<void()>& change);
    // Runs `change` (which alters the frame), marks the navigation changed.
    void editNavigation(const std::function<void()>& change);

    // ---- selection and removal

    // Shows a website section and closes the open trip.
    void selectSection(int section);
    // Opens a trip in the trip editor; null shows the trips list.
    void openTrip(TripDraftPtr trip);
    // Moves a trip of `trips` to `removedTrips` (the next save archives it) and
    // closes the open trip. A trip that is not in `trips` changes nothing.
    void removeTrip(const TripDraft& trip);

    // ---- trips list

    void setSearch(const QString& text);
    // "All trips" or a status group; drops the year filter when no longer offered.
    void setFilter(const QString& status);
    // "All activities" or an activity name; drops the year filter when no longer offered.
    void setActivityFilter(const QString& activity);
    void setYearFilter(std::optional<int> year);
    // The trips that pass every filter: dated trips first by start date, then by
    // title without regard to case, then by id.
    QList<TripDraftPtr> visibleTrips() const;
    // "Draft Trips", "Past Trips" or "Upcoming Trips".
    QString tripListStatus(const TripDraft& trip) const;
    // The distinct start years of the trips that pass the status and activity filters, ascending.
    QList<int> tripFilterYears() const;
    // The year filter while it is still offered, else nothing.
    std::optional<int> selectedTripYear() const;
    // What the trips list shows, worked out in one pass: the years offered,
    // the year chosen while it is offered, and the visible trips.
    struct TripList {
        QList<int> years;
        std::optional<int> selectedYear;
        QList<TripDraftPtr> visible;
    };
    TripList tripList() const;

    // ---- state queries

    // The number of unsaved changes: removed trips, changed or new trips and
    // pages (the Home page entry included), and 1 for a changed frame.
    int pendingCount() const;
    // The home draft with its saved content, the trips, pages, listings and frame are all loaded.
    bool websiteContentLoaded() const;
    // The saved form of every supporting page, sorted by "id".
    QList<Json> websitePages() const;
    // The home draft: fails with "Load the saved website before editing." until
    // a saved snapshot is loaded; the same future is returned on every call.
    QFuture<HomeDraftPtr> loadHome();

    // ---- loading (each step ends with `changed`)

    // Loads a saved snapshot {"home", "frame", "trips", "pages", "listings"}:
    // empties the catalogue rows, reads the home draft, empties the page lists
    // of sections 2 to 6, loads pages, trips, listings and frame, and clears
    // every change mark. A failing step stops the load; the steps before it stay done.
    // Each step takes its part of the snapshot over without copying it.
    void loadSavedSnapshot(Json snapshot);
    // Replaces the frame with `frame`.
    void loadImportedFrame(Json frame);
    // Replaces the listings with `listings`.
    void loadImportedListings(Json listings);
    // Replaces the trips with drafts of `records`, empties the removed trips and
    // closes the open trip. Changes nothing when any record cannot be read.
    void loadImportedTrips(Json records);
    // Files a draft of every page content in the section of its template (text
    // pages replace section 6, a page replaces the first one of the same title in
    // its section). StateError "Unsupported supporting page template." for a
    // template outside the ten; changes nothing when any content fails.
    void loadImportedPages(Json contents);

    // ---- new trips and pages (new-trips-and-pages.cpp)

    // Makes a trip draft with a new id ("trip-" and 32 hexadecimal digits), a slug
    // from the title and an empty trip website record; it is appended with the
    // status "Draft", marked changed and opened in the trip editor.
    TripDraftPtr addTrip(const QString& title);
    // Appends to `section` a copy of the first loaded page of the kind `kind` with
    // a new id, the title and a path of its own, status "Draft". StateError "Load
    // website content before adding a page." when no loaded page of that kind
    // exists; StateError when `section` has no page list (1, Trips).
    void addPage(int section, const QString& title, const QString& kind);

    // ---- saving (website-save-records.cpp, except markDraftSaved)

    // The documents to save, in this order: home, frame, listings, the pages by
    // id, the trips, then the removed trips archived. StateError "Website content
    // is still loading." before a complete load, and the first failing check of a
    // trip (its dates, then its saved form); no partial list.
    QList<Json> websiteSaveRecords() const;
    // The documents links may point to: home, listings, pages and trips, each
    // with its display title.
    DocumentTitles websiteDocuments() const;
    // Clears every change mark after a save: removed trips are forgotten, the
    // navigation, trips and pages are no longer changed, and "Draft" becomes "Saved draft".
    void markDraftSaved();

    // What a save is about to write: the drafts as they are when its records
    // are built. Marks set by edits after it, trips and pages added since and
    // trips removed since are not covered by it.
    struct SavePoint {
        quint64 edits = 0; // edit operations run before it
        QList<TripDraftPtr> trips;
        QList<PageDraftPtr> pages;
        QList<TripDraftPtr> removedTrips;
    };
    SavePoint savePoint() const;
    // Clears, after a save that began at `point`, the change marks that it
    // covered: removed trips of the point are forgotten; the navigation and the
    // trips and pages of the point lose their mark ("Draft" becoming "Saved
    // draft") unless an edit operation ran on them after it. Notifies.
    void markDraftSaved(const SavePoint& point);

  signals:
    void changed();

  private:
    // The trips-list filters of one pass over the trips: today's date, and the
    // status group and activity key asked for (nothing: all).
    struct TripListFilter {
        QDate today;
        std::optional<QString> status;
        std::optional<QString> activity;
    };
    TripListFilter tripListFilter() const;
    QString tripListStatus(const TripListIndex::Keys& keys, QDate today) const;
    // The trip passes the status and activity filters.
    bool matchesTripCategory(const TripListIndex::Keys& keys, const TripListFilter& filter) const;
    void dropYearWhenNotOffered();
    // The supporting pages with content, each with its "id", sorted by it.
    QList<std::pair<QString, const PageDraft*>> pagesById() const;

    Clock m_today;
    MicrosecondClock m_now;
    RandomBytes m_random;
    Json m_timelineDrafts = Json::object();
    TripCatalog m_tripCatalog = Json::object();
    HomeDraftPtr m_home;
    std::optional<QFuture<HomeDraftPtr>> m_homeFuture;
    int m_section = WebsiteSection::trips;
    TripDraftPtr m_selectedTrip;
    QString m_search;
    QString m_statusFilter = TripFilter::allTrips;
    QString m_activityFilter = TripFilter::allActivities;
    std::optional<int> m_year;
    bool m_navigationDirty = false;
    std::optional<Json> m_listings;
    bool m_tripsLoaded = false;
    std::optional<Json> m_frame;
    QList<TripDraftPtr> m_trips;
    QMap<int, QList<PageDraftPtr>> m_pages;
    QList<TripDraftPtr> m_removedTrips;
    bool m_pagesLoaded = false;
    // The trips' list keys and list order, kept up to date as they are read.
    std::unique_ptr<TripListIndex> m_tripListIndex;

    // Edit operations run so far, and the count at the last one that marked each
    // draft (by address) and the navigation.
    void noteEdit(const void* draft);
    quint64 m_edits = 0;
    QHash<const void*, quint64> m_lastEdits;
    quint64 m_navigationEdit = 0;
};
