#include "website-editor/shared-pages/media/media-files.h"

#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "foundation/regular-file.h"
#include "foundation/sha256.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <optional>

namespace {

// Runs `work` on Qt's thread pool; whatever it fails with reaches the caller
// as the PlatformError that the media callers handle.
template <typename Work> auto mediaWork(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    auto asPlatformFailure = [work = std::move(work)]() mutable {
        try {
            return work();
        } catch (const PlatformError&) {
            throw;
        } catch (const AppError& error) {
            throw PlatformError(error.message());
        } catch (const std::exception& error) {
            throw PlatformError(QString::fromLocal8Bit(error.what()));
        }
    };
    co_return co_await offThread(std::move(asPlatformFailure));
}

} // namespace

// Each call below names its work before the co_await: GCC 12 destroys a
// temporary of a co_await expression twice.

QCoro::Task<QByteArray> readMediaFile(QString path, qint64 limit) {
    auto work = [path, limit] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw PlatformError(file.errorString());
        QByteArray bytes;
        if (limit < 0) {
            bytes = file.readAll();
        } else {
            // Read in blocks until the end, or until one byte past the limit.
            constexpr qint64 block = qint64(1) << 20;
            bytes.reserve(qsizetype(qMin(file.size(), limit + 1)));
            while (bytes.size() <= limit) {
                const QByteArray read = file.read(qMin(block, limit + 1 - bytes.size()));
                if (read.isEmpty())
                    break;
                bytes += read;
            }
        }
        if (file.error() != QFileDevice::NoError)
            throw PlatformError(file.errorString());
        return bytes;
    };
    co_return co_await mediaWork(std::move(work));
}

QCoro::Task<QString> mediaDigest(QByteArray bytes) {
    auto work = [bytes] { return sha256Hex(bytes); };
    co_return co_await mediaWork(std::move(work));
}

QCoro::Task<std::optional<QString>> mediaFileDigest(QString path) {
    auto work = [path] {
        const std::unique_ptr<QFile> file = openRegularFile(path);
        return file ? std::optional<QString>(sha256DeviceHex(*file)) : std::nullopt;
    };
    co_return co_await mediaWork(std::move(work));
}

QCoro::Task<> saveMediaFile(QString folder, QString name, QByteArray bytes, bool keepExisting) {
    auto work = [folder, name, bytes, keepExisting] {
        makeFolder(folder);
        const QString path = QDir(folder).filePath(name);
        if (keepExisting && isRegularFile(path))
            return true;
        replaceFile(path, bytes);
        return true;
    };
    co_await mediaWork(std::move(work));
}

QCoro::Task<> saveChosenFile(QString path, QByteArray bytes) {
    auto work = [path, bytes] {
        // QSaveFile writes through a link to the file it names and gives the
        // new file the permissions of the one it replaces.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw PlatformError(QStringLiteral("Cannot write %1: %2.").arg(path, file.errorString()));
        if (file.write(bytes) != bytes.size() || !file.commit())
            throw PlatformError(QStringLiteral("Cannot write %1: %2.").arg(path, file.errorString()));
        return true;
    };
    co_await mediaWork(std::move(work));
}
