#pragma once

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/workspace-header.h"
#include "website-editor/shared-pages/workspace-session.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorState;
class OpsUsersStore;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class TripCatalogStore;
class TripDraft;
class WebsiteStore;

// The fields of a trip editor that the workspace binds, each bound to the trip
// the editor was made for (never to whatever trip is open when it runs). The
// store-backed callbacks of the trip's tabs join this table as their stores arrive.
struct TripEditorBindings {
    QString tripId;
    std::shared_ptr<TripDraft> trip;
    EditorState* state = nullptr;
    // Save & publish of the workspace.
    std::function<void()> onSave;
    // A load or save of the workspace is running.
    std::function<bool()> busy;
    // The saved website and the trip catalogue are loaded.
    std::function<bool()> websiteLoaded;
    // The trip has a saved version in the workspace's trip catalogue.
    std::function<bool()> inSavedCatalog;
    // The workspace's settings (the public site origin of the preview and the page address).
    Settings settings = Settings::build();
};

// Publishes the saved website to the sandbox host with the bearer token and
// yields the publication receipt.
using PublishSavedWebsite = std::function<QCoro::Task<Json>(QString token)>;

// What the workspace reaches beyond itself. An empty member takes the
// console's own: OpsAuth's restore, the sign-in dialog, the publication.
struct WorkspaceServices {
    Settings settings = Settings::build();
    OpsConnection::Restore restoreSession;
    OpsConnection::SignInDialog signInDialog;
    PublishSavedWebsite publishSavedWebsite;
};

