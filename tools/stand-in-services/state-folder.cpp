/*
 * Picks the folder a named file is read from and writes the file back as indented JSON. An empty
 * m_path, left by the default constructor, turns keeping off: sourceOf() then gives the sample
 * folder and keep() reports success without writing.
 */
#include "state-folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

StateFolder::StateFolder(const QString& path) : m_path(QDir(path).absolutePath()) {
    if (!QDir().mkpath(m_path))
        throw std::runtime_error("The state folder " + m_path.toStdString() + " cannot be made.");
}

QString StateFolder::sourceOf(const QString& sampleDir, const char* name) const {
    if (!m_path.isEmpty() && QFileInfo::exists(QDir(m_path).filePath(QString::fromLatin1(name))))
        return m_path;
    return sampleDir;
}

bool StateFolder::keep(const char* name, const Json& value) const {
    if (m_path.isEmpty())
        return true;
    QSaveFile file(QDir(m_path).filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = value.dump(2) + '\n';
    // A failed write needs no test here: QSaveFile remembers it, and commit() then returns false
    // and leaves the old file in place.
    file.write(text.data(), qint64(text.size()));
    return file.commit();
}
