#pragma once

#include "website-editor/shared-pages/media/photo-converter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for heif-convert and heif-info: two small programs in a folder of
// their own. The converter records its arguments and then writes the picture
// set here to its second argument and exits with 0, or exits with the exit
// code set here without writing anything. With several images it writes
// "photo-1.jpg", "photo-2.jpg", ... beside its output instead, as heif-convert
// does, and heif-info prints the listing set here.
class FakePhotoConverter {
  public:
    explicit FakePhotoConverter(QByteArray jpeg = smallJpeg());

    // The converter to hand to the code under test.
    PhotoConverter converter() const;

    void setExitCode(int code);
    // Converted pictures of a file of several images, and what heif-info lists for it.
    void setSeveralImages(const QList<QByteArray>& images, const QByteArray& info);

    // Each conversion's arguments, oldest first.
    QList<QStringList> runs() const;

    // A JPEG of a few pixels.
    static QByteArray smallJpeg();

  private:
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QTemporaryDir m_dir;
};
