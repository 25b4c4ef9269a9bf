#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Turns a HEIC or HEIF photo into a JPEG with libheif's heif-convert (Debian's
// libheif-examples), the Linux counterpart of the macOS photo converter. The
// photo is written as "source.<extension>" into a new temporary folder whose
// name begins with the caller's prefix, converted into "photo.jpg" beside it,
// and the folder is removed again in every path. The program gets an argument
// list with those two paths only, never a shell or the user's file name.
//
// For a file of several images heif-convert writes "photo-1.jpg",
// "photo-2.jpg", ... instead; the primary image (as heif-info marks it, listed
// in the same order) then becomes "photo.jpg", so the result is always the
// photo that the file shows.
struct PhotoConverter {
    QString convertProgram = QStringLiteral("/usr/bin/heif-convert");
    QString infoProgram = QStringLiteral("/usr/bin/heif-info");

    // The JPEG bytes of the photo, or none when the conversion failed (the
    // program ended with another exit code than 0, crashed, ran past two minutes
    // or left no picture). A program that cannot start, or a file of the
    // temporary folder that cannot be written or read, raises PlatformError.
    QCoro::Task<std::optional<QByteArray>> toJpeg(QByteArray photo, QString extension,
                                                   QString folderPrefix) const;
};
