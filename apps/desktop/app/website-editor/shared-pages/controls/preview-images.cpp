#include "website-editor/shared-pages/controls/preview-images.h"

#include "foundation/errors.h"
#include "foundation/regular-file.h"

#include <QBuffer>
#include <QCache>
#include <QFile>
#include <QFuture>
#include <QHash>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>

namespace {

// A picture of at most this many pixels is decoded at once on the window's
// thread (a few milliseconds); a larger one on a worker thread.
constexpr qint64 decodedAtOnce = 2'000'000;
// The most the kept previews hold: 96 MiB of pixels.
constexpr qsizetype keptBytes = 96 * 1024 * 1024;

// What tells that a file changed: the entry's identity, size and times.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// The stamp of the regular file at `path`; none for anything else (nothing, a link, a FIFO, ...).
std::optional<FileStamp> regularFileStamp(const QString& path) {
    struct stat entry {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
        return std::nullopt;
    return FileStamp{entry.st_dev, entry.st_ino, entry.st_size, entry.st_mtim, entry.st_ctim};
}

// The size in device pixels a picture of `picture` pixels is drawn at.
QSize shownSize(QSize picture, const PreviewShape& shape) {
    const QSizeF box = QSizeF(shape.box) * shape.ratio;
    QSizeF shown;
    switch (shape.fit) {
    case PreviewFit::Inside:
        shown = QSizeF(picture).scaled(box, Qt::KeepAspectRatio);
        break;
    case PreviewFit::Cover:
        shown = QSizeF(picture).scaled(box, Qt::KeepAspectRatioByExpanding);
        break;
    case PreviewFit::Shrink: {
        // A pixel of the picture is a pixel of the screen's own measure.
        const bool fits = picture.width() <= shape.box.width() && picture.height() <= shape.box.height();
        shown = fits ? QSizeF(picture) * shape.ratio : QSizeF(picture).scaled(box, Qt::KeepAspectRatio);
        break;
    }
    }
    return QSize(qMax(1, qRound(shown.width())), qMax(1, qRound(shown.height())));
}

// The decoded picture brought to the shape: scaled, and cropped for a cover.
QImage fitted(QImage image, const PreviewShape& shape) {
    const QSize shown = shownSize(image.size(), shape);
    if (image.size() != shown)
        image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (shape.fit == PreviewFit::Cover) {
        const QSize box = (QSizeF(shape.box) * shape.ratio).toSize().boundedTo(image.size());
        if (box != image.size())
            image = image.copy((image.width() - box.width()) / 2, (image.height() - box.height()) / 2, box.width(),
                               box.height());
    }
    return image;
}

QPixmap pixmapOf(const QImage& image, qreal ratio) {
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The preview of the regular file at `file`; null when there is none or it is no picture.
QImage decodeFile(const QString& file, const PreviewShape& shape) {
    try {
        const std::unique_ptr<QFile> device = openRegularFile(file);
        return device ? decodePreview(*device, shape) : QImage();
    } catch (const AppError&) {
        return {}; // unreadable: shown as unavailable
    }
}

QString keyOf(const QString& file, const PreviewShape& shape) {
    return file + QStringLiteral("\n%1x%2 %3 %4")
                      .arg(shape.box.width())
                      .arg(shape.box.height())
                      .arg(int(shape.fit))
                      .arg(shape.ratio);
}

// The previews kept and being decoded; used on the window's thread only.
class PreviewStore {
  public:
    static PreviewStore& instance() {
        static PreviewStore store;
        return store;
    }

    std::optional<QPixmap> kept(const QString& key, const FileStamp& stamp) {
        const Kept* found = m_kept.object(key);
        if (!found || !(found->stamp == stamp))
            return std::nullopt;
        return found->pixmap;
    }

    void keep(const QString& key, const FileStamp& stamp, const QPixmap& pixmap) {
        const qsizetype cost = pixmap.isNull() ? 1 : qsizetype(pixmap.width()) * pixmap.height() * 4;
        m_kept.insert(key, new Kept{stamp, pixmap}, cost);
    }

    // A decode of a preview on a worker thread; `serial` tells one from another.
    struct Decoding {
        FileStamp stamp;
        QFuture<QImage> future;
        quint64 serial = 0;
    };

    // The decode of `key` for `stamp` under way, joined, or a new one.
    Decoding decode(const QString& key, const FileStamp& stamp, const QString& file, const PreviewShape& shape) {
        const auto running = m_decoding.constFind(key);
        if (running != m_decoding.constEnd() && running->stamp == stamp)
            return *running;
        Decoding decoding{stamp, QtConcurrent::run([file, shape] { return decodeFile(file, shape); }), ++m_serial};
        m_decoding.insert(key, decoding);
        return decoding;
    }

    void decoded(const QString& key, quint64 serial) {
        const auto running = m_decoding.constFind(key);
        if (running != m_decoding.constEnd() && running->serial == serial)
            m_decoding.erase(running);
    }

  private:
    struct Kept {
        FileStamp stamp;
        QPixmap pixmap;
    };
    PreviewStore() : m_kept(keptBytes) {}

    QCache<QString, Kept> m_kept;
    QHash<QString, Decoding> m_decoding;
    quint64 m_serial = 0;
};

// Decodes the preview here when the picture is small; none when it is large.
std::optional<QPixmap> decodeSmallHere(const QString& file, const PreviewShape& shape) {
    try {
        const std::unique_ptr<QFile> device = openRegularFile(file);
        if (!device)
            return QPixmap();
        const QSize size = QImageReader(device.get()).size();
        if (size.isValid() && qint64(size.width()) * size.height() > decodedAtOnce)
            return std::nullopt;
        device->seek(0);
        return pixmapOf(decodePreview(*device, shape), shape.ratio);
    } catch (const AppError&) {
        return QPixmap();
    }
}

QCoro::Task<> showWhenDecoded(QString file, PreviewShape shape, QPointer<QObject> receiver,
                              std::function<void(const QPixmap&)> show) {
    QPixmap pixmap;
    try {
        QCoro::Task<QPixmap> decoding = previewOf(file, shape);
        pixmap = co_await std::move(decoding);
    } catch (...) {
        // Shown as unavailable.
    }
    if (receiver)
        show(pixmap);
}

} // namespace

QImage decodePreview(QIODevice& device, const PreviewShape& shape) {
    if (shape.box.isEmpty() || shape.ratio <= 0)
        return {};
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && !stored.isEmpty()) {
        // The scaled size is asked for in the file's own orientation, before any turn.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize shown = shownSize(upright, shape);
        if (shown.width() < upright.width() && shown.height() < upright.height())
            reader.setScaledSize(turned ? shown.transposed() : shown);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return fitted(std::move(image), shape);
}

void requestPreview(const QString& file, const PreviewShape& shape, QObject* receiver,
                    std::function<void(const QPixmap&)> show) {
    const std::optional<FileStamp> stamp = regularFileStamp(file);
    if (!stamp) {
        show(QPixmap());
        return;
    }
    PreviewStore& store = PreviewStore::instance();
    const QString key = keyOf(file, shape);
    if (const std::optional<QPixmap> kept = store.kept(key, *stamp)) {
        show(*kept);
        return;
    }
    if (const std::optional<QPixmap> decoded = decodeSmallHere(file, shape)) {
        store.keep(key, *stamp, *decoded);
        show(*decoded);
        return;
    }
    showWhenDecoded(file, shape, receiver, std::move(show));
}

QCoro::Task<QPixmap> previewOf(QString file, PreviewShape shape) {
    const std::optional<FileStamp> stamp = regularFileStamp(file);
    if (!stamp)
        co_return QPixmap();
    const QString key = keyOf(file, shape);
    if (const std::optional<QPixmap> kept = PreviewStore::instance().kept(key, *stamp))
        co_return *kept;
    const auto decoding = PreviewStore::instance().decode(key, *stamp, file, shape);
    QFuture<QImage> future = decoding.future;
    const QImage image = co_await future;
    PreviewStore& store = PreviewStore::instance();
    store.decoded(key, decoding.serial);
    if (const std::optional<QPixmap> kept = store.kept(key, *stamp))
        co_return *kept; // another waiter on the same decode kept it first
    const QPixmap pixmap = pixmapOf(image, shape.ratio);
    store.keep(key, *stamp, pixmap);
    co_return pixmap;
}

QCoro::Task<QPixmap> previewOfBytes(QByteArray bytes, PreviewShape shape) {
    QFuture<QImage> future = QtConcurrent::run([bytes = std::move(bytes), shape]() mutable {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return decodePreview(buffer, shape);
    });
    const QImage image = co_await future;
    co_return pixmapOf(image, shape.ratio);
}
