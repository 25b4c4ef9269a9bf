/*
 * Builds request ids from random bytes and reads the system clock in microseconds. The random
 * source is passed in, so its length is checked before bytes are indexed.
 */
#include "foundation/request-id.h"

#include "foundation/errors.h"

#include <QList>
#include <QRandomGenerator>
#include <chrono>

QByteArray secureRandomBytes(int count) {
    // Rounded up to whole 32-bit words: 16 bytes take 4 words, 5 take 2, and the copy below drops
    // the surplus.
    QList<quint32> words((count + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.constData()), count);
}

qint64 systemMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QString newRequestId(const RandomBytes& random) {
    QByteArray bytes = random(16);
    if (bytes.size() < 16)
        throw StateError(QStringLiteral("The random source gave too few bytes for a request id."));
    bytes.truncate(16);
    // Keeps the low four bits and sets the high ones: 0xFF becomes 0x4F.
    bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);
    const QByteArray hex = bytes.toHex();
    return QString::fromLatin1(hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) +
                               '-' + hex.mid(20, 12));
}
