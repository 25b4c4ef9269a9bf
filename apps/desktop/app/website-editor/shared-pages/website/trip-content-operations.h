#pragma once

#include "foundation/json.h"

// The content operations of a trip draft (sections, photos, positions and
// categories) are members of TripDraft (trip-draft.h); they are defined in
// trip-content-operations.cpp beside the helpers below.

// A section block of kind "paragraph" holding `document`.
Json tripParagraphBlock(Json document);
