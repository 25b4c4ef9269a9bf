#pragma once

#include "foundation/json.h"

#include <QString>
#include <optional>

// Paths into page content, and the values found at them.
//
// Page content may lack an entry an editor reads or hold another type there:
// a read then finds nothing, and nothing is written there.

// A path into page content: object keys (texts) and list indices (integers),
// such as ["media_links", 1, "new_tab"].
using ContentPath = Json;

// `path` followed by `step`.
ContentPath subPath(ContentPath path, Json step);

// The value at `path`, or null when an entry on the way is missing.
const Json* contentAt(const Json& content, const ContentPath& path);
Json* contentAt(Json& content, const ContentPath& path);
// The text at `path`, or nothing when it is missing or not a text.
std::optional<QString> contentText(const Json& content, const ContentPath& path);
// The boolean at `path`, or nothing when it is missing or not a boolean.
std::optional<bool> contentFlag(const Json& content, const ContentPath& path);
// The tooltip of a control whose entry the page lacks: `kind` is "text",
// "rich-text", "yes-or-no", "list", ...
QString missingEntryTip(const QString& kind, const ContentPath& path);
