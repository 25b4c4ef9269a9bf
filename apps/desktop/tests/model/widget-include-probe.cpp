// Built as a model file by model-widget-include-test, which passes only when
// this include cannot be found there.
#include "foundation/json.h"

#include <QWidget>

QWidget* modelWidgetIncludeProbe() {
    return nullptr;
}
