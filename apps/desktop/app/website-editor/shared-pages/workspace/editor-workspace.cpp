/*
 * Builds the workspace window and keeps it in step with two sources of change: the editor state,
 * which holds the drafts and the chosen section, and the sync, which loads, saves and publishes.
 * Changes of the sync run showSyncState, which picks the error, loading or main view; changes of
 * the editor state run showPlace, which redraws sidebar, header and content. Navigation sets the
 * active tool or section and then redraws through showPlace. Tools other than Media open only
 * after a token has been obtained. Work that outlasts a call holds the workspace through guarded
 * pointers.
 */
#include "website-editor/shared-pages/workspace/editor-workspace.h"

#include "emails/email-templates-store.h"
#include "emails/google-sender-store.h"
#include "foundation/errors.h"
#include "ops-auth/ops-auth.h"
#include "settings/ops-users-store.h"
#include "website-editor/form-answers/attachment-save-dialog.h"
#include "website-editor/form-answers/form-answers-store.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/progress-strip.h"
#include "website-editor/shared-pages/editing/media-library-scope.h"
#include "website-editor/shared-pages/web/home-preview.h"
#include "website-editor/shared-pages/web/site-preview.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/pages-panel.h"
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
#include "website-editor/shared-pages/workspace/workspace-publishing.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>
#include <optional>

