/*
 * Turns the JSON of booking plans, payments, tasks and answers into the texts shown for a trip's
 * finances and participants. The functions keep no state and mostly read fields through `member`,
 * amounts through `centsOf` and timestamps through `financeDateText`, so that odd data yields a
 * fallback text. `canCollect` is the one decision among them: whether a plan's balance may be
 * collected now. `TaskAnswers` indexes a list of answers once, so that the answer to each question
 * can be looked up and passed to `taskAnswer`.
 */
#include "website-editor/trips/trip-finance-display.h"

#include "foundation/contract.h"
#include "foundation/money.h"

namespace {

const Json& bookingOf(const Json& plan) {
    return member(plan, "booking");
}

} // namespace

// Anything but an integer counts as 0: null, the text "1250" and 12.5 alike. The card's expiry
// month and year are read through it too.
qint64 centsOf(const Json& value) {
    return value.is_number_integer() ? value.get<qint64>() : 0;
}

// Null means that the event has not happened yet and gets words of its own; a value that is not a
// readable timestamp gives an empty text instead.
QString financeDateText(const Json& timestamp) {
    if (timestamp.is_null())
        return QStringLiteral("Awaiting verification");
    if (!timestamp.is_string())
        return {};
    const std::optional<IsoInstant> instant = parseLenientIsoInstant(textOf(timestamp));
    if (!instant)
        return {};
    // The day is that of the computer's time zone: 2025-03-01T02:00:00Z reads 2025-02-28 at UTC-5.
    const QDate day = QDateTime::fromMSecsSinceEpoch(instant->msecsSinceEpoch, Qt::LocalTime).date();
    if (!day.isValid())
        return {};
    // QDate has no year 0: its year -1 is the year 0 of the timestamps' calendar.
    const int year = day.year() < 0 ? day.year() + 1 : day.year();
    return QStringLiteral("%1-%2-%3")
        .arg(year)
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Bookings that are not confirmed add neither to the count nor to the sums. A confirmed booking
// with 50000 paid and 70000 remaining beside a canceled one with 20000 paid gives 1 booking, 50000
// and 70000. A value that is not an array gives zeros throughout.
QString participantsSummary(const Json& plans) {
    qint64 count = 0;
    qint64 paid = 0;
    qint64 remaining = 0;
    if (plans.is_array()) {
        for (const Json& plan : plans) {
            const Json& booking = bookingOf(plan);
            if (!textEquals(member(booking, "status"), "confirmed"))
                continue;
            ++count;
            paid += centsOf(member(booking, "paid_amount"));
            remaining += centsOf(member(booking, "remaining_amount"));
        }
    }
    return QString::number(count) + QStringLiteral(" confirmed bookings · ") + moneyText(paid) +
           QStringLiteral(" paid · ") + moneyText(remaining) + QStringLiteral(" remaining");
}

QString bookingStatusText(const Json& booking) {
    const Json& status = member(booking, "status");
    if (textEquals(status, "confirmed"))
        return QStringLiteral("Confirmed");
    if (textEquals(status, "canceled"))
        return QStringLiteral("Canceled");
    // Also the text for a status that is absent or unknown.
    return QStringLiteral("Checkout pending");
}

QString finalPaymentDueText(const Json& finalPayment) {
    if (!finalPayment.is_object())
        return QStringLiteral("—");
    return textOf(member(finalPayment, "due_date"));
}

// Payment requests are tested first, since consent to an automatic charge has no part in them. Any
// other collection value reads as automatic, and only the boolean true as authorized.
QString savedTermsText(const Json& finalPayment) {
    if (!finalPayment.is_object())
        return QStringLiteral("No saved terms");
    if (textEquals(member(finalPayment, "collection"), "payment_request"))
        return QStringLiteral("Payment requests only");
    return member(finalPayment, "automatic_charge_consent") == true ? QStringLiteral("Automatic · authorized")
                                                                    : QStringLiteral("Automatic · no consent");
}

// The month is padded to two digits: month 7 of 2027 reads "Expires 07/2027".
QString savedCardText(const Json& cardPreview) {
    if (!cardPreview.is_object())
        return QStringLiteral("—");
    return textOf(member(cardPreview, "brand")).toUpper() + QStringLiteral(" •••• ") +
           textOf(member(cardPreview, "last4")) + QStringLiteral("\nExpires ") +
           QStringLiteral("%1").arg(centsOf(member(cardPreview, "exp_month")), 2, 10, QLatin1Char('0')) +
           QLatin1Char('/') + QString::number(centsOf(member(cardPreview, "exp_year")));
}

QString paymentText(const Json& payment) {
    return moneyText(centsOf(member(payment, "amount"))) + QStringLiteral(" · ") + textOf(member(payment, "status")) +
           QLatin1Char('\n') + financeDateText(member(payment, "verified_at"));
}

// `completed_at` decides both the mark in front and the ending, so the two cannot disagree.
QString taskLine(const Json& task) {
    const Json& completedAt = member(task, "completed_at");
    QString line = completedAt.is_null() ? QStringLiteral("○ ") : QStringLiteral("✓ ");
    line += textOf(member(member(task, "definition"), "title")) + QStringLiteral(" · Due ") +
            textOf(member(task, "due_date"));
    if (!completedAt.is_null())
        line += QStringLiteral(" · Completed ") + financeDateText(completedAt);
    return line;
}

// Each condition must hold: a confirmed booking, a balance above zero, saved terms with automatic
// collection, consent given as the boolean true, and a due date that has come. `now` is passed in,
// so the caller sets the moment judged.
bool canCollect(const Json& plan, const QDateTime& now) {
    const Json& booking = bookingOf(plan);
    if (!textEquals(member(booking, "status"), "confirmed"))
        return false;
    const Json& terms = member(plan, "final_payment");
    if (centsOf(member(booking, "remaining_amount")) <= 0 || !terms.is_object())
        return false;
    if (!textEquals(member(terms, "collection"), "automatic"))
        return false;
    if (member(terms, "automatic_charge_consent") != true)
        return false;
    // The day is taken in UTC, so 2025-06-01 at 23:30 in UTC-5 already counts as 2025-06-02.
    // Comparing as text follows the calendar only because both sides are written yyyy-mm-dd with
    // padding; a balance due today qualifies.
    const QString today = now.toUTC().toString(Qt::ISODate).left(10);
    return textOf(member(terms, "due_date")) <= today;
}

// The completion day is the first ten characters of the timestamp as written, with no change of
// time zone. For 2025-03-01T02:00:00Z this gives 2025-03-01, where `taskLine` at UTC-5 gives
// 2025-02-28.
QString taskDueLine(const Json& task) {
    const Json& completedAt = member(task, "completed_at");
    QString line = QStringLiteral("Due ") + textOf(member(task, "due_date")) + QStringLiteral(" · ");
    if (completedAt.is_null())
        return line + QStringLiteral("Not completed");
    return line + QStringLiteral("Completed ") + textOf(completedAt).left(10);
}

// The answer's own type picks the form. Types other than the two tested are treated as a choice,
// whose label has to be found in the question because the answer holds just the id.
QString taskAnswer(const Json& question, const Json& answer) {
    const Json& type = member(answer, "type");
    if (textEquals(type, "text"))
        return textOf(member(answer, "text"));
    if (textEquals(type, "emergency_contact"))
        return textOf(member(answer, "contact_name")) + QLatin1Char('\n') + textOf(member(answer, "contact_phone"));
    QString shown = QStringLiteral("Not answered");
    const Json& chosen = member(answer, "choice_id");
    const Json& choices = member(question, "choices");
    if (choices.is_array()) {
        for (const Json& choice : choices) {
            // Two null values compare equal, so without the null test an unanswered question would
            // match a choice whose id is null.
            if (!chosen.is_null() && member(choice, "id") == chosen) {
                shown = textOf(member(choice, "label"));
                break;
            }
        }
    }
    // Added even when no choice matched, which gives "Not answered · " and the detail.
    const QString detail = textOf(member(answer, "detail"));
    if (!detail.isEmpty())
        shown += QStringLiteral(" · ") + detail;
    return shown;
}

// Keeps pointers into `answers`, so that JSON must outlive this object and stay unchanged.
// `try_emplace` keeps the first of several answers to one question. Keys are the dumped JSON, so
// the number 7 and the text "7" remain different ids.
TaskAnswers::TaskAnswers(const Json& answers) {
    if (!answers.is_array())
        return;
    for (const Json& answer : answers) {
        const Json& id = member(answer, "question_id");
        if (!id.is_null())
            m_byQuestion.try_emplace(id.dump(), &answer);
    }
}

const Json& TaskAnswers::answerFor(const Json& question) const {
    // Static, so that the reference returned for a question without an answer stays valid after
    // the call.
    static const Json none;
    const Json& id = member(question, "id");
    if (id.is_null())
        return none;
    const auto found = m_byQuestion.find(id.dump());
    return found == m_byQuestion.end() ? none : *found->second;
}

// A payment that is not an object stands for a collection that found nothing left to charge.
QString collectionStatusLine(const Json& payment) {
    if (!payment.is_object())
        return QStringLiteral("Already paid. No charge was created.");
    const QString status = textOf(member(payment, "status"));
    if (status == QStringLiteral("succeeded"))
        return QStringLiteral("Payment verified.");
    if (status == QStringLiteral("requires_action"))
        return QStringLiteral("Customer authentication is required. The balance is still due.");
    if (status == QStringLiteral("failed") || status == QStringLiteral("canceled"))
        return QStringLiteral("Payment ") + status + QStringLiteral(". No successful collection is assumed.");
    // Any other status is shown as it came: "processing" gives "Payment processing. Awaiting
    // verification."
    return QStringLiteral("Payment ") + status + QStringLiteral(". Awaiting verification.");
}
