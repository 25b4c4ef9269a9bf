#pragma once

#include "foundation/insertion-ordered-map.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <string_view>

// Documents and contracts are ordered JSON: key order survives a round trip,
// 3 and 3.0 stay apart, a copy is always deep, and a member is found in
// constant time however many the object holds.
using Json = nlohmann::basic_json<InsertionOrderedMap>;

// How deep outside JSON may nest: a text that opens this many arrays or objects
// inside one another is refused before any value is built, so no value below
// the top sits deeper than this many levels and nothing recursive (a copy, an
// encoding, a comparison) ever meets a deeper one.
inline constexpr int jsonNestingLimit = 512;

// Strict parse of UTF-8 JSON text. Invalid UTF-8 or JSON, and a text nested as
// deep as jsonNestingLimit, raise FormatError. This is the one way outside bytes
// become Json.
Json parseJson(const QByteArray& utf8);
// Compact JSON text in UTF-8, non-ASCII characters written as they are.
QByteArray encodeJson(const Json& value);

// Text conversions at the boundary between QString and JSON.
Json jsonText(const QString& text);
QString toQString(const std::string& utf8);
// The text of a JSON string; an empty text for anything else.
QString textOf(const Json& value);
// The value is the JSON text `text` (compared without making a Json of it).
bool textEquals(const Json& value, std::string_view text);
// The member `key` of an object, or null when absent or when `object` is not an object.
const Json& member(const Json& object, const char* key);

// For a loop that reads the members of many objects, one after the other,
// parsed long before and gone from the processor's cache: called at the item
// `at` of the `count` items from `items`, it asks the processor (a hint,
// which reads and changes nothing of the items' values) to bring in the
// members of the next item and the head of the one after, so that they arrive
// while the loop reads this one. Items that are not objects are passed over.
inline void prefetchAhead(const Json* items, std::size_t count, std::size_t at) {
    if (at + 2 < count) {
        if (const Json::object_t* later = items[at + 2].get_ptr<const Json::object_t*>())
            __builtin_prefetch(later);
    }
    if (at + 1 < count) {
        if (const Json::object_t* next = items[at + 1].get_ptr<const Json::object_t*>())
            next->prefetch();
    }
}
