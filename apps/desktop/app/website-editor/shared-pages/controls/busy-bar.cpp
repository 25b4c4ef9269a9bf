/*
 * Builds a progress bar whose minimum and maximum are both 0, which Qt draws as endlessly busy.
 */
#include "busy-bar.h"

#include <QProgressBar>

QProgressBar* busyBar(const QString& objectName, const QString& accessibleName, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setAccessibleName(accessibleName);
    return bar;
}
