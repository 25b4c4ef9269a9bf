/*
 * Answers payment reviews and carries out refunds, dispute evidence and final collections on trips
 * held as JSON in memory. A command is first checked for its form, then its payment, dispute or
 * booking is looked up, then the rules on status and amount are tested, and only then is the JSON
 * changed in place. Refunds and evidence also keep a receipt per request id, so that a repeated
 * command gets the first result instead of acting twice; collections have no receipts. An Answer
 * tells through its changed flag whether the caller has to store fileForm().
 */
#include "trip-finance-state.h"

#include "sample-file.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

namespace {

const char* const sandbox = "sandbox";

// The last member is the changed flag: a refusal gives the caller nothing to store.
TripFinanceState::Answer refusal(int status, const char* code, const char* message) {
    return {status, Json{{"error", code}, {"message", message}}, false};
}

TripFinanceState::Answer notFound(const char* what) {
    return refusal(404, "not_found", what);
}

// Texts "@N" and "@NT<time>" become the day N days from `today`, with the time
// when one is given; under "evidence_due_at" the date-time becomes seconds since the epoch.
void resolveOffsets(Json& value, QDate today, const std::string& key = {}) {
    if (value.is_object()) {
        // The member's name goes down with its value because the due time is recognised by name
        // alone; elements of an array get no name.
        for (auto& [name, member] : value.items())
            resolveOffsets(member, today, name);
        return;
    }
    if (value.is_array()) {
        for (Json& member : value)
            resolveOffsets(member, today);
        return;
    }
    if (!value.is_string())
        return;
    // With today as 2025-03-10, "@-3" becomes "2025-03-07" and "@5T12:00:00Z" becomes
    // "2025-03-15T12:00:00Z". The limit of five digits keeps the number within an int.
    static const QRegularExpression offset(QStringLiteral("\\A@([+-]?[0-9]{1,5})(T.+)?\\z"));
    const QRegularExpressionMatch match = offset.match(jsonString(value));
    // Other texts stay as they are. Resolved values no longer start with "@", so a stored state
    // keeps its dates when it is loaded on a later day.
    if (!match.hasMatch())
        return;
    const QString text = today.addDays(match.captured(1).toInt()).toString(Qt::ISODate) + match.captured(2);
    if (key == "evidence_due_at") {
        // The text turns into a number here; a time without a zone suffix is read as local time.
        value = QDateTime::fromString(text, Qt::ISODateWithMs).toSecsSinceEpoch();
        return;
    }
    value = text.toStdString();
}

// UTC in whole seconds, so the text ends in "Z".
QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

bool isUuid(const Json& value) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"),
        QRegularExpression::CaseInsensitiveOption);
    return value.is_string() && pattern.match(jsonString(value)).hasMatch();
}

// submitEvidence() moves a dispute out of these two statuses, which is what stops a second,
// different submission.
bool isAwaitingEvidence(const Json& dispute) {
    return dispute["status"] == "needs_response" || dispute["status"] == "warning_needs_response";
}

// The payment entry of the trip's plans named by `paymentId` in either letter case, and its plan.
std::pair<Json*, Json*> findPayment(Json& trip, const QString& paymentId) {
    // Only the searched id is lowered, so stored payment ids must be in lower case to be found.
    // The returned pointers lead into `trip` and hold only until its plans or payments lists
    // change.
    const std::string id = paymentId.toLower().toStdString();
    for (Json& plan : trip["plans"]) {
        for (Json& payment : plan["payments"]) {
            if (payment["payment_id"] == id)
                return {&plan, &payment};
        }
    }
    return {nullptr, nullptr};
}

// The refunds and disputes of a payment, made empty when it has none yet.
Json& historyOf(Json& trip, const Json& payment) {
    // operator[] adds a null member for an unknown payment, which the next test turns into an
    // empty history. A command refused later may leave that empty history behind; review() shows
    // the same result with or without it.
    Json& history = trip["reviews"][payment["payment_id"].get<std::string>()];
    if (!history.is_object())
        history = Json{{"refunds", Json::array()}, {"disputes", Json::array()}};
    return history;
}

// Whether the trip's sample loses the first answer to each new command on
// `id` (a payment's refunds, a dispute's evidence): the command is taken and
// its receipt kept, but the answer never arrives; the same command sent again
// gets that receipt.
bool losesFirstAnswer(const Json& trip, const char* kind, const Json& id) {
    // A trip without this member, or without a list for `kind`, loses no answers. The list is not
    // used up: each new request id on a listed payment or dispute loses its first answer.
    const Json lost = trip.value("lost_first_answers", Json::object());
    const Json ids = lost.is_object() ? lost.value(kind, Json::array()) : Json::array();
    if (!ids.is_array())
        return false;
    for (const Json& candidate : ids) {
        if (candidate == id)
            return true;
    }
    return false;
}

