/*
 * Builds the workspace's sidebar from the brand down to the menus, and redraws its marks when the
 * workspace reports a new state. A click only leaves here as a signal; the answer comes back
 * through setSelection and setBusy. Those store the new values in members and call drawSelection
 * or drawBusy, which work out the look from the members alone. The constructor ends with the same
 * two draws, so the first picture and the later ones follow the same rules.
 */
#include "website-editor/shared-pages/workspace/workspace-sidebar.h"

#include "foundation/assets.h"
#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/website/page-draft.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ink is for places and menus at rest, accent for the place shown. Strong is for the preview
// button, and for Trips while a tool is open over its section.
const QColor iconInk(0x3d, 0x4a, 0x55);
const QColor iconStrong(0x1f, 0x29, 0x33);
const QColor iconAccent(0x1f, 0x5f, 0x8b);

// The button gets an empty menu at once, so callers can add actions through menu() without a null
// check. The menu is parented to the button because setMenu does not take ownership. InstantPopup
// opens it on a plain click.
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
    button->setMenu(new QMenu(button));
    return button;
}

// A place in the sidebar's list: a tab of the content area, the chosen one marked.
TabButton* navigationItem(const QString& text, OpsIcon icon, const QString& identifier) {
    // Created without a parent: the layout it is added to hands it to the list's body, which then
    // owns it.
    auto* item = new TabButton(text);
    item->setIcon(opsIcon(icon, iconInk));
    item->setObjectName(identifier);
    item->setProperty("navigation", true);
    item->setIconSize(QSize(18, 18));
    return item;
}

