#pragma once

#include "foundation/json.h"

#include <QString>
#include <QStringList>

// JSON Patch operations for tests that change one part of a valid document.

// `text` as JSON text, quotes and all.
inline QString jsonString(const QString& text) {
    return QString::fromUtf8(encodeJson(jsonText(text)));
}

// Adds or replaces the member at `pointer` with `value` (JSON text).
inline QString set(const QString& pointer, const QString& value) {
    return QStringLiteral(R"({"op": "add", "path": "%1", "value": %2})").arg(pointer, value);
}

// Removes the member at `pointer`.
inline QString removed(const QString& pointer) {
    return QStringLiteral(R"({"op": "remove", "path": "%1"})").arg(pointer);
}

// `base` with the operations applied.
inline Json patched(const Json& base, const QStringList& operations) {
    return base.patch(parseJson((QLatin1Char('[') + operations.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8()));
}
