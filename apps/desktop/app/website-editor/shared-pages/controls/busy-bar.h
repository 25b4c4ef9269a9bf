#pragma once

#include <QString>

class QProgressBar;
class QWidget;

// The thin bar that moves while a screen waits for its service: no end, no
// text, and a name a screen reader says. Callers give it its size.
QProgressBar* busyBar(const QString& objectName, const QString& accessibleName, QWidget* parent);
