#pragma once

#include "foundation/json.h"

#include <QDateTime>
#include <QString>
#include <string>
#include <unordered_map>

// What the Participants tab and its dialogs show of a trip's bookings: the
// texts of the table's cells, the summary above it, the task entries of the
// task detail and the status line of a balance collection. Plans, bookings,
// payments and collection results have passed their contract check; task
// entries have not (no key of one is taken for granted), so a task without its
// `definition`, `title` or answers gives empty texts, never a failure.

// A whole number as a checked finance record holds it (an amount of US cents,
// a count); 0 for anything else, such as a key that an unchecked entry lacks.
qint64 centsOf(const Json& value);

// The date display of a timestamp: the calendar day of that instant in the
// computer's local time zone, "Y-MM-DD" with the year as it is and the month and
// day in two digits (2026-01-10T23:30:00Z is 2026-01-10 in London and 2026-01-11
// in Tokyo). Null (or missing) is "Awaiting verification"; anything that is not a
// timestamp text is an empty text.
QString financeDateText(const Json& timestamp);

// The line above the table, counting confirmed bookings only:
// "2 confirmed bookings · $2,650.00 paid · $6,790.00 remaining" ("bookings" also for one).
QString participantsSummary(const Json& plans);

// The "Booking" cell: "Confirmed", "Canceled", otherwise "Checkout pending".
QString bookingStatusText(const Json& booking);
// The "Final payment due" cell: the terms' due date, or "—" without terms.
QString finalPaymentDueText(const Json& finalPayment);
// The "Saved payment terms" cell: "No saved terms", "Payment requests only",
// "Automatic · authorized" or "Automatic · no consent".
QString savedTermsText(const Json& finalPayment);
// The "Saved card" cell: "—" without a card, else "VISA •••• 4242", a line
// break and "Expires 08/2029".
QString savedCardText(const Json& cardPreview);

// One payment of the "Payments / dates" cell: "$1,650.00 · succeeded", a line
// break and the date display of `verified_at`.
QString paymentText(const Json& payment);
// One task of the "Intake / preparation tasks" cell: "○" while open, else "✓",
// then " ", the title, " · Due ", the due date and, once completed,
// " · Completed " and the date display of `completed_at`.
QString taskLine(const Json& task);

// Whether the booking's final balance can be collected now, tested in this
// order: the booking is confirmed; something remains and the plan has saved
// terms; they are "automatic"; with consent; and their due date is on or
// before the UTC day of `now`.
bool canCollect(const Json& plan, const QDateTime& now);

// The task detail's line under a task's title: "Due ", the due date, " · ",
// and "Not completed" or "Completed " with the first ten characters of
// `completed_at` as stored (no time-zone conversion).
QString taskDueLine(const Json& task);
// The answer shown for one question of a completed intake form: the text, the
// contact's name and phone on two lines, or the chosen choice's label ("Not
// answered" when no choice matches) with " · " and the detail when there is one.
QString taskAnswer(const Json& question, const Json& answer);
// The answer entries of a task's `answers`, indexed once by their `question_id`
// (ids compare as their JSON texts), so that finding each question's answer
// costs the same however many there are.
class TaskAnswers {
  public:
    explicit TaskAnswers(const Json& answers);
    // The first entry whose `question_id` is `question`'s `id`; null when there is none.
    const Json& answerFor(const Json& question) const;

  private:
    std::unordered_map<std::string, const Json*> m_byQuestion;
};

// The status line of a collection result, chosen by its `payment`:
// "Already paid. No charge was created." (none), "Payment verified.",
// "Customer authentication is required. The balance is still due.",
// "Payment failed. No successful collection is assumed." (and canceled),
// "Payment pending. Awaiting verification." (and processing).
QString collectionStatusLine(const Json& payment);
