/*
 * Lets the user pick one existing photo in a file dialog and passes that choice, as a
 * PhotoFileChooser, to the general photo import.
 */
#include "website-editor/shared-pages/photo-file-dialog.h"

#include "website-editor/shared-pages/editor-controls.h"

#include <QFileDialog>
#include <QPointer>

namespace {

QString photosFilter() {
    QStringList patterns;
    for (const QString& extension : importablePhotoExtensions())
        patterns << QStringLiteral("*.") + extension;
    for (const QString& extension : importablePhotoExtensions())
        patterns << QStringLiteral("*.") + extension.toUpper();
    return QStringLiteral("Photos (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QCoro::Task<std::optional<QString>> chooseWithDialog(QPointer<QWidget> parent) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(photosFilter());
    const int result = co_await dialogResult(dialog);
    // The dialog can be destroyed along with its parent while the answer is awaited; that counts
    // as a cancellation.
    if (!dialog)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.constFirst();
}

} // namespace

PhotoFileChooser photoFileDialog(QWidget* parent) {
    // The guarded pointer turns null if the parent is deleted before the chooser is called. The
    // coroutine gets its own copy, so it does not depend on this lambda staying alive.
    return [parent = QPointer<QWidget>(parent)] { return chooseWithDialog(parent); };
}

QCoro::Task<std::optional<QString>> importWebsitePhoto(QWidget* parent) {
    return importWebsitePhoto(photoFileDialog(parent));
}
