/*
 * Holds the e-mail template catalogue, checks and applies saves, and renders drafts with sample
 * data. load validates the sample file, so the later code can read stored entries without testing
 * their keys again. Saves and previews share the same path for text: parse turns it into a tree of
 * parts and templateError rejects broken sections and unknown variables. After that check, preview
 * lets render walk the tree. Two version counters guard against overwriting newer data: one per
 * template, and one for the choice of the payment confirmation template.
 */
#include "email-templates-state.h"

#include "sample-file.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <vector>

namespace {

// Replies carry this text, and save and preview refuse a request that has another.
const char* const contractVersion = "tarnwick-email-templates-v1";

// Both limits are inclusive and count UTF-16 code units, so a character outside the basic plane,
// such as an emoji, counts as 2.
bool isText(const Json& value, qsizetype minLength, qsizetype maxLength) {
    const QString text = jsonString(value);
    return value.is_string() && text.size() >= minLength && text.size() <= maxLength;
}

bool isOneOf(const Json& value, std::initializer_list<const char*> choices) {
    for (const char* choice : choices) {
        // A value that is not a text equals none of the choices, so callers need no type check
        // first.
        if (value == choice)
            return true;
    }
    return false;
}

// A template as a save sends it (without `version`) or, with `withVersion`, as the catalogue holds it.
bool isTemplate(const Json& entry, bool withVersion) {
    // \z and not $ ends the pattern, as $ would also accept an id followed by a line break.
    static const QRegularExpression idPattern(QStringLiteral("\\A[A-Za-z0-9_-]{1,120}\\z"));
    const bool keys = withVersion
                          ? hasExactKeys(entry, {"id", "kind", "name", "subject", "body", "format", "version",
                                                 "days_before_due", "payment_confirmation"})
                          : hasExactKeys(entry, {"id", "kind", "name", "subject", "body", "format",
                                                 "days_before_due", "payment_confirmation"});
    // `keys` is tested first, since the reads after it need those keys to be there.
    if (!keys || !entry["id"].is_string() || !idPattern.match(jsonString(entry["id"])).hasMatch() ||
        !isOneOf(entry["kind"], {"receipt", "trip", "reminder"}) || !isText(entry["name"], 1, 160) ||
        !isText(entry["subject"], 1, 200) || !isText(entry["body"], 1, 10000) ||
        !isOneOf(entry["format"], {"html", "text"}) || !entry["payment_confirmation"].is_boolean())
        return false;
    if (withVersion && !isWholeNumber(entry["version"], 1))
        return false;
    // A reminder needs a whole number from 0 to 3650; a receipt or trip template must still send
    // the key, with null as its value.
    return entry["kind"] == "reminder" ? isWholeNumber(entry["days_before_due"], 0, 3650)
                                       : entry["days_before_due"].is_null();
}

bool isVariable(const Json& entry) {
    static const QRegularExpression keyPattern(QStringLiteral("\\A[a-z][a-z0-9_]*\\z"));
    return hasExactKeys(entry, {"key", "label", "kind"}) && entry["key"].is_string() &&
           keyPattern.match(jsonString(entry["key"])).hasMatch() && entry["label"].is_string() &&
           isOneOf(entry["kind"], {"value", "section", "item"});
}

QString templateKey(const Json& entry) {
    // Neither the kinds nor the id pattern allow a colon, so two different pairs cannot give the
    // same key. The same id may be used once per kind: "trip:default" and "receipt:default" are
    // two templates.
    return jsonString(entry["kind"]) + QLatin1Char(':') + jsonString(entry["id"]);
}

// A template's text read as literal text, variables ("{{key}}") and sections
// ("{{#key}}…{{/key}}", which may hold the rest).
struct Part {
    enum class Kind { Text, Variable, Section } kind;
    QString text;            // the literal text, or the variable's key
    std::vector<Part> parts; // a section's content
};

// Parses `text`; a section left open or closed out of turn is a failure with its error text.
std::vector<Part> parse(const QString& text, QString& error) {
    // Captures the mark (#, / or nothing) and the key, with spaces around both ignored, so "{{ #
    // items }}" reads like "{{#items}}".
    static const QRegularExpression tag(QStringLiteral("\\{\\{\\s*([#/]?)\\s*([^{}]*?)\\s*\\}\\}"));
    std::vector<Part> root;
    std::vector<Part> open; // the sections entered, innermost last
    // Looked up again for each part and not kept, because entering or leaving a section changes
    // the target and can move the vector's elements. "Hi {{#items}}{{name}}{{/items}}!" becomes
    // the text "Hi ", a section holding the variable name, and the text "!".
    const auto current = [&]() -> std::vector<Part>& { return open.empty() ? root : open.back().parts; };
    qsizetype from = 0;
    for (auto matches = tag.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() > from)
            current().push_back({Part::Kind::Text, text.mid(from, match.capturedStart() - from), {}});
        from = match.capturedEnd();
        const QString mark = match.captured(1);
        const QString key = match.captured(2);
        if (mark == QLatin1String("#")) {
            open.push_back({Part::Kind::Section, key, {}});
        } else if (mark == QLatin1String("/")) {
            // A closing tag must name the innermost open section: in "{{#a}}{{#b}}{{/a}}" the last
            // tag meets b and is an error.
            if (open.empty() || open.back().text != key) {
                error = QStringLiteral("{{/%1}} closes no open section.").arg(key);
                return {};
            }
            // The section is taken off the stack before it is stored, so that current() then means
            // its parent and not the section itself.
            Part section = std::move(open.back());
            open.pop_back();
            current().push_back(std::move(section));
        } else {
            current().push_back({Part::Kind::Variable, key, {}});
        }
    }
    if (!open.empty()) {
        error = QStringLiteral("The section {{#%1}} is not closed.").arg(open.back().text);
        return {};
    }
    // No section is open at this point, so the text after the last tag belongs to the root.
    if (from < text.size())
        root.push_back({Part::Kind::Text, text.mid(from), {}});
    return root;
}

