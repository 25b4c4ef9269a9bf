#pragma once

#include <QString>

// The path of an application asset, installed in "assets" beside the program.
QString assetPath(const QString& relative);
