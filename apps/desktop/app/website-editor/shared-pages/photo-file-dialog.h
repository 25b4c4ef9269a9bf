#pragma once

#include "website-editor/shared-pages/website-media.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// The system's file dialog for one file of the group "Photos" above `parent`.
// Name filters are case-sensitive here, so each extension is offered in lower
// and upper case ("Beach Photo.HEIC" can be chosen).
PhotoFileChooser photoFileDialog(QWidget* parent);

// importWebsitePhoto with the file dialog above `parent`, into the working-media folder.
QCoro::Task<std::optional<QString>> importWebsitePhoto(QWidget* parent);
