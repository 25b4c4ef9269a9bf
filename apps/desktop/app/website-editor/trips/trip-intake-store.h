#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"

#include <QString>
#include <qcoro/qcorotask.h>

// Client of a trip's intake forms and of the shared intake template library
// on the API service (contracts "tarnwick-trip-intake-v1" and
// "tarnwick-intake-templates-v1", mode "sandbox"), through the trip record
// routine (trip-record-request). It holds only the session's token: the
// workspace makes one for each call. Every reply is checked
// (trip-intake-contract) before it is handed on; failures are StateError
// with a sentence for the user, FormatError for a reply that is not JSON,
// OpsAuthException on 401 and 403, PlatformError for a lost connection or a
// time-out. A fault found in what the caller passes stops the call before any
// connection is made.
class TripIntakeStore {
  public:
    explicit TripIntakeStore(QString token, Settings settings = Settings::build());

    // GET /sandbox/intake-templates: the library's templates, in its order.
    QCoro::Task<Json> templates() const;
    // Checks `intakeTemplate`, then POSTs it to /sandbox/intake-templates; the
    // reply must hold exactly that template ("Intake template identity
    // mismatch." otherwise), which is the result.
    QCoro::Task<Json> saveTemplate(Json intakeTemplate) const;
    // GET /sandbox/trips/<trip id>/intake: the trip's intake reply, with the
    // version to send back with the next save.
    QCoro::Task<Json> load(QString tripId) const;
    // Checks `forms`, then the trip id, then PUTs the forms with
    // `expectedVersion` (at most 4,194,304 bytes of request); yields the new
    // intake reply.
    QCoro::Task<Json> save(QString tripId, qint64 expectedVersion, Json forms) const;

  private:
    QString m_token;
    Settings m_settings;
};
