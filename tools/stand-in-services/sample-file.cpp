#include "sample-file.h"

#include <QDir>
#include <QFile>

std::runtime_error sampleFileError(const QString& path, const char* what) {
    return std::runtime_error("The sample file " + path.toStdString() + " " + what + ".");
}

Json readSampleFile(const QString& sampleDir, const char* name, QString& path) {
    path = QDir(sampleDir).filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw sampleFileError(path, "cannot be read");
    const QByteArray bytes = file.readAll();
    Json sample = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (sample.is_discarded())
        throw sampleFileError(path, "is not valid JSON");
    return sample;
}
