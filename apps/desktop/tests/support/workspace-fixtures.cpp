/*
 * Opens the real workspace window for tests and waits on its event loop until it can be used, so
 * callers need no waiting of their own.
 */
#include "support/workspace-fixtures.h"

#include "emails/emails-page.h"
#include "support/find-widgets.h"

#include <QTest>

std::unique_ptr<EditorWorkspace> openWorkspace(WorkspaceServices services, QSize size) {
    auto workspace = std::make_unique<EditorWorkspace>(std::move(services));
    workspace->resize(size);
    workspace->show();
    // Running out of time only logs a warning: the caller still gets the workspace, possibly in
    // the middle of its load.
    if (!QTest::qWaitFor([&] { return !workspace->initialLoading(); }, 20000))
        qWarning("the workspace's first load did not end");
    return workspace;
}

std::unique_ptr<EditorWorkspace> openConsoleWorkspace(const Settings& settings) {
    WorkspaceServices services;
    services.settings = settings;
    return openWorkspace(std::move(services));
}

EmailsPage* openEmailTool(EditorWorkspace& workspace) {
    QPushButton* email = buttonNamed(&workspace, QStringLiteral("Email"));
    if (!email)
        return nullptr;
    QTest::mouseClick(email, Qt::LeftButton);
    // The click may not switch the tool at once, so the page is fetched only after the workspace
    // reports Email as active.
    if (!QTest::qWaitFor([&] { return workspace.activeTool() == WorkspaceTool::Email; }, 20000))
        return nullptr;
    return qobject_cast<EmailsPage*>(workspace.emailsPage());
}
