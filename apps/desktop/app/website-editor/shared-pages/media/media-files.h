#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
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

// The lower-case hexadecimal SHA-256 of the regular file at `path`, read in
// large blocks; none when no regular file is there (nothing, or a link, a
// folder, a device or a FIFO, which is not opened: foundation/regular-file.h).
QCoro::Task<std::optional<QString>> mediaFileDigest(QString path);

// Writes `bytes` as the file `name` in `folder` (made with its parents when
// missing): a new file, flushed to disk, takes the name (replaceFile), so that
// no interrupted or concurrent write leaves a partial file under it and an
// entry of that name that is not a regular file is replaced itself, never
// written through (a folder of that name fails the write). With `keepExisting`
// a regular file already of that name is left as it is.
QCoro::Task<> saveMediaFile(QString folder, QString name, QByteArray bytes, bool keepExisting);

// Writes `bytes` to the file a user chose in a save dialog, as the user expects
// of one: a link chosen is written through to the file it names, a file
// replaced keeps its permissions, and the bytes go to a new file beside it,
// flushed to disk, that then takes its name, so a failed write leaves the
// old file whole. A folder of that name fails the write.
QCoro::Task<> saveChosenFile(QString path, QByteArray bytes);
