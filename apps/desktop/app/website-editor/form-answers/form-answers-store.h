#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Which submissions a page of answers holds: all of them (the default), the
// waitlist of the trip `tripId` or of every trip (`waitlistOnly`), or the
// answers of the website's forms without any waitlist (`excludeWaitlists`).
struct FormAnswersScope {
    bool waitlistOnly = false;
    bool excludeWaitlists = false;
    // Only together with `waitlistOnly`.
    std::optional<QString> tripId{};
};

// The path of one page of submissions: "/website/submissions", and, when any
// pair applies, "?" and the query of `before` (the cursor of the page wanted),
// `scope` ("waitlist" or "forms") and `trip_id`, in that order. Each key and
// value is percent-encoded except ASCII letters, digits, "-", ".", "_" and "~",
// a space written "+"; a pair whose value is empty is the key alone. Checks nothing.
QString formSubmissionsPath(const std::optional<QString>& before, const FormAnswersScope& scope);

// The file name a save dialog suggests for an attachment the visitor named
// `name`: the last piece of the name split at "/" and "\" (empty when the name
// ends in a separator), without the characters of the Unicode categories Cc,
// Cf, Zl and Zp (controls, bidirectional and zero-width marks, line and
// paragraph separators), and shortened to 255 bytes of UTF-8 between whole
// characters (inside a character that alone is longer), keeping its
// extension. A name that comes out empty or hidden (".", "..", ".pdf")
// suggests "attachment" with the extension it had.
QString suggestedAttachmentName(const QString& name);

// Asks the user where to save an attachment, suggesting only a file name: the
// chosen path, or none when the user cancelled.
using SaveLocationChooser = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;

// The client of the API service's form submissions ("website-forms-v1"): it
// reads the answers visitors sent through the website's forms a page at a time,
// and saves one attachment of a submission to a file the user chooses. It holds
// the session token and nothing else between calls; each call has its own
// connection (20 s to connect, 45 s in all, replies of at most 16 MiB, the body
// of any status but 200 never read).
//
// Failures: OpsAuthException "Sign in with an Ops administrator account to read
// answers." on 401 and 403; StateError with the client's sentences for any other
// status, an oversize reply and a reply or id of the wrong shape; FormatError
// for a reply that is not UTF-8 JSON; PlatformError for the network, time-outs
// and files.
class FormAnswersStore {
  public:
    // `chooseSaveLocation` is asked by download(); the screens pass the system's save dialog.
    explicit FormAnswersStore(QString token, SaveLocationChooser chooseSaveLocation = {},
                              Settings settings = Settings::build());

    const QString& token() const { return m_token; }

    // One page of submissions, newest first, as the service sent it once its
    // top level and each submission's shape are checked; `before` is the
    // cursor of the page wanted (none for the newest). Asking for both
    // `waitlistOnly` and `excludeWaitlists` is refused with ArgumentError, and
    // a trip id without `waitlistOnly` or not of 1 to 120 letters, digits, "_"
    // and "-" (a letter or digit first) with "Invalid trip waitlist identity.",
    // each before any request.
    QCoro::Task<Json> load(std::optional<QString> before, FormAnswersScope scope = {}) const;

    // Saves the attachment `file` ({"id", "name"}) of the submission
    // `submissionId`: both ids are checked first ("Invalid attachment
    // identity."), then the user chooses where (nothing happens when the user
    // cancels), then the bytes are fetched and written whole over that path
    // (flushed to disk first; nothing is written unless the whole reply arrived).
    QCoro::Task<> download(QString submissionId, Json file) const;

  private:
    static QCoro::Task<QByteArray> request(QString token, Settings settings, QString path);
    static QCoro::Task<Json> loadWith(QString token, Settings settings, QString path);
    static QCoro::Task<> downloadWith(QString token, Settings settings, SaveLocationChooser choose,
                                      QString submissionId, QString fileId, QString suggestedName);

    QString m_token;
    SaveLocationChooser m_chooseSaveLocation;
    Settings m_settings;
};
