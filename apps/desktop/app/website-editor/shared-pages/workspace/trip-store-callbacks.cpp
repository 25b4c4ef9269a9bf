/*
 * Fills a trip editor's callbacks so that each runs one store call with the session's token. A
 * callback copies its arguments into an operation and hands it to a helper, which checks that the
 * connection still exists, gets a token through withToken, and runs the operation on a store made
 * for that call alone. The helpers differ in whether withToken may forget a rejected session:
 * finance and form answer calls pass true, record and e-mail calls pass false. No store outlives
 * its call; what the callbacks share is the guarded connection pointer and copies of the settings
 * and trip id.
 */
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"

#include "foundation/errors.h"
#include "website-editor/form-answers/attachment-save-dialog.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/shared-pages/workspace/workspace-session.h"
#include "website-editor/trips/trip-email-store.h"
#include "website-editor/trips/trip-intake-store.h"
#include "website-editor/trips/trip-participants-store.h"
#include "website-editor/trips/trip-payment-schedule-store.h"
#include "website-editor/trips/trip-preparation-store.h"

#include <QPointer>

namespace {

// The store is lent by reference for the length of one call, so an operation must not keep it once
// its task has finished.
template <typename Store> using StoreOperation = std::function<QCoro::Task<Json>(const Store& store)>;

// Gives the missing connection as a failed task, so a caller meets it where it awaits, just like a
// failure of the store itself.
template <typename T> QCoro::Task<T> withoutConnection() {
    throw StateError(QStringLiteral("An Ops connection is required."));
    // Never reached, but the co_return makes this function a coroutine; without it the throw would
    // leave the callback directly instead of travelling in the task. The form T() also works for
    // void, which the attachment download uses.
    co_return T();
}

// Runs `operation` on a new Store with the session's token; when
// `forgetsSession`, a rejected session is forgotten.
template <typename Store>
QCoro::Task<Json> onStore(const QPointer<OpsConnection>& connection, const Settings& settings,
                          StoreOperation<Store> operation, bool forgetsSession) {
    // Tested when a callback runs, not when it is bound, because the QPointer turns null if the
    // connection is destroyed in between.
    if (!connection)
        return withoutConnection<Json>();
    // The closure owns its settings and operation, since the task can still be running after
    // onStore has returned and its parameters are gone.
    return connection->withToken<Json>(
        [settings, operation = std::move(operation)](QString token) -> QCoro::Task<Json> {
            // Lives in this coroutine's frame, so it stays valid while the operation's task is
            // suspended.
            const Store store(std::move(token), settings);
            // The task may still use the store, so it is awaited here; handing it back unawaited
            // would destroy the store first.
            QCoro::Task<Json> result = operation(store);
            co_return co_await std::move(result);
        },
        forgetsSession);
}

QCoro::Task<Json> onFinanceStore(const QPointer<OpsConnection>& connection, const Settings& settings,
                                 StoreOperation<TripParticipantsStore> operation) {
    // Store is deduced here from the operation's type, which is already a StoreOperation of
    // TripParticipantsStore.
    return onStore(connection, settings, std::move(operation), true);
}

// The trip record stores keep the session whatever they meet.
template <typename Store>
QCoro::Task<Json> onRecordStore(const QPointer<OpsConnection>& connection, const Settings& settings,
                                StoreOperation<Store> operation) {
    // Callers name Store explicitly, as in onRecordStore<TripIntakeStore>, because a lambda
    // converts to std::function but gives the compiler nothing to deduce Store from.
    return onStore(connection, settings, std::move(operation), false);
}

// Runs `call` with the session's token, forgetting a rejected session; the
// call makes its own FormAnswersStore with the token.
template <typename T>
QCoro::Task<T> onAnswersStore(const QPointer<OpsConnection>& connection, std::function<QCoro::Task<T>(QString)> call) {
    if (!connection)
        return withoutConnection<T>();
    return connection->withToken<T>(std::move(call), true);
}

using EmailStoreOperation = std::function<QCoro::Task<Json>(const TripEmailStore& store)>;

// Runs `operation` on the store that tripEmailStore makes.
QCoro::Task<Json> onEmailStore(QPointer<OpsConnection> connection, Settings settings,
                               EmailStoreOperation operation) {
    // Parameters are taken by value because this coroutine can suspend here, after the calling
    // callback has returned. Only the making of the store happens inside withToken; the operation
    // runs afterwards, so its failure goes straight to the awaiting caller and does not pass
    // through withToken.
    const TripEmailStore store = co_await tripEmailStore(std::move(connection), std::move(settings));
    co_return co_await operation(store);
}

} // namespace

QCoro::Task<TripEmailStore> tripEmailStore(QPointer<OpsConnection> connection, Settings settings) {
    // As this is a coroutine, the error is delivered through the returned task.
    if (!connection)
        throw StateError(QStringLiteral("An Ops connection is required."));
    QCoro::Task<TripEmailStore> made = connection->withToken<TripEmailStore>(
        [settings = std::move(settings)](QString token) -> QCoro::Task<TripEmailStore> {
            co_return TripEmailStore(std::move(token), settings);
        },
        false);
    co_return co_await std::move(made);
}