// What a gateway answers when the service's reply was lost on the way.
TripFinanceState::Answer lostAnswer() {
    // The flag is true although the status is an error, because the command has taken effect and
    // its receipt must be stored for the repeat.
    return {502, Json{{"error", "bad_gateway"}, {"message", "The service's answer was lost."}}, true};
}

} // namespace

TripFinanceState TripFinanceState::load(const QString& sampleDir, QDate today) {
    const SampleFile sample(sampleDir, fileName);
    TripFinanceState state;
    for (Json entry : sample.entries("trips")) {
        // Offsets are resolved once, in the loop's own copy of the entry, so the dates stay fixed
        // to the `today` of the load.
        resolveOffsets(entry, today);
        if (!entry.value("trip_id", Json()).is_string() || !entry.value("plans", Json()).is_array() ||
            !entry.value("tasks", Json()).is_array() || !entry.value("reviews", Json()).is_object())
            throw sample.failure("has a trip without its trip_id, plans, tasks and reviews");
        if (!entry.value("collection_outcomes", Json::object()).is_object())
            throw sample.failure("has collection outcomes that are not an object of lists");
        if (!entry.value("lost_first_answers", Json::object()).is_object())
            throw sample.failure("has lost first answers that are not an object of lists");
        state.m_trips.push_back(std::move(entry));
    }
    // Receipts may be absent, as in a sample without past commands; fileForm() writes them, so
    // repeats are still recognised after a restart.
    const Json receipts = sample.json().value("receipts", Json::array());
    if (!receipts.is_array())
        throw sample.failure("has receipts that are not a list");
    state.m_receipts = receipts;
    return state;
}

Json TripFinanceState::fileForm() const {
    return Json{{"trips", m_trips}, {"receipts", m_receipts}};
}

// The pointer leads into m_trips, which grows only in load(); keeping a receipt changes another
// list and leaves the pointer valid.
Json* TripFinanceState::trip(const QString& tripId) {
    for (Json& entry : m_trips) {
        if (jsonString(entry["trip_id"]) == tripId)
            return &entry;
    }
    return nullptr;
}

const Json* TripFinanceState::trip(const QString& tripId) const {
    // The cast only shares the search above; the result is const again for the caller.
    return const_cast<TripFinanceState*>(this)->trip(tripId);
}

Json TripFinanceState::listReply(const char* contract, const QString& tripId, const char* key) const {
    const Json* entry = trip(tripId);
    // A trip without a finance entry gets an empty list, not an error.
    return Json{{"contract_version", contract},
                {"mode", sandbox},
                {"trip_id", tripId.toStdString()},
                {key, entry ? (*entry)[key] : Json::array()}};
}

Json TripFinanceState::plansReply(const QString& tripId) const {
    return listReply("tarnwick-booking-trip-plan-v1", tripId, "plans");
}

Json TripFinanceState::tasksReply(const QString& tripId) const {
    return listReply("tarnwick-booking-tasks-v1", tripId, "tasks");
}

TripFinanceState::Answer TripFinanceState::review(const QString& tripId, const QString& paymentId) const {
    // The cast is needed because findPayment() takes a mutable trip.
    Json* entry = const_cast<TripFinanceState*>(this)->trip(tripId);
    const auto [plan, payment] = entry ? findPayment(*entry, paymentId) : std::pair<Json*, Json*>{};
    if (!payment)
        return notFound("No such payment of this trip.");
    const bool succeeded = (*payment)["status"] == "succeeded";
    // Read with value() and not through historyOf(), which would add a history to the state during
    // a mere review.
    const Json history = (*entry)["reviews"].value((*payment)["payment_id"].get<std::string>(), Json::object());
    const Json refunds = succeeded ? history.value("refunds", Json::array()) : Json::array();
    qint64 refunded = 0;
    // Only succeeded refunds count here, while refund() also sets pending ones aside. With
    // succeeded refunds of 3000 and a pending one of 2000, this reports 3000.
    for (const Json& refund : refunds) {
        if (refund["status"] == "succeeded")
            refunded += refund["amount"].get<qint64>();
    }
    Json body = Json::object();
    body["contract_version"] = "tarnwick-payment-review-v1";
    body["mode"] = sandbox;
    // The id is returned in the letter case of the request, as the lookup accepts either.
    body["payment"] = Json{{"id", paymentId.toStdString()},
                           {"amount", (*payment)["amount"]},
                           {"currency", "usd"},
                           {"status", (*payment)["status"]},
                           {"verified_at", (*payment)["verified_at"]}};
    body["refunded_amount"] = refunded;
    body["refunds"] = refunds;
    // Disputes, like refunds, are shown only for a succeeded payment; any other status gets empty
    // lists.
    body["disputes"] = succeeded ? history.value("disputes", Json::array()) : Json::array();
    return {200, std::move(body), false};
}

