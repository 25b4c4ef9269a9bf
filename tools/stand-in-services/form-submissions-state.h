#pragma once

#include "json-values.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The answers visitors sent through the website's forms ("website-forms-v1"),
// newest first, with the bytes of their attachments. Seeded from
// form-submissions.json and the files beside it; only read, never changed.
class FormSubmissionsState {
  public:
    // Which submissions a listing holds: every one, the form answers without
    // waitlists, or the waitlist (of one trip when `tripId` is not empty).
    enum class Scope { All, Forms, Waitlist };

    // One page of a listing: the submissions as the service sends them, and the
    // cursor of the next, older page (none on the last page).
    struct Page {
        Json submissions = Json::array();
        std::optional<QString> nextBefore;
    };

    static constexpr qsizetype pageSize = 4;

    // Reads form-submissions.json from `sampleDir`: {"submissions": [...]}, each
    // with a 36-character "id", a "form_title", "submitted_at", "answers",
    // "consents" and "files", each file {"id", "name", "file"} whose "file"
    // names its bytes relative to the sample folder (within it). The entries
    // are kept in the file's order, which is newest first. Throws
    // std::runtime_error with a sentence when anything is missing or malformed.
    static FormSubmissionsState load(const QString& sampleDir);

    // The page of `scope` (and `tripId`) that follows the cursor `before` (none:
    // the newest page); none when the cursor is not one this listing gave.
    std::optional<Page> page(Scope scope, const QString& tripId, const std::optional<QString>& before) const;

    // The bytes of attachment `fileId` of submission `submissionId`; none when there is no such attachment.
    std::optional<QByteArray> attachment(const QString& submissionId, const QString& fileId) const;

    // The trip a waitlist submission is for (its "waitlist_trip_id" answer); empty for a form's answers.
    static QString waitlistTripOf(const Json& submission);

  private:
    QList<Json> m_submissions; // as served: files without their sample paths
    QHash<QString, QByteArray> m_attachments; // "<submission id>/<file id>" → bytes
};
