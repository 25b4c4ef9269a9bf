/*
 * Reads a parsed document through small cursors that point into the caller's Json without owning
 * it, so the document must outlive each JsonRead taken from it. A [] step checks that the current
 * value is a map or list and returns a new cursor; an absent member or index gives a cursor with a
 * null pointer, which fails only once something is read from it as a definite kind. Failed reads
 * end in failBelow, which joins subject, path, expected kind and found kind into one FormatError.
 */
#include "foundation/json-read.h"

#include "foundation/errors.h"

#include <QStringList>

namespace {

QString kindOf(const Json* value) {
    if (value == nullptr)
        return QStringLiteral("nothing");
    switch (value->type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::object:
        return QStringLiteral("a map");
    case Json::value_t::array:
        return QStringLiteral("a list");
    case Json::value_t::string:
        return QStringLiteral("a text");
    case Json::value_t::boolean:
        return QStringLiteral("a boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return QStringLiteral("a number");
    default:
        return QStringLiteral("another kind of value");
    }
}

} // namespace

JsonRead::JsonRead(QString subject, const Json& value) : m_subject(std::move(subject)), m_value(&value) {}

// The parent's path is rendered here, on each step down, while this cursor's own key or index
// stays raw until path() is called. Copying the text means the parent cursor may be a temporary,
// as in a chain of [].
JsonRead::JsonRead(const JsonRead& parent, const Json* value, Step step, std::string key, std::size_t index)
    : m_subject(parent.m_subject), m_value(value), m_parentPath(parent.path()), m_step(step),
      m_key(std::move(key)), m_index(index) {}

QString JsonRead::path() const {
    switch (m_step) {
    case Step::None:
        break;
    case Step::Key:
        // Key "image" under "tiles[1]" gives "tiles[1].image"; directly under the root, whose path
        // is empty, there is no leading dot.
        return m_parentPath.isEmpty() ? QString::fromStdString(m_key)
                                      : m_parentPath + u'.' + QString::fromStdString(m_key);
    case Step::Index:
        return m_parentPath + u'[' + QString::number(m_index) + u']';
    }
    return m_parentPath;
}

JsonRead JsonRead::operator[](const char* key) const {
    // map() throws if this value is itself missing, so a chain breaks at the first absent level
    // and the message names that level.
    const Json& object = map();
    const auto it = object.find(std::string_view(key));
    return JsonRead(*this, it == object.end() ? nullptr : &*it, Step::Key, key, 0);
}

JsonRead JsonRead::operator[](std::size_t index) const {
    const Json& items = list();
    return JsonRead(*this, index < items.size() ? &items[index] : nullptr, Step::Index, std::string(), index);
}

const Json& JsonRead::map() const {
    if (m_value == nullptr || !m_value->is_object())
        fail(QStringLiteral("a map"));
    return *m_value;
}

const Json& JsonRead::list() const {
    if (m_value == nullptr || !m_value->is_array())
        fail(QStringLiteral("a list"));
    return *m_value;
}

QString JsonRead::text() const {
    if (m_value == nullptr || !m_value->is_string())
        fail(QStringLiteral("a text"));
    return textOf(*m_value);
}

std::optional<QString> JsonRead::textOrNothing() const {
    if (isNothing())
        return std::nullopt;
    // isNothing() has already ruled out the null pointer, so the dereference is sound.
    if (!m_value->is_string())
        fail(QStringLiteral("a text or null"));
    return textOf(*m_value);
}

std::optional<QString> JsonRead::textOrNull() const {
    if (m_value == nullptr)
        fail(QStringLiteral("a text or null"));
    return textOrNothing();
}

bool JsonRead::boolean() const {
    if (m_value == nullptr || !m_value->is_boolean())
        fail(QStringLiteral("a boolean"));
    return m_value->get<bool>();
}

QStringList JsonRead::texts() const {
    const Json& items = list();
    QStringList result;
    result.reserve(qsizetype(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].is_string())
            failBelow(u'[' + QString::number(i) + u']', QStringLiteral("a text"), &items[i]);
        result.append(textOf(items[i]));
    }
    return result;
}

const Json& JsonRead::value() const {
    // Static, so the returned reference stays valid after the call.
    static const Json null;
    return m_value == nullptr ? null : *m_value;
}

void JsonRead::fail(const QString& expected) const {
    failBelow(QString(), expected, m_value);
}

void JsonRead::failBelow(const QString& subPath, const QString& expected, const Json* found) const {
    QString path = this->path() + subPath;
    // A subPath such as ".content[2]" keeps its dot when this value is the root.
    if (path.startsWith(u'.'))
        path.remove(0, 1);
    const QString place = path.isEmpty() ? m_subject : m_subject + QStringLiteral(" \"") + path + u'"';
    throw FormatError(place + QStringLiteral(" must be ") + expected + QStringLiteral("; found ") +
                      kindOf(found) + u'.');
}
