/*
 * Writes two shell scripts into a temporary folder, along with the small files that steer them.
 * The setters only rewrite those files, and the scripts read them at each run, so a change applies
 * from the next run on. Each conversion leaves a run-* file behind, which runs() reads back. The
 * scripts contain the folder's path, so they work only while this object lives.
 */
#include "support/fake-photo-converter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// Single quotes around `text` for the programs below (the folder's path holds none).
QByteArray quoted(const QString& text) {
    return '\'' + text.toUtf8() + '\'';
}

} // namespace

FakePhotoConverter::FakePhotoConverter(QByteArray jpeg) {
    const QByteArray dir = quoted(m_dir.path());
    writeFile(QStringLiteral("output.jpg"), jpeg);
    setExitCode(0);
    // Arguments are logged before the exit code is checked, so failed runs are recorded too. The
    // second argument is the output path: for "/tmp/x/out.jpg" the script writes that file, or
    // /tmp/x/photo-1.jpg and so on when "several" exists.
    writeFile(QStringLiteral("heif-convert"),
              "#!/bin/sh\n"
              "dir=" + dir + "\n"
              "printf '%s\\n' \"$@\" > \"$dir/run-$(date +%s%N)\"\n"
              "code=$(cat \"$dir/exit-code\")\n"
              "[ \"$code\" = 0 ] || exit \"$code\"\n"
              "if [ -d \"$dir/several\" ]; then cp \"$dir\"/several/* \"$(dirname \"$2\")/\";\n"
              "else cp \"$dir/output.jpg\" \"$2\"; fi\n");
    // The info file exists only after setSeveralImages(); until then cat fails and so does the
    // program.
    writeFile(QStringLiteral("heif-info"), "#!/bin/sh\ncat " + dir + "/info\n");
    // Newly written files aren't executable, so this has to follow both writes.
    for (const char* program : {"heif-convert", "heif-info"})
        QFile::setPermissions(m_dir.filePath(QLatin1String(program)),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

PhotoConverter FakePhotoConverter::converter() const {
    return PhotoConverter{m_dir.filePath(QStringLiteral("heif-convert")), m_dir.filePath(QStringLiteral("heif-info"))};
}

void FakePhotoConverter::setExitCode(int code) {
    writeFile(QStringLiteral("exit-code"), QByteArray::number(code));
}

void FakePhotoConverter::setSeveralImages(const QList<QByteArray>& images, const QByteArray& info) {
    // The folder's existence alone switches the script to several images, and it must exist before
    // writeFile() can put pictures in it.
    QDir(m_dir.path()).mkdir(QStringLiteral("several"));
    for (qsizetype i = 0; i < images.size(); ++i)
        writeFile(QStringLiteral("several/photo-%1.jpg").arg(i + 1), images[i]);
    writeFile(QStringLiteral("info"), info);
}

QList<QStringList> FakePhotoConverter::runs() const {
    QList<QStringList> result;
    const QDir dir(m_dir.path());
    // The names end in a nanosecond time, so sorting by name gives the order of the runs.
    for (const QString& name : dir.entryList({QStringLiteral("run-*")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            result.append(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    }
    return result;
}

QByteArray FakePhotoConverter::smallJpeg() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Replaces the whole file; a failure ends the test process.
void FakePhotoConverter::writeFile(const QString& name, const QByteArray& bytes) const {
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("Cannot write the fake photo converter's %s.", qPrintable(name));
}
