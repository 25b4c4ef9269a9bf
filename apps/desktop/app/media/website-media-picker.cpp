/*
 * Lets the user pick a photo, either from a media library in a modal dialog or from a file on
 * disk. websitePhotoPicker builds the selector that decides between the two at each call. In the
 * library case the callback writes the reference into a shared value and accepts the dialog, and
 * the waiting coroutine then returns that value.
 */
#include "media/website-media-picker.h"

#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/editing/photo-file-dialog.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

QCoro::Task<std::optional<QString>> choosePhotoFromLibrary(QWidget* context, MediaLibrary::StoreGetter store,
                                                           MediaLibraryDialogs dialogs) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("MediaPhotoDialog"));
    dialog->setWindowTitle(QStringLiteral("Media"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setFixedSize(1000, 700);
    // The chosen reference outlives the dialog, which deletes itself once closed.
    auto chosen = std::make_shared<std::optional<QString>>();
    // The callback may be held longer than the dialog lives; the guard turns null when the dialog
    // is deleted, so accept is not called on a dead object.
    QPointer<QDialog> guard(dialog);
    auto* library = new MediaLibrary(
        std::move(store), true,
        [guard, chosen](const QString& reference) {
            *chosen = reference;
            if (guard)
                guard->accept();
        },
        std::move(dialogs), Settings::build(), dialog);
    QObject::connect(library, &MediaLibrary::closeRequested, dialog, &QDialog::reject);
    marginFree(new QVBoxLayout(dialog))->addWidget(library);
    // From here on only `chosen` is read, which is still empty if the dialog was closed without a
    // choice.
    co_await dialogResult(dialog);
    co_return *chosen;
}

WebsitePhotoSelector websitePhotoPicker(WebsitePhotoPickerParts parts) {
    return [parts](QWidget* context) -> QCoro::Task<std::optional<QString>> {
        // The scope is looked up when the user picks, so one selector can serve widgets with and
        // without a scope.
        if (MediaLibraryScope* scope = MediaLibraryScope::of(context))
            return choosePhotoFromLibrary(context, scope->store(), parts.libraryDialogs);
        const PhotoFileChooser chooser = parts.importChooser ? parts.importChooser(context) : photoFileDialog(context);
        return importWebsitePhoto(chooser, parts.workingMedia);
    };
}
