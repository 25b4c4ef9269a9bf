/*
 * Turns the workspace's state into header text and visibility through free functions that touch no
 * widget, then shows the results in a fixed-height bar. The constructor builds the widgets with
 * empty breadcrumb and status labels; setPlace and setSaveState fill them in later. Both setters
 * compare texts and visibility with what the widgets already hold, so they can be called
 * repeatedly with unchanged values. The save button holds no logic here: its click is passed on as
 * a signal.
 */
#include "website-editor/shared-pages/workspace/workspace-header.h"

#include "website-editor/shared-pages/controls/announcements.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/website/page-draft.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

QString workspaceToolName(WorkspaceTool tool) {
    switch (tool) {
    case WorkspaceTool::None:
        return {};
    case WorkspaceTool::Media:
        return QStringLiteral("Media");
    case WorkspaceTool::Forms:
        return QStringLiteral("Forms");
    case WorkspaceTool::Email:
        return QStringLiteral("Email");
    case WorkspaceTool::OpsUsers:
        return QStringLiteral("Ops Users");
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return {};
}

WorkspaceBreadcrumb workspaceBreadcrumb(WorkspaceTool tool, int section) {
    QString area;
    if (tool == WorkspaceTool::OpsUsers)
        area = QStringLiteral("Settings");
    else if (tool == WorkspaceTool::None || tool == WorkspaceTool::Media)
        area = QStringLiteral("Public Content");
    else
        area = QStringLiteral("Operations");
    QString place = workspaceToolName(tool);
    // workspaceToolName gives an empty text for None, so the place comes from the section here.
    if (tool == WorkspaceTool::None)
        place = section == WebsiteSection::trips ? QStringLiteral("Trips") : QStringLiteral("Pages");
    return {area, place};
}

QString saveStatusText(int pendingCount, const QString& saveStatus) {
    // Zero and negative counts both mean nothing is pending. With 1 the text is "1 unsaved
    // change", with 3 it is "3 unsaved changes".
    if (pendingCount <= 0)
        return saveStatus;
    return QString::number(pendingCount) + QStringLiteral(" unsaved ") +
           (pendingCount == 1 ? QStringLiteral("change") : QStringLiteral("changes"));
}

bool saveAreaShown(WorkspaceTool tool, int section, bool faviconSelected) {
    if (tool == WorkspaceTool::OpsUsers || tool == WorkspaceTool::Email)
        return false;
    // faviconSelected counts only outside Trips with no tool open. With None, the Trips section
    // and faviconSelected true, the area still shows, so a flag left set by the pages cannot hide
    // it there.
    return !(tool == WorkspaceTool::None && section != WebsiteSection::trips && faviconSelected);
}

QString saveButtonText(bool busy, bool websiteLoaded) {
    if (!busy)
        return QStringLiteral("Save & publish");
    return websiteLoaded ? QStringLiteral("Saving & publishing…") : QStringLiteral("Loading saved website…");
}

WorkspaceHeader::WorkspaceHeader(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("WorkspaceHeader"));
    setFixedHeight(fixedHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(28, 0, 24, 1);
    layout->setSpacing(8);
    m_areaLabel = plainLabel({}, QStringLiteral("BreadcrumbArea"), this);
    m_placeLabel = plainLabel({}, QStringLiteral("BreadcrumbPlace"), this);
    layout->addWidget(m_areaLabel);
    layout->addWidget(plainLabel(QStringLiteral("/"), QStringLiteral("BreadcrumbSeparator"), this));
    layout->addWidget(m_placeLabel);
    layout->addStretch(1);

    // The dot, the text and the button share this one parent, so setPlace shows or hides them
    // together with a single call.
    m_saveArea = new QWidget(this);
    m_saveArea->setObjectName(QStringLiteral("SaveArea"));
    auto* save = marginFree(new QHBoxLayout(m_saveArea), 8);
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
    connect(m_saveButton, &QPushButton::clicked, this, &WorkspaceHeader::saveRequested);
    save->addWidget(m_saveButton);
    layout->addWidget(m_saveArea);
}

void WorkspaceHeader::setPlace(WorkspaceTool tool, int section, bool faviconSelected) {
    const WorkspaceBreadcrumb breadcrumb = workspaceBreadcrumb(tool, section);
    if (m_areaLabel->text() != breadcrumb.area)
        m_areaLabel->setText(breadcrumb.area);
    if (m_placeLabel->text() != breadcrumb.place)
        m_placeLabel->setText(breadcrumb.place);
    const bool shown = saveAreaShown(tool, section, faviconSelected);
    // isHidden tells only whether the area itself was hidden. isVisible would also be false while
    // a parent is not yet shown, and the comparison would then be wrong. Equal values mean a
    // change is needed: hidden and wanted, or not hidden and not wanted.
    if (m_saveArea->isHidden() == shown)
        m_saveArea->setVisible(shown);
}

void WorkspaceHeader::setSaveState(int pendingCount, const QString& saveStatus, bool busy,
                                   bool websiteLoaded, bool publishing) {
    const QString status = saveStatusText(pendingCount, saveStatus);
    if (m_statusText->text() != status) {
        m_statusText->setText(status);
        // What a save or a load came to ("Published", "Changes not saved"…) is said as it shows.
        if (pendingCount <= 0)
            announceMessage(m_statusText);
    }
    // Set at each call, outside the text comparison, because the dot follows the count and not the
    // wording.
    setStyleProperty(m_statusDot, "pending", pendingCount > 0);
    const QString saveText = saveButtonText(busy, websiteLoaded);
    // The accessible name keeps the words just as saveButtonText gave them, while the visible text
    // goes through buttonText first. The two must be set together, or this comparison no longer
    // speaks for both.
    if (m_saveButton->accessibleName() != saveText) {
        m_saveButton->setText(buttonText(saveText));
        m_saveButton->setAccessibleName(saveText);
    }
    // A publication or an export disables the button without changing its words, which depend on
    // busy and websiteLoaded alone.
    m_saveButton->setEnabled(!busy && !publishing);
}
