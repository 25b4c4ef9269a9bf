#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorWorkspace;
class QWidget;

// The workspace's runs that reach beyond the editing model: Publish website,
// Export website and the live form link. Publish website and Export website
// set the workspace's `publishing` flag for their whole run (no save, reload,
// publication or export starts meanwhile), report their steps to the
// workspace's progress strip, and keep the session after a refusal.

// Publish website: publishes the saved website (not the drafts on screen) and
// ends in the notice "Sandbox published: <url> · revision <revision_id>", or
// in a notice holding the error's text alone. Nothing happens while a load, a
// save or a publication runs.
QCoro::Task<> publishSandbox(QPointer<EditorWorkspace> workspace);

// Export website: asks for a folder, then renders the working drafts, unsaved
// edits included, into a new folder "tarnwick-deployment-<microseconds>" inside
// it, with the saved trip catalogue and the media of the drafts (fetched and
// verified first). Changes nothing remote. Ends in the dialog "Deployment files
// prepared" with the folder's path, or "Deployment preparation failed" with the
// error; both are waited for. Nothing happens before the website is loaded or
// while a load, a save or a publication runs.
QCoro::Task<> prepareDeployment(QPointer<EditorWorkspace> workspace);

// The folder chooser of Export website: a folder, or none when the user cancels.
QCoro::Task<std::optional<QString>> chooseExportFolder(QWidget* parent);

// Opens the page `pagePath` of the public website at `origin` in Google Chrome.
// A path or relative reference stays on the origin; an address that leaves it
// fails with StateError "Form previews must use the Tarnwick website." before
// anything is started, a browser that cannot be started with "Chrome could not
// open the form.".
QCoro::Task<> viewLiveForm(QString pagePath, QUrl origin);
