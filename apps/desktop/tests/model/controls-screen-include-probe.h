// Checked by shared-layer-planted-include-test as a file of the shared layer's
// controls/, which passes only when this include of a screen is refused.
#pragma once

#include "website-editor/trips/trips-page.h"
