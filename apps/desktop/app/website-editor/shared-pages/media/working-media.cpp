/*
 * Settles where the local media cache lies and which file names count as media, so that code using
 * the cache and code checking names agree.
 */
#include "website-editor/shared-pages/media/working-media.h"

#include "foundation/contract.h"

#include <QStandardPaths>

QString websiteWorkingMedia() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/TarnwickOps/WebsiteMedia");
}

const QRegularExpression& mediaNamePattern() {
    static const QRegularExpression pattern =
        wholePattern(QStringLiteral("[a-f0-9]{64}\\.(jpg|jpeg|png|webp|gif|avif|mp4|webm)"));
    return pattern;
}

bool isMediaName(const QString& name) {
    return mediaNamePattern().match(name).hasMatch();
}
