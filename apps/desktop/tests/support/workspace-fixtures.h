#pragma once

#include "support/website-fixtures.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"

#include <QSize>
#include <memory>

class EmailsPage;

// A workspace shown at `size`, once its first load has ended.
std::unique_ptr<EditorWorkspace> openWorkspace(WorkspaceServices services, QSize size = QSize(1280, 820));
// The same with the console's own services (session restore, sign-in dialog,
// publication) speaking to the addresses of `settings`.
std::unique_ptr<EditorWorkspace> openConsoleWorkspace(const Settings& settings);

// The workspace's Email tool, opened with a click on "Email" as a user would;
// null when it is not shown within 20 seconds.
EmailsPage* openEmailTool(EditorWorkspace& workspace);
