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