// The console's main screen below the account bar. It owns, for its whole
// life, the editing model of the website, the website document store and the
// trip catalogue store; it loads the saved website when it starts and lays out
// the sidebar, the header with the save status and "Save & publish", and the
// content area with the pages, the trips or one of the tools. Screens below it
// get the editor state directly and their remote operations as callbacks that
// obtain the session through connectOps.
class EditorWorkspace : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumLayoutWidth = 1040;
    static constexpr int sidebarWidth = 208;
    static constexpr int headerHeight = 72;

    explicit EditorWorkspace(WorkspaceServices services = {}, QWidget* parent = nullptr);
    ~EditorWorkspace() override;

    EditorState& editorState() { return *m_editorState; }
    const TripCatalogStore& tripCatalog() const { return *m_tripCatalog; }
    OpsConnection& connection() { return *m_connection; }

    bool websiteLoaded() const { return m_websiteLoaded; }
    bool busy() const { return m_busy; }
    bool publishing() const { return m_publishing; }
    bool initialLoading() const { return m_initialLoading; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    const QString& saveStatus() const { return m_saveStatus; }
    WorkspaceTool activeTool() const { return m_activeTool; }
    bool faviconSelected() const { return m_faviconSelected; }

    // ---- navigation (the sidebar and the page tabs)

    // "Pages": closes the tool; a section without a page tab becomes Home.
    void showPages();
    // "Trips": closes the tool and the open trip.
    void showTrips();
    void showMedia();
    // A page tab: a website section, or the Favicon & Links page for none.
    void choosePageTab(std::optional<int> section);

    // ---- session and tools

    // The bearer token of the workspace's session, or none (see OpsConnection).
    QCoro::Task<std::optional<QString>> connectOps(bool automatic = false);
    QCoro::Task<> openFormAnswers();
    QCoro::Task<> openEmails();
    QCoro::Task<> openOpsUsers();
    // The Email screen, made at its first opening and kept for the workspace's life.
    QWidget* emailsPage() const { return m_emailsPage; }
    // The store of the Ops Users tool, made with the token at each of its openings; null before the first.
    const OpsUsersStore* opsUsersStore() const { return m_opsUsers.get(); }

    // Runs `call` with the session's token: fails with "An Ops connection is
    // required." when there is none. When `forgetsSession`, an OpsAuthException
    // of the call also forgets the cached session. The trip callbacks and store
    // getters of the screens are made from this.
    template <typename T>
    QCoro::Task<T> withToken(std::function<QCoro::Task<T>(QString token)> call, bool forgetsSession) {
        return withTokenOf<T>(this, std::move(call), forgetsSession);
    }

    // The trip editor's bindings for the trip `tripId`.
    TripEditorBindings tripEditorBindings(const QString& tripId);

    // ---- loading and saving

    QCoro::Task<> loadInitialWebsite();
    QCoro::Task<> loadSavedWebsite(bool automatic = false);
    QCoro::Task<> saveDraft();

  signals:
    // Any field of the workspace changed (the view has been redrawn).
    void workspaceChanged();

  private:
    template <typename T>
    static QCoro::Task<T> withTokenOf(QPointer<EditorWorkspace> self,
                                      std::function<QCoro::Task<T>(QString)> call, bool forgetsSession);
    static QCoro::Task<> runInitialLoad(QPointer<EditorWorkspace> self);
    static QCoro::Task<> runLoad(QPointer<EditorWorkspace> self, bool automatic);
    static QCoro::Task<> runSave(QPointer<EditorWorkspace> self);
    static QCoro::Task<> openTool(QPointer<EditorWorkspace> self, WorkspaceTool tool);

    QWidget* buildErrorView();
    QWidget* buildProgressView();
    QWidget* buildMainView();
    QWidget* buildSidebar();
    QWidget* buildHeader();
    QWidget* buildPagesPanel();

    void refresh();
    void refreshSidebar();
    void refreshHeader();
    void refreshContent();
    void refreshPagesPanel();
    QString contentKey() const;
    QWidget* makeScreen(const QString& key);
    QWidget* makeEmailsPage();

    void previewWebsite();
    void publishWebsite();
    void exportWebsite();
    void reloadSavedChanges();

    WorkspaceServices m_services;
    std::unique_ptr<EditorState> m_editorState;
    std::shared_ptr<WebsiteStore> m_websiteStore;
    std::shared_ptr<TripCatalogStore> m_tripCatalog;
    OpsConnection* m_connection = nullptr;

    bool m_websiteLoaded = false;
    bool m_busy = false;
    bool m_publishing = false;
    bool m_initialLoading = true;
    // A load or save is obtaining its session or confirmation (before `busy`).
    bool m_starting = false;
    std::optional<QString> m_loadError;
    QString m_saveStatus = QStringLiteral("Unsaved changes");
    WorkspaceTool m_activeTool = WorkspaceTool::None;
    bool m_faviconSelected = false;
    QPointer<QWidget> m_emailsPage;
    std::shared_ptr<OpsUsersStore> m_opsUsers;

    QStackedWidget* m_views = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_progressView = nullptr;
    QScrollArea* m_mainView = nullptr;

    QPushButton* m_pagesItem = nullptr;
    QPushButton* m_tripsItem = nullptr;
    QPushButton* m_mediaItem = nullptr;
    QPushButton* m_formsItem = nullptr;
    QPushButton* m_emailItem = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_publishButton = nullptr;
    QToolButton* m_moreButton = nullptr;
    QToolButton* m_settingsButton = nullptr;

    QLabel* m_areaLabel = nullptr;
    QLabel* m_placeLabel = nullptr;
    QWidget* m_saveArea = nullptr;
    QLabel* m_statusDot = nullptr;
    QLabel* m_statusText = nullptr;
    QPushButton* m_saveButton = nullptr;

    QStackedWidget* m_content = nullptr;
    QPointer<QWidget> m_screen;
    QString m_screenKey;
    QWidget* m_pagesPanel = nullptr;
    QList<QPushButton*> m_pageTabs;
    QStackedWidget* m_pageBody = nullptr;
    QPointer<QWidget> m_pageScreen;
    QString m_pageKey;
};

template <typename T>
QCoro::Task<T> EditorWorkspace::withTokenOf(QPointer<EditorWorkspace> self,
                                            std::function<QCoro::Task<T>(QString)> call,
                                            bool forgetsSession) {
    std::optional<QString> token;
    if (self)
        token = co_await self->connectOps();
    if (!token)
        throw StateError(QStringLiteral("An Ops connection is required."));
    try {
        co_return co_await call(*token);
    } catch (const OpsAuthException&) {
        if (forgetsSession && self)
            self->m_connection->forgetSession();
        throw;
    }
}
