#include "website-editor/form-answers/form-answers-store.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "foundation/service-request.h"
#include "website-editor/shared-pages/media/media-files.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

const char* const contractVersion = "website-forms-v1";
const QString submissionsPath = QStringLiteral("/website/submissions");

// The status decides first: only the body of a 200 is read (and counted against the cap).
StoreRecipe answerRecipe() {
    return {HttpLimits{.connectTimeout = std::chrono::seconds(20), .overallTimeout = std::chrono::seconds(45),
                       .replyCap = 16777216}, // 16 MiB is still read, one byte more is refused
            {QStringLiteral("The form service address is not secure, so the session was not sent."),
             QStringLiteral("The answer response was too large.")},
            {200},
            QStringLiteral("Sign in with an Ops administrator account to read answers.")};
}

[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

// A key or value of the query: percent-encoded but for ASCII letters, digits
// and "-._~" (QUrl's unreserved set), a space written "+".
QString queryText(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text).replace("%20", "+"));
}

bool isTripId(const QString& id) {
    static const QRegularExpression pattern = wholePattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,119}"));
    return pattern.match(id).hasMatch();
}

bool isAttachmentId(const Json& id) {
    static const QRegularExpression pattern = wholePattern(QStringLiteral("[0-9a-f-]{36}"));
    return matchesText(id, pattern);
}

// Characters a file name must not carry: controls (Cc), invisible format
// characters (Cf: bidirectional marks, embeddings, overrides and isolates,
// zero-width characters, the soft hyphen, the Arabic letter mark) and the
// line and paragraph separators (Zl, Zp).
bool isInvisibleInName(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The longest file name the file systems take, in bytes of UTF-8.
constexpr qsizetype nameBytes = 255;

// `name` cut to at most `bytes` bytes of UTF-8 between whole characters (a
// letter with its combining marks, an emoji with its joiners stays whole); a
// character that alone passes `bytes` is cut between its code points.
QString cutToBytes(const QString& name, qsizetype bytes) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    qsizetype end = 0;
    qsizetype used = 0;
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        const qsizetype size = name.mid(end, next - end).toUtf8().size();
        if (used + size <= bytes) {
            used += size;
            end = next;
            continue;
        }
        if (size > bytes) {
            // One character longer than the whole room: as many of its code points as fit.
            while (end < next) {
                const qsizetype width = name.at(end).isHighSurrogate() && end + 1 < next ? 2 : 1;
                const qsizetype codeBytes = name.mid(end, width).toUtf8().size();
                if (used + codeBytes > bytes)
                    break;
                used += codeBytes;
                end += width;
            }
        }
        break;
    }
    return name.left(end);
}

// `name` shortened to what a file system takes, keeping its extension (the
// last "." and what follows, when a name comes before it and it leaves room).
QString fittedName(const QString& name) {
    if (name.toUtf8().size() <= nameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const qsizetype extensionBytes = extension.toUtf8().size();
    if (extension.isEmpty() || extensionBytes > nameBytes / 2)
        return cutToBytes(name, nameBytes);
    return cutToBytes(name.left(dot), nameBytes - extensionBytes) + extension;
}

// What a name that would be hidden or empty is saved as, with its extension.
const QString fallbackName = QStringLiteral("attachment");

// The extension of `name` that its fallback keeps: the last "." and what
// follows, when something follows it.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot + 1 < name.size() ? name.mid(dot) : QString();
}

} // namespace

QString formSubmissionsPath(const std::optional<QString>& before, const FormAnswersScope& scope) {
    QList<QPair<QString, QString>> pairs;
    if (before)
        pairs.append({QStringLiteral("before"), *before});
    if (scope.waitlistOnly)
        pairs.append({QStringLiteral("scope"), QStringLiteral("waitlist")});
    if (scope.excludeWaitlists)
        pairs.append({QStringLiteral("scope"), QStringLiteral("forms")});
    if (scope.tripId)
        pairs.append({QStringLiteral("trip_id"), *scope.tripId});
    QStringList query;
    for (const auto& [key, value] : pairs)
        query.append(value.isEmpty() ? queryText(key) : queryText(key) + QLatin1Char('=') + queryText(value));
    if (query.isEmpty())
        return submissionsPath;
    return submissionsPath + QLatin1Char('?') + query.join(QLatin1Char('&'));
}

