/*
 * Finds the generated JPEG through a path compiled in, and copies it under its SHA-256 in hex plus
 * ".jpg", skipping the copy when that name already exists.
 */
#include "support/large-photo.h"

#include "foundation/sha256.h"

#include <QDir>
#include <QFile>

QString largePhotoFile() {
    return QStringLiteral(TARNWICK_LARGE_PHOTO_FILE);
}

QString largePhotoInto(const QString& folder) {
    const QString name = sha256FileHex(largePhotoFile()) + QStringLiteral(".jpg");
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(name);
    if (!QFile::exists(target))
        QFile::copy(largePhotoFile(), target);
    return QStringLiteral("/media/uploads/") + name;
}