// Has three outcomes. A repeated command returns its receipt entry and fills `answer` with the
// first result; a request id used for a different command returns null with a 409 in `answer`; a
// new command returns null and leaves `answer` untouched. Callers therefore have to test both the
// pointer and the status.
const Json* TripFinanceState::receiptOf(const char* kind, const Json& command, const QString& path,
                                        Answer& answer) const {
    for (const Json& taken : m_receipts) {
        // Request ids are compared within one kind, so a refund and an evidence command may carry
        // the same id.
        if (taken["kind"] != kind || taken["request_id"] != command["request_id"])
            continue;
        // The path holds the payment id as the request spelled it, so a repeat has to use the same
        // letter case as the first command.
        if (taken["command"] != command || taken["path"] != path.toStdString()) {
            answer = refusal(409, "request_id_reused", "This request id was used for another command.");
            return nullptr;
        }
        // The first status is replayed too, so a repeated refund answers 201 again; nothing
        // changed, hence false.
        answer = {taken["status"].get<int>(), taken["receipt"], false};
        return &taken;
    }
    return nullptr;
}

// Keeps the whole command and path, since receiptOf() compares both to tell a repeat from a reused
// id. It must run only after the command has taken effect, or a refused command would later be
// answered as done.
void TripFinanceState::keepReceipt(const char* kind, const Json& command, const QString& path, int status,
                                   const Json& receipt) {
    m_receipts.push_back(Json{{"kind", kind},
                              {"request_id", command["request_id"]},
                              {"path", path.toStdString()},
                              {"command", command},
                              {"status", status},
                              {"receipt", receipt}});
}

TripFinanceState::Answer TripFinanceState::refund(const QString& tripId, const QString& paymentId,
                                                  const Json& command) {
    // Read with a default because the key check comes only afterwards; a missing reason becomes
    // null and is refused.
    const Json reason = command.value("reason", Json());
    if (!hasExactKeys(command, {"contract_version", "request_id", "amount", "reason"}) ||
        command["contract_version"] != "tarnwick-payments-v1" || !isUuid(command["request_id"]) ||
        !isWholeNumber(command["amount"], 1, 99999999) ||
        (reason != "requested_by_customer" && reason != "duplicate" && reason != "fraudulent"))
        return refusal(400, "invalid_refund", "Send a refund command with its request id, amount and reason.");
    Json* entry = trip(tripId);
    const auto [plan, payment] = entry ? findPayment(*entry, paymentId) : std::pair<Json*, Json*>{};
    if (!payment)
        return notFound("No such payment of this trip.");
    const QString path = tripId + QLatin1Char('/') + paymentId;
    Answer answer;
    // This must come before the status and amount checks. After a full refund of 5000 nothing is
    // left to refund, so the same command sent again would otherwise be refused instead of getting
    // its receipt.
    if (receiptOf("refund", command, path, answer) || answer.status == 409)
        return answer;
    if ((*payment)["status"] != "succeeded")
        return refusal(409, "payment_not_refundable", "Only a succeeded payment can be refunded.");
    Json& history = historyOf(*entry, *payment);
    // Failed and canceled refunds give their amount back; any other status holds it. For a payment
    // of 10000 with refunds of 3000 succeeded, 2000 pending and 1000 failed, 5000 is left: a
    // refund of 5000 passes and one of 5001 is refused.
    qint64 available = (*payment)["amount"].get<qint64>();
    for (const Json& refund : history["refunds"]) {
        if (refund["status"] != "failed" && refund["status"] != "canceled")
            available -= refund["amount"].get<qint64>();
    }
    const qint64 amount = command["amount"].get<qint64>();
    if (amount > available)
        return refusal(409, "refund_exceeds_available", "The refund is larger than what is left to refund.");
    // Id128 writes the UUID as 32 hex digits without braces or dashes.
    const std::string refundId = "re_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    // From here on the state has changed, so each return below must carry a true flag.
    history["refunds"].push_back(Json{{"id", refundId},
                                      {"amount", amount},
                                      {"currency", "usd"},
                                      {"status", "succeeded"},
                                      {"verified_at", now().toStdString()},
                                      {"reason", reason}});
    Json receipt = Json::object();
    receipt["contract_version"] = "tarnwick-ops-refund-v1";
    receipt["mode"] = sandbox;
    receipt["request_id"] = command["request_id"];
    receipt["refund"] = Json{{"contract_version", "tarnwick-payments-v1"},
                             {"payment_id", paymentId.toStdString()},
                             {"id", refundId},
                             {"amount", amount},
                             {"currency", "usd"},
                             {"status", "succeeded"}};
    keepReceipt("refund", command, path, 201, receipt);
    // Tested after the receipt is kept: the first attempt gets 502, and the same command again
    // gets the 201 receipt without a second refund.
    if (losesFirstAnswer(*entry, "refund_payments", (*payment)["payment_id"]))
        return lostAnswer();
    return {201, std::move(receipt), true};
}

