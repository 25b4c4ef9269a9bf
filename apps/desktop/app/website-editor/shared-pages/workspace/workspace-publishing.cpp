/*
 * Runs the workspace's long tasks as coroutines: publishing the saved website, rendering the
 * drafts into a folder, and opening a form in the browser. The workspace may be destroyed during a
 * wait, so it is held by QPointer and tested again before it is used after one. The first two runs
 * share the publishing flag, which keeps them from overlapping: each tests it, sets it, and clears
 * it at its end if the workspace is still there. Errors are caught inside these runs and shown
 * there, whereas the form link throws its errors to the caller.
 */
#include "website-editor/shared-pages/workspace/workspace-publishing.h"

#include "foundation/browser-launcher.h"
#include "foundation/errors.h"
#include "foundation/request-id.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/progress-strip.h"
#include "website-editor/shared-pages/editing/photo-file-dialog.h"
#include "website-editor/shared-pages/media/media-store.h"
#include "website-editor/shared-pages/publishing/website-publishing.h"
#include "website-editor/shared-pages/publishing/website-renderer.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <optional>

namespace {

// The export's folder inside `parent`: "tarnwick-deployment-" and the time in microseconds.
QString deploymentFolder(const QString& parent) {
    return QDir(parent).filePath(QStringLiteral("tarnwick-deployment-") + QString::number(systemMicroseconds()));
}

// Renders the working drafts into `outputFolder` with the saved catalogue. Ends
// quietly, having rendered nothing, when the workspace goes meanwhile.
QCoro::Task<> renderWorkingWebsite(QPointer<EditorWorkspace> workspace, QString token, QString outputFolder) {
    // The workspace is used here without a test, so the caller must pass a live one. The services
    // and the progress sink are local copies, usable after the workspace has gone. The parameters
    // are taken by value because a coroutine's references could outlive what they refer to.
    const WorkspaceServices services = workspace->services();
    const ProgressSink progress = workspace->progressSink();
    progress({QStringLiteral("Reading the trip catalogue")});
    TripCatalogStore catalogStore(services.settings);
    TripCatalog catalog = co_await catalogStore.load(token);
    // Each wait lets the event loop run, and the workspace can be closed in it. This test has to
    // follow each wait that comes before another use of the workspace.
    if (!workspace)
        co_return;
    const MediaStore media = co_await workspace->mediaStore();
    if (!workspace)
        co_return;
    const EditorState& state = workspace->editorState();
    QList<Json> records = state.websiteSaveRecords();
    Json recordsJson = Json::array();
    for (Json& record : records)
        recordsJson.push_back(std::move(record));
    // The media step comes before the rendering and gets the records of the drafts as they stood
    // just before this wait.
    co_await media.synchronize(std::move(recordsJson), progress);
    if (!workspace)
        co_return;
    const EditorState& drafts = workspace->editorState();
    // The caller tested this too, but several waits have passed since then, so the state is
    // fetched and tested again. The error ends in the caller's failure dialog.
    if (!drafts.websiteContentLoaded())
        throw StateError(QStringLiteral("Website content is still loading."));
    // From here to the rendering call nothing is awaited, so trips, home, frame, listings and
    // pages are all taken from the drafts at one moment. Adding a wait among them could mix two
    // states.
    Json trips = Json::array();
    for (const TripDraftPtr& trip : drafts.trips())
        trips.push_back(trip->toWebsiteContent());
    Json home = drafts.home()->toWebsiteContent();
    Json frame = *drafts.frame();
    Json listings = *drafts.listings();
    Json pages = Json::array();
    for (Json& page : drafts.websitePages())
        pages.push_back(std::move(page));
    progress({QStringLiteral("Rendering the website")});
    co_await prepareWebsiteDeployment(std::move(trips), std::move(outputFolder), std::move(frame), std::move(home),
                                      std::move(listings), std::move(pages), std::move(catalog), std::nullopt,
                                      services.rendering);
}

} // namespace

