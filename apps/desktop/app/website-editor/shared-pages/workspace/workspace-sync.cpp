/*
 * Moves the website between the services and the editor state, and words the question asked before
 * a reload. The public methods hand over to static coroutines that hold the sync through a
 * QPointer and look at it again after an await before touching its members. On entry, a load and a
 * save both check m_busy, m_publishing and m_starting, which keeps them from overlapping. A save
 * also needs m_websiteLoaded, which only a completed load sets. The stores and the publish hook
 * are copied to locals, so that work already begun can go on without the sync.
 */
#include "website-editor/shared-pages/workspace/workspace-sync.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"
#include "website-editor/shared-pages/website/website-store.h"
#include "website-editor/shared-pages/website/workspace-saving.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

// Counts distinct event types and distinct trips, not edits: kinds labelled A and B edited in one
// trip and A in another read "2 event types (A, B) in 2 trips". Without timeline edits the website
// text comes back whatever `websiteEdits` says, so the caller must ask only when something is
// unsaved.
QString reloadQuestion(bool websiteEdits, const QList<TripTimelineKind>& timelineEdits) {
    const QString website = QStringLiteral("This replaces unsaved working edits with the database draft");
    const QString keep = QStringLiteral("Preview or save your edits first if you want to keep them.");
    if (timelineEdits.isEmpty())
        return website + QStringLiteral(". ") + keep;
    QSet<QString> trips;
    QStringList labels;
    for (const TripTimelineKind& edit : timelineEdits)
        trips.insert(edit.tripId);
    // Walking the known kinds instead of the edits names each label once, in a fixed order.
    for (const TimelineKind& kind : timelineKinds()) {
        const bool edited = std::any_of(timelineEdits.begin(), timelineEdits.end(),
                                        [&](const TripTimelineKind& edit) { return edit.kind == kind.kind; });
        if (edited)
            labels.append(kind.label);
    }
    const auto counted = [](qsizetype count, const char* one, const char* many) {
        return QString::number(count) + u' ' + QString::fromUtf8(count == 1 ? one : many);
    };
    const QString lost = counted(labels.size(), "event type", "event types") + QStringLiteral(" (") +
                         labels.join(QStringLiteral(", ")) + QStringLiteral(") in ") +
                         counted(trips.size(), "trip", "trips");
    if (websiteEdits)
        return website + QStringLiteral(", and the unsaved timeline edits of ") + lost +
               QStringLiteral(" will be lost. ") + keep;
    return QStringLiteral("This replaces unsaved timeline edits with the saved events: the edits of ") + lost +
           QStringLiteral(" will be lost. Save those events first if you want to keep them.");
}

