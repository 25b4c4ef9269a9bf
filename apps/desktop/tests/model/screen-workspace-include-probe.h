// Checked by shared-layer-planted-include-test as a file of a screen folder,
// which passes only when this include of the workspace is refused.
#pragma once

#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