// The Tarnwick logo: the image asset, or a plain circle when it is missing.
QPixmap logoPixmap(qreal ratio) {
    QPixmap image(assetPath(QStringLiteral("tarnwick-circle.png")));
    // A missing or unreadable file gives a null image. The label then shows no picture, but its
    // fixed size still holds the space beside the title.
    if (image.isNull())
        return {};
    // Scaling to device pixels and then setting the ratio keeps the logo sharp at its intended
    // size: at a ratio of 2 a square image becomes 72 by 72 pixels and is drawn as 36 by 36. An
    // image that is not square fits inside that box with its proportions kept.
    QPixmap scaled = image.scaled(QSize(36, 36) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

} // namespace

WorkspaceSidebar::WorkspaceSidebar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Sidebar"));
    setFixedWidth(fixedWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 16, 13, 14);
    layout->setSpacing(0);

    // Logo and title.
    auto* brand = new QHBoxLayout();
    brand->setContentsMargins(6, 0, 0, 0);
    brand->setSpacing(10);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("TarnwickLogo"));
    logo->setFixedSize(36, 36);
    logo->setPixmap(logoPixmap(qMax<qreal>(1.0, devicePixelRatioF())));
    logo->setAccessibleName(QStringLiteral("Tarnwick logo"));
    brand->addWidget(logo);
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    auto* title = plainLabel(QStringLiteral("TARNWICK"), QStringLiteral("SidebarTitle"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    title->setFont(titleFont);
    names->addWidget(title);
    names->addWidget(plainLabel(QStringLiteral("Ops"), QStringLiteral("SidebarSubtitle"), this));
    brand->addLayout(names, 1);
    layout->addLayout(brand);
    layout->addSpacing(18);

    // The scrolling list of places.
    auto* list = new QScrollArea(this);
    list->setObjectName(QStringLiteral("SidebarList"));
    // The body follows the width of the viewport, which matters because the horizontal scroll bar
    // is switched off below.
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(list);
    body->setObjectName(QStringLiteral("SidebarListBody"));
    auto* items = marginFree(new QVBoxLayout(body), 2);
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
    // Takes up the spare height under the last place, so that a tall window does not spread the
    // places apart.
    items->addStretch(1);
    // Called once the body has its layout, as QScrollArea requires; the scroll area then owns the
    // body.
    list->setWidget(body);
    // The only part of the column with a stretch factor, so the list takes the height changes of
    // the window and the actions stay at the bottom.
    layout->addWidget(list, 1);

    // Pages and Trips have signals of their own because both stand for WorkspaceTool::None and
    // differ only in the website section. The other places are told apart by the tool they send.
    connect(m_pagesItem, &QPushButton::clicked, this, &WorkspaceSidebar::pagesRequested);
    connect(m_tripsItem, &QPushButton::clicked, this, &WorkspaceSidebar::tripsRequested);
    connect(m_mediaItem, &QPushButton::clicked, this, [this] { emit toolRequested(WorkspaceTool::Media); });
    connect(m_formsItem, &QPushButton::clicked, this, [this] { emit toolRequested(WorkspaceTool::Forms); });
    connect(m_emailItem, &QPushButton::clicked, this, [this] { emit toolRequested(WorkspaceTool::Email); });

    // The fixed group of actions.
    layout->addSpacing(10);
    auto* preview = actionButton(QStringLiteral("Preview website"), QStringLiteral("outlined"), this);
    preview->setObjectName(QStringLiteral("PreviewWebsite"));
    preview->setIcon(opsIcon(OpsIcon::OpenInNew, iconStrong));
    preview->setIconSize(QSize(16, 16));
    layout->addWidget(preview);
    layout->addSpacing(8);
    m_publishButton = actionButton(QStringLiteral("Publish website"), QStringLiteral("filled"), this);
    m_publishButton->setObjectName(QStringLiteral("PublishWebsite"));
    m_publishButton->setIcon(opsIcon(OpsIcon::CloudUpload, Qt::white));
    m_publishButton->setIconSize(QSize(18, 18));
    layout->addWidget(m_publishButton);
    layout->addSpacing(8);
    connect(preview, &QPushButton::clicked, this, &WorkspaceSidebar::previewRequested);
    connect(m_publishButton, &QPushButton::clicked, this, &WorkspaceSidebar::publishRequested);

    auto* menus = new QHBoxLayout();
    menus->setSpacing(4);
    QToolButton* more =
        menuButton(QStringLiteral("More"), QStringLiteral("More options"), OpsIcon::MoreHorizontal, this);
    more->setObjectName(QStringLiteral("MoreMenu"));
    QAction* reload = more->menu()->addAction(QStringLiteral("Reload saved changes"));
    QAction* exportAction = more->menu()->addAction(QStringLiteral("Export website"));
    connect(reload, &QAction::triggered, this, &WorkspaceSidebar::reloadRequested);
    connect(exportAction, &QAction::triggered, this, &WorkspaceSidebar::exportRequested);
    QToolButton* settings =
        menuButton(QStringLiteral("Settings"), QStringLiteral("Settings"), OpsIcon::Gear, this);
    settings->setObjectName(QStringLiteral("ops-settings-menu"));
    QAction* opsUsers = settings->menu()->addAction(QStringLiteral("Ops Users"));
    connect(opsUsers, &QAction::triggered, this, [this] { emit toolRequested(WorkspaceTool::OpsUsers); });
    menus->addWidget(more);
    menus->addWidget(settings);
    menus->addStretch(1);
    layout->addLayout(menus);

    // Both draws dereference the items and the publish button, so they must come after those are
    // created. They cannot be left to the setters, which return early when first called with the
    // default values: until told otherwise, the sidebar shows Trips as chosen and publishing as
    // available.
    drawSelection();
    drawBusy();
}

void WorkspaceSidebar::setSelection(WorkspaceTool tool, int section) {
    // The marks only need to know whether the section is Trips, so a move between two other
    // sections under the same tool redraws nothing.
    const bool trips = section == WebsiteSection::trips;
    if (tool == m_tool && trips == m_trips)
        return; // the same marks: nothing to redraw
    m_tool = tool;
    m_trips = trips;
    drawSelection();
}

void WorkspaceSidebar::setBusy(bool busy, bool publishing) {
    if (busy == m_busy && publishing == m_publishing)
        return;
    m_busy = busy;
    m_publishing = publishing;
    drawBusy();
}

// The section still counts while a tool is open. With Media open over Trips, Media is chosen with
// the accent icon, Trips is not chosen but keeps its emphasis and the strong icon, and Pages is at
// rest. With no tool, Trips itself is chosen in accent. OpsUsers has no item in the list, so it
// leaves all five unchosen.
void WorkspaceSidebar::drawSelection() {
    const bool noTool = m_tool == WorkspaceTool::None;
    const bool trips = m_trips;
    m_pagesItem->setChosen(noTool && !trips);
    m_tripsItem->setChosen(noTool && trips);
    setStyleProperty(m_tripsItem, "emphasis", trips);
    m_tripsItem->setIcon(opsIcon(OpsIcon::Landscape, noTool && trips ? iconAccent
                                                     : trips         ? iconStrong
                                                                     : iconInk));
    m_pagesItem->setIcon(opsIcon(OpsIcon::Document, noTool && !trips ? iconAccent : iconInk));
    const auto markTool = [this](TabButton* item, OpsIcon icon, WorkspaceTool tool) {
        const bool open = m_tool == tool;
        item->setChosen(open);
        item->setIcon(opsIcon(icon, open ? iconAccent : iconInk));
    };
    markTool(m_mediaItem, OpsIcon::Media, WorkspaceTool::Media);
    markTool(m_formsItem, OpsIcon::Table, WorkspaceTool::Forms);
    markTool(m_emailItem, OpsIcon::Envelope, WorkspaceTool::Email);
}

// The text depends on publishing alone, the enabled state on both flags: a load or save disables
// the button under "Publish website", a publication disables it under "Publishing…". The
// accessible name is set along with the text because an explicit name does not follow it.
void WorkspaceSidebar::drawBusy() {
    const QString publishText =
        m_publishing ? QStringLiteral("Publishing…") : QStringLiteral("Publish website");
    m_publishButton->setText(publishText);
    m_publishButton->setAccessibleName(publishText);
    m_publishButton->setEnabled(!m_busy && !m_publishing);
}
