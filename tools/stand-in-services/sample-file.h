#pragma once

#include "json-values.h"

#include <QList>
#include <QString>
#include <stdexcept>
#include <string>

// One file of the sample folder, read whole as JSON when made. Its failures
// name the file: "The sample file <path> <what>."
class SampleFile {
  public:
    // Reads `name` in `sampleDir`; throws failure() when it cannot be read or is not JSON.
    SampleFile(const QString& sampleDir, const char* name);

    const Json& json() const { return m_json; }
    // The objects of the list `key` of the file's top object.
    QList<Json> entries(const char* key) const;
    // The non-empty text `key` of an entry.
    QString text(const Json& entry, const char* key) const;

    std::runtime_error failure(const std::string& what) const;

  private:
    QString m_path;
    Json m_json;
};
