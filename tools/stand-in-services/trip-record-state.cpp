/*
 * Holds the trip records and intake templates in memory and decides which data is valid. The table
 * in `kinds()` ties each kind's name to its data key, empty value and validity test; loading goes
 * through that table, and callers use the same entry to check data before saving. `save` itself
 * does not validate, so the check must come first. The list checks build on one another: forms
 * contain questions, questions contain choices, and each list has its own set of ids.
 */
#include "trip-record-state.h"

#include "sample-file.h"
#include "trip-email-state.h"

#include <QSet>

namespace {

// An identity that `seen` does not hold yet; `seen` then holds it.
bool isNewIdentity(const Json& value, QSet<QString>& seen) {
    if (!isIdentity(value) || seen.contains(jsonString(value)))
        return false;
    seen.insert(jsonString(value));
    return true;
}

// The caller must have established that `choices` is an array. Ids need to be unique within one
// question only, and a list with a single choice is refused by the count at the end.
bool isChoiceList(const Json& choices) {
    QSet<QString> ids;
    for (const Json& choice : choices) {
        if (!hasExactKeys(choice, {"id", "label", "requires_detail"}) || !isNewIdentity(choice["id"], ids) ||
            !isTrimmedText(choice["label"], 1, 200) || !choice["requires_detail"].is_boolean())
            return false;
    }
    return choices.size() >= 2 && choices.size() <= 20;
}

// A list needs 1 to 50 questions. It serves both the forms of a trip and the templates of the
// library, so a change here affects both.
bool isQuestionList(const Json& questions) {
    if (!questions.is_array() || questions.empty() || questions.size() > 50)
        return false;
    QSet<QString> ids;
    for (const Json& question : questions) {
        if (!hasExactKeys(question, {"id", "type", "label", "hint", "required", "choices"}) ||
            !isNewIdentity(question["id"], ids) || !isTrimmedText(question["label"], 1, 2000) ||
            !isTrimmedText(question["hint"], 0, 1000) || !question["required"].is_boolean())
            return false;
        const Json& type = question["type"];
        const Json& choices = question["choices"];
        // A "choice" question needs a valid choice list. The two other types must still carry the
        // key, with exactly an empty array: null or a filled list is refused. An unknown type
        // makes the whole expression false.
        const bool fits = type == "choice" ? choices.is_array() && isChoiceList(choices)
                                           : (type == "text" || type == "emergency_contact") && choices == Json::array();
        if (!fits)
            return false;
    }
    return true;
}

// An empty list is valid, so all forms of a trip can be removed. Question ids are checked per
// form, so two forms may use the same question id.
bool isIntakeFormList(const Json& forms) {
    if (!forms.is_array() || forms.size() > 20)
        return false;
    QSet<QString> ids;
    for (const Json& form : forms) {
        if (!hasExactKeys(form, {"id", "title", "due_date", "send_immediately", "questions"}) ||
            !isNewIdentity(form["id"], ids) || !isTrimmedText(form["title"], 1, 160) || !isDayDate(form["due_date"]) ||
            !form["send_immediately"].is_boolean() || !isQuestionList(form["questions"]))
            return false;
    }
    return true;
}

bool isNoteList(const Json& notes) {
    if (!notes.is_array() || notes.size() > 100)
        return false;
    QSet<QString> ids;
    for (const Json& note : notes) {
        if (!hasExactKeys(note, {"id", "title", "note", "date"}) || !isNewIdentity(note["id"], ids) ||
            !isTrimmedText(note["title"], 1, 160) || !isTrimmedText(note["note"], 1, 10000) ||
            !isDayDate(note["date"]))
            return false;
    }
    return true;
}

// Line breaks anywhere in a subject are refused, while the body has no such test here.
// `days_before_due` may be 0, the due date itself.
bool isReminderList(const Json& reminders) {
    if (!reminders.is_array() || reminders.size() > 20)
        return false;
    QSet<QString> ids;
    for (const Json& reminder : reminders) {
        if (!hasExactKeys(reminder, {"id", "days_before_due", "subject", "body"}) ||
            !isNewIdentity(reminder["id"], ids) || !isWholeNumber(reminder["days_before_due"], 0, 3650) ||
            !isTrimmedText(reminder["subject"], 1, 200) || jsonString(reminder["subject"]).contains(QLatin1Char('\n')) ||
            jsonString(reminder["subject"]).contains(QLatin1Char('\r')) || !isTrimmedText(reminder["body"], 1, 10000))
            return false;
    }
    return true;
}

// Null is valid and means there is no schedule, which is also the empty value of this kind.
bool isSchedule(const Json& schedule) {
    if (schedule.is_null())
        return true;
    if (!hasExactKeys(schedule, {"days_before_start", "collection", "automated_emails"}) ||
        !isWholeNumber(schedule["days_before_start"], 0, 3650) ||
        (schedule["collection"] != "automatic" && schedule["collection"] != "payment_request"))
        return false;
    // Both reminder lists must be present and valid whichever collection is chosen, though either
    // may be empty.
    const Json& emails = schedule["automated_emails"];
    return hasExactKeys(emails, {"automatic", "payment_request"}) && isReminderList(emails["automatic"]) &&
           isReminderList(emails["payment_request"]);
}

} // namespace

