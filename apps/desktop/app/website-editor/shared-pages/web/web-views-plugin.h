#pragma once

class EmailPreviewEngine;
class RichEditorEngine;

// The plugin's own identity; it offers the two interfaces above.
#define WebViewsPlugin_iid "org.tarnwick.ops.WebViews/1.0"

// The web views plugin (web-views/), staged beside the program by the build:
// one plugin offers both web views of the console, the rich-text editor's and
// the e-mail preview's. It is loaded the first time either is needed and stays
// for the rest of the run; a load that fails raises PlatformError with the
// loader's reason ("The web views plugin could not be loaded: …", or "… is not
// the web views plugin.") and is tried again at the next call.
RichEditorEngine& richEditorEngine();
// The plugin is loaded (a call of the two above does nothing more).
bool webViewsPluginLoaded();
EmailPreviewEngine& emailPreviewEngine();
