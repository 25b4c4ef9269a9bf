#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <memory>

// Files of folders the console keeps (the working-media cache), read and
// written only as regular files: a link is never followed at the file's own
// name, and a FIFO, a device or a folder under that name is never opened, so
// no entry put there can make a read hang, read endless bytes or go outside
// the folder, and no write can land elsewhere. Failures of the file system
// are raised as PlatformError with the system's own reason ("No space left on
// device"). Safe to call from any thread.

// The system's description of the error number `errorNumber`.
QString systemReason(int errorNumber);

// Whether the entry at `path` is a regular file; the entry itself is looked at, not what a link names.
bool isRegularFile(const QString& path);

// The regular file at `path`, open for reading; none when there is no entry
// of that name or it is anything else (a link, a folder, a device, a FIFO),
// found without waiting on it. Another failure (no permission) raises PlatformError.
std::unique_ptr<QFile> openRegularFile(const QString& path);

// Makes `folder` and its missing parents.
void makeFolder(const QString& folder);

// Puts `bytes` at `path` as a new regular file: they are written to a new
// file beside it and flushed to disk, and that file is renamed over the entry,
// so the entry itself is replaced (a link, not the file it names; a FIFO, a
// device) and no reader ever finds a partial file there. A folder of that name
// is left as it is, and the write fails ("Is a directory").
void replaceFile(const QString& path, QByteArrayView bytes);
