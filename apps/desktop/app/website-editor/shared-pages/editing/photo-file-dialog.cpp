/*
 * Asks the user for one existing file through a file dialog and returns its path as a coroutine
 * result. A label and its extensions become a name filter, a dialog is made with it, and
 * chosenPath waits for the answer, reads it and deletes the dialog. The photo chooser is a
 * callable that opens a new dialog on each call, and importWebsitePhoto uses it as its source of
 * files.
 */
#include "website-editor/shared-pages/editing/photo-file-dialog.h"

#include "website-editor/shared-pages/controls/dialogs.h"

#include <QFileDialog>
#include <QPointer>
#include <optional>

namespace {

QCoro::Task<std::optional<QString>> chooseWithDialog(QPointer<QWidget> parent, QString filter) {
    auto* dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(filter);
    return chosenPath(dialog);
}

} // namespace

QCoro::Task<std::optional<QString>> chosenPath(QFileDialog* fileDialog) {
    // The dialog stays alive until its answer is read: the task resumes from a
    // queued call, after a dialog that deleted itself on closing would be gone.
    QPointer<QFileDialog> dialog = fileDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = co_await dialogResult(dialog);
    // The dialog can be destroyed during the wait, for example together with its parent, which
    // then counts as a cancel.
    if (!dialog)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.constFirst();
}

QString fileGroupFilter(const QString& label, const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    // With jpg and png the patterns are "*.jpg *.png *.JPG *.PNG"; a mixed ending such as ".Jpg"
    // matches none of them.
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension.toUpper();
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
}

QCoro::Task<std::optional<QString>> chooseFileOfGroup(QWidget* parent, QString label, QStringList extensions) {
    return chooseWithDialog(parent, fileGroupFilter(label, extensions));
}

PhotoFileChooser photoFileDialog(QWidget* parent) {
    // The chooser may outlive the widget; the dialog then opens without a parent.
    return [parent = QPointer<QWidget>(parent)] {
        return chooseWithDialog(parent, fileGroupFilter(QStringLiteral("Photos"), importablePhotoExtensions()));
    };
}

QCoro::Task<std::optional<QString>> importWebsitePhoto(QWidget* parent) {
    return importWebsitePhoto(photoFileDialog(parent));
}
