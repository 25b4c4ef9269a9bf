// Checked by shared-layer-planted-include-test as a file of the shared layer's
// editing/, which passes only when this include of the media library's screen,
// which stands above editing/, is refused.
#pragma once

#include "media/media-library.h"
