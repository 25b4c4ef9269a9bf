#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The request routine that the clients of a trip's sandbox records share: its
// intake forms and the intake template library, its preparation notes and its
// payment schedule. Each client brings its own sentences and paths; the
// mechanics are the same for all of them:
//  - a fresh connection per call, 20 seconds to connect and 45 seconds for
//    the whole exchange;
//  - the path replaces any path of the API service's base URL;
//  - only the bearer token and, with a body, the JSON content type are sent:
//    no user-agent of ours, no content type without a body;
//  - the status comes first: only a 200 reply is read, at most 4,194,304
//    bytes of it; 401 and 403 raise OpsAuthException "An active Ops
//    connection is required."; 404, 409 and every other status (2xx
//    included) raise the client's StateError sentences;
//  - the 200 body is parsed (parseJson: FormatError when it is not UTF-8
//    JSON) and handed back unchecked: each client checks its own contract.

// What one client says.
struct TripRecordSentences {
    // The address may not carry the session, so nothing was sent.
    QString insecure;
    // A 200 reply grew past 4,194,304 bytes.
    QString replyTooLarge;
    // 404: the trip is not in the sandbox catalogue yet.
    QString notInCatalog;
    // 409: the record changed since the version the caller holds.
    QString changedElsewhere;
    // Any other status; "%1" stands for its number.
    QString failed;
    // A request body over 4,194,304 bytes, refused before anything is sent;
    // none sends a body of any size.
    std::optional<QString> bodyTooLarge = std::nullopt;
};

// "/sandbox/trips/" + trip id + "/" + `record`, once the trip id is a record
// identity (isRecordIdentity); otherwise StateError "Invalid trip identity.",
// so that nothing else ever enters the path.
QString tripRecordPath(const QString& tripId, const QString& record);

// One exchange with the API service: `method` to `path` with the session
// `token`, and `body` as compact UTF-8 JSON when there is one. Yields the
// decoded JSON of a 200 reply; everything else fails as described above.
QCoro::Task<Json> tripRecordRequest(Settings settings, QString token, QByteArray method, QString path,
                                    std::optional<Json> body, TripRecordSentences sentences);

// Checks a trip record's reply for the trip asked for and yields it.
using TripRecordCheck = Json (*)(Json reply, const QString& tripId);

// The record `record` of the trip `tripId`: the trip id is checked before any
// connection (tripRecordPath); without a body a GET reads the record, with one
// a PUT replaces it. The reply goes through `check` with the trip id.
QCoro::Task<Json> tripRecordCall(Settings settings, QString token, QString tripId, QString record,
                                 std::optional<Json> body, TripRecordSentences sentences, TripRecordCheck check);

// The body that replaces a trip record: "contract_version" `contract`, "mode"
// "sandbox", "expected_version" and `key` with `data`, in this order.
Json tripRecordSaveBody(const char* contract, qint64 expectedVersion, const char* key, Json data);

// A client of one kind of trip record that the service replaces whole (the
// preparation notes, the payment schedule). It holds only the session's
// token: the workspace makes one for each call.
class TripRecordStore {
  public:
    // GET /sandbox/trips/<trip id>/<record> without a body (a load), PUT of
    // `body` with one; yields the checked reply.
    QCoro::Task<Json> request(QString tripId, std::optional<Json> body = std::nullopt) const;
    // Replaces the trip's record with `data` (sent as given, not checked here)
    // when the record is still at `expectedVersion`; yields the new reply.
    QCoro::Task<Json> save(QString tripId, qint64 expectedVersion, Json data) const;

  protected:
    // What tells one kind of record from another.
    struct Kind {
        QString record;       // the path segment after the trip id
        const char* contract; // of the save body
        const char* dataKey;  // of the data in the save body
        TripRecordSentences (*sentences)();
        TripRecordCheck check; // of every reply
    };
    TripRecordStore(QString token, Settings settings, Kind kind);

  private:
    QString m_token;
    Settings m_settings;
    Kind m_kind;
};

// The largest request body and reply, in bytes.
inline constexpr qsizetype tripRecordMessageCap = 4194304;