// `bindings.tripId` must be set before this call, as it is read once here. Callbacks assigned
// below replace those already in `bindings`; its other members are left alone.
void bindTripStores(TripEditorBindings& bindings, OpsConnection* connection, const Settings& settings,
                    SaveLocationChooser chooseSaveLocation) {
    // The callbacks may outlive the connection, and a captured raw pointer would then dangle.
    const QPointer<OpsConnection> session(connection);
    const QString tripId = bindings.tripId;

    bindings.loadTripParticipants = [session, settings, tripId] {
        return onFinanceStore(session, settings,
                              [tripId](const TripParticipantsStore& store) { return store.load(tripId); });
    };
    bindings.loadTripPaymentReview = [session, settings, tripId](QString paymentId, qint64 expectedAmount) {
        // The arguments are copied again into the operation, because the callback's own parameters
        // end when it returns its task.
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

    bindings.loadTripWaitlist = [session, settings, tripId](std::optional<QString> before) {
        return onAnswersStore<Json>(session, [settings, tripId, before](QString token) {
            // The chooser is left empty because reading a page saves no file. The filter limits
            // the page to this trip's waitlist entries, and `before` is passed on as given, even
            // when it holds no value.
            return FormAnswersStore(std::move(token), {}, settings)
                .load(before, {.waitlistOnly = true, .tripId = tripId});
        });
    };
    // Captures no trip id: the submission id and the file are all the download is given.
    bindings.downloadFormAttachment = [session, settings, chooseSaveLocation](QString submissionId, Json file) {
        return onAnswersStore<void>(session, [settings, chooseSaveLocation, submissionId, file](QString token) {
            return FormAnswersStore(std::move(token), chooseSaveLocation, settings).download(submissionId, file);
        });
    };

    bindings.loadTripPaymentSchedule = [session, settings, tripId] {
        return onRecordStore<TripPaymentScheduleStore>(
            session, settings, [tripId](const TripPaymentScheduleStore& store) { return store.request(tripId); });
    };
    // The version is forwarded untouched: with 7, the store gets save(tripId, 7, schedule).
    // Nothing is compared or retried here, so a refused save reaches the caller as the store
    // reports it. The other versioned saves below work the same way.
    bindings.saveTripPaymentSchedule = [session, settings, tripId](qint64 expectedVersion, Json schedule) {
        return onRecordStore<TripPaymentScheduleStore>(
            session, settings, [tripId, expectedVersion, schedule](const TripPaymentScheduleStore& store) {
                return store.save(tripId, expectedVersion, schedule);
            });
    };
    bindings.loadTripPreparation = [session, settings, tripId] {
        return onRecordStore<TripPreparationStore>(
            session, settings, [tripId](const TripPreparationStore& store) { return store.request(tripId); });
    };
    bindings.saveTripPreparation = [session, settings, tripId](qint64 expectedVersion, Json notes) {
        return onRecordStore<TripPreparationStore>(
            session, settings, [tripId, expectedVersion, notes](const TripPreparationStore& store) {
                return store.save(tripId, expectedVersion, notes);
            });
    };
    bindings.loadTripIntake = [session, settings, tripId] {
        return onRecordStore<TripIntakeStore>(session, settings,
                                              [tripId](const TripIntakeStore& store) { return store.load(tripId); });
    };
    bindings.saveTripIntake = [session, settings, tripId](qint64 expectedVersion, Json forms) {
        return onRecordStore<TripIntakeStore>(session, settings,
                                              [tripId, expectedVersion, forms](const TripIntakeStore& store) {
                                                  return store.save(tripId, expectedVersion, forms);
                                              });
    };
    // No trip id is captured, since the template library is not tied to one trip.
    bindings.loadIntakeTemplates = [session, settings] {
        return onRecordStore<TripIntakeStore>(session, settings,
                                              [](const TripIntakeStore& store) { return store.templates(); });
    };
    bindings.saveIntakeTemplate = [session, settings](Json intakeTemplate) {
        return onRecordStore<TripIntakeStore>(
            session, settings, [intakeTemplate](const TripIntakeStore& store) { return store.saveTemplate(intakeTemplate); });
    };

    bindings.loadTripEmails = [session, settings, tripId] {
        return onEmailStore(session, settings, [tripId](const TripEmailStore& store) { return store.load(tripId); });
    };
    bindings.saveTripEmails = [session, settings, tripId](qint64 expectedVersion, Json emails) {
        return onEmailStore(session, settings, [tripId, expectedVersion, emails](const TripEmailStore& store) {
            return store.save(tripId, expectedVersion, emails);
        });
    };
    bindings.loadEmailTemplates = [session, settings] {
        return onEmailStore(session, settings, [](const TripEmailStore& store) { return store.templates(); });
    };
    bindings.saveEmailTemplate = [session, settings](Json emailTemplate) {
        return onEmailStore(session, settings,
                            [emailTemplate](const TripEmailStore& store) { return store.saveTemplate(emailTemplate); });
    };
}

TripEditorBindings boundTripEditorBindings(EditorWorkspace& workspace, const QString& tripId) {
    // Must come first, because bindTripStores takes the trip id from these bindings.
    TripEditorBindings bindings = workspace.tripEditorBindings(tripId);
    bindTripStores(bindings, &workspace.connection(), workspace.settings(), attachmentSaveDialog(&workspace));
    return bindings;
}
