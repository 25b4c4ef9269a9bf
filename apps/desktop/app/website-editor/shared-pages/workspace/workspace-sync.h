#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/publishing/website-publishing.h"
#include "website-editor/trips/trip-timeline-drafts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorState;
class TripCatalogStore;
class WebsiteStore;

// Publishes the saved website to the sandbox host with the bearer token,
// reporting its steps to the sink (which may be empty), and yields the
// publication receipt.
using PublishSavedWebsite = std::function<QCoro::Task<Json>(QString token, ProgressSink progress)>;

// What the loading and saving reach beyond the model: the session, the user's
// answers and the publication. The screen that holds the sync provides them.
struct WorkspaceSyncHooks {
    // The bearer token of the session, or none (OpsConnection::connectOps).
    std::function<QCoro::Task<std::optional<QString>>(bool automatic)> connectOps;
    // Forgets the cached session after the service refused it.
    std::function<void()> forgetSession;
    // "Load the saved website?" with the question's text (reloadQuestion), while
    // edits are pending: true replaces them.
    std::function<QCoro::Task<bool>(const QString& text)> confirmReload;
    // Shows a notice.
    std::function<void(const QString& text)> notify;
    // Shows why a Save & publish did not end as published: a title and the error's text.
    std::function<void(const QString& title, const QString& text)> saveFailed;
    PublishSavedWebsite publish;
    // Shows the current step of a publication.
    ProgressSink progress;
};

// The text of "Load the saved website?": what a reload replaces, when the
// website has edits pending (`websiteEdits`) and when timeline kinds hold
// unsaved edits (`timelineEdits`, of any trips; empty for none).
QString reloadQuestion(bool websiteEdits, const QList<TripTimelineKind>& timelineEdits);

// The workspace's work with the services, without any widget: it owns the
// website document store and the trip catalogue store, loads the saved website
// into the editor state (at start, and on "Reload saved changes") and runs
// Save & publish, one operation at a time. Its flags, load error and save
// status are announced through `changed`.
class WorkspaceSync : public QObject {
    Q_OBJECT
  public:
    // `state` outlives the sync. A hook left empty does nothing (no session,
    // no confirmation, nothing shown); an empty `publish` is publishSavedSandboxWebsite
    // with `settings`.
    WorkspaceSync(EditorState& state, Settings settings, WorkspaceSyncHooks hooks, QObject* parent = nullptr);
    ~WorkspaceSync() override;

    // The saved website and the trip catalogue are loaded.
    bool websiteLoaded() const { return m_websiteLoaded; }
    // A load or a save runs.
    bool busy() const { return m_busy; }
    // A Publish website or Export website runs: no save or reload starts meanwhile.
    bool publishing() const { return m_publishing; }
    void setPublishing(bool publishing);
    // The first load has not ended.
    bool initialLoading() const { return m_initialLoading; }
    // Why the first load failed.
    const std::optional<QString>& loadError() const { return m_loadError; }
    // "Unsaved changes", "Changes saved", "Publishing…", "Published",
    // "Saved · not published" or "Changes not saved".
    const QString& saveStatus() const { return m_saveStatus; }
    const TripCatalogStore& tripCatalog() const { return *m_tripCatalog; }
    // The catalogue store, for callbacks that may outlive the sync.
    std::shared_ptr<const TripCatalogStore> tripCatalogStore() const { return m_tripCatalog; }

    // The first load: it never asks for sign-in, and sets the load error when
    // it ends without a loaded website. Again ("Try again") after a failure.
    QCoro::Task<> loadInitialWebsite();
    // Loads the saved website. `automatic` loads never ask for sign-in and keep
    // pending edits. Otherwise, when the website or a trip's timeline holds
    // unsaved edits, the user is asked first and declining keeps them all; once
    // loaded, the timeline kinds with no unsaved edit (and those the user agreed
    // to lose) are dropped, so that the next opening fetches them again.
    // Nothing happens while a load, a save or a publication runs.
    QCoro::Task<> loadSavedWebsite(bool automatic = false);
    // Save & publish: the documents, the changed catalogue rows, then the
    // publication. Nothing happens while a load, a save or a publication runs.
    QCoro::Task<> saveDraft();

  signals:
    // A flag, the load error or the save status changed.
    void changed();

  private:
    static QCoro::Task<> runInitialLoad(QPointer<WorkspaceSync> self);
    static QCoro::Task<> runLoad(QPointer<WorkspaceSync> self, bool automatic);
    static QCoro::Task<> runSave(QPointer<WorkspaceSync> self);

    EditorState& m_state;
    Settings m_settings;
    WorkspaceSyncHooks m_hooks;
    std::shared_ptr<WebsiteStore> m_websiteStore;
    std::shared_ptr<TripCatalogStore> m_tripCatalog;

    bool m_websiteLoaded = false;
    bool m_busy = false;
    bool m_publishing = false;
    bool m_initialLoading = true;
    // A load or save is obtaining its session or confirmation (before `busy`).
    bool m_starting = false;
    std::optional<QString> m_loadError;
    QString m_saveStatus = QStringLiteral("Unsaved changes");
};
