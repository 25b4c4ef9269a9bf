/*
 * Loads one JSON file in the constructor and hands out checked pieces of it: a caller takes the
 * objects of a list from entries() and can pass each to text() for its strings. A check that fails
 * throws what failure() builds, so the message carries the path.
 */
#include "sample-file.h"

#include <QDir>
#include <QFile>

SampleFile::SampleFile(const QString& sampleDir, const char* name)
    : m_path(QDir(sampleDir).filePath(QString::fromLatin1(name))) {
    // m_path is already set when the body runs, which the throws below need, as failure() puts it
    // in the message.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw failure("cannot be read");
    const QByteArray bytes = file.readAll();
    try {
        m_json = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& e) {
        throw failure(std::string("is not valid JSON: ") + e.what());
    }
}

QList<Json> SampleFile::entries(const char* key) const {
    // The order matters: the key is looked up only in an object, and indexed only once it is known
    // to exist.
    if (!m_json.is_object() || !m_json.contains(key) || !m_json[key].is_array())
        throw failure(std::string("has no \"") + key + "\" list");
    QList<Json> entries;
    for (const Json& entry : m_json[key]) {
        if (!entry.is_object())
            throw failure(std::string("has an entry in \"") + key + "\" that is not an object");
        entries.append(entry);
    }
    return entries;
}

QString SampleFile::text(const Json& entry, const char* key) const {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        throw failure(std::string("has an entry without the text \"") + key + "\"");
    return jsonString(*it);
}

std::runtime_error SampleFile::failure(const std::string& what) const {
    return std::runtime_error("The sample file " + m_path.toStdString() + " " + what + ".");
}
