#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/editor-state.h"
#include "website-editor/shared-pages/editor-workspace.h"

#include <QSize>
#include <QString>
#include <memory>

// What the tests of the workspace and of the trip catalogue share.

// A catalogue configuration (the 12 keys, in order): a draft trip in US dollars
// without spot types or add-ons, badge threshold 3, removal delay 7 days.
Json tripConfiguration(const char* id, const char* title, const char* start, const char* end, qint64 total,
                       qint64 filled);

// The record the catalogue returns for `configuration`: with its version,
// remaining spots, sold-out mark and availability label.
Json tripCatalogRecord(const Json& configuration, qint64 version);

// The trip draft with `id`, or null.
TripDraftPtr tripWithId(const EditorState& state, const QString& id);
// The first page draft of any section whose title is `title`, or null.
PageDraftPtr pageTitled(const EditorState& state, const QString& title);

// A workspace shown at `size`, once its first load has ended.
std::unique_ptr<EditorWorkspace> openWorkspace(WorkspaceServices services, QSize size = QSize(1280, 820));
