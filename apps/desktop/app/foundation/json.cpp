#include "foundation/json.h"

#include "foundation/errors.h"

#include <QStringDecoder>
#include <algorithm>
#include <charconv>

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

// A text written as it stands between quotes: ASCII without quote, backslash
// or control characters, which the encoder would escape.
bool isPlainText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
}

void appendText(std::string& out, std::string_view text) {
    if (isPlainText(text)) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    // Escapes and the check of the UTF-8 are the library's.
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::strict);
}

// Writes `value` as the library's compact dump does, byte for byte, writing
// plain texts, whole numbers and the structure itself, and leaving the rest
// (escapes, fractions) to the library.
void appendJson(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
            if (!first)
                out += ',';
            first = false;
            appendText(out, key);
            out += ':';
            appendJson(out, member);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& item : value.get_ref<const Json::array_t&>()) {
            if (!first)
                out += ',';
            first = false;
            appendJson(out, item);
        }
        out += ']';
        return;
    }
    case Json::value_t::string:
        appendText(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
        char digits[24];
        const auto written = value.is_number_unsigned()
                                 ? std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>())
                                 : std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>());
        out.append(digits, written.ptr);
        return;
    }
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::null:
        out += "null";
        return;
    default:
        out += value.dump(-1, ' ', false, Json::error_handler_t::strict);
        return;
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
    // Written into a standard string, whose appends are inlined (QByteArray's
    // are calls into Qt), with room for a usual record from the start.
    std::string text;
    if (value.is_structured())
        text.reserve(1024);
    appendJson(text, value);
    return QByteArray(text.data(), qsizetype(text.size()));
}

Json jsonText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Json(std::string(utf8.constData(), size_t(utf8.size())));
}

QString toQString(const std::string& utf8) {
    // QString::fromUtf8 drops a byte order mark at the start; here it is a
    // character of the text like any other (and white space to the trimming rules).
    std::string_view rest(utf8);
    qsizetype marks = 0;
    while (rest.starts_with("\xEF\xBB\xBF")) {
        rest.remove_prefix(3);
        ++marks;
    }
    QString text = QString::fromUtf8(rest.data(), qsizetype(rest.size()));
    if (marks > 0)
        text.prepend(QString(marks, QChar(0xFEFF)));
    return text;
}

QString textOf(const Json& value) {
    return value.is_string() ? toQString(value.get_ref<const std::string&>()) : QString();
}

bool textEquals(const Json& value, std::string_view text) {
    return value.is_string() && value.get_ref<const std::string&>() == text;
}

const Json& member(const Json& object, const char* key) {
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}
