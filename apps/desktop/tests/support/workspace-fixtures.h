#pragma once

#include "support/website-fixtures.h"
#include "website-editor/shared-pages/editor-workspace.h"

#include <QSize>
#include <memory>

// A workspace shown at `size`, once its first load has ended.
std::unique_ptr<EditorWorkspace> openWorkspace(WorkspaceServices services, QSize size = QSize(1280, 820));