// The list is built on the first call and never changed, so pointers into it from `kind()` stay
// valid afterwards. Only the payment schedule sets the last field, which adds the start date to
// its replies.
const QList<TripRecordKind>& TripRecordState::kinds() {
    static const QList<TripRecordKind> all{
        {QStringLiteral("intake"), "tarnwick-trip-intake-v1", "forms", Json::array(), isIntakeFormList},
        {QStringLiteral("preparation"), "tarnwick-trip-preparation-v1", "notes", Json::array(), isNoteList},
        {QStringLiteral("payment-schedule"), "tarnwick-trip-payment-schedule-v1", "schedule", Json(), isSchedule,
         true},
        {QStringLiteral("emails"), "tarnwick-trip-emails-v1", "emails", Json::array(), TripEmailState::isEmailList},
    };
    return all;
}

// The match is exact and case-sensitive: "intake" is found, "Intake" gives null.
const TripRecordKind* TripRecordState::kind(const QString& name) {
    for (const TripRecordKind& kind : kinds()) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

bool TripRecordState::isIntakeTemplate(const Json& value) {
    return hasExactKeys(value, {"id", "name", "title", "questions"}) && isIdentity(value["id"]) &&
           isTrimmedText(value["name"], 1, 160) && isTrimmedText(value["title"], 1, 160) &&
           isQuestionList(value["questions"]);
}

TripRecordState TripRecordState::load(const QString& sampleDir) {
    const SampleFile sample(sampleDir, fileName);
    TripRecordState state;
    const Json& file = sample.json();
    if (!hasExactKeys(file, {"trips", "intake_templates"}) || !file["trips"].is_object())
        throw sample.failure("has no \"trips\" object beside its \"intake_templates\"");
    for (const auto& [tripId, records] : file["trips"].items()) {
        if (!isIdentity(Json(tripId)) || !records.is_object())
            throw sample.failure("has a trip without records of its own id");
        for (const auto& [name, record] : records.items()) {
            const TripRecordKind* found = kind(QString::fromStdString(name));
            // `found` is tested first because the remaining tests read the data key and validity
            // function through it.
            if (!found || !hasExactKeys(record, {"version", found->dataKey}) ||
                !isWholeNumber(record["version"], 1, 9007199254740991) || !found->isValid(record[found->dataKey]))
                throw sample.failure("has a trip record \"" + name + "\" that is not a valid record of its kind");
        }
    }
    // The trips are taken over whole, only after every record has passed.
    state.m_trips = file["trips"];
    for (const Json& entry : sample.entries("intake_templates")) {
        // `saveIntakeTemplate` also returns true when it replaces an entry, so an unchanged size
        // is what reveals a repeated id: the second of two equal ids finds size 1 before and
        // after, and loading fails. A template beyond the limit fails through the false return.
        const std::size_t before = state.m_intakeTemplates.size();
        if (!isIntakeTemplate(entry) || !state.saveIntakeTemplate(entry) || state.m_intakeTemplates.size() == before)
            throw sample.failure("has an intake template that is not valid or shares its id");
    }
    return state;
}

Json TripRecordState::fileForm() const {
    return Json{{"trips", m_trips}, {"intake_templates", m_intakeTemplates}};
}

// A record that was never saved is made up for the answer and not stored, so reading does not
// change the file form.
Json TripRecordState::record(const TripRecordKind& kind, const QString& tripId) const {
    const std::string trip = tripId.toStdString();
    const std::string name = kind.name.toStdString();
    if (m_trips.contains(trip) && m_trips[trip].contains(name))
        return m_trips[trip][name];
    return Json{{"version", 0}, {kind.dataKey, kind.empty}};
}

// A first save goes from 0 to 1. Without `nextVersion`, a record at 4 gets the new data and stays
// at 4.
Json TripRecordState::save(const TripRecordKind& kind, const QString& tripId, const Json& data, bool nextVersion) {
    const qint64 version = record(kind, tripId)["version"].get<qint64>();
    const Json saved{{"version", nextVersion ? version + 1 : version}, {kind.dataKey, data}};
    // Indexing creates the trip's entry and the kind's entry when they are missing, so a first
    // save needs no preparation.
    m_trips[tripId.toStdString()][kind.name.toStdString()] = saved;
    return saved;
}

// A replaced template keeps its position. The limit is tested only after the search, so it stops
// additions but not replacements.
bool TripRecordState::saveIntakeTemplate(const Json& intakeTemplate) {
    for (Json& entry : m_intakeTemplates) {
        if (entry["id"] == intakeTemplate["id"]) {
            entry = intakeTemplate;
            return true;
        }
    }
    if (m_intakeTemplates.size() >= 1000)
        return false;
    m_intakeTemplates.push_back(intakeTemplate);
    return true;
}
