#pragma once

#include "website-editor/shared-pages/publishing/website-media.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QFileDialog;
class QWidget;

// Opens `dialog` (made by the caller, not yet shown) and completes with its first
// chosen path once it has been accepted, or none when it was cancelled or
// destroyed. The dialog is kept until its answer is read, then deleted.
QCoro::Task<std::optional<QString>> chosenPath(QFileDialog* dialog);

// The name filter of a file dialog offering one group: "Photos (*.jpg *.png … *.JPG *.PNG …)".
// Name filters are case-sensitive here, so each extension is offered in lower
// and upper case ("Beach Photo.HEIC" can be chosen).
QString fileGroupFilter(const QString& label, const QStringList& extensions);

// The system's file dialog for one existing file of the group `label` with the
// lower-case `extensions`, above `parent`: its path, or none when the user cancelled.
QCoro::Task<std::optional<QString>> chooseFileOfGroup(QWidget* parent, QString label, QStringList extensions);

// The system's file dialog for one file of the group "Photos" above `parent`.
PhotoFileChooser photoFileDialog(QWidget* parent);

// importWebsitePhoto with the file dialog above `parent`, into the working-media folder.
QCoro::Task<std::optional<QString>> importWebsitePhoto(QWidget* parent);
