#pragma once

#include "foundation/json.h"

#include <QString>
#include <string>

// Valid records of a trip's intake forms, intake templates, preparation notes
// and payment schedule, and the service's replies that carry them, for tests
// that change one part of them.

// A question of `type` ("text", "choice" or "emergency_contact"); a choice
// question has the choices "<id>-one" and "<id>-two".
inline Json intakeQuestion(const std::string& id, const std::string& type = "text") {
    Json choices = Json::array();
    if (type == "choice") {
        choices.push_back({{"id", id + "-one"}, {"label", "Yes"}, {"requires_detail", true}});
        choices.push_back({{"id", id + "-two"}, {"label", "No"}, {"requires_detail", false}});
    }
    return {{"id", id},          {"type", type},        {"label", "Question " + id},
            {"hint", ""},        {"required", true},    {"choices", std::move(choices)}};
}

// A form of `questions` questions, the second one (when there is one) a choice question.
inline Json intakeForm(const std::string& id, int questions = 2) {
    Json list = Json::array();
    for (int i = 1; i <= questions; ++i)
        list.push_back(intakeQuestion("q" + std::to_string(i), i == 2 ? "choice" : "text"));
    return {{"id", id},
            {"title", "Medical intake " + id},
            {"due_date", "2027-05-01"},
            {"send_immediately", false},
            {"questions", std::move(list)}};
}

// A template of `questions` questions.
inline Json intakeTemplate(const std::string& id, const std::string& name = "Standard intake", int questions = 2) {
    Json form = intakeForm("form", questions);
    return {{"id", id}, {"name", name}, {"title", "Before you travel"}, {"questions", std::move(form["questions"])}};
}

inline Json intakeTemplateLibrary(Json templates) {
    return {{"contract_version", "tarnwick-intake-templates-v1"}, {"mode", "sandbox"}, {"templates", std::move(templates)}};
}

inline Json tripIntakeReply(const std::string& tripId, Json version, Json forms) {
    return {{"contract_version", "tarnwick-trip-intake-v1"},
            {"mode", "sandbox"},
            {"trip_id", tripId},
            {"version", std::move(version)},
            {"forms", std::move(forms)}};
}

inline Json preparationNote(const std::string& id) {
    return {{"id", id}, {"title", "Packing " + id}, {"note", "Bring layers."}, {"date", "2027-05-20"}};
}

inline Json preparationReply(const std::string& tripId, Json version, Json notes) {
    return {{"contract_version", "tarnwick-trip-preparation-v1"},
            {"mode", "sandbox"},
            {"trip_id", tripId},
            {"version", std::move(version)},
            {"notes", std::move(notes)}};
}

inline Json paymentReminder(const std::string& id, int daysBeforeDue = 7) {
    return {{"id", id},
            {"days_before_due", daysBeforeDue},
            {"subject", "Final payment due soon"},
            {"body", "Your final payment is due in a week."}};
}

// A schedule 60 days before the start, collected automatically, with one reminder per method.
inline Json paymentSchedule() {
    return {{"days_before_start", 60},
            {"collection", "automatic"},
            {"automated_emails",
             {{"automatic", Json::array({paymentReminder("auto-7")})},
              {"payment_request", Json::array({paymentReminder("request-7")})}}}};
}

inline Json paymentScheduleReply(const std::string& tripId, Json version, Json schedule,
                                 const std::string& startDate = "2027-06-12") {
    return {{"contract_version", "tarnwick-trip-payment-schedule-v1"},
            {"mode", "sandbox"},
            {"trip_id", tripId},
            {"version", std::move(version)},
            {"start_date", startDate},
            {"schedule", std::move(schedule)}};
}

// A trip e-mail sent `daysBeforeStart` days before the trip starts.
inline Json tripEmail(const std::string& id, Json daysBeforeStart = 14) {
    return {{"id", id},
            {"days_before_start", std::move(daysBeforeStart)},
            {"subject", "Two weeks to go"},
            {"body", "Your trip starts in two weeks."}};
}

inline Json tripEmailsReply(const std::string& tripId, Json version, Json emails) {
    return {{"contract_version", "tarnwick-trip-emails-v1"},
            {"mode", "sandbox"},
            {"trip_id", tripId},
            {"version", std::move(version)},
            {"emails", std::move(emails)}};
}

inline Json tripEmailTemplate(const std::string& id, const std::string& name = "Welcome") {
    return {{"id", id}, {"name", name}, {"subject", "Welcome aboard"}, {"body", "We are glad you are coming."}};
}
