/*
 * Decides whether a text or JSON value has the form of an identity or timestamp used in trip
 * finance. The UUID checks all go through isUuid and differ only in whether upper-case hexadecimal
 * is accepted, while the others rest on shared helpers.
 */
#include "website-editor/trips/trip-finance-identities.h"

#include "foundation/contract.h"

namespace {

bool isHexDigit(char c, bool anyCase) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (anyCase && c >= 'A' && c <= 'F');
}

// 8-4-4-4-12 hexadecimal digits, the version digit 1 to 8 and the variant digit 8, 9, a or b.
bool isUuid(std::string_view text, bool anyCase) {
    // The fixed length makes the reads of positions 14 and 19 below valid: 32 digits and four
    // hyphens give the 36.
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!isHexDigit(c, anyCase)) {
            return false;
        }
    }
    const char variant = text[19];
    return text[14] >= '1' && text[14] <= '8' &&
           (variant == '8' || variant == '9' || variant == 'a' || variant == 'b' ||
            (anyCase && (variant == 'A' || variant == 'B')));
}

} // namespace

bool isTripIdentity(const QString& text) {
    return isRecordIdentity(std::string_view(text.toStdString()));
}

bool isLowerCaseIdentity(const QString& text) {
    return isUuid(text.toStdString(), false);
}

bool isLowerCaseIdentity(std::string_view utf8) {
    return isUuid(utf8, false);
}

bool isLowerCaseIdentity(const Json& value) {
    // The type test must come first, because get_ref throws on a value that is not a string.
    return value.is_string() && isUuid(value.get_ref<const std::string&>(), false);
}

bool isAnyCaseIdentity(const QString& text) {
    return isUuid(text.toStdString(), true);
}

bool isDisputeIdentity(const QString& text) {
    static const QRegularExpression pattern = wholePattern(QStringLiteral("du_[A-Za-z0-9]+"));
    return pattern.match(text).hasMatch();
}

bool isFinanceTimestamp(const Json& value) {
    return value.is_string() && parseLenientIsoInstant(textOf(value)).has_value();
}