// The first key used in `parts` that `known` does not hold.
std::optional<QString> unknownKey(const std::vector<Part>& parts, const QSet<QString>& known) {
    for (const Part& part : parts) {
        // A section's own key is checked before its content, so the key reported is the first in
        // reading order. Text parts have no content, which ends the recursion.
        if (part.kind != Part::Kind::Text && !known.contains(part.text))
            return part.text;
        if (const auto inner = unknownKey(part.parts, known))
            return inner;
    }
    return std::nullopt;
}

// `text` cut to at most `length` UTF-16 code units, never inside a character.
QString cutTo(QString text, qsizetype length) {
    if (text.size() <= length)
        return text;
    text.truncate(length);
    // Cutting can leave the first half of a surrogate pair at the end. A pair in units 200 and 201
    // cut to 200 loses that half too, giving 199 units. `length` must be above 0, as back() needs
    // a character.
    if (text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

// A plain text as HTML paragraphs: blank lines part them, a single line break stays one.
QString paragraphs(const QString& text) {
    static const QRegularExpression blankLines(QStringLiteral("\\n[ \\t]*\\n\\s*"));
    QString html;
    for (const QString& paragraph : text.split(blankLines)) {
        const QString trimmed = paragraph.trimmed();
        // Leading or trailing blank lines give empty pieces, which are skipped. "A\n\nB\nC"
        // becomes one paragraph with A and one with B<br>C. Escaping runs before the line breaks
        // are replaced; the other way round the <br> would be escaped as well.
        if (!trimmed.isEmpty())
            html += QStringLiteral("<p>") +
                    trimmed.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                    QStringLiteral("</p>\n");
    }
    return html;
}

} // namespace

EmailTemplatesState EmailTemplatesState::load(const QString& sampleDir) {
    const SampleFile sample(sampleDir, fileName);
    const Json& file = sample.json();
    EmailTemplatesState state;
    // The object test comes first because value() throws its own exception on anything else.
    if (!file.is_object() || !isWholeNumber(file.value("selection_version", Json()), 0))
        throw sample.failure("has no selection version from 0");
    state.m_selectionVersion = file["selection_version"].get<qint64>();
    QSet<QString> keys;
    int confirmations = 0;
    for (const Json& entry : sample.entries("templates")) {
        if (!isTemplate(entry, true) || keys.contains(templateKey(entry)))
            throw sample.failure("has a template that is not valid or not the only one of its kind and id");
        keys.insert(templateKey(entry));
        confirmations += entry["payment_confirmation"] == true ? 1 : 0;
        state.m_templates.push_back(entry);
    }
    // No confirmation template at all is accepted; save keeps to the same limit of one.
    if (confirmations > 1)
        throw sample.failure("has more than one payment confirmation template");
    keys.clear();
    for (const Json& entry : sample.entries("variables")) {
        if (!isVariable(entry) || keys.contains(jsonString(entry["key"])))
            throw sample.failure("has a variable that is not valid or not the only one of its key");
        keys.insert(jsonString(entry["key"]));
        state.m_variables.push_back(entry);
    }
    const Json values = file.value("sample_values", Json());
    const Json items = file.value("sample_items", Json());
    // Checked here because render reads both by key: values must be texts, and items must be lists
    // of objects.
    if (!values.is_object() || !items.is_object())
        throw sample.failure("has no \"sample_values\" and \"sample_items\" objects");
    for (const auto& [key, value] : values.items()) {
        if (!value.is_string())
            throw sample.failure("has a sample value that is not a text");
    }
    for (const auto& [key, list] : items.items()) {
        if (!list.is_array())
            throw sample.failure("has sample items that are not a list");
        for (const Json& item : list) {
            if (!item.is_object())
                throw sample.failure("has a sample item that is not an object");
        }
    }
    state.m_sampleValues = values;
    state.m_sampleItems = items;
    return state;
}

// Uses the same keys that load reads, including the sample data, so the written form can be loaded
// again.
Json EmailTemplatesState::fileForm() const {
    return Json{{"selection_version", m_selectionVersion},
                {"templates", m_templates},
                {"variables", m_variables},
                {"sample_values", m_sampleValues},
                {"sample_items", m_sampleItems}};
}

// What clients receive: the contract fields are added, and the sample values and items, used just
// for rendering, are left out.
Json EmailTemplatesState::catalogue() const {
    return Json{{"contract_version", contractVersion},
                {"mode", "live"},
                {"selection_version", m_selectionVersion},
                {"templates", m_templates},
                {"variables", m_variables}};
}

std::optional<QString> EmailTemplatesState::templateError(const QString& text) const {
    QString error;
    const std::vector<Part> parts = parse(text, error);
    if (!error.isEmpty())
        return error;
    QSet<QString> known;
    // Keys of values, sections and items go into one set, so this checks that a key exists and not
    // that it is used according to its kind.
    for (const Json& variable : m_variables)
        known.insert(jsonString(variable["key"]));
    if (const auto unknown = unknownKey(parts, known))
        return QStringLiteral("The template uses the unknown variable {{%1}}.").arg(*unknown);
    return std::nullopt;
}

std::optional<EmailTemplatesState::Refusal> EmailTemplatesState::save(const Json& request) {
    // `version` is not among a draft's keys, so a draft that carries one is refused; the state
    // assigns it below.
    if (!request.is_object() || request.value("contract_version", Json()) != contractVersion ||
        request.value("mode", Json()) != "live" ||
        !isWholeNumber(request.value("expected_version", Json()), 0) ||
        !isWholeNumber(request.value("selection_version", Json()), 0) ||
        !isTemplate(request.value("template", Json()), false))
        return Refusal{400, QStringLiteral("Send a complete template with a name, subject and message within "
                                           "their limits, and the versions you last read.")};
    const Json& draft = request["template"];
    // Nothing is changed until the checks down to the selection version have passed, so a refused
    // save leaves the catalogue as it was. A stale draft with a broken section gets 400 and not
    // 409, because its texts are checked first.
    for (const char* key : {"subject", "body"}) {
        if (const auto error = templateError(jsonString(draft[key])))
            return Refusal{400, *error};
    }
    // Points into m_templates, so nothing may be added to or removed from the list before the
    // pointer's last use.
    Json* existing = nullptr;
    for (Json& entry : m_templates) {
        if (templateKey(entry) == templateKey(draft))
            existing = &entry;
    }
    // A new template counts as version 0, so its sender must expect 0. Stored versions start at 1,
    // so expecting 0 for an existing template gives 409.
    const qint64 version = existing ? (*existing)["version"].get<qint64>() : 0;
    if (request["expected_version"].get<qint64>() != version)
        return Refusal{409, QStringLiteral("The template changed since the expected version.")};
    // Required even when the draft leaves the confirmation flag alone, as its flag was set from
    // the choice the sender last read.
    if (request["selection_version"].get<qint64>() != m_selectionVersion)
        return Refusal{409, QStringLiteral("The payment confirmation choice changed since it was read.")};

    Json saved = Json::object();
    for (const auto& [key, value] : draft.items()) {
        saved[key] = value;
        // isTemplate made sure that "format" is present, so the version is set exactly once, in
        // the place it has in the catalogue's key list. An existing version 3 becomes 4, and a new
        // template gets 1.
        if (key == "format")
            saved["version"] = version + 1;
    }
    // Read before the loop below clears the flags, the one of the existing template included.
    const bool wasConfirmation = existing && (*existing)["payment_confirmation"] == true;
    const bool isConfirmation = saved["payment_confirmation"] == true;
    if (isConfirmation) {
        // Clearing the flag everywhere and then storing the draft moves the choice to it, so at
        // most one template holds it.
        for (Json& entry : m_templates)
            entry["payment_confirmation"] = false;
    }
    // Moving the choice from one template to another raises the counter once, say from 4 to 5.
    // Saving the current holder again with the flag set leaves it at 4, and saving it without the
    // flag also gives 5, with no template chosen.
    if (wasConfirmation != isConfirmation)
        ++m_selectionVersion;
    if (existing)
        *existing = std::move(saved);
    else
        m_templates.push_back(std::move(saved));
    return std::nullopt;
}

QString EmailTemplatesState::render(const QString& text, bool escape) const {
    QString error;
    // A parse error gives no parts and thus an empty result; preview runs templateError on its
    // texts beforehand, so the error is not read here.
    const std::vector<Part> parts = parse(text, error);
    // The value of `key` within `item` (a sample item of the section being repeated), else its sample value.
    const auto valueOf = [this](const QString& key, const Json* item) {
        const std::string name = key.toStdString();
        // The item's own field wins over a sample value of the same name.
        if (item && item->contains(name))
            return jsonString((*item)[name]);
        return jsonString(m_sampleValues.value(name, Json()));
    };
    // A named std::function, because the lambda calls itself for nested sections.
    const std::function<QString(const std::vector<Part>&, const Json*)> write =
        [&](const std::vector<Part>& list, const Json* item) {
            QString out;
            for (const Part& part : list) {
                switch (part.kind) {
                case Part::Kind::Text:
                    out += part.text;
                    break;
                case Part::Kind::Variable:
                    // Just the inserted values are escaped, so "A & B" becomes "A &amp; B" while
                    // the markup of the template's own text stays as written.
                    out += escape ? valueOf(part.text, item).toHtmlEscaped() : valueOf(part.text, item);
                    break;
                case Part::Kind::Section:
                    // The content is written once per sample item, and not at all when the section
                    // has no list. In a nested section the inner entry replaces the outer one, so
                    // a key missing there falls back to the sample values and not to the outer
                    // item.
                    for (const Json& entry : m_sampleItems.value(part.text.toStdString(), Json::array()))
                        out += write(part.parts, &entry);
                    break;
                }
            }
            return out;
        };
    return write(parts, nullptr);
}

std::optional<EmailTemplatesState::Refusal> EmailTemplatesState::preview(const Json& request,
                                                                         Json& rendered) const {
    if (!request.is_object() || request.value("contract_version", Json()) != contractVersion ||
        request.value("mode", Json()) != "live" || !request.value("subject", Json()).is_string() ||
        !request.value("body", Json()).is_string() ||
        !isOneOf(request.value("format", Json()), {"html", "text"}))
        return Refusal{400, QStringLiteral("Send the subject, message and format of the draft to preview.")};
    const QString subject = jsonString(request["subject"]);
    const QString body = jsonString(request["body"]);
    // Both texts are checked before either is rendered, as render does not report errors.
    for (const QString& text : {subject, body}) {
        if (const auto error = templateError(text))
            return Refusal{400, *error};
    }
    const bool html = request["format"] == "html";
    // An HTML draft has its values escaped while rendering. A text draft is rendered raw and
    // escaped as a whole in paragraphs; escaping in both places would turn & into &amp;amp;.
    const QString message = html ? render(body, true) : paragraphs(render(body, false));
    // Tested after rendering, so a body whose variables and sections come out blank is refused as
    // well.
    if (message.trimmed().isEmpty())
        return Refusal{400, QStringLiteral("Write the message before previewing it.")};
    // The subject is plain text and therefore not escaped. Sample values can make it longer than
    // the draft, so it is cut again to the 200 units a template's subject may have.
    rendered = Json{{"contract_version", contractVersion},
                    {"mode", "live"},
                    {"subject", cutTo(render(subject, false), 200).toStdString()},
                    {"html", cutTo(message, 1000000).toStdString()}};
    return std::nullopt;
}
