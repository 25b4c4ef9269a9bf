/*
 * Loads the sample submissions with their attachments into memory and answers listings and
 * downloads from there. Loading checks each entry, reads the bytes of its files and drops the
 * sample paths, so that what is kept can be served as it is. A listing filters the entries in file
 * order, finds the cursor in the filtered list and cuts a page from that point. Cursors are
 * derived from submission ids, so no paging state is kept between requests.
 */
#include "form-submissions-state.h"

#include "sample-file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Checks the length and the characters only, not where the hyphens stand. An id that passes has no
// slash, which keeps the joined keys of attachmentKey() unambiguous.
bool isUuidText(const Json& value) {
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f-]{36}\\z"));
    return value.is_string() && pattern.match(jsonString(value)).hasMatch();
}

QString attachmentKey(const QString& submissionId, const QString& fileId) {
    return submissionId + QLatin1Char('/') + fileId;
}

// The cursor of the page that starts after the submission `id`: opaque to the
// console, with a blank and a "+" so that its query encoding is exercised.
QString cursorAfter(const QString& id) {
    return QStringLiteral("older than+") + id;
}

} // namespace

FormSubmissionsState FormSubmissionsState::load(const QString& sampleDir) {
    const SampleFile sample(sampleDir, "form-submissions.json");
    const QDir folder(sampleDir);
    FormSubmissionsState state;
    // Each entry is taken as a copy, because the loop removes the "file" members before storing
    // it.
    for (Json submission : sample.entries("submissions")) {
        if (!isUuidText(submission.value("id", Json())) || !submission.value("form_title", Json()).is_string() ||
            !submission.value("submitted_at", Json()).is_string() ||
            !submission.value("answers", Json()).is_array() || !submission.value("consents", Json()).is_array() ||
            !submission.value("files", Json()).is_array())
            throw sample.failure("has a submission without its id, form title, time, answers, consents or files");
        const QString id = jsonString(submission["id"]);
        for (Json& file : submission["files"]) {
            if (!isUuidText(file.value("id", Json())) || !file.value("name", Json()).is_string())
                throw sample.failure("has an attachment without its id or name");
            // The path is cleaned first so that ".." is resolved before the comparison. The slash
            // at the end of the prefix keeps out a sibling folder whose name merely begins like
            // the sample folder's.
            const QString path = QDir::cleanPath(folder.absoluteFilePath(sample.text(file, "file")));
            if (!path.startsWith(QDir::cleanPath(folder.absolutePath()) + QLatin1Char('/')))
                throw sample.failure("names an attachment outside the sample folder");
            QFile bytes(path);
            if (!bytes.open(QIODevice::ReadOnly))
                throw sample.failure("names the attachment " + path.toStdString() + ", which cannot be read");
            state.m_attachments.insert(attachmentKey(id, jsonString(file["id"])), bytes.readAll());
            // Goes last, since the path is needed to read the bytes; served entries do not carry
            // it.
            file.erase("file");
        }
        state.m_submissions.append(std::move(submission));
    }
    return state;
}

// The first answer with the id decides. page() tells waitlist entries from form answers by whether
// this result is empty.
QString FormSubmissionsState::waitlistTripOf(const Json& submission) {
    for (const Json& answer : submission["answers"]) {
        if (answer.is_object() && answer.value("id", Json()) == "waitlist_trip_id")
            return jsonString(answer.value("value", Json()));
    }
    return {};
}

std::optional<FormSubmissionsState::Page> FormSubmissionsState::page(Scope scope, const QString& tripId,
                                                                   const std::optional<QString>& before) const {
    // Points into m_submissions, so entries are copied only for the page that is returned.
    QList<const Json*> listed;
    for (const Json& submission : m_submissions) {
        const QString trip = waitlistTripOf(submission);
        if ((scope == Scope::Forms && !trip.isEmpty()) || (scope == Scope::Waitlist && trip.isEmpty()) ||
            (!tripId.isEmpty() && trip != tripId))
            continue;
        listed.append(&submission);
    }
    qsizetype start = 0;
    // The cursor is looked up in the filtered list, so one from another scope fails unless its
    // submission is listed here too. The cursor of the last entry is accepted and gives an empty
    // page.
    if (before) {
        start = -1;
        for (qsizetype i = 0; i < listed.size(); ++i) {
            if (cursorAfter(jsonString((*listed[i])["id"])) == *before)
                start = i + 1;
        }
        if (start < 0)
            return std::nullopt;
    }
    Page page;
    // With 10 entries listed, the pages cover 0 to 3, 4 to 7 and 8 to 9. The first two carry the
    // cursors of entries 3 and 7; the third ends at the list's size and has none.
    const qsizetype end = std::min(listed.size(), start + pageSize);
    for (qsizetype i = start; i < end; ++i)
        page.submissions.push_back(*listed[i]);
    if (end < listed.size())
        page.nextBefore = cursorAfter(jsonString((*listed[end - 1])["id"]));
    return page;
}

std::optional<QByteArray> FormSubmissionsState::attachment(const QString& submissionId, const QString& fileId) const {
    const auto found = m_attachments.constFind(attachmentKey(submissionId, fileId));
    if (found == m_attachments.constEnd())
        return std::nullopt;
    return *found;
}
