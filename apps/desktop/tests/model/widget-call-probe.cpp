// Built as a model file by model-widget-call-test, which passes only when the
// model library cannot link a call into Qt Widgets, even when the header is
// reached through the Qt include folder.
#include "foundation/json.h"

#include <QtWidgets/QWidget>

QWidget* modelWidgetCallProbe() {
    return new QWidget;
}