QCoro::Task<> publishSandbox(QPointer<EditorWorkspace> workspace) {
    if (!workspace || workspace->busy() || workspace->publishing())
        co_return;
    // Set before the first wait, so a second call made while this one is suspended returns at the
    // test above.
    workspace->sync().setPublishing(true);
    try {
        // Without a token the run ends with no notice, and still reaches the end where the flag is
        // cleared.
        const std::optional<QString> token = co_await workspace->connectOps(false);
        if (token && workspace) {
            // The function is copied out of the workspace's services, so it stays alive through
            // the wait even if the workspace does not.
            const PublishSavedWebsite publish = workspace->services().publishSavedWebsite;
            const Json receipt = co_await publish(*token, workspace->progressSink());
            if (workspace) {
                showNotice(workspace, QStringLiteral("Sandbox published: ") + textOf(member(receipt, "url")) +
                                          QStringLiteral(" · revision ") + textOf(member(receipt, "revision_id")));
            }
        }
    } catch (const std::exception& error) {
        if (workspace) {
            showNotice(workspace, errorText(error));
            // The notice goes after a while; the failure stays where it can be read again.
            workspace->progressStrip()->showFailure(errorText(error));
        }
    }
    // Success, a missing token and a caught error all come through here. A return placed earlier
    // would leave the flag set and block later runs.
    if (workspace)
        workspace->sync().setPublishing(false);
}

QCoro::Task<> prepareDeployment(QPointer<EditorWorkspace> workspace) {
    if (!workspace || !workspace->editorState().websiteContentLoaded() || workspace->busy() ||
        workspace->publishing())
        co_return;
    std::optional<QString> chosen;
    try {
        // A chooser that throws leaves chosen empty, which then counts as a cancelled choice.
        chosen = co_await workspace->services().chooseFolder(workspace);
    } catch (...) {
    }
    // The flag is not yet set while the chooser is open, so a save or another run may have begun
    // meanwhile. The conditions are therefore tested a second time.
    if (!chosen || !workspace || workspace->busy() || workspace->publishing())
        co_return;
    workspace->sync().setPublishing(true);
    // C++ allows no co_await inside a catch block, so the text is kept here and the failure dialog
    // is shown after it.
    std::optional<QString> failure;
    try {
        const std::optional<QString> token = co_await workspace->connectOps(false);
        if (token && workspace) {
            const QString folder = deploymentFolder(*chosen);
            co_await renderWorkingWebsite(workspace, *token, folder);
            if (workspace) {
                // The run's steps are over: the strip goes before its result shows.
                workspace->progressStrip()->finish();
                QDialog* dialog = messageDialog(
                    workspace, QStringLiteral("Deployment files prepared"),
                    QStringLiteral("The complete static website, photos and revision manifest are ready in this "
                                   "folder. No live website was changed."),
                    false, {{QStringLiteral("Done"), true, 1}}, 560);
                dialog->setObjectName(QStringLiteral("DeploymentPreparedDialog"));
                auto* path = plainLabel(QDir::toNativeSeparators(folder), QStringLiteral("DeploymentFolder"), dialog);
                path->setWordWrap(true);
                path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
                auto* layout = qobject_cast<QBoxLayout*>(dialog->layout());
                // The path goes directly below the dialog's message: the message label's index
                // plus one.
                layout->insertWidget(layout->indexOf(dialog->findChild<QLabel*>(QStringLiteral("DialogText"))) + 1,
                                     path);
                // The flag stays set until the user closes this dialog, because it is cleared only
                // after the wait.
                co_await dialogResult(dialog);
            }
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure && workspace) {
        workspace->progressStrip()->finish();
        QDialog* dialog = messageDialog(workspace, QStringLiteral("Deployment preparation failed"), *failure, true,
                                        {{QStringLiteral("Close"), false, 0}});
        dialog->setObjectName(QStringLiteral("DeploymentFailedDialog"));
        co_await dialogResult(dialog);
    }
    if (workspace)
        workspace->sync().setPublishing(false);
}

QCoro::Task<std::optional<QString>> chooseExportFolder(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Choose where to export the website"), QDir::homePath());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // This is a plain function, not a coroutine: it hands on the task that chosenPath makes for
    // the dialog.
    return chosenPath(dialog);
}

QCoro::Task<> viewLiveForm(QString pagePath, QUrl origin) {
    // A relative path keeps the origin's scheme and host, but a full address, or a path that
    // begins with two slashes and a host, replaces them. The comparison below is what refuses
    // those.
    const QUrl address = origin.resolved(QUrl(pagePath));
    const auto originOf = [](const QUrl& url) {
        // Scheme, host and port must all match. A missing port is replaced by the scheme's
        // default, so https without a port equals https with 443.
        return std::make_tuple(url.scheme().toLower(), url.host().toLower(),
                               url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
    };
    if (!address.isValid() || originOf(address) != originOf(origin))
        throw StateError(QStringLiteral("Form previews must use the Tarnwick website."));
    if (!openInChrome(address))
        throw StateError(QStringLiteral("Chrome could not open the form."));
    // This co_return is what makes the function a coroutine. Without it the errors above would be
    // thrown at the call itself instead of where the task is awaited.
    co_return;
}
