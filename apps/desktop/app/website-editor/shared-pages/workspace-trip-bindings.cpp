/*
 * Fills a trip editor's callbacks with remote calls for that one trip. Each callback passes
 * through one of two helpers, which ask the connection for a token and then run the call on a
 * store made for it: finance calls through onFinanceStore, waitlist and attachment calls through
 * onAnswersStore. The callbacks own copies of the settings and the trip id and hold the connection
 * only through a guarded pointer, so they can be called after it has gone and then fail with
 * StateError.
 */
#include "website-editor/shared-pages/workspace-trip-bindings.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/editor-workspace.h"
#include "website-editor/shared-pages/workspace-session.h"
#include "website-editor/trips/trip-participants-store.h"

#include <QPointer>

namespace {

using FinanceOperation = std::function<QCoro::Task<Json>(const TripParticipantsStore& store)>;

// The unreachable co_return makes this a coroutine, so the error is kept in the task and reaches
// the caller at its co_await, not at the call itself.
template <typename T> QCoro::Task<T> withoutConnection() {
    throw StateError(QStringLiteral("An Ops connection is required."));
    co_return T();
}

// Runs `operation` on a new TripParticipantsStore with the session's token;
// a rejected session is forgotten.
QCoro::Task<Json> onFinanceStore(const QPointer<OpsConnection>& connection, const Settings& settings,
                                 FinanceOperation operation) {
    if (!connection)
        return withoutConnection<Json>();
    // `settings` is captured by value because the token may arrive after the caller's reference
    // has ended.
    return connection->withToken<Json>(
        [settings, operation = std::move(operation)](QString token) -> QCoro::Task<Json> {
            // The store is a local of this coroutine, so it stays alive until the awaited
            // operation has completed.
            const TripParticipantsStore store(std::move(token), settings);
            QCoro::Task<Json> result = operation(store);
            co_return co_await std::move(result);
        },
        true);
}

// Runs `call` with the session's token, forgetting a rejected session; the
// call makes its own FormAnswersStore with the token.
template <typename T>
QCoro::Task<T> onAnswersStore(const QPointer<OpsConnection>& connection, std::function<QCoro::Task<T>(QString)> call) {
    // Tested when the callback is called, not when it is bound, so a connection lost in between is
    // noticed.
    if (!connection)
        return withoutConnection<T>();
    return connection->withToken<T>(std::move(call), true);
}

} // namespace

void bindTripStores(TripEditorBindings& bindings, OpsConnection* connection, const Settings& settings,
                    SaveLocationChooser chooseSaveLocation) {
    const QPointer<OpsConnection> session(connection);
    // Read once here: changing bindings.tripId afterwards does not redirect the callbacks, so it
    // must be set before this call.
    const QString tripId = bindings.tripId;

    bindings.loadTripParticipants = [session, settings, tripId] {
        return onFinanceStore(session, settings,
                              [tripId](const TripParticipantsStore& store) { return store.load(tripId); });
    };
    // The arguments are copied into the operation, which runs only once a token is there, by which
    // time the parameters of this callback have gone.
    bindings.loadTripPaymentReview = [session, settings, tripId](QString paymentId, qint64 expectedAmount) {
        return onFinanceStore(session, settings, [tripId, paymentId, expectedAmount](const TripParticipantsStore& store) {
            return store.review(tripId, paymentId, expectedAmount);
        });
    };
    bindings.refundTripPayment = [session, settings, tripId](QString paymentId, Json command) {
        return onFinanceStore(session, settings, [tripId, paymentId, command](const TripParticipantsStore& store) {
            return store.refund(tripId, paymentId, command);
        });
    };
    bindings.submitTripDisputeEvidence = [session, settings, tripId](QString paymentId, QString disputeId,
                                                                     Json command) {
        return onFinanceStore(session, settings,
                              [tripId, paymentId, disputeId, command](const TripParticipantsStore& store) {
                                  return store.submitEvidence(tripId, paymentId, disputeId, command);
                              });
    };
    bindings.collectTripBalance = [session, settings, tripId](QString bookingId) {
        return onFinanceStore(session, settings,
                              [tripId, bookingId](const TripParticipantsStore& store) { return store.collect(tripId, bookingId); });
    };

    // The filter limits the answers to waitlist entries of this trip; `before` is handed on as
    // received, none included. No save location is needed for loading, so the chooser is left
    // empty.
    bindings.loadTripWaitlist = [session, settings, tripId](std::optional<QString> before) {
        return onAnswersStore<Json>(session, [settings, tripId, before](QString token) {
            return FormAnswersStore(std::move(token), {}, settings)
                .load(before, {.waitlistOnly = true, .tripId = tripId});
        });
    };
    // The only callback that uses the chooser, and the only one whose task completes without a
    // value.
    bindings.downloadFormAttachment = [session, settings, chooseSaveLocation](QString submissionId, Json file) {
        return onAnswersStore<void>(session, [settings, chooseSaveLocation, submissionId, file](QString token) {
            return FormAnswersStore(std::move(token), chooseSaveLocation, settings).download(submissionId, file);
        });
    };
}
