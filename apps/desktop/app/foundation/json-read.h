#pragma once

#include "foundation/json.h"

#include <QString>
#include <optional>
#include <string>

// Strict reads of saved documents. A value that is missing or of another kind
// raises FormatError naming the document, the key and what was expected, such
// as: Home content "tiles[1].image" must be a map; found nothing.
class JsonRead {
  public:
    // `subject` names the document in messages ("Home content").
    JsonRead(QString subject, const Json& value);

    // The member `key` (a missing member reads as nothing; nothing is checked yet).
    JsonRead operator[](const char* key) const;
    // The element at `index` of a list.
    JsonRead operator[](std::size_t index) const;

    bool isMissing() const { return m_value == nullptr; }
    // Missing or null.
    bool isNothing() const { return m_value == nullptr || m_value->is_null(); }

    const Json& map() const;
    const Json& list() const;
    QString text() const;
    // A text, or nothing for null or a missing member.
    std::optional<QString> textOrNothing() const;
    // A text, or nothing for null; a missing member fails.
    std::optional<QString> textOrNull() const;
    bool boolean() const;
    // A list whose every element is a text.
    QStringList texts() const;

    // The value as read; null when missing.
    const Json& value() const;

    [[noreturn]] void fail(const QString& expected) const;
    // Fails for `found`, a value at `subPath` below this one (".content[2]").
    [[noreturn]] void failBelow(const QString& subPath, const QString& expected, const Json* found) const;

  private:
    enum class Step { None, Key, Index };
    JsonRead(const JsonRead& parent, const Json* value, Step step, std::string key, std::size_t index);

    // Where this value is, for messages ("trips[2].title"), put together only when a read fails.
    QString path() const;

    QString m_subject;
    const Json* m_value;
    QString m_parentPath; // the path of the value this one was read from
    Step m_step = Step::None;
    std::string m_key;        // with Step::Key
    std::size_t m_index = 0;  // with Step::Index
};
