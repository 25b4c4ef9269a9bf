// How fast the media cache verifies its files, beside the fastest plain
// digest of the same files in the same process.
//
//   media-hash [total MiB, default 1024] [rounds, default 10]
//
// Fills a temporary working-media folder with media files of 25 MiB and smaller
// (random bytes, named by their digest), reads each once so that both sides
// read from the page cache, then, in turns, materialises every file through
// MediaStore (all cache hits: each file read and hashed whole) and digests
// every file with OpenSSL's EVP SHA-256 (the floor: no process start on either
// side), at least ten rounds each, and prints each side's throughput as the
// median of its rounds with their spread, and the ratio of the medians
// (target: at least 0.8). The floor is a true least: in each round it is the
// fastest of three plain ways, each file read by read(2) in blocks of 1 MiB
// on this thread, the same on a worker thread of Qt's pool (where the store
// hashes), and each file mapped whole (mmap) and digested in one call; so no
// way of the console's can beat it by where or how it reads.

#include "bench-figures.h"
#include "foundation/sha256.h"
#include "website-editor/shared-pages/media/media-store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <fcntl.h>
#include <openssl/evp.h>
#include <qcoro/qcorotask.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 mebibyte = 1 << 20;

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

// One plain way of the floor: each file read with read(2) in blocks of 1 MiB,
// or mapped whole, into one EVP SHA-256 digest.
bool digestAll(const QStringList& paths, bool mapped) {
    std::vector<unsigned char> block(mapped ? 0 : mebibyte);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool done = context != nullptr;
    for (const QString& path : paths) {
        const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        done = done && file >= 0 && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
        if (mapped) {
            struct stat status {};
            done = done && ::fstat(file, &status) == 0;
            const std::size_t size = done ? std::size_t(status.st_size) : 0;
            void* bytes = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0) : nullptr;
            done = done && bytes != MAP_FAILED && (size == 0 || EVP_DigestUpdate(context, bytes, size) == 1);
            if (bytes && bytes != MAP_FAILED)
                ::munmap(bytes, size);
        } else {
            ssize_t got = 0;
            while (done && (got = ::read(file, block.data(), block.size())) > 0)
                done = EVP_DigestUpdate(context, block.data(), std::size_t(got)) == 1;
            done = done && got == 0;
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        done = done && EVP_DigestFinal_ex(context, digest, &length) == 1;
        if (file >= 0)
            ::close(file);
    }
    EVP_MD_CTX_free(context);
    return done;
}

// The floor of one round: the least time of the three plain ways, in nanoseconds; -1 when one failed.
qint64 floorNanoseconds(const QStringList& paths) {
    qint64 least = -1;
    for (int way = 0; way < 3; ++way) {
        QElapsedTimer timer;
        timer.start();
        const bool done = way == 1 ? QtConcurrent::run([&paths] { return digestAll(paths, false); }).result()
                                   : digestAll(paths, way == 2);
        const qint64 took = timer.nsecsElapsed();
        if (!done)
            return -1;
        least = least < 0 ? took : std::min(least, took);
    }
    return least;
}

double throughput(qint64 bytes, qint64 nanoseconds) {
    return double(bytes) / double(mebibyte) / (double(nanoseconds) / 1e9);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const qint64 total = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024) * mebibyte;
    const int rounds = std::max(10, argc > 2 ? QByteArray(argv[2]).toInt() : 10);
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
    std::vector<double> storeRates;
    std::vector<double> floorRates;
    for (int round = 0; round < rounds; ++round) {
        // Which goes first changes every round.
        for (int side = 0; side < 2; ++side) {
            QElapsedTimer timer;
            timer.start();
            if ((side + round) % 2 == 0) {
                QCoro::waitFor(materializeAll(store, names));
                storeRates.push_back(throughput(written, timer.nsecsElapsed()));
            } else {
                const qint64 least = floorNanoseconds(paths);
                if (least < 0) {
                    std::fprintf(stderr, "media-hash: the plain digest failed\n");
                    return 1;
                }
                floorRates.push_back(throughput(written, least));
            }
        }
    }

    std::printf("%d rounds each, in turns; median (least to most):\n", rounds);
    printRatioLine("MediaStore::materialize (cache hits) / EVP SHA-256 of the same files, the fastest way",
                   figureOf(storeRates),
                   figureOf(floorRates), "MiB/s", 0.8, true);
    return 0;
}
