/*
 * Loads and saves a trip's intake forms and the shared template library through the trip record
 * requests. The store's methods pass its token and settings to the free functions, which check
 * outgoing forms and templates before a request is made. Templates travel through templatesRequest
 * and a trip's forms through intakeCall, both with the same set of sentences.
 */
#include "website-editor/trips/trip-intake-store.h"

#include "foundation/errors.h"
#include "website-editor/trips/trip-intake-contract.h"
#include "website-editor/trips/trip-record-request.h"

namespace {

// These go into request bodies, while the validators compare replies with their own copies of the
// same texts, so both have to change together.
const char* const intakeContract = "tarnwick-trip-intake-v1";
const char* const templatesContract = "tarnwick-intake-templates-v1";
const QString templatesPath = QStringLiteral("/sandbox/intake-templates");

// The sentences of 404 and 409 are the same on every path, the template library's included.
TripRecordSentences intakeSentences() {
    return {QStringLiteral("The intake service address is not secure, so the session was not sent."),
            QStringLiteral("Intake response exceeds the 4 MB limit."),
            QStringLiteral("Save this trip’s Spots & payments configuration before adding intake forms."),
            QStringLiteral("This intake or template changed elsewhere. Your edits are retained; load the saved "
                           "website before replacing them."),
            QStringLiteral("Intake service failed (%1). Your edits are retained."),
            QStringLiteral("Intake configuration exceeds the 4 MB request limit.")};
}

QCoro::Task<Json> templatesRequest(const Settings& settings, const QString& token, QByteArray method = "GET",
                                   std::optional<Json> body = std::nullopt) {
    return tripRecordRequest(settings, token, std::move(method), templatesPath, std::move(body), intakeSentences());
}

// Settings and token are taken by value so that the coroutine's frame owns them across the await,
// even if the store is gone by then.
QCoro::Task<Json> loadTemplates(Settings settings, QString token) {
    QCoro::Task<Json> sent = templatesRequest(settings, token);
    co_return validateIntakeTemplates(co_await std::move(sent));
}

QCoro::Task<Json> storeTemplate(Settings settings, QString token, Json intakeTemplate) {
    validateIntakeTemplate(intakeTemplate);
    // Copied before the template is moved into the body, since the reply is compared with it
    // below.
    const Json id = intakeTemplate["id"];
    Json body = Json::object();
    body["contract_version"] = templatesContract;
    body["mode"] = "sandbox";
    body["template"] = std::move(intakeTemplate);
    QCoro::Task<Json> sent = templatesRequest(settings, token, "POST", std::move(body));
    Json templates = validateIntakeTemplates(co_await std::move(sent));
    // The reply to a save must be a library of just the saved template; two entries, or one with
    // another id, are refused.
    if (templates.size() != 1 || templates[0]["id"] != id)
        throw StateError(QStringLiteral("Intake template identity mismatch."));
    co_return std::move(templates[0]);
}

// Serves both directions: load() passes no body, while saveIntake passes one with the forms and
// the expected version.
QCoro::Task<Json> intakeCall(const Settings& settings, const QString& token, QString tripId,
                             std::optional<Json> body = std::nullopt) {
    return tripRecordCall(settings, token, std::move(tripId), QStringLiteral("intake"), std::move(body),
                          intakeSentences(), validateTripIntake);
}

// The forms are checked before the trip id, both before any connection.
QCoro::Task<Json> saveIntake(Settings settings, QString token, QString tripId, qint64 expectedVersion, Json forms) {
    // Must precede the move of `forms` into the body. As this is a coroutine, a broken rule
    // reaches the caller through the task, when it is awaited.
    validateTripIntakeForms(forms);
    QCoro::Task<Json> sent = intakeCall(settings, token, std::move(tripId),
                                        tripRecordSaveBody(intakeContract, expectedVersion, "forms", std::move(forms)));
    co_return co_await std::move(sent);
}

} // namespace

TripIntakeStore::TripIntakeStore(QString token, Settings settings)
    : m_token(std::move(token)), m_settings(std::move(settings)) {}

QCoro::Task<Json> TripIntakeStore::templates() const {
    return loadTemplates(m_settings, m_token);
}

QCoro::Task<Json> TripIntakeStore::saveTemplate(Json intakeTemplate) const {
    return storeTemplate(m_settings, m_token, std::move(intakeTemplate));
}

QCoro::Task<Json> TripIntakeStore::load(QString tripId) const {
    return intakeCall(m_settings, m_token, std::move(tripId));
}

QCoro::Task<Json> TripIntakeStore::save(QString tripId, qint64 expectedVersion, Json forms) const {
    return saveIntake(m_settings, m_token, std::move(tripId), expectedVersion, std::move(forms));
}