TripFinanceState::Answer TripFinanceState::submitEvidence(const QString& tripId, const QString& paymentId,
                                                          const QString& disputeId, const Json& command) {
    const QString evidence = jsonString(command.value("evidence", Json()));
    // A text of blanks only is refused, but the limit of 10000 counts the text as sent, blanks
    // included. "submit" must be true; there is no way to hand in a draft.
    if (!hasExactKeys(command, {"contract_version", "request_id", "evidence", "submit"}) ||
        command["contract_version"] != "tarnwick-payments-v1" || !isUuid(command["request_id"]) ||
        evidence.trimmed().isEmpty() || evidence.size() > 10000 || command["submit"] != true)
        return refusal(400, "invalid_evidence", "Send an evidence command with its request id and text.");
    Json* entry = trip(tripId);
    const auto [plan, payment] = entry ? findPayment(*entry, paymentId) : std::pair<Json*, Json*>{};
    if (!payment)
        return notFound("No such payment of this trip.");
    Json* dispute = nullptr;
    // A payment without a history gets an empty one here and so ends in the "no such dispute"
    // answer.
    for (Json& candidate : historyOf(*entry, *payment)["disputes"]) {
        if (candidate["id"] == disputeId.toStdString())
            dispute = &candidate;
    }
    if (!dispute)
        return notFound("No such dispute of this payment.");
    const QString path = tripId + QLatin1Char('/') + paymentId + QLatin1Char('/') + disputeId;
    Answer answer;
    // Must come before the status check: the first submission has already moved the dispute to
    // "under_review", so its repeat would otherwise be refused.
    if (receiptOf("evidence", command, path, answer) || answer.status == 409)
        return answer;
    if (!isAwaitingEvidence(*dispute))
        return refusal(409, "dispute_not_awaiting_evidence", "This dispute is not waiting for evidence.");
    (*dispute)["status"] = "under_review";
    (*dispute)["evidence_submissions"] = (*dispute)["evidence_submissions"].get<qint64>() + 1;
    Json receipt = Json::object();
    receipt["contract_version"] = "tarnwick-ops-dispute-evidence-v1";
    receipt["mode"] = sandbox;
    receipt["request_id"] = command["request_id"];
    receipt["payment_id"] = paymentId.toStdString();
    // Read after the change above, so the receipt reports "under_review".
    receipt["dispute"] = Json{{"id", (*dispute)["id"]}, {"status", (*dispute)["status"]}};
    keepReceipt("evidence", command, path, 200, receipt);
    // As with refunds, the receipt is already kept, so a repeat after the 502 gets it and the
    // submission count does not rise again.
    if (losesFirstAnswer(*entry, "evidence_disputes", (*dispute)["id"]))
        return lostAnswer();
    return {200, std::move(receipt), true};
}

