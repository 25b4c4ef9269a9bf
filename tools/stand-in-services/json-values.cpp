#include "json-values.h"

QString jsonString(const Json& value) {
    if (!value.is_string())
        return {};
    const auto& text = value.get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool hasExactKeys(const Json& value, std::initializer_list<const char*> keys) {
    if (!value.is_object() || value.size() != keys.size())
        return false;
    for (const char* key : keys) {
        if (!value.contains(key))
            return false;
    }
    return true;
}

bool isWholeNumber(const Json& value, qint64 min, qint64 max) {
    return value.is_number_integer() && value.get<qint64>() >= min && value.get<qint64>() <= max;
}
