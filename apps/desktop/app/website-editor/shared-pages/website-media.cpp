#include "website-editor/shared-pages/website-media.h"

#include "foundation/contract.h"
#include "website-editor/shared-pages/website-renderer.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kMediaReferencePrefix = QStringLiteral("/media/uploads/");

// The deepest part of `file` that is on disk (a link counts, even a broken one),
// stopping at `root`.
QFileInfo deepestPresentPart(const QString& root, const QString& file) {
    QString path = file;
    while (path.size() > root.size()) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return info;
        path = QFileInfo(path).path();
    }
    return QFileInfo(root);
}

// The file at `path` under `publicFolder`, or empty when it would lie outside.
QString publicFolderFile(const QString& path, const QString& publicFolder) {
    const QString root = QDir::cleanPath(publicFolder);
    const QString file = QDir::cleanPath(root + path);
    if (!file.startsWith(root + QLatin1Char('/')))
        return {};
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return file; // no public folder, so no link inside it either
    const QFileInfo present = deepestPresentPart(root, file);
    const QString resolved = present.canonicalFilePath(); // empty for a broken link
    if (resolved != canonicalRoot && !resolved.startsWith(canonicalRoot + QLatin1Char('/')))
        return {};
    return file;
}

} // namespace

QString defaultWebsiteWorkingMedia() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/TarnwickOps/WebsiteMedia");
}

QString defaultRendererPublicFolder() {
    return WebsitePackage::installed().publicFolder;
}

const WebsiteMediaFolders& defaultWebsiteMediaFolders() {
    static const WebsiteMediaFolders folders{defaultWebsiteWorkingMedia(), defaultRendererPublicFolder()};
    return folders;
}

bool isMediaName(const QString& name) {
    static const QRegularExpression pattern =
        wholePattern(QStringLiteral("[a-f0-9]{64}\\.(jpg|jpeg|png|webp|gif|avif|mp4|webm)"));
    return pattern.match(name).hasMatch();
}

QString websiteMediaFile(const QString& reference, const WebsiteMediaFolders& folders) {
    if (reference.startsWith(kMediaReferencePrefix)) {
        const QString name = reference.section(QLatin1Char('/'), -1);
        if (!isMediaName(name))
            return {};
        return folders.workingMedia + QLatin1Char('/') + name;
    }
    return publicFolderFile(reference, folders.rendererPublic);
}
