// Checked by shared-layer-planted-include-test as a file of the shared layer's
// media/ (the media model), which passes only when this include of publishing,
// a room above it, is refused.
#pragma once

#include "website-editor/shared-pages/publishing/website-media.h"
