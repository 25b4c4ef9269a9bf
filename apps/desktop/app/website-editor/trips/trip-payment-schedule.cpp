/*
 * Checks payment schedules against fixed shapes and ranges and throws at the first rule broken.
 * validateTripPaymentSchedule tests the envelope of a reply, then hands its schedule to
 * validatePaymentSchedule, which runs checkReminders once per collection method. Keys are tested
 * before the values under them are read, so the order of the conditions matters.
 */
#include "website-editor/trips/trip-payment-schedule.h"

#include "foundation/contract.h"
#include "foundation/errors.h"

#include <string_view>
#include <unordered_set>

namespace {

[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

// A text without a carriage return or a line feed.
bool isOneLine(const Json& text) {
    // get_ref throws on anything but a string, so the caller tests the text with isTrimmedText
    // first.
    return text.get_ref<const std::string&>().find_first_of("\r\n") == std::string::npos;
}

void checkReminders(const Json& reminders) {
    if (!reminders.is_array() || reminders.size() > 20)
        fail("Use up to 20 reminders per collection method.");
    // The views point into the strings of `reminders`, which outlives the set. A fresh set per
    // call lets the two lists share an id.
    std::unordered_set<std::string_view> ids;
    for (const Json& reminder : reminders) {
        if (!hasExactKeys(reminder, {"id", "days_before_due", "subject", "body"}) ||
            !isRecordIdentity(reminder["id"]) || !ids.insert(reminder["id"].get_ref<const std::string&>()).second ||
            !isWholeNumberIn(reminder["days_before_due"], 0, 3650) || !isTrimmedText(reminder["subject"], 1, 200) ||
            !isOneLine(reminder["subject"]) || !isTrimmedText(reminder["body"], 1, 10000))
            fail("Each email needs a subject, message and whole number of days before the payment date.");
    }
}

} // namespace

void validatePaymentSchedule(const Json& schedule) {
    if (schedule.is_null())
        return;
    if (!hasExactKeys(schedule, {"days_before_start", "collection", "automated_emails"}) ||
        !isWholeNumberIn(schedule["days_before_start"], 0, 3650) ||
        (!textEquals(schedule["collection"], "automatic") && !textEquals(schedule["collection"], "payment_request")) ||
        !schedule["automated_emails"].is_object() || schedule["automated_emails"].size() != 2)
        fail("Choose a collection method and a whole number of days from 0 to 3650.");
    // A list missing from the two entries counts as no list.
    const Json& emails = schedule["automated_emails"];
    checkReminders(member(emails, "automatic"));
    // Two entries named "automatic" and "other" pass the size test above; the missing list is then
    // refused here with the sentence about 20 reminders.
    checkReminders(member(emails, "payment_request"));
}

Json validateTripPaymentSchedule(Json reply, const QString& tripId) {
    if (!hasExactKeys(reply, {"contract_version", "mode", "trip_id", "version", "start_date", "schedule"}) ||
        !textEquals(reply["contract_version"], "tarnwick-trip-payment-schedule-v1") ||
        !textEquals(reply["mode"], "sandbox") || !textEquals(reply["trip_id"], tripId.toStdString()) ||
        !isWholeNumberIn(reply["version"], 0, largestRecordVersion) || !isDayDate(reply["start_date"]))
        fail("Invalid trip payment settings response.");
    // A null schedule passes, so the reply for a trip without one is still accepted.
    validatePaymentSchedule(reply["schedule"]);
    return reply;
}