// The stores are built from m_settings because the parameter has been moved from by then; this
// relies on m_settings being declared before them. After the constructor the hooks can be called
// without a check, except `progress`, which stays as given and is only passed on to `publish`.
WorkspaceSync::WorkspaceSync(EditorState& state, Settings settings, WorkspaceSyncHooks hooks, QObject* parent)
    : QObject(parent), m_state(state), m_settings(std::move(settings)), m_hooks(std::move(hooks)),
      m_websiteStore(std::make_shared<WebsiteStore>(m_settings)),
      m_tripCatalog(std::make_shared<TripCatalogStore>(m_settings)) {
    // A hook left empty does nothing: no session, no confirmation, nothing shown.
    if (!m_hooks.connectOps)
        m_hooks.connectOps = [](bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    if (!m_hooks.forgetSession)
        m_hooks.forgetSession = [] {};
    if (!m_hooks.confirmReload)
        m_hooks.confirmReload = [](const QString&) -> QCoro::Task<bool> { co_return false; };
    if (!m_hooks.notify)
        m_hooks.notify = [](const QString&) {};
    if (!m_hooks.saveFailed)
        m_hooks.saveFailed = [](const QString&, const QString&) {};
    if (!m_hooks.publish) {
        // Captures a copy of the settings and not the sync, since runSave may call this after the
        // sync has gone.
        m_hooks.publish = [settings = m_settings](QString token, ProgressSink progress) {
            return publishSavedSandboxWebsite(std::move(token), PublicationRun{settings, {}, std::move(progress)});
        };
    }
}

WorkspaceSync::~WorkspaceSync() = default;

// Makes runLoad and runSave refuse to start; it does not stop one that is already working with the
// stores.
void WorkspaceSync::setPublishing(bool publishing) {
    if (m_publishing == publishing)
        return;
    m_publishing = publishing;
    emit changed();
}

// `this` becomes a QPointer kept in the coroutine's frame, so the task can outlast the sync and
// notice that it has gone.
QCoro::Task<> WorkspaceSync::loadInitialWebsite() {
    return runInitialLoad(this);
}
QCoro::Task<> WorkspaceSync::loadSavedWebsite(bool automatic) {
    return runLoad(this, automatic);
}
QCoro::Task<> WorkspaceSync::saveDraft() {
    return runSave(this);
}

// runLoad returns no result and handles its own failures, so the outcome is read from the flags
// afterwards. Ending without a loaded website gives the same error whether there was no session, a
// publication was running or a request failed.
QCoro::Task<> WorkspaceSync::runInitialLoad(QPointer<WorkspaceSync> self) {
    if (!self || self->m_busy || self->m_starting)
        co_return; // "Try again" while a load is already under way
    // Set and announced before the wait, so that a retry replaces the old error with the loading
    // state.
    self->m_initialLoading = true;
    self->m_loadError.reset();
    emit self->changed();
    co_await runLoad(self, true);
    if (!self)
        co_return;
    self->m_initialLoading = false;
    if (!self->m_websiteLoaded || !self->m_state.websiteContentLoaded())
        self->m_loadError = QStringLiteral(
            "The saved Tarnwick website could not be loaded. Check your connection and try again.");
    emit self->changed();
}

QCoro::Task<> WorkspaceSync::runLoad(QPointer<WorkspaceSync> self, bool automatic) {
    // One operation at a time: a reload waits for no save, load or publication.
    if (!self || self->m_busy || self->m_publishing || self->m_starting)
        co_return;
    // Covers the time before m_busy is set: without it, a second load or a save could start while
    // the session is awaited. It has to be cleared on each path where the sync still exists, or
    // later operations would be refused.
    self->m_starting = true;
    std::optional<QString> token;
    // A failure to get a token counts as having none, and the load ends without a notice.
    try {
        token = co_await self->m_hooks.connectOps(automatic);
    } catch (...) {
    }
    if (!self)
        co_return;
    self->m_starting = false;
    // The pending edits are counted after the wait, since the user may have begun editing during
    // it; an automatic load then gives way.
    if (!token || (automatic && self->m_state.pendingCount() > 0))
        co_return;
    // The timeline kinds with unsaved edits that the user agrees to lose.
    QList<TripTimelineKind> timelineEdits;
    if (!automatic)
        timelineEdits = TripTimelineDrafts::unsavedKinds(self->m_state);
    const bool websiteEdits = self->m_state.pendingCount() > 0;
    if (!automatic && (websiteEdits || !timelineEdits.isEmpty())) {
        // Guards the wait for the answer in the same way. An exception from the question leaves
        // `confirmed` false, which keeps the edits.
        self->m_starting = true;
        bool confirmed = false;
        try {
            confirmed = co_await self->m_hooks.confirmReload(reloadQuestion(websiteEdits, timelineEdits));
        } catch (...) {
        }
        if (!self)
            co_return;
        self->m_starting = false;
        // m_starting does not hold back setPublishing, so a publication may have begun while the
        // question was open.
        if (!confirmed || self->m_busy || self->m_publishing)
            co_return;
    }

    self->m_busy = true;
    // Stays false when the load fails, and runSave then refuses to write, even if an earlier load
    // had succeeded.
    self->m_websiteLoaded = false;
    emit self->changed();
    // Local copies keep the stores alive for the requests if the sync is destroyed meanwhile.
    const std::shared_ptr<WebsiteStore> websiteStore = self->m_websiteStore;
    const std::shared_ptr<TripCatalogStore> catalogStore = self->m_tripCatalog;
    try {
        // Both requests finish before the state is touched, so a failure of either leaves the
        // editor's content as it was.
        QList<Json> documents = co_await websiteStore->load(*token);
        TripCatalog catalog = co_await catalogStore->load(*token);
        if (!self)
            co_return;
        Json snapshot = savedWebsiteSnapshot(std::move(documents));
        // Checked again because edits may have been made during the two requests; an automatic
        // load then discards what it fetched.
        if (!(automatic && self->m_state.pendingCount() > 0)) {
            EditorState& state = self->m_state;
            state.loadSavedSnapshot(std::move(snapshot));
            // Asked for by the user: the trips' timelines fetch their records
            // again too, the only way out after one changed elsewhere; edits
            // the user was not asked about stay.
            if (!automatic)
                TripTimelineDrafts::dropSavedKinds(state, timelineEdits);
            applyTripCatalog(state, std::move(catalog));
            emit state.changed();
            self->m_websiteLoaded = true;
            self->m_saveStatus = QStringLiteral("Changes saved");
            self->m_hooks.notify(QStringLiteral("Saved website loaded. Preview opens the approved design."));
        }
    } catch (const std::exception& error) {
        if (self)
            self->m_hooks.notify(QStringLiteral("Could not load saved website: ") + errorText(error));
    }
    if (!self)
        co_return;
    // Reached after success and after a caught error alike; while the flag is set, no other load
    // or save can start.
    self->m_busy = false;
    emit self->changed();
}

// Writes the documents, then the catalogue rows one by one, then publishes. An exception skips
// whatever follows, so publishing starts only after all the writes have succeeded.
QCoro::Task<> WorkspaceSync::runSave(QPointer<WorkspaceSync> self) {
    // A publication running meanwhile could commit after this one and leave the older website public.
    if (!self || self->m_busy || self->m_publishing || self->m_starting)
        co_return;
    if (!self->m_websiteLoaded) {
        self->m_hooks.notify(QStringLiteral("Load the saved website and sandbox trip catalog before saving."));
        co_return;
    }
    // Busy before the session is awaited, so that a second click starts nothing.
    self->m_busy = true;
    emit self->changed();
    std::optional<QString> token;
    try {
        token = co_await self->m_hooks.connectOps(false);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Without a session the save ends quietly: the save status and the pending edits stay as they
    // were.
    if (!token) {
        self->m_busy = false;
        emit self->changed();
        co_return;
    }

    const std::shared_ptr<WebsiteStore> websiteStore = self->m_websiteStore;
    const std::shared_ptr<TripCatalogStore> catalogStore = self->m_tripCatalog;
    // Copied with the other locals because the steps below continue when the sync is destroyed
    // during a wait; only the reports to the screen are then left out.
    const PublishSavedWebsite publish = self->m_hooks.publish;
    const ProgressSink progress = self->m_hooks.progress;
    const QString host = self->m_settings.publicSiteOrigin.host();
    bool saved = false;
    try {
        EditorState& state = self->m_state;
        // From here to the first await nothing suspends, so the records, the save point and the
        // rows describe the same moment. The rows are read after the trips have been copied into
        // the catalogue.
        copyTripsIntoCatalog(state);
        QList<Json> records = state.websiteSaveRecords();
        // What this save writes: drafts edited or removed from here on stay pending.
        const EditorState::SavePoint point = state.savePoint();
        const QList<TripConfiguration> rows = tripCatalogRows(state);
        co_await websiteStore->save(*token, std::move(records));
        for (const TripConfiguration& row : rows)
            co_await catalogStore->save(*token, row);
        // Comes after the last row, so that a failure partway leaves the drafts pending.
        if (self)
            self->m_state.markDraftSaved(point);
        // Separates the two kinds of failure: an error after this point no longer means that the
        // changes were not saved.
        saved = true;
        if (self) {
            self->m_saveStatus = QStringLiteral("Publishing…");
            emit self->changed();
        }
        co_await publish(*token, progress);
        if (self) {
            self->m_saveStatus = QStringLiteral("Published");
            emit self->changed();
            self->m_hooks.notify(QStringLiteral("Changes published to ") + host);
        }
    } catch (const std::exception& error) {
        if (self) {
            // If a catalogue row fails, `saved` is still false and the status reads "Changes not
            // saved"; if `publish` fails, it reads "Saved · not published".
            self->m_saveStatus =
                saved ? QStringLiteral("Saved · not published") : QStringLiteral("Changes not saved");
            // The error is caught by its base type, so the cast picks out a refused session; any
            // other error keeps the session for the next attempt.
            if (dynamic_cast<const OpsAuthException*>(&error))
                self->m_hooks.forgetSession();
            emit self->changed();
            self->m_hooks.saveFailed(saved ? QStringLiteral("Changes saved; publishing needs attention")
                                           : QStringLiteral("Changes were not saved"),
                                     errorText(error));
        }
    }
    if (!self)
        co_return;
    self->m_busy = false;
    emit self->changed();
}
