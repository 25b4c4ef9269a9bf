#include "foundation/json.h"

#include "foundation/errors.h"

#include <QStringDecoder>

namespace {

// One pass over the text: arrays and objects opened outside of JSON texts
// (strings) must stay below the limit. Broken nesting is left to the parser.
void checkNesting(const QByteArray& utf8) {
    int depth = 0;
    bool inText = false;
    const char* const end = utf8.constEnd();
    for (const char* c = utf8.constBegin(); c != end; ++c) {
        if (inText) {
            if (*c == '\\' && c + 1 != end)
                ++c; // the escaped character cannot end the text
            else if (*c == '"')
                inText = false;
            continue;
        }
        switch (*c) {
        case '"':
            inText = true;
            break;
        case '[':
        case '{':
            if (++depth >= jsonNestingLimit)
                throw FormatError(
                    QStringLiteral("JSON nested %1 levels deep or more.").arg(jsonNestingLimit));
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
}

} // namespace

Json parseJson(const QByteArray& utf8) {
    checkNesting(utf8);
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