QString suggestedAttachmentName(const QString& name) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QString last = name.split(separators).constLast();
    QString plain;
    for (const char32_t c : last.toUcs4()) {
        if (isInvisibleInName(c))
            continue;
        plain.append(QString::fromUcs4(&c, 1));
    }
    if (last.isEmpty())
        return {};
    // Checked as it will be written: a name cut to nothing or to a leading "."
    // (".", "..", a hidden file) is saved under the fallback name.
    const QString fitted = fittedName(plain);
    if (fitted.isEmpty() || fitted.startsWith(QLatin1Char('.')))
        return fittedName(fallbackName + extensionOf(plain));
    return fitted;
}

FormAnswersStore::FormAnswersStore(QString token, SaveLocationChooser chooseSaveLocation, Settings settings)
    : m_token(std::move(token)), m_chooseSaveLocation(std::move(chooseSaveLocation)),
      m_settings(std::move(settings)) {}

QCoro::Task<Json> FormAnswersStore::load(std::optional<QString> before, FormAnswersScope scope) const {
    // The checks run when the load is awaited, before any request, as every failure does.
    return [](QString token, Settings settings, std::optional<QString> before,
              FormAnswersScope scope) -> QCoro::Task<Json> {
        if (scope.waitlistOnly && scope.excludeWaitlists)
            throw ArgumentError(QStringLiteral("A load asks for waitlists only or for none, not both."));
        if (scope.tripId && (!scope.waitlistOnly || !isTripId(*scope.tripId)))
            fail("Invalid trip waitlist identity.");
        co_return co_await loadWith(std::move(token), std::move(settings), formSubmissionsPath(before, scope));
    }(m_token, m_settings, std::move(before), std::move(scope));
}

QCoro::Task<> FormAnswersStore::download(QString submissionId, Json file) const {
    return [](QString token, Settings settings, SaveLocationChooser choose, QString submissionId,
              Json file) -> QCoro::Task<> {
        const Json& fileId = member(file, "id");
        if (!isAttachmentId(jsonText(submissionId)) || !isAttachmentId(fileId))
            fail("Invalid attachment identity.");
        if (!choose)
            throw ArgumentError(QStringLiteral("No save location chooser was given."));
        co_await downloadWith(std::move(token), std::move(settings), std::move(choose), std::move(submissionId),
                              textOf(fileId), suggestedAttachmentName(textOf(member(file, "name"))));
    }(m_token, m_settings, m_chooseSaveLocation, std::move(submissionId), std::move(file));
}

namespace {

// A page of submissions, decoded and checked.
Json checkedAnswersPage(const QByteArray& bytes) {
    Json reply = parseJson(bytes);
    const Json& next = member(reply, "next_before");
    if (!reply.is_object() || !textEquals(member(reply, "contract_version"), contractVersion) ||
        !member(reply, "submissions").is_array() || !(next.is_null() || next.is_string()))
        fail("The form service returned an invalid response.");
    for (const Json& submission : reply["submissions"]) {
        if (!submission.is_object() || !member(submission, "id").is_string() ||
            !member(submission, "form_title").is_string() || !member(submission, "answers").is_array() ||
            !member(submission, "files").is_array() || !member(submission, "consents").is_array())
            fail("The form service returned an invalid answer.");
    }
    return reply;
}

} // namespace

QCoro::Task<Json> FormAnswersStore::loadWith(QString token, Settings settings, QString path) {
    QByteArray bytes = co_await request(std::move(token), std::move(settings), std::move(path));
    // A page may be as large as 16 MiB: it is decoded and checked on a worker
    // thread, so the screen never waits on it.
    auto check = [bytes = std::move(bytes)] { return checkedAnswersPage(bytes); };
    QCoro::Task<Json> checked = offThread(std::move(check));
    co_return co_await std::move(checked);
}

QCoro::Task<> FormAnswersStore::downloadWith(QString token, Settings settings, SaveLocationChooser choose,
                                             QString submissionId, QString fileId, QString suggestedName) {
    QCoro::Task<std::optional<QString>> choosing = choose(std::move(suggestedName));
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path)
        co_return;
    const QString filePath =
        submissionsPath + QLatin1Char('/') + submissionId + QStringLiteral("/files/") + fileId;
    QByteArray bytes = co_await request(std::move(token), std::move(settings), filePath);
    QCoro::Task<> writing = saveChosenFile(*path, std::move(bytes));
    co_await std::move(writing);
}

QCoro::Task<QByteArray> FormAnswersStore::request(QString token, Settings settings, QString path) {
    ServiceRequest request{"GET", settings.apiBaseUrl, std::move(path), std::move(token)};
    QCoro::Task<HttpReply> exchange = storeExchange(std::move(request), answerRecipe());
    HttpReply reply = co_await std::move(exchange);
    if (reply.status != 200)
        throw StateError(
            QStringLiteral("Could not load answers (%1). Please try again when ready.").arg(reply.status));
    co_return std::move(reply.body);
}
