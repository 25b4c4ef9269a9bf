#include "website-editor/form-answers/attachment-save-dialog.h"

#include "website-editor/shared-pages/editor-controls.h"

#include <QFileDialog>
#include <QPointer>

namespace {

QCoro::Task<std::optional<QString>> chooseSaveLocation(QPointer<QWidget> parent, QString suggestedName) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("AttachmentSaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    const int result = co_await dialogResult(dialog);
    if (!dialog)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.constFirst();
}

} // namespace

SaveLocationChooser attachmentSaveDialog(QWidget* parent) {
    return [parent = QPointer<QWidget>(parent)](QString suggestedName) {
        return chooseSaveLocation(parent, std::move(suggestedName));
    };
}
