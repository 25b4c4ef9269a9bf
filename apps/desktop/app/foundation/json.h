#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

// Documents and contracts are ordered JSON: key order survives a round trip,
// 3 and 3.0 stay apart, and a copy is always deep.
using Json = nlohmann::ordered_json;

// Strict parse of UTF-8 JSON text. Invalid UTF-8 or JSON raises FormatError.
Json parseJson(const QByteArray& utf8);
// Compact JSON text in UTF-8, non-ASCII characters written as they are.
QByteArray encodeJson(const Json& value);

// Text conversions at the boundary between QString and JSON.
Json jsonText(const QString& text);
QString toQString(const std::string& utf8);
// The text of a JSON string; an empty text for anything else.
QString textOf(const Json& value);
// The member `key` of an object, or null when absent or when `object` is not an object.
const Json& member(const Json& object, const char* key);
