#include "foundation/sha256.h"

#include "foundation/errors.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>

namespace {

// Reads of 1 MiB keep the system calls few while the block stays in the cache.
constexpr qint64 fileBlockBytes = 1 << 20;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

DigestContext startDigest() {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw PlatformError(QStringLiteral("SHA-256 is not available."));
    return context;
}

void addToDigest(EVP_MD_CTX* context, const void* data, std::size_t size) {
    if (EVP_DigestUpdate(context, data, size) != 1)
        throw PlatformError(QStringLiteral("SHA-256 failed."));
}

QString finishDigest(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1)
        throw PlatformError(QStringLiteral("SHA-256 failed."));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace

QString sha256Hex(QByteArrayView bytes) {
    const DigestContext context = startDigest();
    addToDigest(context.get(), bytes.data(), std::size_t(bytes.size()));
    return finishDigest(context.get());
}

QString sha256FileHex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(file.errorString());
    return sha256DeviceHex(file);
}

QString sha256DeviceHex(QIODevice& device) {
    const DigestContext context = startDigest();
    QByteArray block(fileBlockBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 read = device.read(block.data(), fileBlockBytes);
        if (read < 0)
            throw PlatformError(device.errorString());
        if (read == 0)
            break;
        addToDigest(context.get(), block.constData(), std::size_t(read));
    }
    return finishDigest(context.get());
}
