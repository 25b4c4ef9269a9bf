#pragma once

#include <QWebEngineSettings>

// What every page of the plugin is denied: scripts never open windows, reach
// the clipboard or raise the window; no local storage, no access from local
// content to remote or file addresses, no link auditing, plugins, PDF viewer,
// full screen, page icons, DNS prefetching, navigation by a drop or insecure
// content; and no error page of the engine's own. Each view then sets what is
// its own (JavaScript, the focus on navigation).
inline void denyPageExtras(QWebEngineSettings* settings) {
    for (const QWebEngineSettings::WebAttribute attribute :
         {QWebEngineSettings::JavascriptCanOpenWindows, QWebEngineSettings::JavascriptCanAccessClipboard,
          QWebEngineSettings::JavascriptCanPaste, QWebEngineSettings::LocalStorageEnabled,
          QWebEngineSettings::LocalContentCanAccessRemoteUrls,
          QWebEngineSettings::LocalContentCanAccessFileUrls, QWebEngineSettings::HyperlinkAuditingEnabled,
          QWebEngineSettings::ErrorPageEnabled, QWebEngineSettings::PluginsEnabled,
          QWebEngineSettings::PdfViewerEnabled, QWebEngineSettings::FullScreenSupportEnabled,
          QWebEngineSettings::AutoLoadIconsForPage, QWebEngineSettings::DnsPrefetchEnabled,
          QWebEngineSettings::NavigateOnDropEnabled, QWebEngineSettings::AllowRunningInsecureContent,
          QWebEngineSettings::AllowWindowActivationFromJavaScript})
        settings->setAttribute(attribute, false);
}
