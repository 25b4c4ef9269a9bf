#include "website-editor/shared-pages/publishing/website-media.h"

#include "foundation/errors.h"
#include "foundation/regular-file.h"
#include "website-editor/shared-pages/media/media-files.h"
#include "website-editor/shared-pages/media/media-store.h"
#include "website-editor/shared-pages/publishing/website-renderer.h"

#include <QDir>
#include <QFileInfo>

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

// The largest photo the import takes: 30 MiB.
constexpr qint64 largestPhoto = 31457280;

} // namespace

const QStringList& importablePhotoExtensions() {
    static const QStringList extensions{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("avif"),
                                        QStringLiteral("heic"), QStringLiteral("heif")};
    return extensions;
}

QString defaultRendererPublicFolder() {
    return WebsitePackage::installed().publicFolder;
}

const WebsiteMediaFolders& defaultWebsiteMediaFolders() {
    static const WebsiteMediaFolders folders{websiteWorkingMedia(), defaultRendererPublicFolder()};
    return folders;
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

QCoro::Task<std::optional<QString>> importWebsitePhoto(PhotoFileChooser chooser, QString workingMedia,
                                                       PhotoConverter converter) {
    const std::optional<QString> path = co_await chooser();
    if (!path)
        co_return std::nullopt;
    // A file that says it is larger is refused unread; no more than one byte
    // past the limit is ever read (a device may report no size at all).
    if (QFileInfo(*path).size() > largestPhoto)
        throw StateError(QStringLiteral("Choose a photo smaller than 30 MB."));
    QByteArray bytes = co_await readMediaFile(*path, largestPhoto);
    if (bytes.size() > largestPhoto)
        throw StateError(QStringLiteral("Choose a photo smaller than 30 MB."));
    makeFolder(workingMedia);

    QString extension = MediaStore::extensionOf(QFileInfo(*path).fileName());
    if (!importablePhotoExtensions().contains(extension))
        throw StateError(QStringLiteral("Unsupported photo format."));
    if (extension == QLatin1String("heic") || extension == QLatin1String("heif")) {
        std::optional<QByteArray> jpeg =
            co_await converter.toJpeg(std::move(bytes), extension, QStringLiteral("tarnwick-photo-"));
        if (!jpeg)
            throw StateError(QStringLiteral("Could not convert that photo. Try JPEG or PNG."));
        bytes = std::move(*jpeg);
        extension = QStringLiteral("jpg");
    }
    const QString name = co_await mediaDigest(bytes) + QLatin1Char('.') + extension;
    co_await saveMediaFile(workingMedia, name, std::move(bytes), true);
    co_return MediaStore::referenceOf(name);
}
