/*
 * Builds the console's main screen and runs the loading, saving and publishing of the website
 * behind it. Clicks and changes of EditorState end in refresh(), which redraws the sidebar, header
 * and content from shared fields such as the active tool, the section and the busy flag.
 * contentKey() names the screen that fits those fields, and a screen is replaced when its key
 * changes. Loading and saving are coroutines that hold a guarded pointer to the workspace and test
 * it after waiting, because the workspace can be destroyed meanwhile. m_busy and m_starting keep a
 * load and a save from overlapping.
 */
#include "website-editor/shared-pages/editor-workspace.h"

#include "foundation/assets.h"
#include "ops-auth/ops-auth.h"
#include "settings/ops-users-page.h"
#include "settings/ops-users-store.h"
#include "website-editor/shared-pages/editor-controls.h"
#include "website-editor/shared-pages/editor-icons.h"
#include "website-editor/shared-pages/editor-state.h"
#include "website-editor/shared-pages/notice.h"
#include "website-editor/shared-pages/site-preview.h"
#include "website-editor/shared-pages/website-store.h"
#include "website-editor/shared-pages/workspace-saving.h"
#include "website-editor/trips/trip-catalog-store.h"
#include "website-editor/trips/trip-editor.h"
#include "website-editor/trips/trips-page.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor iconInk(0x3d, 0x4a, 0x55);
const QColor iconStrong(0x1f, 0x29, 0x33);
const QColor iconAccent(0x1f, 0x5f, 0x8b);

// The page tabs of the pages panel, in order: a website section, or none for Favicon & Links.
struct PageTab {
    const char* label;
    std::optional<int> section;
};
// The buttons in m_pageTabs are made in this order and matched to these entries by index, so the
// order here is also the order on screen. A section added here belongs in hasPageTab() as well, or
// showPages() would leave it for Home.
const PageTab pageTabs[] = {
    {"Home", WebsiteSection::home},
    {"About Us", WebsiteSection::aboutUs},
    {"Opportunities", WebsiteSection::opportunities},
    {"Contact Us", WebsiteSection::contact},
    {"Menu & Footer", WebsiteSection::menuFooter},
    {"Favicon & Links", std::nullopt},
};

bool hasPageTab(int section) {
    return section == WebsiteSection::home || section == WebsiteSection::aboutUs ||
           section == WebsiteSection::opportunities || section == WebsiteSection::contact ||
           section == WebsiteSection::menuFooter;
}

QToolButton* menuButton(const QString& text, const QString& tooltip, OpsIcon icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tooltip);
    button->setAccessibleName(text);
    button->setIcon(opsIcon(icon, iconInk));
    button->setIconSize(QSize(18, 18));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setProperty("variant", QStringLiteral("menu"));
    // The button owns its menu, which starts empty; buildSidebar() adds the actions through
    // menu(). With InstantPopup a click opens the menu and the button has no action of its own.
    button->setMenu(new QMenu(button));
    return button;
}

// A place in the sidebar's list, marked through the style property "selected".
QPushButton* navigationItem(const QString& text, OpsIcon icon, const QString& identifier) {
    // Made without a parent: the layout it is added to hands it to the sidebar's list body, which
    // then owns it.
    auto* item = new QPushButton(opsIcon(icon, iconInk), text);
    item->setObjectName(identifier);
    item->setProperty("navigation", true);
    item->setProperty("selected", false);
    item->setAccessibleName(text);
    item->setIconSize(QSize(18, 18));
    item->setAutoDefault(false);
    item->setCursor(Qt::PointingHandCursor);
    return item;
}

