#include "foundation/sha256.h"

#include "foundation/errors.h"

#include <QFile>
#include <QLibrary>
#include <memory>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

namespace {

// Reads of 1 MiB keep the system calls few while the block stays in the cache.
constexpr qint64 fileBlockBytes = 1 << 20;

// The digest functions of libcrypto, which is loaded when the first digest is
// made rather than with the console: mapping and relocating it costs every
// start a few milliseconds before the first window, and no digest is made
// before that window is shown. All null when the library cannot be loaded.
struct Crypto {
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) finish = nullptr;
};

template <class Function> void resolve(QLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.resolve(name));
}

// Loaded once, by the first thread to ask; the library stays for the process.
const Crypto& crypto() {
    static const Crypto loaded = [] {
        QLibrary library(QStringLiteral("crypto"), OPENSSL_SHLIB_VERSION);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        Crypto functions;
        if (!library.load())
            return functions;
        resolve(library, "EVP_MD_CTX_new", functions.newContext);
        resolve(library, "EVP_MD_CTX_free", functions.freeContext);
        resolve(library, "EVP_sha256", functions.sha256);
        resolve(library, "EVP_DigestInit_ex", functions.init);
        resolve(library, "EVP_DigestUpdate", functions.update);
        resolve(library, "EVP_DigestFinal_ex", functions.finish);
        if (!functions.newContext || !functions.freeContext || !functions.sha256 || !functions.init ||
            !functions.update || !functions.finish)
            return Crypto();
        return functions;
    }();
    return loaded;
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { crypto().freeContext(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

DigestContext startDigest() {
    const Crypto& functions = crypto();
    if (!functions.newContext)
        throw PlatformError(QStringLiteral("SHA-256 is not available."));
    DigestContext context(functions.newContext());
    if (!context || functions.init(context.get(), functions.sha256(), nullptr) != 1)
        throw PlatformError(QStringLiteral("SHA-256 is not available."));
    return context;
}

void addToDigest(EVP_MD_CTX* context, const void* data, std::size_t size) {
    if (crypto().update(context, data, size) != 1)
        throw PlatformError(QStringLiteral("SHA-256 failed."));
}

QString finishDigest(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (crypto().finish(context, digest, &length) != 1)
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
