/*
 * Reads JSON values as text and tests their shape, so callers can check a request or a sample
 * entry before using it. The text tests go through jsonString, which turns a value that is not a
 * string into empty text; a test that could accept empty text therefore also asks for the type
 * itself.
 */
#include "json-values.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>

QString jsonString(const Json& value) {
    if (!value.is_string())
        return {};
    const auto& text = value.get_ref<const std::string&>();
    // A byte order mark at the start is a character of the text (QString::fromUtf8 would drop it).
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text.data(), qsizetype(text.size())));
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
    // The type test comes first because get would throw on a string or an object.
    return value.is_number_integer() && value.get<qint64>() >= min && value.get<qint64>() <= max;
}

bool isIdentity(const Json& value) {
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-]{1,120}\\z"));
    return value.is_string() && pattern.match(jsonString(value)).hasMatch();
}

bool isTrimmedText(const Json& value, qsizetype minLength, qsizetype maxLength) {
    const QString text = jsonString(value);
    // QChar::isSpace does not count U+FEFF as white space, so it is added by hand.
    const auto isSpace = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    return value.is_string() && text.size() >= minLength && text.size() <= maxLength &&
           (text.isEmpty() || (!isSpace(text.front()) && !isSpace(text.back())));
}

bool isDayDate(const Json& value) {
    const QString text = jsonString(value);
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Formatting the day again and comparing demands the exact spelling, zeros included.
    return day.isValid() && day.year() >= 2000 && day.year() <= 2099 &&
           day.toString(QStringLiteral("yyyy-MM-dd")) == text;
}
