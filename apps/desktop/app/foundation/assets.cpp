/*
 * Resolves assets against the program's own folder, not the working directory.
 */
#include "foundation/assets.h"

#include <QCoreApplication>
#include <QDir>

QString assetPath(const QString& relative) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/") + relative);
}
