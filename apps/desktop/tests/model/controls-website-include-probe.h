// Checked by shared-layer-planted-include-test as a file of the shared layer's
// controls/, which passes only when this include of the website model is refused.
#pragma once

#include "website-editor/shared-pages/website/editor-state.h"
