/*
 * Checks, loads and changes two lists: the trips whose next e-mail save counts as not scheduled,
 * and the e-mail templates. load() passes each template of the file through the same isTemplate()
 * and saveTemplate() that a request uses, and fileForm() writes both lists under the keys load()
 * demands. Changes stay in memory until the caller stores fileForm().
 */
#include "trip-email-state.h"

#include "sample-file.h"

#include <QSet>

namespace {

// Line breaks are refused on top of the length and trimming rule; a body skips this test and may
// hold several lines.
bool isSubject(const Json& value) {
    const QString text = jsonString(value);
    return isTrimmedText(value, 1, 200) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

bool isBody(const Json& value) {
    return isTrimmedText(value, 1, 10000);
}

} // namespace

bool TripEmailState::isEmailList(const Json& emails) {
    if (!emails.is_array() || emails.size() > 100)
        return false;
    QSet<QString> ids;
    for (const Json& email : emails) {
        if (!hasExactKeys(email, {"id", "days_before_start", "subject", "body"}) || !isIdentity(email["id"]) ||
            ids.contains(jsonString(email["id"])) || !isWholeNumber(email["days_before_start"], 0, 3650) ||
            !isSubject(email["subject"]) || !isBody(email["body"]))
            return false;
        ids.insert(jsonString(email["id"]));
    }
    return true;
}

bool TripEmailState::isTemplate(const Json& value) {
    return hasExactKeys(value, {"id", "name", "subject", "body"}) && isIdentity(value["id"]) &&
           isTrimmedText(value["name"], 1, 160) && isSubject(value["subject"]) && isBody(value["body"]);
}

TripEmailState TripEmailState::load(const QString& sampleDir) {
    const SampleFile sample(sampleDir, fileName);
    const Json& file = sample.json();
    if (!hasExactKeys(file, {"scheduling_not_confirmed", "templates"}) || !file["scheduling_not_confirmed"].is_array())
        throw sample.failure("has no \"scheduling_not_confirmed\" list beside its \"templates\"");
    TripEmailState state;
    for (const Json& trip : file["scheduling_not_confirmed"]) {
        if (!isIdentity(trip))
            throw sample.failure("names a trip that is not an identity under \"scheduling_not_confirmed\"");
        state.m_notScheduled.push_back(trip);
    }
    for (const Json& entry : sample.entries("templates")) {
        // saveTemplate() also returns true when it replaces, so a repeated id shows only in the
        // count: a second template with the id of the first leaves the size at 1, and the load
        // fails.
        const std::size_t before = state.m_templates.size();
        if (!isTemplate(entry) || !state.saveTemplate(entry) || state.m_templates.size() == before)
            throw sample.failure("has a trip e-mail template that is not valid or shares its id");
    }
    return state;
}

Json TripEmailState::fileForm() const {
    return Json{{"scheduling_not_confirmed", m_notScheduled}, {"templates", m_templates}};
}

bool TripEmailState::takeSchedulingFailure(const QString& tripId) {
    for (auto it = m_notScheduled.begin(); it != m_notScheduled.end(); ++it) {
        if (jsonString(*it) == tripId) {
            // Erasing invalidates the iterator, so the loop must not go on after it.
            m_notScheduled.erase(it);
            return true;
        }
    }
    return false;
}

bool TripEmailState::saveTemplate(const Json& emailTemplate) {
    for (Json& entry : m_templates) {
        if (entry["id"] == emailTemplate["id"]) {
            entry = emailTemplate;
            return true;
        }
    }
    // The limit is tested after the search, so a library of 1000 still accepts a replacement and
    // refuses only a new id.
    if (m_templates.size() >= 1000)
        return false;
    m_templates.push_back(emailTemplate);
    return true;
}
