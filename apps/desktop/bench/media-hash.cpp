// How fast the media cache verifies its files, beside OpenSSL's own command.
//
//   media-hash [total MiB, default 1024]
//
// Fills a temporary working-media folder with media files of 25 MiB and smaller
// (random bytes, named by their digest), reads each once so that both sides
// read from the page cache, then materialises every file through MediaStore
// (all cache hits: each file read and hashed whole) and runs
// `openssl dgst -sha256` on the same files, three rounds each, and prints the
// best throughput of each and their ratio.

#include "media/media-store.h"
#include "foundation/sha256.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <qcoro/qcorotask.h>

namespace {

constexpr qint64 mebibyte = 1 << 20;
constexpr int rounds = 3;

// Sizes of the files, in turn: 25 MiB and smaller.
const qint64 fileSizes[] = {25 * mebibyte, 16 * mebibyte, 9 * mebibyte, 4 * mebibyte, 1 * mebibyte, 300 * 1024};

QByteArray randomBytes(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QCoro::Task<> materializeAll(MediaStore store, QStringList names) {
    for (const QString& name : names)
        co_await store.materialize(name);
}

double throughput(qint64 bytes, qint64 nanoseconds) {
    return double(bytes) / double(mebibyte) / (double(nanoseconds) / 1e9);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const qint64 total = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024) * mebibyte;
    QTemporaryDir cache;
    if (!cache.isValid() || total <= 0) {
        std::fprintf(stderr, "media-hash: no temporary folder, or a bad size\n");
        return 1;
    }

    QStringList names;
    QStringList paths;
    qint64 written = 0;
    for (int i = 0; written < total; ++i) {
        const QByteArray bytes = randomBytes(qMin(fileSizes[i % std::size(fileSizes)], total - written));
        const QString name = sha256Hex(bytes) + QStringLiteral(".jpg");
        QFile file(cache.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "media-hash: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        names << name;
        paths << file.fileName();
        written += bytes.size();
    }
    for (const QString& path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(8 * mebibyte).isEmpty()) {
            }
    }
    std::printf("%lld files, %.0f MiB in %s\n", qlonglong(names.size()), double(written) / mebibyte,
                qPrintable(cache.path()));

    const MediaStore store(QStringLiteral("benchmark"), Settings::build(), mediaStoreLimits(), cache.path());
    qint64 bestStore = std::numeric_limits<qint64>::max();
    qint64 bestOpenssl = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(materializeAll(store, names));
        bestStore = qMin(bestStore, timer.nsecsElapsed());

        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        timer.restart();
        openssl.start(QStringLiteral("openssl"), QStringList{QStringLiteral("dgst"), QStringLiteral("-sha256")} + paths);
        if (!openssl.waitForFinished(-1) || openssl.exitCode() != 0) {
            std::fprintf(stderr, "media-hash: openssl dgst failed (scripts/setup installs openssl)\n");
            return 1;
        }
        bestOpenssl = qMin(bestOpenssl, timer.nsecsElapsed());
    }

    const double storeRate = throughput(written, bestStore);
    const double opensslRate = throughput(written, bestOpenssl);
    std::printf("MediaStore::materialize (cache hits): %8.1f MiB/s\n", storeRate);
    std::printf("openssl dgst -sha256:                 %8.1f MiB/s\n", opensslRate);
    std::printf("ratio: %.2f (target: at least 0.80)\n", storeRate / opensslRate);
    return 0;
}