EditorWorkspace::EditorWorkspace(WorkspaceServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_editorState(std::make_unique<EditorState>()) {
    setObjectName(QStringLiteral("EditorWorkspace"));
    // Only services left empty get a default, so a caller can replace any of them. The defaults
    // capture copies of the settings, not the workspace, and so do not depend on its lifetime.
    if (!m_services.restoreSession) {
        const Settings settings = m_services.settings;
        m_services.restoreSession = [settings] { return OpsAuth(settings).restore(); };
    }
    if (!m_services.signInDialog) {
        const Settings settings = m_services.settings;
        m_services.signInDialog = [settings](QWidget* parent) { return opsSignInDialog(parent, settings); };
    }
    if (!m_services.publishSavedWebsite) {
        m_services.publishSavedWebsite = [settings = m_services.settings, rendering = m_services.rendering](
                                             QString token, ProgressSink progress) {
            return publishSavedSandboxWebsite(std::move(token), PublicationRun{settings, rendering, std::move(progress)});
        };
    }
    if (!m_services.chooseFolder)
        m_services.chooseFolder = &chooseExportFolder;
    // Made before the sync, because syncHooks() captures this pointer by value.
    m_connection = new OpsConnection(this, m_services.restoreSession, m_services.signInDialog);
    m_progressStrip = new ProgressStrip(this); // before the sync, whose publications report to it
    m_sync = std::make_unique<WorkspaceSync>(*m_editorState, m_services.settings, syncHooks());
    // Every photo choice made inside the workspace picks from the shared media
    // library, and every photo preview reads the workspace's media folders.
    new MediaLibraryScope(mediaStoreGetter(), this, mediaFolders());

    m_views = new QStackedWidget(this);
    m_errorView = buildErrorView();
    m_progressView = buildProgressView();
    // Creates the sidebar, the header, the pages panel and the content stack as well, so it must
    // run before the connections below.
    m_mainView = buildMainView();
    m_views->addWidget(m_errorView);
    m_views->addWidget(m_progressView);
    m_views->addWidget(m_mainView);
    // The progress strip lies outside the stacked views, so it keeps its place below whichever of
    // them is shown.
    auto* layout = marginFree(new QVBoxLayout(this));
    layout->addWidget(m_views, 1);
    layout->addWidget(m_progressStrip);

    // The wiring: what each part asks for, and what redraws each part.
    connect(m_sidebar, &WorkspaceSidebar::pagesRequested, this, &EditorWorkspace::showPages);
    connect(m_sidebar, &WorkspaceSidebar::tripsRequested, this, &EditorWorkspace::showTrips);
    // Media opens at once, without asking for a token; the other tools go through openTool, which
    // may bring up the sign-in dialog first.
    connect(m_sidebar, &WorkspaceSidebar::toolRequested, this, [this](WorkspaceTool tool) {
        if (tool == WorkspaceTool::Media)
            showMedia();
        else
            openTool(this, tool);
    });
    connect(m_sidebar, &WorkspaceSidebar::previewRequested, this, &EditorWorkspace::previewWebsite);
    connect(m_sidebar, &WorkspaceSidebar::publishRequested, this, [this] { publishSandbox(); });
    connect(m_sidebar, &WorkspaceSidebar::exportRequested, this, [this] { prepareDeployment(); });
    connect(m_sidebar, &WorkspaceSidebar::reloadRequested, this, [this] { loadSavedWebsite(false); });
    connect(m_header, &WorkspaceHeader::saveRequested, this, [this] { saveDraft(); });
    connect(m_pagesPanel, &PagesPanel::tabChosen, this, &EditorWorkspace::choosePageTab);
    connect(m_sync.get(), &WorkspaceSync::changed, this, &EditorWorkspace::showSyncState);
    connect(m_editorState.get(), &EditorState::changed, this, &EditorWorkspace::showPlace);

    // Nothing has signalled a change yet, so both redraws are called by hand, before the load
    // starts, to give every part a first state.
    showSyncState();
    showPlace();
    loadInitialWebsite();
}

// Members are destroyed after this body, and child widgets after the members. Deleting the views
// here is therefore what lets the screens go while the editor state still exists.
EditorWorkspace::~EditorWorkspace() {
    closeWebsitePreview();
    // The screens go before the editor state they show; tasks still running find the workspace gone.
    disconnect(m_editorState.get(), nullptr, this, nullptr);
    // Without the two disconnects, a change signalled during the teardown would run showPlace or
    // showSyncState on views already deleted.
    disconnect(m_sync.get(), nullptr, this, nullptr);
    delete m_views;
}

WorkspaceSyncHooks EditorWorkspace::syncHooks() {
    // The sync calls these only while it lives, and the workspace outlives it.
    WorkspaceSyncHooks hooks;
    // The plain pointer holds because the connection is a child object of the workspace, deleted
    // only after the sync, which is a member.
    hooks.connectOps = [connection = m_connection](bool automatic) { return connection->connectOps(automatic); };
    hooks.forgetSession = [connection = m_connection] { connection->forgetSession(); };
    hooks.confirmReload = [this](const QString& text) { return askToLoadSavedWebsite(this, text); };
    hooks.notify = [this](const QString& text) { showNotice(this, text); };
    hooks.saveFailed = [this](const QString& title, const QString& text) {
        // Each button is given as its text, a flag and the dialog's result; here the single button
        // ends it with 0. The dialog is opened without waiting for an answer.
        QDialog* dialog = messageDialog(this, title, text, true, {{QStringLiteral("Close"), false, 0}});
        dialog->setObjectName(QStringLiteral("SaveFailedDialog"));
        dialog->open();
    };
    hooks.publish = m_services.publishSavedWebsite;
    hooks.progress = progressSink();
    return hooks;
}

QCoro::Task<bool> EditorWorkspace::askToLoadSavedWebsite(QWidget* parent, QString text) {
    QDialog* dialog = messageDialog(
        parent, QStringLiteral("Load the saved website?"), text, false,
        {{QStringLiteral("Keep editing"), false, 0}, {QStringLiteral("Load saved website"), true, 1}});
    dialog->setObjectName(QStringLiteral("LoadSavedWebsiteDialog"));
    // Only result 1, that of "Load saved website", counts as consent; any other result keeps the
    // edits.
    co_return co_await dialogResult(dialog) == 1;
}

// ---------------------------------------------------------------- views

QWidget* EditorWorkspace::buildErrorView() {
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("LoadErrorView"));
    auto* outer = new QVBoxLayout(view);
    // This stretch and the one at the end centre the column vertically, however tall the window
    // is.
    outer->addStretch(1);
    auto* column = new QWidget(view);
    column->setMaximumWidth(560);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    auto* title = plainLabel(QStringLiteral("Website content could not be loaded"),
                             QStringLiteral("LoadErrorTitle"), column);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    // Left empty here; showSyncState fills it from the sync's load error.
    m_errorText = plainLabel({}, QStringLiteral("LoadErrorText"), column);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    // Selectable by mouse and keyboard, so the message can be copied.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_errorText);
    auto* retry = actionButton(QStringLiteral("Try again"), QStringLiteral("filled"), column);
    retry->setObjectName(QStringLiteral("TryAgain"));
    // Runs the same load as the constructor, so a retry passes through the same views as the first
    // attempt.
    connect(retry, &QPushButton::clicked, this, [this] { loadInitialWebsite(); });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return view;
}

