#pragma once

#include "foundation/json.h"

#include <QString>

// The rules of a trip's intake forms and of the shared intake template
// library. Each check takes any decoded JSON value and raises StateError with
// the user-facing sentence of the first rule it breaks; the timeline runs them
// too before it saves.
//
// Intake form: an object of exactly "id" (a record identity, unique within the
// trip's list), "title" (trimmed, 1 to 160 long), "due_date" (a day date),
// "send_immediately" (a boolean) and "questions" (1 to 50 questions).
// Question: exactly "id" (a record identity, unique within its list), "type"
// ("text", "choice" or "emergency_contact"), "label" (trimmed, 1 to 2000),
// "hint" (trimmed, at most 1000, may be empty), "required" (a boolean) and
// "choices" (2 to 20 for "choice", else empty). Choice: exactly "id" (unique
// within its question), "label" (trimmed, 1 to 200) and "requires_detail" (a
// boolean). Template: exactly "id", "name" and "title" (each trimmed, 1 to
// 160) and "questions". Lengths count UTF-16 code units.

// A trip's form list: at most 20 forms; each form's questions are checked
// before the next form.
void validateTripIntakeForms(const Json& forms);
// One form's or template's question list.
void validateIntakeQuestions(const Json& questions);
// One template; yields it unchanged.
const Json& validateIntakeTemplate(const Json& intakeTemplate);
// A template library reply ("tarnwick-intake-templates-v1", mode "sandbox",
// at most 1000 templates with unique ids); yields its templates, in reply order.
Json validateIntakeTemplates(Json reply);
// A trip intake reply for `tripId` ("tarnwick-trip-intake-v1", mode
// "sandbox", its "version" a whole number from 0 to 2^53 - 1, its "forms");
// yields it unchanged.
Json validateTripIntake(Json reply, const QString& tripId);