// The Tarnwick logo: the image asset, or a plain circle when it is missing.
QPixmap logoPixmap(qreal ratio) {
    QPixmap image(assetPath(QStringLiteral("tarnwick-circle.png")));
    if (image.isNull())
        return {};
    // Scaled to device pixels and then marked with the ratio, so it stays sharp on dense screens:
    // at a ratio of 2 the image is fitted into 72 by 72 pixels but takes up 36 by 36 in the
    // layout.
    QPixmap scaled = image.scaled(QSize(36, 36) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

} // namespace

EditorWorkspace::EditorWorkspace(WorkspaceServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_editorState(std::make_unique<EditorState>()),
      m_websiteStore(std::make_shared<WebsiteStore>(m_services.settings)),
      m_tripCatalog(std::make_shared<TripCatalogStore>(m_services.settings)) {
    setObjectName(QStringLiteral("EditorWorkspace"));
    // Services the caller left empty get their defaults here. The functions capture a copy of the
    // settings and not the workspace, so they do not depend on its lifetime. This has to happen
    // before OpsConnection is made, because it is handed two of them.
    if (!m_services.restoreSession) {
        const Settings settings = m_services.settings;
        m_services.restoreSession = [settings] { return OpsAuth(settings).restore(); };
    }
    if (!m_services.signInDialog) {
        const Settings settings = m_services.settings;
        m_services.signInDialog = [settings](QWidget* parent) { return opsSignInDialog(parent, settings); };
    }
    if (!m_services.publishSavedWebsite)
        m_services.publishSavedWebsite = &publicationUnavailable;
    m_connection = new OpsConnection(this, m_services.restoreSession, m_services.signInDialog);

    m_views = new QStackedWidget(this);
    m_errorView = buildErrorView();
    m_progressView = buildProgressView();
    m_mainView = qobject_cast<QScrollArea*>(buildMainView());
    m_views->addWidget(m_errorView);
    m_views->addWidget(m_progressView);
    m_views->addWidget(m_mainView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_views);

    connect(m_editorState.get(), &EditorState::changed, this, &EditorWorkspace::refresh);
    // refresh() writes to labels, buttons and panels without testing them for null, so the build
    // functions must have run before this call and before the state can signal a change. The load
    // comes last because it calls refresh() itself before its first wait.
    refresh();
    loadInitialWebsite();
}

EditorWorkspace::~EditorWorkspace() {
    // The screens go before the editor state they show; tasks still running find the workspace gone.
    disconnect(m_editorState.get(), nullptr, this, nullptr);
    // Members are destroyed before the QWidget base deletes child widgets. Without this line the
    // screens would outlive m_editorState, to which the trips page holds a reference and the trip
    // editor a plain pointer. The disconnect comes first so that a change signalled while the
    // screens go cannot call refresh() on deleted widgets.
    delete m_views;
}

// ---------------------------------------------------------------- views

QWidget* EditorWorkspace::buildErrorView() {
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("LoadErrorView"));
    auto* outer = new QVBoxLayout(view);
    outer->addStretch(1);
    auto* column = new QWidget(view);
    column->setMaximumWidth(560);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    auto* title = plainLabel(QStringLiteral("Website content could not be loaded"),
                             QStringLiteral("LoadErrorTitle"), column);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    // Left empty here; refresh() fills in the text of m_loadError each time it shows this view.
    m_errorText = plainLabel({}, QStringLiteral("LoadErrorText"), column);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_errorText);
    auto* retry = actionButton(QStringLiteral("Try again"), QStringLiteral("filled"), column);
    retry->setObjectName(QStringLiteral("TryAgain"));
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
    // A range from 0 to 0 makes Qt show a moving busy indicator, since the length of the load is
    // not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(160, 4);
    progress->setAccessibleName(QStringLiteral("Loading"));
    layout->addStretch(1);
    layout->addWidget(progress, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return view;
}

QWidget* EditorWorkspace::buildMainView() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("WorkspaceScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* main = new QWidget(scroll);
    main->setObjectName(QStringLiteral("WorkspaceMain"));
    // The scroll area resizes this widget with the window, but not below its minimum width. In a
    // narrower window the layout keeps that width and a horizontal scroll bar appears. The
    // vertical bar is off, so tall content has to scroll inside its own screen.
    main->setMinimumWidth(minimumLayoutWidth);
    auto* row = new QHBoxLayout(main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    m_content = new QStackedWidget(main);
    m_content->setObjectName(QStringLiteral("WorkspaceContent"));
    // The pages panel is made once and stays in the stack for good, unlike the screens that
    // refreshContent() swaps in and out beside it.
    m_pagesPanel = buildPagesPanel();
    m_content->addWidget(m_pagesPanel);
    column->addWidget(m_content, 1);
    row->addLayout(column, 1);

    scroll->setWidget(main);
    return scroll;
}

QWidget* EditorWorkspace::buildSidebar() {
    auto* sidebar = new QFrame();
    sidebar->setObjectName(QStringLiteral("Sidebar"));
    sidebar->setFixedWidth(sidebarWidth);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(12, 16, 13, 14);
    layout->setSpacing(0);

    // Logo and title.
    auto* brand = new QHBoxLayout();
    brand->setContentsMargins(6, 0, 0, 0);
    brand->setSpacing(10);
    auto* logo = new QLabel(sidebar);
    logo->setObjectName(QStringLiteral("TarnwickLogo"));
    logo->setFixedSize(36, 36);
    logo->setPixmap(logoPixmap(qMax<qreal>(1.0, devicePixelRatioF())));
    logo->setAccessibleName(QStringLiteral("Tarnwick logo"));
    brand->addWidget(logo);
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    auto* title = plainLabel(QStringLiteral("TARNWICK"), QStringLiteral("SidebarTitle"), sidebar);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    title->setFont(titleFont);
    names->addWidget(title);
    names->addWidget(plainLabel(QStringLiteral("Ops"), QStringLiteral("SidebarSubtitle"), sidebar));
    brand->addLayout(names, 1);
    layout->addLayout(brand);
    layout->addSpacing(18);

    // The scrolling list of places.
    auto* list = new QScrollArea(sidebar);
    list->setObjectName(QStringLiteral("SidebarList"));
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(list);
    body->setObjectName(QStringLiteral("SidebarListBody"));
    auto* items = new QVBoxLayout(body);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(2);
    auto caption = [&](const QString& text) {
        auto* eyebrow = new Eyebrow(text, body);
        eyebrow->setContentsMargins(10, 8, 0, 6);
        items->addWidget(eyebrow);
    };
    caption(QStringLiteral("Public Content"));
    m_pagesItem =
        navigationItem(QStringLiteral("Pages"), OpsIcon::Document, QStringLiteral("public-pages-menu"));
    m_tripsItem = navigationItem(QStringLiteral("Trips"), OpsIcon::Landscape, QStringLiteral("trips-menu"));
    m_mediaItem = navigationItem(QStringLiteral("Media"), OpsIcon::Media, QStringLiteral("media-menu"));
    for (QPushButton* item : {m_pagesItem, m_tripsItem, m_mediaItem})
        items->addWidget(item);
    items->addSpacing(12);
    caption(QStringLiteral("Operations"));
    m_formsItem = navigationItem(QStringLiteral("Forms"), OpsIcon::Table, QStringLiteral("ops-open-forms"));
    m_emailItem =
        navigationItem(QStringLiteral("Email"), OpsIcon::Envelope, QStringLiteral("ops-open-emails"));
    items->addWidget(m_formsItem);
    items->addWidget(m_emailItem);
    items->addStretch(1);
    list->setWidget(body);
    layout->addWidget(list, 1);

    connect(m_pagesItem, &QPushButton::clicked, this, &EditorWorkspace::showPages);
    connect(m_tripsItem, &QPushButton::clicked, this, &EditorWorkspace::showTrips);
    connect(m_mediaItem, &QPushButton::clicked, this, &EditorWorkspace::showMedia);
    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running
    // without its task object. The same holds for the other tasks started from clicks here.
    connect(m_formsItem, &QPushButton::clicked, this, [this] { openFormAnswers(); });
    connect(m_emailItem, &QPushButton::clicked, this, [this] { openEmails(); });

    // The fixed group of actions.
    layout->addSpacing(10);
    m_previewButton = actionButton(QStringLiteral("Preview website"), QStringLiteral("outlined"), sidebar);
    m_previewButton->setObjectName(QStringLiteral("PreviewWebsite"));
    m_previewButton->setIcon(opsIcon(OpsIcon::OpenInNew, iconStrong));
    m_previewButton->setIconSize(QSize(16, 16));
    layout->addWidget(m_previewButton);
    layout->addSpacing(8);
    m_publishButton = actionButton(QStringLiteral("Publish website"), QStringLiteral("filled"), sidebar);
    m_publishButton->setObjectName(QStringLiteral("PublishWebsite"));
    m_publishButton->setIcon(opsIcon(OpsIcon::CloudUpload, Qt::white));
    m_publishButton->setIconSize(QSize(18, 18));
    layout->addWidget(m_publishButton);
    layout->addSpacing(8);
    connect(m_previewButton, &QPushButton::clicked, this, &EditorWorkspace::previewWebsite);
    connect(m_publishButton, &QPushButton::clicked, this, &EditorWorkspace::publishWebsite);

    auto* menus = new QHBoxLayout();
    menus->setSpacing(4);
    m_moreButton =
        menuButton(QStringLiteral("More"), QStringLiteral("More options"), OpsIcon::MoreHorizontal, sidebar);
    m_moreButton->setObjectName(QStringLiteral("MoreMenu"));
    QAction* reload = m_moreButton->menu()->addAction(QStringLiteral("Reload saved changes"));
    reload->setData(QStringLiteral("reload"));
    QAction* exportAction = m_moreButton->menu()->addAction(QStringLiteral("Export website"));
    exportAction->setData(QStringLiteral("export"));
    // One handler serves the whole menu and tells the actions apart by their data, so the visible
    // text can change freely. Anything that is not "reload" exports, so a further action needs a
    // branch of its own.
    connect(m_moreButton->menu(), &QMenu::triggered, this, [this](QAction* action) {
        if (action->data().toString() == QStringLiteral("reload"))
            reloadSavedChanges();
        else
            exportWebsite();
    });
    m_settingsButton =
        menuButton(QStringLiteral("Settings"), QStringLiteral("Settings"), OpsIcon::Gear, sidebar);
    m_settingsButton->setObjectName(QStringLiteral("ops-settings-menu"));
    QAction* opsUsers = m_settingsButton->menu()->addAction(QStringLiteral("Ops Users"));
    opsUsers->setData(QStringLiteral("ops-users"));
    connect(opsUsers, &QAction::triggered, this, [this] { openOpsUsers(); });
    menus->addWidget(m_moreButton);
    menus->addWidget(m_settingsButton);
    menus->addStretch(1);
    layout->addLayout(menus);
    return sidebar;
}

QWidget* EditorWorkspace::buildHeader() {
    auto* header = new QFrame();
    header->setObjectName(QStringLiteral("WorkspaceHeader"));
    header->setFixedHeight(headerHeight);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(28, 0, 24, 1);
    layout->setSpacing(8);
    m_areaLabel = plainLabel({}, QStringLiteral("BreadcrumbArea"), header);
    m_placeLabel = plainLabel({}, QStringLiteral("BreadcrumbPlace"), header);
    layout->addWidget(m_areaLabel);
    layout->addWidget(plainLabel(QStringLiteral("/"), QStringLiteral("BreadcrumbSeparator"), header));
    layout->addWidget(m_placeLabel);
    layout->addStretch(1);

    // The dot, the status text and the button share one parent, so refreshHeader() can hide or
    // show them together.
    m_saveArea = new QWidget(header);
    m_saveArea->setObjectName(QStringLiteral("SaveArea"));
    auto* save = new QHBoxLayout(m_saveArea);
    save->setContentsMargins(0, 0, 0, 0);
    save->setSpacing(8);
    m_statusDot = new QLabel(m_saveArea);
    m_statusDot->setObjectName(QStringLiteral("SaveStatusDot"));
    m_statusDot->setFixedSize(8, 8);
    save->addWidget(m_statusDot, 0, Qt::AlignVCenter);
    m_statusText = plainLabel({}, QStringLiteral("SaveStatus"), m_saveArea);
    save->addWidget(m_statusText);
    save->addSpacing(8);
    m_saveButton = actionButton(QStringLiteral("Save & publish"), QStringLiteral("filled"), m_saveArea);
    m_saveButton->setObjectName(QStringLiteral("SaveAndPublish"));
    m_saveButton->setIcon(opsIcon(OpsIcon::NorthEast, Qt::white));
    m_saveButton->setIconSize(QSize(16, 16));
    m_saveButton->setLayoutDirection(Qt::RightToLeft); // the arrow after the words
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveDraft(); });
    save->addWidget(m_saveButton);
    layout->addWidget(m_saveArea);
    return header;
}

