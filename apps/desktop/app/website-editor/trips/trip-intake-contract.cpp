/*
 * Checks decoded intake JSON level by level, from a reply or form list down to questions and their
 * choices, and throws a StateError at the first broken rule. Each level confirms an object's exact
 * keys before reading them. Identities are unique per list and are tracked by views into the JSON,
 * which must therefore stay unchanged while a list is being checked.
 */
#include "website-editor/trips/trip-intake-contract.h"

#include "foundation/contract.h"
#include "foundation/errors.h"

#include <string_view>
#include <unordered_set>

namespace {

[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

// A trimmed, non-empty text of at most `maximum` UTF-16 code units.
bool isText(const Json& value, qsizetype maximum) {
    return isTrimmedText(value, 1, maximum);
}

// A record identity not yet in `seen`, which then holds it.
bool isNewIdentity(const Json& value, std::unordered_set<std::string_view>& seen) {
    // The identity check comes first, as get_ref needs a string. The set stores views, not copies,
    // so the checked JSON has to outlive it.
    return isRecordIdentity(value) && seen.insert(value.get_ref<const std::string&>()).second;
}

// The caller has already established that `choices` is an array. Ids are compared within this one
// question, so two questions may both have a choice "a".
void checkChoices(const Json& choices) {
    if (choices.size() < 2 || choices.size() > 20)
        fail("Give each choice question between 2 and 20 answer choices.");
    std::unordered_set<std::string_view> ids;
    for (const Json& choice : choices) {
        // hasExactKeys is tested first because reading a missing key of a const Json object is
        // undefined.
        if (!hasExactKeys(choice, {"id", "label", "requires_detail"}) || !isNewIdentity(choice["id"], ids) ||
            !isText(choice["label"], 200) || !choice["requires_detail"].is_boolean())
            fail("Give every answer choice unique wording and a follow-up detail setting.");
    }
}

} // namespace

void validateTripIntakeForms(const Json& forms) {
    if (!forms.is_array() || forms.size() > 20)
        fail("A trip can have up to 20 intake forms.");
    std::unordered_set<std::string_view> ids;
    for (const Json& form : forms) {
        if (!hasExactKeys(form, {"id", "title", "due_date", "send_immediately", "questions"}) ||
            !isNewIdentity(form["id"], ids) || !isText(form["title"], 160) || !isDayDate(form["due_date"]) ||
            !form["send_immediately"].is_boolean())
            fail("Give each intake a title, valid YYYY-MM-DD deadline and immediate-email setting.");
        validateIntakeQuestions(form["questions"]);
    }
}

void validateIntakeQuestions(const Json& questions) {
    if (!questions.is_array() || questions.empty() || questions.size() > 50)
        fail("Add between 1 and 50 questions to each intake.");
    // A fresh set for each call, so two forms of a trip may use the same question id, but one form
    // may not use it twice.
    std::unordered_set<std::string_view> ids;
    for (const Json& question : questions) {
        if (!hasExactKeys(question, {"id", "type", "label", "hint", "required", "choices"}) ||
            !isNewIdentity(question["id"], ids))
            fail("Give every question a unique identity, wording, valid type and required setting.");
        const Json& type = question["type"];
        const bool choice = textEquals(type, "choice");
        if ((!choice && !textEquals(type, "text") && !textEquals(type, "emergency_contact")) ||
            !isText(question["label"], 2000) || !isTrimmedText(question["hint"], 0, 1000) ||
            !question["required"].is_boolean() || !question["choices"].is_array())
            fail("Give every question a unique identity, wording, valid type and required setting.");
        if (choice)
            checkChoices(question["choices"]);
        else if (!question["choices"].empty())
            fail("Only choice questions can contain answer choices.");
    }
}

const Json& validateIntakeTemplate(const Json& intakeTemplate) {
    if (!hasExactKeys(intakeTemplate, {"id", "name", "title", "questions"}) ||
        !isRecordIdentity(intakeTemplate["id"]) || !isText(intakeTemplate["name"], 160) ||
        !isText(intakeTemplate["title"], 160))
        fail("Invalid intake template.");
    validateIntakeQuestions(intakeTemplate["questions"]);
    return intakeTemplate;
}

Json validateIntakeTemplates(Json reply) {
    if (!hasExactKeys(reply, {"contract_version", "mode", "templates"}) ||
        !textEquals(reply["contract_version"], "tarnwick-intake-templates-v1") ||
        !textEquals(reply["mode"], "sandbox") || !reply["templates"].is_array() || reply["templates"].size() > 1000)
        fail("Invalid sandbox intake template library.");
    Json& templates = reply["templates"];
    for (const Json& entry : templates)
        validateIntakeTemplate(entry);
    // Uniqueness is tested only after each entry has passed, so get_ref meets a string, and a
    // malformed entry is reported before a duplicate: ids a, a and then a broken entry give
    // "Invalid intake template."
    std::unordered_set<std::string_view> ids;
    for (const Json& entry : templates) {
        if (!ids.insert(entry["id"].get_ref<const std::string&>()).second)
            fail("Duplicate intake template identity.");
    }
    // `templates` is a reference into `reply`, so without std::move the whole array would be
    // copied.
    return std::move(templates);
}

Json validateTripIntake(Json reply, const QString& tripId) {
    // The reply has to name the trip that was asked for; one for another trip fails here, before
    // its forms are looked at.
    if (!hasExactKeys(reply, {"contract_version", "mode", "trip_id", "version", "forms"}) ||
        !textEquals(reply["contract_version"], "tarnwick-trip-intake-v1") || !textEquals(reply["mode"], "sandbox") ||
        !textEquals(reply["trip_id"], tripId.toStdString()) ||
        !isWholeNumberIn(reply["version"], 0, largestRecordVersion))
        fail("Invalid sandbox intake response.");
    validateTripIntakeForms(reply["forms"]);
    return reply;
}