QWidget* EditorWorkspace::buildProgressView() {
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("LoadingView"));
    auto* layout = new QVBoxLayout(view);
    auto* progress = new QProgressBar(view);
    // An equal minimum and maximum make the bar run without an end, since no share of the load is
    // known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(160, 4);
    progress->setAccessibleName(QStringLiteral("Loading"));
    layout->addStretch(1);
    layout->addWidget(progress, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return view;
}

QScrollArea* EditorWorkspace::buildMainView() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("WorkspaceScroll"));
    // The main widget grows with the window but never shrinks below minimumLayoutWidth; in a
    // narrower window the horizontal bar appears. Vertical scrolling is left to the parts inside.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* main = new QWidget(scroll);
    main->setObjectName(QStringLiteral("WorkspaceMain"));
    main->setMinimumWidth(minimumLayoutWidth);
    auto* row = marginFree(new QHBoxLayout(main), 0);
    m_sidebar = new WorkspaceSidebar(main);
    row->addWidget(m_sidebar);
    auto* column = marginFree(new QVBoxLayout(), 0);
    m_header = new WorkspaceHeader(main);
    column->addWidget(m_header);
    m_content = new QStackedWidget(main);
    m_content->setObjectName(QStringLiteral("WorkspaceContent"));
    // The panel gets a factory instead of finished screens, so its pages are made by the same
    // makeScreen as all others.
    m_pagesPanel = new PagesPanel([this](const ScreenKey& key) { return makeScreen(key); }, m_content);
    m_content->addWidget(m_pagesPanel);
    // Works on the same stack as the pages panel; showContent decides which of the two fills it.
    m_screen.emplace(m_content);
    column->addWidget(m_content, 1);
    // A control of the sidebar, the header or the screen shown that goes or is
    // disabled leaves the focus in its own part, never in the account bar.
    markFocusScope(m_sidebar);
    markFocusScope(m_header);
    markFocusScope(m_content);
    row->addLayout(column, 1);
    scroll->setWidget(main);
    return scroll;
}

// ---------------------------------------------------------------- redraw

void EditorWorkspace::showSyncState() {
    // The error is tested first, so it wins over a load still marked as initial. The main view is
    // shown only when neither applies.
    if (const std::optional<QString>& error = m_sync->loadError()) {
        showBoundedText(m_errorText, *error);
        turnStackTo(m_views, m_errorView);
    } else if (m_sync->initialLoading()) {
        turnStackTo(m_views, m_progressView);
    } else {
        turnStackTo(m_views, m_mainView);
    }
    m_sidebar->setBusy(m_sync->busy(), m_sync->publishing());
    m_header->setSaveState(m_editorState->pendingCount(), m_sync->saveStatus(), m_sync->busy(),
                           m_sync->websiteLoaded(), m_sync->publishing());
    // The strip is ended only when both flags are down: while either a busy step or a publication
    // is still under way, it stays.
    if (!m_sync->busy() && !m_sync->publishing())
        m_progressStrip->finish();
    emit workspaceChanged();
}

void EditorWorkspace::showPlace() {
    const int section = m_editorState->section();
    m_sidebar->setSelection(m_activeTool, section);
    m_header->setPlace(m_activeTool, section, m_faviconSelected);
    // Set here as well as in showSyncState, because an edit changes the pending count without any
    // change in the sync.
    m_header->setSaveState(m_editorState->pendingCount(), m_sync->saveStatus(), m_sync->busy(),
                           m_sync->websiteLoaded(), m_sync->publishing());
    showContent();
    emit workspaceChanged();
}

