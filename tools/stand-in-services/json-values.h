#pragma once

#include <QString>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// The text of a JSON string; empty for any other value.
QString jsonString(const Json& value);
// True when `value` is an object with exactly these keys, in any order.
bool hasExactKeys(const Json& value, std::initializer_list<const char*> keys);
// True when `value` is a JSON integer from `min` to `max`.
bool isWholeNumber(const Json& value, qint64 min, qint64 max = std::numeric_limits<qint64>::max());
// A text of one to 120 of A-Z, a-z, 0-9, "_" and "-": the identities of trips and their records.
bool isIdentity(const Json& value);
// A text without leading or trailing white space (Unicode White_Space and U+FEFF)
// whose length in UTF-16 code units lies within [minLength, maxLength].
bool isTrimmedText(const Json& value, qsizetype minLength, qsizetype maxLength);
// A text "20YY-MM-DD" that names a real day (2025-02-30 is none).
bool isDayDate(const Json& value);
