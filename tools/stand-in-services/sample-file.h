#pragma once

#include "json-values.h"

#include <QString>
#include <stdexcept>

// The failure of a sample file: "The sample file <path> <what>."
std::runtime_error sampleFileError(const QString& path, const char* what);

// The JSON of the sample file `name` in `sampleDir`; `path` gets its path for
// later messages. Throws sampleFileError when it cannot be read or is not JSON.
Json readSampleFile(const QString& sampleDir, const char* name, QString& path);
