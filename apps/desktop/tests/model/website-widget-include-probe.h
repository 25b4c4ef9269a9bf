// Checked by shared-layer-planted-include-test as a file of the shared layer's
// website/, which passes only when this include of a widget is refused.
#pragma once

#include <QLineEdit>
