#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

// File work of the media cache and its imports, run on a worker thread so that
// reading, hashing and writing large media never holds up the window. Each
// failure of the file system is raised as PlatformError with the system's
// description.

// The bytes of the file at `path`.
QCoro::Task<QByteArray> readMediaFile(QString path);

// The lower-case hexadecimal SHA-256 of `bytes`.
QCoro::Task<QString> mediaDigest(QByteArray bytes);

// The lower-case hexadecimal SHA-256 of the file at `path`, read in large blocks.
QCoro::Task<QString> mediaFileDigest(QString path);

// Writes `bytes` as the file `name` in `folder` (made with its parents when
// missing) through a QSaveFile, flushed to disk before it takes the name, so
// that no interrupted or concurrent write leaves a partial file under it. With
// `keepExisting` a file already of that name is left as it is.
QCoro::Task<> saveMediaFile(QString folder, QString name, QByteArray bytes, bool keepExisting);
