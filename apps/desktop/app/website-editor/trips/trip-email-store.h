#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The client of a trip's private scheduled e-mails on the API service
// (contract "tarnwick-trip-emails-v1", mode "sandbox", path
// "/sandbox/trips/<trip id>/emails"), of the trip e-mail templates
// ("/sandbox/trip-email-templates", contract "tarnwick-trip-email-templates-v1")
// and, for the timeline's template picker, of the e-mail template catalogue
// in the shape the timeline uses. It holds only the session's token: the
// workspace makes one for each call.
//
// Every list and template is checked by the same rules before it is sent and
// when it comes back (`events`). Each exchange: 20 s to connect, 45 s in all,
// the path replacing the base URL's own, "TarnwickOps/1.0" as user-agent, every
// reply body read up to 2,097,152 bytes whatever its status ("Email response
// too large." past it). Failures, nothing retried:
// - 401 and 403: OpsAuthException "An active Ops session is required.";
// - 404, 409, a 503 whose JSON object names "emails_saved_scheduling_needs_attention"
//   (the list was saved, its scheduling not confirmed), a 200 of another mode
//   and any other status: StateError with the sentence for it;
// - a 200 body that is not UTF-8 JSON: the reader's FormatError;
// - a lost connection or a time-out: PlatformError;
// - a reply or a list that breaks its rules: StateError with the rule's sentence.
class TripEmailStore {
  public:
    explicit TripEmailStore(QString token, Settings settings = Settings::build());

    const QString& token() const { return m_token; }

    // The trip's e-mails: {"contract_version", "mode", "trip_id", "version", "emails"}.
    QCoro::Task<Json> load(QString tripId) const;
    // Replaces the trip's e-mails with `emails` when they are still at
    // `expectedVersion`; yields the reply with the new version and the saved
    // list. The list is checked first, then the trip id; nothing is sent when
    // either fails.
    QCoro::Task<Json> save(QString tripId, qint64 expectedVersion, Json emails) const;
    // Saves one trip e-mail template {id, name, subject, body}, checked first;
    // yields it as the service saved it ("Template identity mismatch." when the
    // reply names another).
    QCoro::Task<Json> saveTemplate(Json emailTemplate) const;
    // The catalogue's templates that are not the payment confirmation, in
    // catalogue order, each {id, name, subject, body}; the id is "email-" +
    // kind + "-" + the SHA-256 of the catalogue id, the same at every load.
    QCoro::Task<Json> templates() const;

    // "/sandbox/trips/" + trip id + "/emails"; StateError "Invalid trip." for
    // an id that is not 1 to 120 of A-Z, a-z, 0-9, "_" and "-".
    static QString path(const QString& tripId);
    // The rules of an e-mail list (or, with `templates`, of a template list),
    // element by element; raises the first failure as a StateError.
    static void events(const Json& list, bool templates = false);
    // The rules of a load or save reply for `tripId`; yields the reply.
    static Json validate(Json reply, const QString& tripId);
    // One exchange: `method` to `path` with `body` as UTF-8 JSON when there is
    // one; yields the decoded object of a 200 reply in mode "sandbox".
    QCoro::Task<Json> request(QString path, QByteArray method = "GET", std::optional<Json> body = std::nullopt) const;

  private:
    QString m_token;
    Settings m_settings;
};

// The largest reply body, in bytes.
inline constexpr qsizetype tripEmailReplyCap = 2097152;
