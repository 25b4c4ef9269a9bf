/*
 * Makes a callback that opens a new save dialog on each call and gives back what chosenPath makes
 * of it.
 */
#include "website-editor/form-answers/attachment-save-dialog.h"

#include "website-editor/shared-pages/editing/photo-file-dialog.h"

#include <QFileDialog>
#include <QPointer>

SaveLocationChooser attachmentSaveDialog(QWidget* parent) {
    // A guarded pointer: once the widget is destroyed it reads null, and the dialog opens without
    // a parent.
    return [parent = QPointer<QWidget>(parent)](QString suggestedName) {
        auto* dialog = new QFileDialog(parent);
        dialog->setObjectName(QStringLiteral("AttachmentSaveDialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!suggestedName.isEmpty())
            dialog->selectFile(suggestedName);
        return chosenPath(dialog);
    };
}
