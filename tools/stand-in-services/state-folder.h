#pragma once

#include "json-values.h"

#include <QString>

// Where the stand-ins keep what was saved between runs (--state FOLDER). Each
// kept file has the form of its sample file, so it is read the same way; a
// file not kept yet is read from the sample. Without a folder nothing is kept
// and every run starts from the sample.
class StateFolder {
  public:
    StateFolder() = default;
    // Uses `path`, creating it when missing; throws std::runtime_error when it cannot be made.
    explicit StateFolder(const QString& path);

    // The folder to read `name` from: this one when it holds the file, else `sampleDir`.
    QString sourceOf(const QString& sampleDir, const char* name) const;
    // Replaces the kept `name` with `value` whole (a crash leaves the old file or
    // the new one, never half of one); true when written or when nothing is kept.
    bool keep(const char* name, const Json& value) const;

  private:
    QString m_path;
};
