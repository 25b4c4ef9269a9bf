#pragma once

#include "foundation/settings.h"
#include "website-editor/form-answers/form-answers-store.h"
#include "website-editor/trips/trip-email-store.h"

#include <QPointer>

class EditorWorkspace;
class OpsConnection;
struct TripEditorBindings;

// The store-backed callbacks of a trip editor's tabs, bound to the trip the
// editor is made for (`bindings.tripId`, never whatever trip is open when a
// callback runs). Each callback obtains the session's token through
// `connection` (OpsConnection::withToken: "An Ops connection is required."
// without one), makes a new store with it and `settings`, and forwards one
// call. Once the connection has gone, every callback fails with that sentence.
//
// The trip's finances (the Participants tab), each through a new
// TripParticipantsStore; an OpsAuthException of one forgets the cached session
// so that the next call restores or asks again:
//   loadTripParticipants ()                                     -> the booking plans with their tasks
//   loadTripPaymentReview (payment id, expected amount in cents) -> the payment review
//   refundTripPayment (payment id, refund command)              -> the refund receipt
//   submitTripDisputeEvidence (payment id, dispute id, command) -> the evidence receipt
//   collectTripBalance (booking id)                             -> the collection result
//
// The trip's waitlist (the Waitlist tab), each through a new FormAnswersStore;
// an OpsAuthException forgets the cached session too:
//   loadTripWaitlist (cursor)                    -> one page of the trip's waitlist
//   downloadFormAttachment (submission id, file) -> the attachment saved where
//                                                   `chooseSaveLocation` says
//
// The trip's records of the Timeline & Automation tab, each through a new
// TripPaymentScheduleStore, TripPreparationStore or TripIntakeStore; every
// failure, an OpsAuthException included, is passed on and the session kept:
//   loadTripPaymentSchedule ()                  -> the payment schedule reply (with the start date)
//   saveTripPaymentSchedule (version, schedule) -> the same after the save (null: no schedule)
//   loadTripPreparation ()                      -> the preparation notes reply
//   saveTripPreparation (version, notes)        -> the same after the save
//   loadTripIntake ()                           -> the intake forms reply
//   saveTripIntake (version, forms)             -> the same after the save
// and, for any trip, the shared intake template library:
//   loadIntakeTemplates ()                      -> the templates
//   saveIntakeTemplate (template)               -> the template as saved
//
// The trip's private e-mails and the e-mail templates, each through a new
// TripEmailStore made by tripEmailStore below; every failure, an OpsAuthException included, is passed on and
// the session kept:
//   loadTripEmails ()                  -> the trip's e-mails reply
//   saveTripEmails (version, emails)   -> the same after the save
//   loadEmailTemplates ()              -> the catalogue's templates for trip e-mails
//   saveEmailTemplate (template)       -> the trip e-mail template as saved
//
// A tab whose store arrives later adds its callbacks here, beside these.
void bindTripStores(TripEditorBindings& bindings, OpsConnection* connection, const Settings& settings,
                    SaveLocationChooser chooseSaveLocation);

// A new TripEmailStore with the token of `connection`'s session (withToken;
// the session is kept whatever the store meets): the workspace's `emailStore`,
// through which the four e-mail callbacks above make theirs. Without a
// connection (or once it has gone), "An Ops connection is required.".
QCoro::Task<TripEmailStore> tripEmailStore(QPointer<OpsConnection> connection, Settings settings);

// The workspace's bindings for the trip `tripId` (EditorWorkspace::tripEditorBindings)
// with its stores bound as above, through the workspace's connection and settings,
// an attachment saved where the workspace's save dialog says: what a trip editor
// of the workspace is made with.
TripEditorBindings boundTripEditorBindings(EditorWorkspace& workspace, const QString& tripId);