void EditorWorkspace::showContent() {
    const TripDraftPtr& trip = m_editorState->selectedTrip();
    const int section = m_editorState->section();
    // With no trip selected the id is empty; tool, section and id together decide the kind of
    // screen.
    const ScreenKey key = contentScreenKey(m_activeTool, section, trip ? trip->id : QString());
    // The pages share one panel, so moving between them changes the panel's page and not the entry
    // of the content stack.
    if (key.kind == ScreenKind::Pages) {
        m_pagesPanel->showPage(pageScreenKey(section, m_faviconSelected));
        turnStackTo(m_content, m_pagesPanel);
        return;
    }
    if (key.kind == ScreenKind::Email) { // kept, as it was left, for the workspace's life
        // Made on the first visit only; later visits turn the stack back to the same widget.
        if (!m_emailsPage) {
            m_emailsPage = makeScreen(key);
            m_content->addWidget(m_emailsPage);
        }
        turnStackTo(m_content, m_emailsPage);
        return;
    }
    // Every other kind of screen goes through here, with the factory passed along to make the
    // widget for the key.
    m_screen->show(key, [this](const ScreenKey& screen) { return makeScreen(screen); });
}

QWidget* EditorWorkspace::makeScreen(const ScreenKey& key) {
    return makeWorkspaceScreen(key, ScreenContext{*this, *m_editorState, this});
}

// ---------------------------------------------------------------- navigation

void EditorWorkspace::showPages() {
    m_activeTool = WorkspaceTool::None;
    // A section with a tab is kept, so leaving a tool returns to the page shown before it; from
    // Trips, which has none, this moves to home.
    if (!PagesPanel::hasTab(m_editorState->section()))
        m_editorState->selectSection(WebsiteSection::home); // notifies: redraws
    // Needed even when the section stays the same: closing a tool changes only m_activeTool, which
    // the editor state does not know and so cannot signal.
    showPlace();
}

void EditorWorkspace::showTrips() {
    m_activeTool = WorkspaceTool::None;
    m_editorState->selectSection(WebsiteSection::trips);
    showPlace();
}

void EditorWorkspace::showMedia() {
    // The section is left alone, so showPages can come back to it.
    m_activeTool = WorkspaceTool::Media;
    showPlace();
}

void EditorWorkspace::choosePageTab(std::optional<int> section) {
    // No section means the favicon tab: the flag goes up while the editor state keeps its section.
    // Choosing 2, for instance, clears the flag and selects section 2.
    m_faviconSelected = !section.has_value();
    if (section)
        m_editorState->selectSection(*section);
    showPlace();
}

// ---------------------------------------------------------------- session and tools

QCoro::Task<std::optional<QString>> EditorWorkspace::connectOps(bool automatic) {
    return m_connection->connectOps(automatic);
}

QCoro::Task<> EditorWorkspace::openFormAnswers() {
    return openTool(this, WorkspaceTool::Forms);
}
QCoro::Task<> EditorWorkspace::openEmails() {
    return openTool(this, WorkspaceTool::Email);
}
QCoro::Task<> EditorWorkspace::openOpsUsers() {
    return openTool(this, WorkspaceTool::OpsUsers);
}

// Static and guarded, because the wait for the token can include a whole sign-in dialog, during
// which the workspace may be closed.
QCoro::Task<> EditorWorkspace::openTool(QPointer<EditorWorkspace> self, WorkspaceTool tool) {
    try {
        const std::optional<QString> token = co_await self->connectOps();
        // Without a token nothing has been changed yet, so the user stays where they were.
        if (!self || !token)
            co_return;
        // Users and form answers get a new store on every opening, so they work with the token
        // just obtained.
        if (tool == WorkspaceTool::OpsUsers)
            self->m_opsUsers = std::make_shared<OpsUsersStore>(*token, self->m_services.settings);
        if (tool == WorkspaceTool::Forms)
            self->m_formAnswers = std::make_shared<FormAnswersStore>(*token, attachmentSaveDialog(self),
                                                                     self->m_services.settings);
        if (tool == WorkspaceTool::Email) {
            // Every opening makes the pair; only the first one's is ever used.
            auto templates = std::make_shared<const EmailTemplatesStore>(*token, self->m_services.settings);
            auto sender = std::make_shared<const GoogleSenderStore>(*token, self->m_services.settings);
            if (!self->m_emailTemplates) {
                self->m_emailTemplates = std::move(templates);
                self->m_googleSender = std::move(sender);
            }
        }
        // Set after the stores, since showPlace makes or shows the tool's screen at once.
        self->m_activeTool = tool;
        self->showPlace();
    } catch (...) {
        // connectOps shows its own notices; nothing else can fail here.
    }
}