// The command has no request id, so a repeat is judged by the booking alone: after a successful
// collection nothing remains and it is refused as not due, while after a failed one it counts as a
// new attempt.
TripFinanceState::Answer TripFinanceState::collect(const QString& tripId, const QString& bookingId,
                                                   const Json& command) {
    if (!hasExactKeys(command, {"contract_version", "mode"}) ||
        command["contract_version"] != "tarnwick-booking-collection-v1" || command["mode"] != sandbox)
        return refusal(400, "invalid_collection", "Send the collection command of the sandbox.");
    Json* entry = trip(tripId);
    Json* plan = nullptr;
    // m_noPlans gives the loop something to run over when the trip has no entry. It must stay
    // empty, because once a plan is found the code below uses `entry` without testing it.
    for (Json& candidate : entry ? (*entry)["plans"] : m_noPlans) {
        if (candidate["booking"]["booking_id"] == bookingId.toStdString())
            plan = &candidate;
    }
    if (!plan)
        return notFound("No such booking of this trip.");
    Json& booking = (*plan)["booking"];
    const Json& terms = (*plan)["final_payment"];
    if (booking["status"] != "confirmed")
        return refusal(409, "booking_not_confirmed", "Only a confirmed booking has a final balance to collect.");
    // The terms must be an object before their members are read. Automatic collection, the consent
    // and a saved card are all required.
    if (!terms.is_object() || terms["collection"] != "automatic" || terms["automatic_charge_consent"] != true ||
        booking["card_preview"].is_null())
        return refusal(409, "no_automatic_charge_consent",
                       "The booking has no consent to charge its saved card automatically.");
    const qint64 remaining = booking["remaining_amount"].get<qint64>();
    // ISO dates sort as text in calendar order: "2025-03-11" is greater than "2025-03-10" and so
    // not due on the 10th, while a balance due today can be collected. Today is the local date.
    if (remaining == 0 || jsonString(terms["due_date"]) > QDate::currentDate().toString(Qt::ISODate))
        return refusal(409, "balance_not_due", "The final balance is not due yet.");

    // Without braces this is the lower-case dashed form that findPayment() looks up, so the new
    // payment can be reviewed and refunded later.
    const std::string paymentId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    Json reply = Json::object();
    reply["contract_version"] = "tarnwick-ops-booking-collection-v1";
    reply["mode"] = sandbox;

    // A collection the sample says does not go through: a payment of that
    // status, and the balance still due.
    const std::string booked = bookingId.toStdString();
    Json* outcomes = nullptr;
    // Asks with contains() first, since operator[] would add an empty member for a booking that
    // has no outcomes.
    if (entry->contains("collection_outcomes") && (*entry)["collection_outcomes"].contains(booked))
        outcomes = &(*entry)["collection_outcomes"][booked];
    // Each attempt uses up the first status of the list. With two statuses listed, two attempts
    // leave the balance due, and the third finds the list empty and collects it.
    if (outcomes && outcomes->is_array() && !outcomes->empty()) {
        const Json status = outcomes->front();
        outcomes->erase(outcomes->begin());
        // The payment is recorded without a verification time, and the booking's amounts stay as
        // they were.
        Json payment{{"payment_id", paymentId}, {"status", status}, {"verified_at", nullptr}, {"amount", remaining}};
        (*plan)["payments"].push_back(payment);
        reply["booking"] = Json{{"booking_id", booking["booking_id"]},   {"trip_id", booking["trip_id"]},
                                {"status", booking["status"]},           {"total_amount", booking["total_amount"]},
                                {"paid_amount", booking["paid_amount"]}, {"remaining_amount", remaining}};
        reply["payment"] = std::move(payment);
        // The flag is true although nothing was collected: the new payment and the used-up outcome
        // must both be stored.
        return {200, std::move(reply), true};
    }
    // An empty or malformed list is dropped; `outcomes` points to nothing valid after this and
    // must not be used below.
    if (outcomes)
        (*entry)["collection_outcomes"].erase(booked);

    // Taken once, so that the plan's payment and the reply show the same time.
    const std::string verifiedAt = now().toStdString();
    // With a total of 100000, 20000 paid and 80000 remaining, the booking ends at 100000 paid and
    // 0 remaining. `remaining` was copied before, so the payment still records 80000.
    booking["paid_amount"] = booking["total_amount"];
    booking["remaining_amount"] = 0;
    (*plan)["payments"].push_back(
        Json{{"payment_id", paymentId}, {"status", "succeeded"}, {"verified_at", verifiedAt}, {"amount", remaining}});
    (*entry)["reviews"][paymentId] = Json{{"refunds", Json::array()}, {"disputes", Json::array()}};

    reply["booking"] = Json{{"booking_id", booking["booking_id"]},       {"trip_id", booking["trip_id"]},
                            {"status", booking["status"]},               {"total_amount", booking["total_amount"]},
                            {"paid_amount", booking["paid_amount"]},     {"remaining_amount", 0}};
    reply["payment"] =
        Json{{"payment_id", paymentId}, {"amount", remaining}, {"status", "succeeded"}, {"verified_at", verifiedAt}};
    return {200, std::move(reply), true};
}
