#include "support/workspace-fixtures.h"

#include <QTest>

std::unique_ptr<EditorWorkspace> openWorkspace(WorkspaceServices services, QSize size) {
    auto workspace = std::make_unique<EditorWorkspace>(std::move(services));
    workspace->resize(size);
    workspace->show();
    if (!QTest::qWaitFor([&] { return !workspace->initialLoading(); }, 20000))
        qWarning("the workspace's first load did not end");
    return workspace;
}
