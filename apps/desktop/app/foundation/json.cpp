#include "foundation/json.h"

#include "foundation/errors.h"

#include <QStringDecoder>

Json parseJson(const QByteArray& utf8) {
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const Json::exception& e) {
        throw FormatError(QString::fromUtf8(e.what()));
    }
}

QByteArray encodeJson(const Json& value) {
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::strict);
    return QByteArray(text.data(), qsizetype(text.size()));
}

Json jsonText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Json(std::string(utf8.constData(), size_t(utf8.size())));
}

QString toQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString textOf(const Json& value) {
    return value.is_string() ? toQString(value.get_ref<const std::string&>()) : QString();
}

const Json& member(const Json& object, const char* key) {
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}
