#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

// File work of the media cache and its imports, run on a worker thread so that
// reading, hashing and writing large media never holds up the window. Each
// failure of the file system is raised as PlatformError with the system's
// description.

// The bytes of the file at `path`; with a `limit` (not negative) at most that
// many bytes and one more, so that a caller refuses a file over its limit
// without reading it whole: a device that reports no size (such as /dev/zero)
// or a file that grows while it is read never fills memory.
QCoro::Task<QByteArray> readMediaFile(QString path, qint64 limit = -1);

// The lower-case hexadecimal SHA-256 of `bytes`.
QCoro::Task<QString> mediaDigest(QByteArray bytes);

// The lower-case hexadecimal SHA-256 of the file at `path`, read in large blocks.
QCoro::Task<QString> mediaFileDigest(QString path);

// Writes `bytes` as the file `name` in `folder` (made with its parents when
// missing) through a QSaveFile, flushed to disk before it takes the name, so
// that no interrupted or concurrent write leaves a partial file under it. With
// `keepExisting` a file already of that name is left as it is.
QCoro::Task<> saveMediaFile(QString folder, QString name, QByteArray bytes, bool keepExisting);
