#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/media/media-store.h"
#include "website-editor/shared-pages/publishing/website-media.h"
#include "website-editor/shared-pages/publishing/website-renderer.h"
#include "website-editor/shared-pages/workspace/workspace-header.h"
#include "website-editor/shared-pages/workspace/workspace-screens.h"
#include "website-editor/shared-pages/workspace/workspace-session.h"
#include "website-editor/shared-pages/workspace/workspace-sidebar.h"
#include "website-editor/shared-pages/workspace/workspace-sync.h"
#include "website-editor/trips/trip-editor-bindings.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorState;
class EmailTemplatesStore;
class GoogleSenderStore;
class FormAnswersStore;
class OpsUsersStore;
class PagesPanel;
class ProgressStrip;
class QLabel;
class QScrollArea;
class QStackedWidget;
class TripCatalogStore;
class TripEmailStore;

// What the workspace reaches beyond itself. An empty member takes the
// console's own: OpsAuth's restore, the sign-in dialog, the publication of the
// saved website with these settings and this renderer, the system's folder chooser.
struct WorkspaceServices {
    Settings settings = Settings::build();
    OpsConnection::Restore restoreSession;
    OpsConnection::SignInDialog signInDialog;
    PublishSavedWebsite publishSavedWebsite;
    // The folder Export website writes into, or none when the user cancels.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> chooseFolder;
    // The renderer of Export website and of the publication, and the working-media folder.
    WebsiteRendering rendering;
};

