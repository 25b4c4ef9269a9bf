/*
 * Carries out the trip finance calls: each public method starts a coroutine that checks the ids,
 * sends one request or two in turn, and returns the reply after its contract check. All requests
 * pass through exchangeBody, which turns an unexpected status into an error. Large replies are
 * decoded and checked on a worker thread, the short receipts of commands directly. The coroutines
 * are free functions that own copies of the settings and token, so a running call does not depend
 * on the store. Errors, including those for a malformed id, reach the caller when it awaits the
 * task.
 */
#include "website-editor/trips/trip-participants-store.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "foundation/service-request.h"
#include "website-editor/trips/trip-finance-identities.h"
#include "website-editor/trips/trip-participants-contract.h"
#include "website-editor/trips/trip-payment-review-contract.h"

#include <optional>
#include <unordered_map>

namespace {

// Only the reply of `expectedStatus` is read.
StoreRecipe financeRecipe(int expectedStatus) {
    // The limits and sentences are the same for every finance call; only the status whose reply is
    // read differs, 201 for a refund and 200 for the rest.
    return {HttpLimits{.connectTimeout = std::chrono::seconds(20), .overallTimeout = std::chrono::seconds(45),
                       .replyCap = 8388608},
            {QStringLiteral("The trip finance service address is not secure, so the session was not sent."),
             QStringLiteral("The participant response is too large.")},
            {expectedStatus},
            QStringLiteral("An active Ops administrator connection is required for trip finances.")};
}

[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

// The id is joined to the path as it stands, so each operation checks its form before calling
// this.
QString tripPath(const QString& tripId) {
    return QStringLiteral("/sandbox/ops/trips/") + tripId;
}

// One exchange with the finance endpoints: a GET without a command, a POST of
// the command as given with one. Only the expected status's reply is read.
struct FinanceCall {
    // The part after the API base URL. It is moved into the request and must not be read from the
    // call afterwards.
    QString path;
    // Whether a command is present selects the method and the kind of error sentence.
    std::optional<Json> command{};
    // The sentence of a command whose reply has another status.
    const char* commandFailure = "The financial command was not confirmed.";
    // Must be the status the endpoint gives on success: any other one, even another 2xx, is
    // reported as a failure.
    int expectedStatus = 200;
};

// The body of the expected status's reply, not yet decoded.
QCoro::Task<QByteArray> exchangeBody(Settings settings, QString token, FinanceCall call) {
    // The parameters are taken by value because they live in the coroutine's frame; references
    // could outlast the caller's objects once this suspends.
    const bool isCommand = call.command.has_value();
    ServiceRequest request{isCommand ? "POST" : "GET", settings.apiBaseUrl, std::move(call.path),
                           std::move(token), std::move(call.command)};
    request.userAgent.clear();
    // Keeps a path that is part of the configured base URL in front of `call.path`.
    request.keepBasePath = true;
    QCoro::Task<HttpReply> sent = storeExchange(std::move(request), financeRecipe(call.expectedStatus));
    const HttpReply reply = co_await std::move(sent);
    // For a command this does not prove that nothing happened on the service, which is why the
    // sentences speak of an unconfirmed result. The status is added in brackets, as in "...
    // (500)".
    if (reply.status != call.expectedStatus) {
        if (!isCommand)
            throw StateError(QStringLiteral("Could not load trip financial data (%1).").arg(reply.status));
        throw StateError(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(call.commandFailure)).arg(reply.status));
    }
    co_return reply.body;
}

// The same, decoded: for the commands' small receipts.
QCoro::Task<Json> exchange(Settings settings, QString token, FinanceCall call) {
    // Decodes without offThread, unlike the loads and the review, so it suits short replies only.
    QCoro::Task<QByteArray> sent = exchangeBody(std::move(settings), std::move(token), std::move(call));
    const QByteArray body = co_await std::move(sent);
    co_return parseJson(body);
}

// The text `request_id` of a command; empty when it has none.
QString requestIdOf(const Json& command) {
    return textOf(member(command, "request_id"));
}

// Each plan gets the task entries of its booking, in reply order; tasks of other bookings are dropped.
void attachTasks(Json& plans, Json tasksReply) {
    // Expects a reply that passed checkTasksReply. The entries are first grouped by booking and
    // then handed out, so each list is walked once. Tasks for bookings A, B and A give plan A its
    // first and third task and plan B the second.
    Json& tasks = tasksReply["tasks"];
    std::unordered_map<std::string, Json> byBooking;
    for (Json& task : tasks) {
        // A task without a text as its booking id belongs to no plan and is left out without an
        // error.
        const Json& booking = member(task, "booking_id");
        if (!booking.is_string())
            continue;
        // The id is copied into the map before the task is moved on the next line, as `booking`
        // refers to a part of that task. The array is made only for a booking's first task.
        Json& list = byBooking.try_emplace(booking.get<std::string>(), Json::array()).first->second;
        list.push_back(std::move(task));
    }
    for (Json& plan : plans) {
        // Reading the booking id without a test is sound because the plans have passed their
        // contract check. That check also makes booking ids unique, so no list is moved out twice,
        // and it allows no `tasks` key of the plan's own that this would replace.
        const auto found = byBooking.find(plan["booking"]["booking_id"].get<std::string>());
        plan["tasks"] = found == byBooking.end() ? Json::array() : std::move(found->second);
    }
}

// The tasks reply's envelope; the entries themselves are not checked, but each
// must be a map to be matched to its booking.
void checkTasksReply(const Json& tasksReply) {
    const Json& tasks = member(tasksReply, "tasks");
    if (!tasksReply.is_object() || !textEquals(member(tasksReply, "contract_version"), "tarnwick-booking-tasks-v1") ||
        !textEquals(member(tasksReply, "mode"), "sandbox") || !tasks.is_array())
        fail("Invalid task completion response.");
    // One entry that is not an object refuses the whole reply; an empty list passes.
    for (const Json& task : tasks) {
        if (!task.is_object())
            fail("Invalid task completion response.");
    }
}

// Replies of up to 8 MiB are decoded and checked on a worker thread (offThread):
// the largest a service may send would hold the screens for a noticeable time.
QCoro::Task<Json> loadPlans(Settings settings, QString token, QString tripId) {
    // Comes before the first request, as the id becomes part of both paths.
    if (!isTripIdentity(tripId))
        fail("Invalid trip identity.");
    // Named values, not braced temporaries, go into each co_await: GCC 12 destroys those twice.
    FinanceCall plansCall{tripPath(tripId) + QStringLiteral("/trip-plans")};
    // Settings and token are copied here because the second exchange needs them again.
    QCoro::Task<QByteArray> plansSent = exchangeBody(settings, token, std::move(plansCall));
    QByteArray plansBody = co_await std::move(plansSent);
    // The closure owns the body and its own copy of the id, since it runs on another thread.
    // `tripId` is copied and not moved because the path of the tasks request is still to be built
    // from it.
    auto checkPlans = [body = std::move(plansBody), tripId] {
        return validateTripParticipantPlans(parseJson(body), tripId);
    };
    QCoro::Task<Json> plansChecked = offThread(std::move(checkPlans));
    Json plans = co_await std::move(plansChecked);
    // Reached only when the plans were accepted. If the tasks then fail to load or to pass their
    // check, the whole load fails and the plans are not returned without them.
    FinanceCall tasksCall{tripPath(tripId) + QStringLiteral("/tasks")};
    QCoro::Task<QByteArray> tasksSent = exchangeBody(settings, token, std::move(tasksCall));
    QByteArray tasksBody = co_await std::move(tasksSent);
    // Has to be mutable: the plans are changed inside the closure and then moved out of it, and a
    // captured value is not moved by a plain return.
    auto withTasks = [body = std::move(tasksBody), plans = std::move(plans)]() mutable {
        Json tasksReply = parseJson(body);
        checkTasksReply(tasksReply);
        attachTasks(plans, std::move(tasksReply));
        return std::move(plans);
    };
    QCoro::Task<Json> attached = offThread(std::move(withTasks));
    co_return co_await std::move(attached);
}

// Accepts a payment id in either letter case, unlike collectBalance. The id and the expected
// amount travel with the body into the contract check, so a review is held against what the caller
// asked for.
QCoro::Task<Json> reviewPayment(Settings settings, QString token, QString tripId, QString paymentId,
                                qint64 expectedAmount) {
    if (!isTripIdentity(tripId) || !isAnyCaseIdentity(paymentId))
        fail("Invalid payment identity.");
    FinanceCall call{tripPath(tripId) + QStringLiteral("/payments/") + paymentId + QStringLiteral("/review")};
    QCoro::Task<QByteArray> sent = exchangeBody(settings, token, std::move(call));
    QByteArray body = co_await std::move(sent);
    auto checkReview = [body = std::move(body), paymentId, expectedAmount] {
        return validateTripPaymentReview(parseJson(body), paymentId, expectedAmount);
    };
    QCoro::Task<Json> checked = offThread(std::move(checkReview));
    co_return co_await std::move(checked);
}

// What the receipt must echo is taken from the command before it is sent. An amount of 2500 is
// expected back as 2500; one of 25.5 is still sent as given, but with 0 as the expected amount.
QCoro::Task<Json> refundPayment(Settings settings, QString token, QString tripId, QString paymentId, Json command) {
    if (!isTripIdentity(tripId) || !isAnyCaseIdentity(paymentId))
        fail("Invalid payment identity.");
    // This and the amount must be read before the command is moved into the call; `amount` is a
    // reference into the command.
    const QString requestId = requestIdOf(command);
    const Json& amount = member(command, "amount");
    // An amount that is no such integer can match no receipt.
    const qint64 refunded = isWholeNumberIn(amount, 1, 99999999) ? amount.get<qint64>() : 0;
    FinanceCall call{
        tripPath(tripId) + QStringLiteral("/payments/") + paymentId + QStringLiteral("/refunds"), std::move(command),
        "Refund result was not confirmed. Check the history and reuse this same request; do not start a new refund.",
        201};
    QCoro::Task<Json> sent = exchange(settings, token, std::move(call));
    Json reply = co_await std::move(sent);
    co_return validateOpsRefundReceipt(std::move(reply), requestId, paymentId, refunded);
}

// Works like refundPayment with a third id in the path and the default status of 200. The receipt
// is matched on the request, payment and dispute ids.
QCoro::Task<Json> submitDisputeEvidence(Settings settings, QString token, QString tripId, QString paymentId,
                                        QString disputeId, Json command) {
    if (!isTripIdentity(tripId) || !isAnyCaseIdentity(paymentId) || !isDisputeIdentity(disputeId))
        fail("Invalid dispute identity.");
    // Read here because the command is moved away in the next statement.
    const QString requestId = requestIdOf(command);
    FinanceCall call{tripPath(tripId) + QStringLiteral("/payments/") + paymentId + QStringLiteral("/disputes/") +
                         disputeId + QStringLiteral("/evidence"),
                     std::move(command),
                     "Evidence result was not confirmed. Keep the same request and evidence; do not start a "
                     "replacement submission."};
    QCoro::Task<Json> sent = exchange(settings, token, std::move(call));
    Json reply = co_await std::move(sent);
    co_return validateOpsDisputeEvidenceReceipt(std::move(reply), requestId, paymentId, disputeId);
}

// The id must be lower-case before anything is sent: validateOpsBookingCollection refuses any
// other form, and by then the service would already have had the command.
QCoro::Task<Json> collectBalance(Settings settings, QString token, QString tripId, QString bookingId) {
    if (!isTripIdentity(tripId) || !isLowerCaseIdentity(bookingId))
        fail("Invalid booking identity.");
    // Names no amount. The figures come back in the reply, where the contract check compares
    // total, paid and remaining with each other.
    Json command = Json::object();
    command["contract_version"] = "tarnwick-booking-collection-v1";
    command["mode"] = "sandbox";
    FinanceCall call{tripPath(tripId) + QStringLiteral("/bookings/") + bookingId +
                         QStringLiteral("/collect-final-payment"),
                     std::move(command),
                     "Collection was not confirmed. Refresh the booking or check this same balance again; no "
                     "payment success is assumed."};
    QCoro::Task<Json> sent = exchange(settings, token, std::move(call));
    Json reply = co_await std::move(sent);
    co_return validateOpsBookingCollection(std::move(reply), tripId, bookingId);
}

} // namespace

