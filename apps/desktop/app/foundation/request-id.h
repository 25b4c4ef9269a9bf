#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A source of random bytes; the default draws from the system's secure generator.
using RandomBytes = std::function<QByteArray(int count)>;
QByteArray secureRandomBytes(int count);

// Microseconds since the Unix epoch by the system clock: the stamp of the ids
// made from the time ("question-…", "link-…", "tarnwick-deployment-…").
qint64 systemMicroseconds();

// A version 4 UUID in lower-case hexadecimal groups of 8-4-4-4-12, made from 16
// random bytes (byte 6 gets version 4, byte 8 the variant bits 10). A source that gives
// fewer than 16 bytes raises StateError.
QString newRequestId(const RandomBytes& random = secureRandomBytes);
