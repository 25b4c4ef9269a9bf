#pragma once

#include "foundation/json.h"

#include <QString>
#include <optional>

// A trip page section shows its label as its title; a body that starts with a heading
// repeating that label would show the title twice.

// The text of a rich-text node: a "text" node's "text", or the texts of the "content"
// children of any other node, joined with nothing between them.
QString tripSectionNodeText(const Json& node);

// A node that counts as the start of a body: anything but a paragraph, or a paragraph
// with text beside white space.
bool isMeaningfulSectionNode(const Json& node);

// The section body `nodes` (a list of rich-text nodes) without a leading heading that
// repeats the section's "label" or "mobile_label" (compared without case, surrounding
// blanks, a final ":" or typographic apostrophes). Blank paragraphs before the heading
// do not count as a start and stay.
//
// Nothing when no heading is dropped: the caller keeps `nodes` as it is. Otherwise the
// new list without that heading. `nodes` itself is never changed.
std::optional<Json> tripSectionBodyNodes(const Json& nodes, const Json& section);
