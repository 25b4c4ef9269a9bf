#pragma once

// The page editors' shared parts now live in shared-pages/, one file a job:
// content-paths.h, page-editing.h, content-bindings.h, photo-preview.h,
// keyed-blocks.h, page-editor-layout.h and editor-buttons.h. This header only
// forwards to them for code written before the move; include the one you use.
#include "website-editor/shared-pages/content-bindings.h"
#include "website-editor/shared-pages/content-paths.h"
#include "website-editor/shared-pages/editor-buttons.h"
#include "website-editor/shared-pages/keyed-blocks.h"
#include "website-editor/shared-pages/page-editing.h"
#include "website-editor/shared-pages/page-editor-layout.h"
#include "website-editor/shared-pages/photo-preview.h"
