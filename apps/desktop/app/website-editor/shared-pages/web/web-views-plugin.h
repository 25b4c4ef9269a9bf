#pragma once

class EmailPreviewEngine;
class RichEditorEngine;

// The web engine plugin (rich-editor-web/), staged beside the program by the
// build: one plugin offers the rich-text editor's views and the e-mail
// preview's. It is loaded the first time either is needed and stays for the
// rest of the run; a load that fails raises PlatformError with the loader's
// reason ("The web editor plugin could not be loaded: …", or "… is not the web
// editor plugin.") and is tried again at the next call.
RichEditorEngine& richEditorEngine();
// The plugin is loaded (a call of the two above does nothing more).
bool webViewsPluginLoaded();
EmailPreviewEngine& emailPreviewEngine();
