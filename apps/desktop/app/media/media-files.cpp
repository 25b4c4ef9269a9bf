#include "media/media-files.h"

#include "foundation/errors.h"
#include "foundation/regular-file.h"
#include "foundation/sha256.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <optional>

namespace {

// What a worker yields: its result, or the message of the failure it met (an
// exception must not cross the thread through QFuture).
template <typename T> struct Outcome {
    std::optional<T> value;
    QString failure;
};

// Runs `work` on Qt's thread pool; its failure is raised here as PlatformError.
template <typename Work> auto offThread(Work work) -> QCoro::Task<decltype(work())> {
    using T = decltype(work());
    auto guarded = [work = std::move(work)]() -> Outcome<T> {
        try {
            return {work(), {}};
        } catch (const AppError& error) {
            return {std::nullopt, error.message()};
        } catch (const std::exception& error) {
            return {std::nullopt, QString::fromLocal8Bit(error.what())};
        }
    };
    QFuture<Outcome<T>> future = QtConcurrent::run(std::move(guarded));
    Outcome<T> outcome = co_await future;
    if (!outcome.value)
        throw PlatformError(outcome.failure);
    co_return std::move(*outcome.value);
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
    co_return co_await offThread(std::move(work));
}

QCoro::Task<QString> mediaDigest(QByteArray bytes) {
    auto work = [bytes] { return sha256Hex(bytes); };
    co_return co_await offThread(std::move(work));
}

QCoro::Task<std::optional<QString>> mediaFileDigest(QString path) {
    auto work = [path] {
        const std::unique_ptr<QFile> file = openRegularFile(path);
        return file ? std::optional<QString>(sha256DeviceHex(*file)) : std::nullopt;
    };
    co_return co_await offThread(std::move(work));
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
    co_await offThread(std::move(work));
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
    co_await offThread(std::move(work));
}