QWidget* EditorWorkspace::buildPagesPanel() {
    auto* panel = new QWidget();
    panel->setObjectName(QStringLiteral("PagesPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* tabScroll = new QScrollArea(panel);
    tabScroll->setObjectName(QStringLiteral("PagesTabScroll"));
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setWidgetResizable(true);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* tabRow = new QFrame(tabScroll);
    tabRow->setObjectName(QStringLiteral("PagesTabRow"));
    auto* tabs = new QHBoxLayout(tabRow);
    tabs->setContentsMargins(28, 0, 28, 0);
    tabs->setSpacing(22);
    for (const PageTab& tab : pageTabs) {
        const QString label = QString::fromUtf8(tab.label);
        // In a button's text a single "&" marks a shortcut letter, and "Menu & Footer" contains
        // one; the accessible name below takes the label unchanged.
        auto* button = new QPushButton(buttonText(label), tabRow);
        button->setProperty("pageTab", true);
        button->setProperty("selected", false);
        button->setAccessibleName(label);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        const std::optional<int> section = tab.section;
        connect(button, &QPushButton::clicked, this, [this, section] { choosePageTab(section); });
        tabs->addWidget(button);
        m_pageTabs.append(button);
    }
    tabs->addStretch(1);
    tabScroll->setWidget(tabRow);
    // Measured after the buttons are added, because the row's size hint comes from them. Before
    // that the strip would be fixed at too small a height.
    tabScroll->setFixedHeight(tabRow->sizeHint().height());
    layout->addWidget(tabScroll);

    m_pageBody = new QStackedWidget(panel);
    layout->addWidget(m_pageBody, 1);
    return panel;
}

// ---------------------------------------------------------------- redraw

void EditorWorkspace::refresh() {
    // An error wins over the progress view, and both win over the workspace, so a new attempt must
    // clear m_loadError before progress can show. m_initialLoading is set only by the initial
    // load; during a later reload the workspace stays visible. The parts below are redrawn even
    // while hidden, so they are current once they appear.
    if (m_loadError) {
        m_errorText->setText(*m_loadError);
        m_views->setCurrentWidget(m_errorView);
    } else if (m_initialLoading) {
        m_views->setCurrentWidget(m_progressView);
    } else {
        m_views->setCurrentWidget(m_mainView);
    }
    refreshSidebar();
    refreshHeader();
    refreshContent();
    // Sent last, so listeners see the finished redraw. A trip editor made by refreshContent() just
    // above is already connected and gets this signal too.
    emit workspaceChanged();
}

void EditorWorkspace::refreshSidebar() {
    const int section = m_editorState->section();
    // The section survives while a tool is open, so both have to be checked. With the trips
    // section behind an open Media tool, Media is selected and Trips is only emphasised, with the
    // strong icon instead of the accent one. Ops Users has no item in this list, so while it is
    // open nothing here is selected.
    const bool noTool = m_activeTool == WorkspaceTool::None;
    const bool trips = section == WebsiteSection::trips;
    setStyleProperty(m_pagesItem, "selected", noTool && !trips);
    setStyleProperty(m_tripsItem, "selected", noTool && trips);
    setStyleProperty(m_tripsItem, "emphasis", trips);
    m_tripsItem->setIcon(opsIcon(OpsIcon::Landscape, noTool && trips ? iconAccent
                                                     : trips         ? iconStrong
                                                                     : iconInk));
    m_pagesItem->setIcon(opsIcon(OpsIcon::Document, noTool && !trips ? iconAccent : iconInk));
    const auto markTool = [this](QPushButton* item, OpsIcon icon, WorkspaceTool tool) {
        const bool open = m_activeTool == tool;
        setStyleProperty(item, "selected", open);
        item->setIcon(opsIcon(icon, open ? iconAccent : iconInk));
    };
    markTool(m_mediaItem, OpsIcon::Media, WorkspaceTool::Media);
    markTool(m_formsItem, OpsIcon::Table, WorkspaceTool::Forms);
    markTool(m_emailItem, OpsIcon::Envelope, WorkspaceTool::Email);
    const QString publishText =
        m_publishing ? QStringLiteral("Publishing…") : QStringLiteral("Publish website");
    m_publishButton->setText(publishText);
    m_publishButton->setAccessibleName(publishText);
    m_publishButton->setEnabled(!m_busy && !m_publishing);
}

void EditorWorkspace::refreshHeader() {
    const int section = m_editorState->section();
    const WorkspaceBreadcrumb breadcrumb = workspaceBreadcrumb(m_activeTool, section);
    m_areaLabel->setText(breadcrumb.area);
    m_placeLabel->setText(breadcrumb.place);
    m_saveArea->setVisible(saveAreaShown(m_activeTool, section, m_faviconSelected));
    const int pending = m_editorState->pendingCount();
    m_statusText->setText(saveStatusText(pending, m_saveStatus));
    setStyleProperty(m_statusDot, "pending", pending > 0);
    const QString saveText = saveButtonText(m_busy, m_websiteLoaded);
    m_saveButton->setText(buttonText(saveText));
    m_saveButton->setAccessibleName(saveText);
    // Only a running operation disables the button. When no website is loaded it can still be
    // clicked, and runSave() then answers with a notice instead of saving.
    m_saveButton->setEnabled(!m_busy);
}

QString EditorWorkspace::contentKey() const {
    // The key stands for what is on screen: equal keys mean the present screen can stay. An open
    // tool goes before the section, and a selected trip goes before the trip list. A trip with the
    // id "abc" gives "trip:abc", from which makeScreen() takes the id back.
    switch (m_activeTool) {
    case WorkspaceTool::Email:
        return QStringLiteral("email");
    case WorkspaceTool::Media:
        return QStringLiteral("media");
    case WorkspaceTool::OpsUsers:
        return QStringLiteral("ops-users");
    case WorkspaceTool::Forms:
        return QStringLiteral("ops-forms-page");
    case WorkspaceTool::None:
        break;
    }
    if (m_editorState->section() == WebsiteSection::trips) {
        if (const TripDraftPtr& trip = m_editorState->selectedTrip())
            return QStringLiteral("trip:") + trip->id;
        return QStringLiteral("trips");
    }
    return QStringLiteral("pages");
}

void EditorWorkspace::refreshContent() {
    const QString key = contentKey();
    // openTool() makes the Email page before it switches to the tool. The page then stays in the
    // stack, so later visits show the same widget.
    if (key == QStringLiteral("email") && m_emailsPage) {
        m_content->setCurrentWidget(m_emailsPage);
        return;
    }
    if (key == QStringLiteral("pages")) {
        refreshPagesPanel();
        m_content->setCurrentWidget(m_pagesPanel);
        return;
    }
    // The other screens share one place, m_screen. It is rebuilt only for a new key, so an
    // ordinary redraw keeps the widget with its scroll position and input. Going to Pages or Email
    // returns above and leaves both fields alone: Trips, then Pages, then Trips again shows the
    // same trip list.
    if (key != m_screenKey || !m_screen) {
        if (m_screen)
            m_screen->deleteLater();
        m_screen = makeScreen(key);
        m_screenKey = key;
        m_content->addWidget(m_screen);
    }
    m_content->setCurrentWidget(m_screen);
}

void EditorWorkspace::refreshPagesPanel() {
    const int section = m_editorState->section();
    // Exactly one kind of mark applies: with Favicon & Links chosen the section tabs are unmarked
    // even though the state still holds a section. If Home is the section and m_faviconSelected is
    // true, only the last tab is marked.
    for (qsizetype i = 0; i < m_pageTabs.size(); ++i) {
        const std::optional<int> tabSection = pageTabs[i].section;
        const bool marked = tabSection ? (!m_faviconSelected && section == *tabSection) : m_faviconSelected;
        setStyleProperty(m_pageTabs[i], "selected", marked);
    }
    const QString key =
        m_faviconSelected ? QStringLiteral("favicon") : QStringLiteral("section:%1").arg(section);
    // The tabs are marked on each redraw, but the page below them is kept while its key is the
    // same. Without this return, each change of the editor state would rebuild the page.
    if (key == m_pageKey && m_pageScreen)
        return;
    if (m_pageScreen)
        m_pageScreen->deleteLater();
    m_pageScreen = makeScreen(key);
    m_pageKey = key;
    m_pageBody->addWidget(m_pageScreen);
    m_pageBody->setCurrentWidget(m_pageScreen);
}

QWidget* EditorWorkspace::makeScreen(const QString& key) {
    if (key == QStringLiteral("trips"))
        return new TripsPage(*m_editorState, defaultWebsiteMediaFolders(), this);
    if (key.startsWith(QStringLiteral("trip:"))) {
        // The first five characters are the prefix "trip:", so "trip:abc" gives the id "abc". The
        // bindings are taken once, when the editor is made; another trip has another key and so
        // gets a new editor.
        auto* editor = new TripEditor(tripEditorBindings(key.mid(5)), defaultWebsiteMediaFolders(), this);
        // The editor is not rebuilt while its key stays the same, so this signal is how it learns
        // that the workspace has become busy, loaded or saved.
        connect(this, &EditorWorkspace::workspaceChanged, editor, &TripEditor::refresh);
        return editor;
    }
    if (key == QStringLiteral("media"))
        return unavailableScreen(QStringLiteral("Media"), this);
    if (key == QStringLiteral("ops-forms-page")) {
        QWidget* screen = unavailableScreen(QStringLiteral("Forms"), this);
        screen->setObjectName(QStringLiteral("ops-forms-page"));
        return screen;
    }
    if (key == QStringLiteral("ops-users")) {
        // The store of the latest opening serves every call of the screen.
        const QPointer<EditorWorkspace> self(this);
        // The store is looked up on each call and not captured. openTool() puts a new store into
        // m_opsUsers at each opening, while a screen with the same key is reused and would
        // otherwise keep the old token. A call made after the workspace is gone ends in the
        // StateError.
        const auto store = [self] {
            if (!self || !self->m_opsUsers)
                throw StateError(QStringLiteral("An Ops connection is required."));
            return self->m_opsUsers;
        };
        return new OpsUsersPage([store] { return store()->load(); },
                                [store](QString email) { return store()->add(std::move(email)); },
                                [store](QString email) { return store()->remove(std::move(email)); }, this);
    }
    if (key == QStringLiteral("favicon"))
        return unavailableScreen(QStringLiteral("Favicon & Links"), this);
    // Reached with a "section:" key. The list is indexed by the section number, so its order must
    // follow the numbering in WebsiteSection; a number outside it gives an empty heading. The
    // section is read from the state, which matches the key because refreshPagesPanel() has just
    // built the key from it.
    static const QStringList headings = {QStringLiteral("Home Page"),    QStringLiteral("Trips"),
                                         QStringLiteral("About Us"),     QStringLiteral("Opportunities"),
                                         QStringLiteral("Careers"),      QStringLiteral("Contact Us"),
                                         QStringLiteral("Menu & footer")};
    const int section = m_editorState->section();
    return unavailableScreen(headings.value(section), this);
}

QWidget* EditorWorkspace::makeEmailsPage() {
    QWidget* page = unavailableScreen(QStringLiteral("Email"), this);
    page->setObjectName(QStringLiteral("ops-email-page"));
    return page;
}

// ---------------------------------------------------------------- navigation

void EditorWorkspace::showPages() {
    // Set before the section, because selectSection() can redraw at once and would otherwise still
    // find the old tool. m_faviconSelected is left alone, so Pages returns to Favicon & Links when
    // that tab was chosen last.
    m_activeTool = WorkspaceTool::None;
    if (!hasPageTab(m_editorState->section()))
        m_editorState->selectSection(WebsiteSection::home); // notifies: redraws
    // Needed even when the section stays as it is: m_activeTool is not part of EditorState, so
    // changing it sends no signal.
    refresh();
}

void EditorWorkspace::showTrips() {
    m_activeTool = WorkspaceTool::None;
    m_editorState->selectSection(WebsiteSection::trips);
    refresh();
}

void EditorWorkspace::showMedia() {
    m_activeTool = WorkspaceTool::Media;
    refresh();
}

void EditorWorkspace::choosePageTab(std::optional<int> section) {
    // Also set before the section changes, so that a redraw from selectSection() marks the right
    // tab. Favicon & Links has no section; the state keeps its former one.
    m_faviconSelected = !section.has_value();
    if (section)
        m_editorState->selectSection(*section);
    refresh();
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

// The pointer is a parameter so that it is copied into the coroutine and can be tested after the
// wait, when the workspace may no longer exist. runInitialLoad(), runLoad() and runSave() are
// built the same way.
QCoro::Task<> EditorWorkspace::openTool(QPointer<EditorWorkspace> self, WorkspaceTool tool) {
    try {
        const std::optional<QString> token = co_await self->connectOps();
        // Without a session nothing has changed yet, so a cancelled sign-in leaves the user on the
        // screen they came from.
        if (!self || !token)
            co_return;
        // A new store for each opening, so that it works with the token just obtained.
        if (tool == WorkspaceTool::OpsUsers)
            self->m_opsUsers = std::make_shared<OpsUsersStore>(*token, self->m_services.settings);
        if (tool == WorkspaceTool::Email && !self->m_emailsPage) {
            self->m_emailsPage = self->makeEmailsPage();
            self->m_content->addWidget(self->m_emailsPage);
        }
        self->m_activeTool = tool;
        self->refresh();
    } catch (...) {
        // connectOps shows its own notices; nothing else can fail here.
    }
}

TripEditorBindings EditorWorkspace::tripEditorBindings(const QString& tripId) {
    TripEditorBindings bindings;
    bindings.tripId = tripId;
    // If no trip has this id, bindings.trip keeps its initial value; the id itself is passed on
    // either way.
    for (const TripDraftPtr& trip : m_editorState->trips()) {
        if (trip->id == tripId)
            bindings.trip = trip;
    }
    // A plain pointer is enough here: the workspace's destructor deletes the screens before the
    // editor state.
    bindings.state = m_editorState.get();
    bindings.settings = m_services.settings;
    QPointer<EditorWorkspace> self(this);
    bindings.onSave = [self] {
        if (self)
            self->saveDraft();
    };
    // Asked afresh on each call, so the editor sees the current flag. Once the workspace is gone
    // the answer is false.
    bindings.busy = [self] { return self && self->m_busy; };
    bindings.websiteLoaded = [self] { return self && self->m_websiteLoaded; };
    // Holds a share of the catalog store instead of the workspace pointer, so it can answer even
    // after the workspace is gone. The versions are read at each call and include what later loads
    // have brought in.
    bindings.inSavedCatalog = [catalog = m_tripCatalog, tripId] {
        return catalog->versions().contains(tripId.toStdString());
    };
    return bindings;
}

// ---------------------------------------------------------------- actions

void EditorWorkspace::previewWebsite() {
    showSitePreview(this, *m_editorState, SitePreviewPage{QStringLiteral("/")}, m_services.settings);
}

void EditorWorkspace::publishWebsite() {
    if (m_busy || m_publishing)
        return;
    showNotice(this, QStringLiteral("Website publishing is not available in this build yet."));
}

void EditorWorkspace::exportWebsite() {
    if (m_busy || m_publishing)
        return;
    showNotice(this, QStringLiteral("Website export is not available in this build yet."));
}

void EditorWorkspace::reloadSavedChanges() {
    // False means that the user asked for it: runLoad() then puts a question before replacing
    // pending edits, where an automatic load would give up.
    loadSavedWebsite(false);
}

// ---------------------------------------------------------------- loading and saving

QCoro::Task<> EditorWorkspace::loadInitialWebsite() {
    return runInitialLoad(this);
}
QCoro::Task<> EditorWorkspace::loadSavedWebsite(bool automatic) {
    return runLoad(this, automatic);
}
QCoro::Task<> EditorWorkspace::saveDraft() {
    return runSave(this);
}

QCoro::Task<> EditorWorkspace::runInitialLoad(QPointer<EditorWorkspace> self) {
    if (!self || self->m_busy || self->m_starting)
        co_return; // "Try again" while a load is already under way
    // Both fields change before the redraw. An old error left in place would hide the progress
    // view, since refresh() tests for it first.
    self->m_initialLoading = true;
    self->m_loadError.reset();
    self->refresh();
    co_await runLoad(self, true);
    if (!self)
        co_return;
    self->m_initialLoading = false;
    // runLoad() returns no result, so success is read from what it left behind. A cancelled
    // sign-in, a failed request and a load without website content therefore all end in the error
    // view with "Try again".
    if (!self->m_websiteLoaded || !self->m_editorState->websiteContentLoaded())
        self->m_loadError = QStringLiteral(
            "The saved Tarnwick website could not be loaded. Check your connection and try again.");
    self->refresh();
}

QCoro::Task<> EditorWorkspace::runLoad(QPointer<EditorWorkspace> self, bool automatic) {
    // One operation at a time: a reload waits for no save, load or publication.
    if (!self || self->m_busy || self->m_publishing || self->m_starting)
        co_return;
    // m_starting covers the time spent waiting for the user, at sign-in and at the question below.
    // It blocks another load or a save but, unlike m_busy, does not disable the buttons. It must
    // be cleared on each way out while the workspace exists, or no load or save could start again.
    self->m_starting = true;
    std::optional<QString> token;
    try {
        token = co_await self->connectOps(automatic);
    } catch (...) {
    }
    if (!self)
        co_return;
    self->m_starting = false;
    // Pending edits are counted after the wait, because the user may have typed during sign-in. An
    // automatic load then stops and leaves them untouched.
    if (!token || (automatic && self->m_editorState->pendingCount() > 0))
        co_return;
    if (!automatic && self->m_editorState->pendingCount() > 0) {
        self->m_starting = true;
        QDialog* dialog = messageDialog(
            self, QStringLiteral("Load the saved website?"),
            QStringLiteral(
                "This replaces unsaved working edits with the database draft. Preview or save your "
                "edits first if you want to keep them."),
            false,
            {{QStringLiteral("Keep editing"), false, 0}, {QStringLiteral("Load saved website"), true, 1}});
        dialog->setObjectName(QStringLiteral("LoadSavedWebsiteDialog"));
        const int answer = co_await dialogResult(dialog);
        if (!self)
            co_return;
        self->m_starting = false;
        // Only the button with the value 1 goes on. The flags are tested again because they may
        // have changed while the question was open.
        if (answer != 1 || self->m_busy || self->m_publishing)
            co_return;
    }

    self->m_busy = true;
    // Cleared until the load succeeds. If it fails, the edits are still there but runSave()
    // refuses to write them, so a state that was not freshly loaded cannot overwrite the saved
    // website.
    self->m_websiteLoaded = false;
    self->refresh();
    // Local shares keep both stores alive while their requests run, even if the workspace is
    // destroyed in the meantime.
    const std::shared_ptr<WebsiteStore> websiteStore = self->m_websiteStore;
    const std::shared_ptr<TripCatalogStore> catalogStore = self->m_tripCatalog;
    try {
        // Both requests finish before the state is touched. If the trip catalog fails after the
        // documents have arrived, the editor keeps its former content and never holds a mix of new
        // pages and old trips.
        QList<Json> documents = co_await websiteStore->load(*token);
        TripCatalog catalog = co_await catalogStore->load(*token);
        if (!self)
            co_return;
        Json snapshot = savedWebsiteSnapshot(std::move(documents));
        // A last check for edits made during the requests. In an automatic load they win: the
        // snapshot is dropped and m_websiteLoaded stays false. In a requested load the user has
        // agreed to lose them.
        if (!(automatic && self->m_editorState->pendingCount() > 0)) {
            EditorState& state = *self->m_editorState;
            // The catalog is applied on top of the snapshot, so this order matters. The signal
            // follows once both are in place and redraws the screens from the complete state; the
            // loaded flag is set after it and shows with the refresh at the end.
            state.loadSavedSnapshot(std::move(snapshot));
            applyTripCatalog(state, std::move(catalog));
            emit state.changed();
            self->m_websiteLoaded = true;
            self->m_saveStatus = QStringLiteral("Changes saved");
            showNotice(self, QStringLiteral("Saved website loaded. Preview opens the approved design."));
        }
    } catch (const std::exception& error) {
        if (self)
            showNotice(self, QStringLiteral("Could not load saved website: ") + errorText(error));
    }
    if (!self)
        co_return;
    self->m_busy = false;
    self->refresh();
}

QCoro::Task<> EditorWorkspace::runSave(QPointer<EditorWorkspace> self) {
    if (!self || self->m_busy || self->m_starting)
        co_return;
    if (!self->m_websiteLoaded) {
        // Saving needs a completed load first, so that the records are built on the saved website
        // and not on an empty or outdated state.
        showNotice(self, QStringLiteral("Load the saved website and sandbox trip catalog before saving."));
        co_return;
    }
    // Busy before the session is awaited, so that a second click starts nothing.
    self->m_busy = true;
    self->refresh();
    std::optional<QString> token;
    try {
        token = co_await self->connectOps();
    } catch (...) {
    }
    if (!self)
        co_return;
    // No session means nothing was written. The busy flag set above has to be taken back here, or
    // saving would stay disabled.
    if (!token) {
        self->m_busy = false;
        self->refresh();
        co_return;
    }

    // Everything needed after the first wait is copied out of the workspace. If the workspace is
    // destroyed during a save, the remaining trips are still written and the publication still
    // runs; only the updates on screen are left out.
    const std::shared_ptr<WebsiteStore> websiteStore = self->m_websiteStore;
    const std::shared_ptr<TripCatalogStore> catalogStore = self->m_tripCatalog;
    const PublishSavedWebsite publish = self->m_services.publishSavedWebsite;
    const QString host = self->m_services.settings.publicSiteOrigin.host();
    bool saved = false;
    try {
        EditorState& state = *self->m_editorState;
        // Must come before the records and rows are read from the state, so that they include the
        // current trips. From here to the first request there is no wait, so records, save point
        // and rows describe the same moment. The reference to the state must not be used after
        // that, as the workspace may be gone.
        copyTripsIntoCatalog(state);
        QList<Json> records = state.websiteSaveRecords();
        // What this save writes: drafts edited or removed from here on stay pending.
        const EditorState::SavePoint point = state.savePoint();
        const QList<TripConfiguration> rows = tripCatalogRows(state);
        // The website goes first, then the trips one at a time; there is no common transaction. If
        // the second of three trips fails, the website and the first trip are stored and the third
        // is not tried. markDraftSaved() is then skipped, so the drafts stay pending and the next
        // save writes them again.
        co_await websiteStore->save(*token, std::move(records));
        for (const TripConfiguration& row : rows)
            co_await catalogStore->save(*token, row);
        if (self)
            self->m_editorState->markDraftSaved(point);
        // Set between saving and publishing, so the handler below can tell the two failures apart.
        // An error from publish() then reads "Saved · not published", and the drafts no longer
        // count as pending for this save.
        saved = true;
        if (self) {
            self->m_saveStatus = QStringLiteral("Publishing…");
            self->refresh();
        }
        co_await publish(*token);
        if (self) {
            self->m_saveStatus = QStringLiteral("Published");
            self->refresh();
            showNotice(self, QStringLiteral("Changes published to ") + host);
        }
    } catch (const std::exception& error) {
        if (self) {
            self->m_saveStatus =
                saved ? QStringLiteral("Saved · not published") : QStringLiteral("Changes not saved");
            // When the error concerns the session, the connection drops it, so that the next
            // attempt does not go on with one that was refused.
            if (dynamic_cast<const OpsAuthException*>(&error))
                self->m_connection->forgetSession();
            self->refresh();
            QDialog* dialog =
                messageDialog(self,
                              saved ? QStringLiteral("Changes saved; publishing needs attention")
                                    : QStringLiteral("Changes were not saved"),
                              errorText(error), true, {{QStringLiteral("Close"), false, 0}});
            dialog->setObjectName(QStringLiteral("SaveFailedDialog"));
            // open() returns at once, so the task goes on and clears m_busy while the message is
            // still showing.
            dialog->open();
        }
    }
    if (!self)
        co_return;
    // Reached after success as well as after a handled error, so saving is possible again in both
    // cases.
    self->m_busy = false;
    self->refresh();
}