TripParticipantsStore::TripParticipantsStore(QString token, Settings settings)
    : m_token(std::move(token)), m_settings(std::move(settings)) {}

// Not a coroutine itself: it passes copies of the members on and returns the running task. A
// member coroutine would go on using `this` after the store is gone. The methods below follow the
// same pattern.
QCoro::Task<Json> TripParticipantsStore::load(QString tripId) const {
    return loadPlans(m_settings, m_token, std::move(tripId));
}

QCoro::Task<Json> TripParticipantsStore::review(QString tripId, QString paymentId, qint64 expectedAmount) const {
    return reviewPayment(m_settings, m_token, std::move(tripId), std::move(paymentId), expectedAmount);
}

QCoro::Task<Json> TripParticipantsStore::refund(QString tripId, QString paymentId, Json command) const {
    return refundPayment(m_settings, m_token, std::move(tripId), std::move(paymentId), std::move(command));
}

QCoro::Task<Json> TripParticipantsStore::submitEvidence(QString tripId, QString paymentId, QString disputeId,
                                                        Json command) const {
    return submitDisputeEvidence(m_settings, m_token, std::move(tripId), std::move(paymentId), std::move(disputeId),
                                 std::move(command));
}

QCoro::Task<Json> TripParticipantsStore::collect(QString tripId, QString bookingId) const {
    return collectBalance(m_settings, m_token, std::move(tripId), std::move(bookingId));
}
