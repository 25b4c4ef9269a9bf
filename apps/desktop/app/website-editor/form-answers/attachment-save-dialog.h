#pragma once

#include "website-editor/form-answers/form-answers-store.h"

class QWidget;

// The system's save dialog above `parent`, as FormAnswersStore asks for a
// save location: it suggests only the file name (no type filter, no start
// folder) and asks before replacing a file.
SaveLocationChooser attachmentSaveDialog(QWidget* parent);