// The console's main screen below the account bar, and the one place where its
// parts meet: it owns the editing model of the website for its whole life,
// the session (OpsConnection) and the loading and saving (WorkspaceSync), and
// builds the sidebar, the header, the pages panel and the screens of the
// content area (makeWorkspaceScreen), wiring what each part asks for to the
// model. It shows the error, progress or main view as the sync's state says.
// Screens below it get the editor state directly and their remote operations
// as callbacks that obtain the session through the connection.
class EditorWorkspace : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumLayoutWidth = 1040;
    static constexpr int sidebarWidth = WorkspaceSidebar::fixedWidth;
    static constexpr int headerHeight = WorkspaceHeader::fixedHeight;

    explicit EditorWorkspace(WorkspaceServices services = {}, QWidget* parent = nullptr);
    ~EditorWorkspace() override;

    EditorState& editorState() { return *m_editorState; }
    WorkspaceSync& sync() { return *m_sync; }
    const TripCatalogStore& tripCatalog() const { return m_sync->tripCatalog(); }
    OpsConnection& connection() { return *m_connection; }

    bool websiteLoaded() const { return m_sync->websiteLoaded(); }
    bool busy() const { return m_sync->busy(); }
    const Settings& settings() const { return m_services.settings; }
    const WorkspaceServices& services() const { return m_services; }
    bool publishing() const { return m_sync->publishing(); }
    bool initialLoading() const { return m_sync->initialLoading(); }
    const std::optional<QString>& loadError() const { return m_sync->loadError(); }
    const QString& saveStatus() const { return m_sync->saveStatus(); }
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
    // The store of the Email screen: the one made at the Email tool's first
    // opening (later openings make one and drop it unused); null before it.
    std::shared_ptr<const EmailTemplatesStore> emailTemplatesStore() const { return m_emailTemplates; }
    // The sending-account store of the Email screen, made at the same first opening.
    std::shared_ptr<const GoogleSenderStore> googleSenderStore() const { return m_googleSender; }
    // The store of the Ops Users tool, made with the token at each of its openings; null before the first.
    const OpsUsersStore* opsUsersStore() const { return m_opsUsers.get(); }
    // The same store, shared with the Ops Users screen's calls.
    std::shared_ptr<OpsUsersStore> opsUsersStoreOfOpening() const { return m_opsUsers; }
    // The store of the Forms tool, made with the token at each of its openings (every
    // choice of Forms); null before the first. The Forms screen's calls use the latest.
    std::shared_ptr<FormAnswersStore> formAnswersStoreOfOpening() const { return m_formAnswers; }

    // A new MediaStore with the session's token, made through withToken (a
    // rejected session is not forgotten): the store getter of the media library.
    QCoro::Task<MediaStore> mediaStore();
    // A new TripEmailStore with the session's token, made through withToken
    // (a rejected session is not forgotten): what the trip editors' e-mail
    // callbacks make their store with.
    QCoro::Task<TripEmailStore> emailStore();
    // mediaStore as a getter that holds the workspace weakly (once it has gone,
    // "An Ops connection is required."): the store of the Media tool and of the
    // media library scope around the workspace's screen.
    std::function<QCoro::Task<MediaStore>()> mediaStoreGetter();
    // The folders the workspace's screens show website images from: the
    // working-media folder of its rendering (the one its media stores, the
    // export and the publication use) and its renderer's public folder.
    WebsiteMediaFolders mediaFolders() const;

    // Shows each step of a publication or an export in the progress strip at
    // the workspace's bottom; the strip goes when the run ends.
    ProgressSink progressSink();
    ProgressStrip* progressStrip() const { return m_progressStrip; }

    // ---- publishing (workspace-publishing)

    // Publish website and Export website.
    QCoro::Task<> publishSandbox();
    QCoro::Task<> prepareDeployment();
    // Opens a page of the public website in Google Chrome: the Forms screen's live form link.
    QCoro::Task<> viewLiveForm(QString pagePath);

    // The trip editor's bindings for the trip `tripId`, without the store-backed
    // callbacks of its tabs (boundTripEditorBindings adds them, see trip-store-callbacks).
    TripEditorBindings tripEditorBindings(const QString& tripId);

    // ---- loading and saving (WorkspaceSync)

    QCoro::Task<> loadInitialWebsite() { return m_sync->loadInitialWebsite(); }
    QCoro::Task<> loadSavedWebsite(bool automatic = false) { return m_sync->loadSavedWebsite(automatic); }
    QCoro::Task<> saveDraft() { return m_sync->saveDraft(); }

  signals:
    // Any field of the workspace changed (the view has been redrawn).
    void workspaceChanged();

  private:
    static QCoro::Task<> openTool(QPointer<EditorWorkspace> self, WorkspaceTool tool);
    static QCoro::Task<bool> askToLoadSavedWebsite(QWidget* parent, QString text);
    WorkspaceSyncHooks syncHooks();

    QWidget* buildErrorView();
    QWidget* buildProgressView();
    QScrollArea* buildMainView();

    // Each redraws from its own inputs; the parts skip what did not change.
    void showSyncState();
    void showPlace();
    void showContent();
    QWidget* makeScreen(const ScreenKey& key);

    void previewWebsite();

    WorkspaceServices m_services;
    std::unique_ptr<EditorState> m_editorState;
    OpsConnection* m_connection = nullptr;
    std::unique_ptr<WorkspaceSync> m_sync;

    WorkspaceTool m_activeTool = WorkspaceTool::None;
    bool m_faviconSelected = false;

    QStackedWidget* m_views = nullptr;
    ProgressStrip* m_progressStrip = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_progressView = nullptr;
    QScrollArea* m_mainView = nullptr;
    WorkspaceSidebar* m_sidebar = nullptr;
    WorkspaceHeader* m_header = nullptr;
    PagesPanel* m_pagesPanel = nullptr;
    QStackedWidget* m_content = nullptr;
    std::optional<ScreenSlot> m_screen; // the content's screen, unless pages or Email
    QPointer<QWidget> m_emailsPage;
    std::shared_ptr<OpsUsersStore> m_opsUsers;
    std::shared_ptr<FormAnswersStore> m_formAnswers;
    std::shared_ptr<const EmailTemplatesStore> m_emailTemplates;
    std::shared_ptr<const GoogleSenderStore> m_googleSender;
};
