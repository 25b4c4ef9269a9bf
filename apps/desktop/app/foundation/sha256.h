#pragma once

#include <QByteArrayView>
#include <QString>

class QIODevice;

// SHA-256 through OpenSSL's libcrypto (EVP), in lower-case hexadecimal: 64
// characters. Every digest of a medium or a site file is made here; it runs
// several times faster than QCryptographicHash. The library is loaded by the
// first digest, not with the console.

// The digest of `bytes`.
QString sha256Hex(QByteArrayView bytes);

// The digest of the file at `path`, read in large blocks rather than whole.
// Throws PlatformError with the system's description when it cannot be read.
// Safe to call from any thread.
QString sha256FileHex(const QString& path);

// The digest of what is left to read of `device`, read in large blocks.
// Throws PlatformError with the device's description when a read fails.
QString sha256DeviceHex(QIODevice& device);
