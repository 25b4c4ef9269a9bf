#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Opens web pages in Google Chrome (or Chromium): the first of
// "google-chrome", "google-chrome-stable", "chromium" and "chromium-browser"
// found on PATH, started detached with the address as its only argument
// (never through a shell).

// The browser program that would be started, or an empty text when none is on PATH.
QString chromeBrowserProgram();

// Starts the browser on `url`. Only absolute http and https addresses are
// opened. Returns false when the address is refused, no browser is found or
// the program could not be started.
bool openInChrome(const QUrl& url);

// Starts `program` (a browser found with chromeBrowserProgram) detached on the
// local file `file`, given as its file URL, the only argument. Returns nothing
// once it has started, else the reason it could not start.
std::optional<QString> openFileInChrome(const QString& program, const QString& file);