QCoro::Task<MediaStore> EditorWorkspace::mediaStore() {
    // The settings and the media folder are copied into the callback, which runs only when a token
    // is there and must not reach back into the workspace.
    const Settings settings = m_services.settings;
    return m_connection->withToken<MediaStore>(
        [settings, folder = m_services.rendering.mediaFolder](QString token) -> QCoro::Task<MediaStore> {
            co_return MediaStore(std::move(token), settings, mediaStoreLimits(), folder);
        },
        false);
}

QCoro::Task<TripEmailStore> EditorWorkspace::emailStore() {
    return tripEmailStore(m_connection, m_services.settings);
}

WebsiteMediaFolders EditorWorkspace::mediaFolders() const {
    return {m_services.rendering.mediaFolder, m_services.rendering.package.publicFolder};
}

std::function<QCoro::Task<MediaStore>()> EditorWorkspace::mediaStoreGetter() {
    return [self = QPointer<EditorWorkspace>(this)]() -> QCoro::Task<MediaStore> {
        // The getter can be called after the workspace has gone; as this is a coroutine, the error
        // surfaces where the task is awaited.
        if (!self)
            throw StateError(QStringLiteral("An Ops connection is required."));
        co_return co_await self->mediaStore();
    };
}

TripEditorBindings EditorWorkspace::tripEditorBindings(const QString& tripId) {
    TripEditorBindings bindings;
    bindings.tripId = tripId;
    // When no draft has this id, bindings.trip stays as the bindings' default leaves it, while
    // tripId is still set.
    for (const TripDraftPtr& trip : m_editorState->trips()) {
        if (trip->id == tripId)
            bindings.trip = trip;
    }
    bindings.state = m_editorState.get();
    bindings.settings = m_services.settings;
    QPointer<EditorWorkspace> self(this);
    bindings.onSave = [self] {
        if (self)
            self->saveDraft();
    };
    // The three queries read the state anew at every call and answer false once the workspace has
    // gone.
    bindings.busy = [self] { return self && self->busy(); };
    bindings.publishing = [self] { return self && self->publishing(); };
    bindings.websiteLoaded = [self] { return self && self->websiteLoaded(); };
    // Asks the catalogue store at the time of the call, so the answer follows later changes of its
    // versions. It says nothing about whether a draft exists.
    bindings.inSavedCatalog = [catalog = m_sync->tripCatalogStore(), tripId] {
        return catalog->versions().contains(tripId.toStdString());
    };
    return bindings;
}

// ---------------------------------------------------------------- actions

void EditorWorkspace::previewWebsite() {
    showSitePreview(this, *m_editorState, SitePreviewPage{QStringLiteral("/")}, m_services.settings);
}

QCoro::Task<> EditorWorkspace::publishSandbox() {
    // The leading :: is needed: inside the class the member of the same name hides the free
    // function. The same holds for the two calls below.
    return ::publishSandbox(this);
}

QCoro::Task<> EditorWorkspace::prepareDeployment() {
    return ::prepareDeployment(this);
}

QCoro::Task<> EditorWorkspace::viewLiveForm(QString pagePath) {
    return ::viewLiveForm(std::move(pagePath), m_services.settings.publicSiteOrigin);
}

ProgressSink EditorWorkspace::progressSink() {
    // Guards the strip itself, not the workspace: a publication may still report steps after the
    // strip has gone, and those are dropped.
    return [strip = QPointer<ProgressStrip>(m_progressStrip)](const ProgressStep& step) {
        if (strip)
            strip->report(step);
    };
}
