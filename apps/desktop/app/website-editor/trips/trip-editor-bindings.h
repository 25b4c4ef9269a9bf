#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorState;
class TripDraft;

// The fields of a trip editor that the workspace binds, each bound to the trip
// the editor was made for (never to whatever trip is open when it runs). The
// store-backed callbacks of the trip's tabs join this table as their stores arrive.
struct TripEditorBindings {
    QString tripId;
    std::shared_ptr<TripDraft> trip;
    EditorState* state = nullptr;
    // Save & publish of the workspace.
    std::function<void()> onSave;
    // A load or save of the workspace is running.
    std::function<bool()> busy;
    // Publish website or Export website is running (Save & publish waits, as in the header).
    std::function<bool()> publishing;
    // The saved website and the trip catalogue are loaded.
    std::function<bool()> websiteLoaded;
    // The trip has a saved version in the workspace's trip catalogue.
    std::function<bool()> inSavedCatalog;
    // The workspace's settings (the public site origin of the preview and the page address).
    Settings settings = Settings::build();

    // The trip's finances for the Participants tab (see trip-store-callbacks).
    std::function<QCoro::Task<Json>()> loadTripParticipants;
    std::function<QCoro::Task<Json>(QString paymentId, qint64 expectedAmount)> loadTripPaymentReview;
    std::function<QCoro::Task<Json>(QString paymentId, Json command)> refundTripPayment;
    std::function<QCoro::Task<Json>(QString paymentId, QString disputeId, Json command)> submitTripDisputeEvidence;
    std::function<QCoro::Task<Json>(QString bookingId)> collectTripBalance;
    // The trip's waitlist for the Waitlist tab (see trip-store-callbacks).
    std::function<QCoro::Task<Json>(std::optional<QString> before)> loadTripWaitlist;
    std::function<QCoro::Task<>(QString submissionId, Json file)> downloadFormAttachment;

    // The trip's payment schedule, preparation notes and intake forms, and the
    // shared intake templates, for the Timeline & Automation tab (see
    // trip-store-callbacks). Each save takes the version its load gave.
    std::function<QCoro::Task<Json>()> loadTripPaymentSchedule;
    std::function<QCoro::Task<Json>(qint64 expectedVersion, Json schedule)> saveTripPaymentSchedule;
    std::function<QCoro::Task<Json>()> loadTripPreparation;
    std::function<QCoro::Task<Json>(qint64 expectedVersion, Json notes)> saveTripPreparation;
    std::function<QCoro::Task<Json>()> loadTripIntake;
    std::function<QCoro::Task<Json>(qint64 expectedVersion, Json forms)> saveTripIntake;
    std::function<QCoro::Task<Json>()> loadIntakeTemplates;
    std::function<QCoro::Task<Json>(Json intakeTemplate)> saveIntakeTemplate;
    // The trip's private e-mails, and the e-mail templates the timeline fills
    // them from and saves them as (see trip-store-callbacks).
    std::function<QCoro::Task<Json>()> loadEmailTemplates;
    std::function<QCoro::Task<Json>(Json emailTemplate)> saveEmailTemplate;
    std::function<QCoro::Task<Json>()> loadTripEmails;
    std::function<QCoro::Task<Json>(qint64 expectedVersion, Json emails)> saveTripEmails;
};
