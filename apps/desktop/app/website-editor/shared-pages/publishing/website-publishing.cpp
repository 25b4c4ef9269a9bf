/*
 * Publishes the saved website to the sandbox: content is loaded, its media cached, the site
 * rendered into a temporary folder and that folder sent. Sending has a fixed order: the files are
 * hashed into a manifest, a session command announces it and brings back an upload token and
 * buckets of wanted hashes, the buckets are uploaded one after another, and a commit command ends
 * the run. One Publication object carries the revision, hash index, tokens and byte counts between
 * these steps and serves a single run. Failures are exceptions, so the commit is sent only after
 * every upload was confirmed.
 */
#include "website-editor/shared-pages/publishing/website-publishing.h"

#include "foundation/errors.h"
#include "foundation/http-exchange.h"
#include "foundation/service-request.h"
#include "foundation/sha256.h"
#include "website-editor/shared-pages/media/media-store.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"
#include "website-editor/shared-pages/website/website-store.h"
#include "website-editor/shared-pages/website/workspace-saving.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <qcoro/qcorofuture.h>

namespace {

const char* const publishContract = "tarnwick-sandbox-publish-v1";
const char* const sandboxMode = "sandbox";
// Searched for in the text of a refused reply, to tell a missing deployment token from other
// refusals.
const char* const credentialMarker = "sandbox_publishing_credential_required";
// Files hashed per trip to the worker thread.
constexpr qsizetype hashBatch = 256;

// The limits of every exchange of a publication: replies are as long as they
// are, and a peer that goes quiet for two minutes has stopped.
HttpLimits publicationLimits() {
    // A large group on a slow line may rightly take long, so silence is limited rather than total
    // time.
    return {.connectTimeout = std::chrono::seconds(20), .overallTimeout = std::chrono::milliseconds(-1),
            .replyCap = -1, .inactivityTimeout = std::chrono::seconds(120)};
}

// Raises StateError with a sentence for the user. Being noreturn, it lets code after a check rely
// on what was checked.
[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

// A site file as listed: its path on disk and its key in the manifest.
struct SiteFile {
    QString path;
    QString key;
};

// The digest and size of one file's bytes, or why it could not be read.
struct FileDigest {
    QString hash;
    qint64 size = 0;
    QString error;
};

FileDigest digestFile(const QString& path) {
    QFile file(path);
    // Errors travel back as text, so that run can put the path in front of them.
    if (!file.open(QIODevice::ReadOnly))
        return {{}, 0, file.errorString()};
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got when reading breaks off, so only the file's error state
    // shows that the bytes are incomplete.
    if (file.error() != QFileDevice::NoError)
        return {{}, 0, file.errorString()};
    // The first 32 hex digits serve as manifest hash, as key of m_filesByHash and as part name in
    // an upload. All three must use the same cut, or a wanted hash is not found.
    return {sha256Hex(bytes).left(32), bytes.size(), {}};
}

// Every file below `folder`, in the listing's order, hidden ones included and
// no link followed; a link of any kind fails the publication.
QList<SiteFile> listSiteFiles(const QString& folder) {
    const QString root = QDir(folder).absolutePath();
    QList<SiteFile> files;
    // System also lists links whose target is missing, which would otherwise slip past the link
    // check below.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Tested before isDir, which looks through a link: a link to a folder would otherwise be
        // skipped in silence with all it leads to.
        if (info.isSymLink())
            fail("Publication cannot contain linked files.");
        if (info.isDir())
            continue;
        // Keys keep their leading slash: with root "/tmp/a/site", the file
        // "/tmp/a/site/css/main.css" gets the key "/css/main.css".
        QString key = info.absoluteFilePath().mid(root.size());
        key.replace(QLatin1Char('\\'), QLatin1Char('/'));
        files.append({info.absoluteFilePath(), key});
    }
    return files;
}

// The revision id of a prepared site folder.
QString preparedRevision(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("website-revision.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
    const Json revision = parseJson(file.readAll());
    const Json& id = member(revision, "revision_id");
    // The folder must say it is prepared, carry a text id and contain the host file, of which only
    // the presence is checked.
    if (member(revision, "state") != "prepared" || !id.is_string() ||
        !QFileInfo(QDir(folder).filePath(QStringLiteral("_tarnwick/sandbox-host.json"))).isFile())
        fail("A complete prepared sandbox publication is required.");
    return toQString(id.get<std::string>());
}

// The reply body as JSON; malformed UTF-8 or JSON raises FormatError.
Json replyJson(const HttpReply& reply) {
    // The decoded text serves only as a check; the parser gets the original bytes.
    const std::optional<QString> text = decodeUtf8(reply.body);
    if (!text)
        throw FormatError(QStringLiteral("The reply is not UTF-8 text."));
    return parseJson(reply.body);
}

QString megabytes(qint64 bytes) {
    // A megabyte is 1,000,000 bytes here, so 12,340,000 bytes show as "12.3".
    return QString::number(double(bytes) / 1e6, 'f', 1);
}

// Standard Base64 of `bytes` written at `out`, which has room for it.
char* writeBase64(const QByteArray& bytes, char* out) {
    // No terminator is written. The returned pointer stands just past the last character, where
    // the caller goes on writing.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes become 24 bits, read as four 6-bit indexes: "Man" (77, 97, 110) gives 19,
        // 22, 5, 46, which is "TWFu".
        const quint32 group = (quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8) | in[i + 2];
        *out++ = alphabet[(group >> 18) & 63];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = alphabet[(group >> 6) & 63];
        *out++ = alphabet[group & 63];
    }
    // One or two bytes are left over; missing bits are zero and "=" fills up to four characters.
    // "Ma" becomes "TWE=" and "M" becomes "TQ==".
    if (i < size) {
        const bool two = i + 1 < size;
        const quint32 group = (quint32(in[i]) << 16) | (two ? quint32(in[i + 1]) << 8 : 0);
        *out++ = alphabet[(group >> 18) & 63];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = two ? alphabet[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    return out;
}

// One part to upload: the hash it is named by and the file that holds it.
struct UploadPart {
    QByteArray hash;
    QString path;
};

// The multipart body of one upload, built once into a buffer of its final size;
// or why a file could not be read.
struct UploadBody {
    QByteArray bytes;
    QString error;
};

// Works in two passes: the first reads the files and adds up the exact length, the second writes
// into the buffer. `contents` and `heads` keep the order of `parts`, so one index serves all
// three.
UploadBody buildUploadBody(const QList<UploadPart>& parts, const QByteArray& boundary) {
    QList<QByteArray> contents;
    QList<QByteArray> heads;
    qsizetype total = 0;
    for (const UploadPart& part : parts) {
        QFile file(part.path);
        if (!file.open(QIODevice::ReadOnly))
            return {{}, QStringLiteral("%1: %2").arg(part.path, file.errorString())};
        contents.append(file.readAll());
        heads.append("--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.hash +
                     "\"; filename=\"" + part.hash + "\"\r\nContent-Type: " + siteFileType(part.path) + "\r\n\r\n");
        // Base64 takes four characters for each started group of three bytes, and 2 more are for
        // the line end. A file of 5 bytes counts (5 + 2) / 3 * 4 = 8, plus 2; an empty one only
        // the 2.
        total += heads.last().size() + (contents.last().size() + 2) / 3 * 4 + 2;
    }
    const QByteArray closing = "--" + boundary + "--\r\n";
    total += closing.size();
    UploadBody body;
    body.bytes.resize(total);
    // The writes through `out` are not bounds-checked, so the sum above must match what is written
    // here byte for byte. A change to the layout of a part has to be made in both passes.
    char* out = body.bytes.data();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        out = std::copy(heads[i].cbegin(), heads[i].cend(), out);
        out = writeBase64(contents[i], out);
        *out++ = '\r';
        *out++ = '\n';
    }
    std::copy(closing.cbegin(), closing.cend(), out);
    return body;
}

// One run of the publication: its settings, token, revision and progress.
class Publication {
  public:
    Publication(Settings settings, QString token, ProgressSink progress)
        : m_settings(std::move(settings)), m_token(std::move(token)), m_progress(std::move(progress)) {}

    QCoro::Task<Json> run(QString siteFolder) {
        // Comes first because each publish command sends the revision, and because an unprepared
        // folder then fails before any file is hashed.
        m_revision = preparedRevision(siteFolder);
        const QList<SiteFile> files = listSiteFiles(siteFolder);
        Json manifest = Json::object();
        // Hashed one batch at a time on a worker thread: a thread hop per file
        // would cost more than the hashing of a small file.
        for (qsizetype start = 0; start < files.size(); start += hashBatch) {
            // The last batch may be shorter: 600 files make batches of 256, 256 and 88.
            const QList<SiteFile> batch = files.mid(start, hashBatch);
            // Named before the co_await: GCC 12 destroys a temporary of a co_await expression twice.
            QFuture<QList<FileDigest>> hashing = QtConcurrent::run([batch] {
                // The worker uses only its own copy of the batch and no member of this object.
                // Digests come back in batch order, which the loop below relies on to pair them
                // with paths.
                QList<FileDigest> digests;
                for (const SiteFile& file : batch)
                    digests.append(digestFile(file.path));
                return digests;
            });
            const QList<FileDigest> digests = co_await hashing;
            for (qsizetype i = 0; i < batch.size(); ++i) {
                const FileDigest& digest = digests[i];
                // One unreadable file ends the publication here, before anything has been sent.
                if (!digest.error.isEmpty())
                    throw PlatformError(QStringLiteral("%1: %2").arg(batch[i].path, digest.error));
                manifest[batch[i].key.toStdString()] =
                    Json{{"hash", digest.hash.toStdString()}, {"size", digest.size}};
                // Files with equal bytes share one entry; an upload of that hash reads the path
                // listed last and takes its content type.
                m_filesByHash.insert(digest.hash.toLatin1(), {batch[i].path, digest.size});
            }
            const qint64 done = start + batch.size();
            reportProgress(m_progress,
                   QStringLiteral("Checking files %1 of %2").arg(groupedNumber(done), groupedNumber(files.size())),
                   done, files.size());
        }

        reportProgress(m_progress, QStringLiteral("Announcing the website's files"));
        Json session = Json::object();
        session["operation"] = "session";
        session["manifest"] = std::move(manifest);
        const Json reply = co_await publish(std::move(session));
        // These references point into `reply`, which has to stay alive and unchanged until the
        // last bucket is uploaded.
        const Json& uploadUrl = member(reply, "upload_url");
        const Json& uploadToken = member(reply, "upload_token");
        const Json& buckets = member(reply, "buckets");
        // The session must name exactly the configured upload address. A reply can therefore not
        // direct the files or the upload token elsewhere.
        if (!uploadUrl.is_string() ||
            toQString(uploadUrl.get<std::string>()) != m_settings.uploadEndpoint.toString(QUrl::FullyEncoded) ||
            !uploadToken.is_string() || !buckets.is_array())
            fail("Invalid sandbox upload session.");
        m_uploadToken = toQString(uploadToken.get<std::string>());
        // If the session wants no files, no upload brings a newer token and the commit uses this
        // one.
        m_completionToken = m_uploadToken;

        m_sentBytes = 0;
        m_totalBytes = 0;
        for (const Json& bucket : buckets) {
            if (bucket.is_array()) {
                for (const Json& hash : bucket) {
                    // A hash that is not in the index counts as 0 bytes, and malformed buckets are
                    // passed over. This only prepares the progress figures; upload refuses both.
                    if (hash.is_string())
                        m_totalBytes += m_filesByHash.value(QByteArray::fromStdString(hash.get<std::string>())).size;
                }
            }
        }
        // One at a time, since each upload changes m_sentBytes and may replace the completion
        // token the commit needs.
        for (std::size_t i = 0; i < buckets.size(); ++i)
            co_await upload(buckets[i], qint64(i) + 1, qint64(buckets.size()));

        reportProgress(m_progress, QStringLiteral("Publishing the website"));
        Json commit = Json::object();
        commit["operation"] = "commit";
        commit["completion_token"] = m_completionToken.toStdString();
        Json receipt = co_await publish(std::move(commit));
        const Json& url = member(receipt, "url");
        // Success is reported only if the receipt names the configured public address and carries
        // a deployment id.
        if (!url.is_string() ||
            toQString(url.get<std::string>()) != m_settings.publicSiteOrigin.toString(QUrl::FullyEncoded) ||
            !member(receipt, "deployment_id").is_string())
            fail("Publication was not confirmed.");
        co_return receipt;
    }

  private:
    struct HashedFile {
        QString path;
        qint64 size = 0;
    };

    // One publish command: the contract's entries, then the operation's.
    QCoro::Task<Json> publish(Json operation) {
        Json body = Json::object();
        body["contract_version"] = publishContract;
        body["mode"] = sandboxMode;
        body["revision_id"] = m_revision.toStdString();
        // Values are moved out of `operation`, which spares a copy of the manifest with its entry
        // for each file.
        for (auto& [key, value] : operation.items())
            body[key] = std::move(value);
        ServiceRequest request;
        request.method = "POST";
        request.base = m_settings.apiBaseUrl;
        request.path = QStringLiteral("/sandbox/ops/website/publish");
        request.token = m_token;
        request.body = std::move(body);
        HttpReply reply;
        try {
            reply = co_await serviceExchange(std::move(request), publicationLimits());
        } catch (const HttpFailure& failure) {
            // Callers thus meet a failed exchange as PlatformError, just like trouble with files.
            throw PlatformError(failure.description());
        }
        const std::optional<QString> text = decodeUtf8(reply.body);
        if (!text)
            throw FormatError(QStringLiteral("The reply is not UTF-8 text."));
        if (reply.status != 200) {
            // The marker is sought in the plain text, so a refusal need not be JSON to be
            // recognized.
            if (text->contains(QLatin1String(credentialMarker)))
                fail("Sandbox publishing needs its backend Cloudflare deployment token. No website was changed.");
            fail("Sandbox publication was not confirmed. Your saved trip and drafts are preserved.");
        }
        Json result = parseJson(reply.body);
        // The reply must repeat the contract, the mode and this run's revision, so an answer about
        // another revision is not taken for this one.
        if (!result.is_object() || member(result, "contract_version") != publishContract ||
            member(result, "mode") != sandboxMode || member(result, "revision_id") != m_revision.toStdString())
            fail("Invalid sandbox publication receipt.");
        co_return result;
    }

    // Uploads one bucket of hashes as one multipart request.
    QCoro::Task<void> upload(const Json& bucket, qint64 group, qint64 groups) {
        if (!bucket.is_array())
            fail("Unknown publication asset.");
        QList<UploadPart> parts;
        qint64 bucketBytes = 0;
        // The whole bucket is looked up before any of it is sent, so only files announced in the
        // manifest can be uploaded.
        for (const Json& item : bucket) {
            if (!item.is_string())
                fail("Unknown publication asset.");
            const QByteArray hash = QByteArray::fromStdString(item.get<std::string>());
            const auto file = m_filesByHash.constFind(hash);
            if (file == m_filesByHash.cend())
                fail("Unknown publication asset.");
            parts.append({hash, file->path});
            bucketBytes += file->size;
        }
        // Progress counts finished groups: group 2 of 4 starts at 1 of 4 and ends at 2 of 4.
        reportProgress(m_progress,
               QStringLiteral("Uploading files: group %1 of %2, %3 of %4 MB")
                   .arg(groupedNumber(group), groupedNumber(groups), megabytes(m_sentBytes), megabytes(m_totalBytes)),
               group - 1, groups);
        // The request carries a bearer token and the site's files, so the address is checked
        // before the body is built.
        if (!isSecureServiceUrl(m_settings.uploadEndpoint))
            throw PlatformError(
                QStringLiteral("The service address is not https or loopback, so nothing was sent."));
        // The boundary cannot occur inside a part's content, because the Base64 alphabet has no
        // hyphen.
        const QByteArray boundary =
            "tarnwick-" + QByteArray::number(qint64(std::chrono::duration_cast<std::chrono::microseconds>(
                                                        std::chrono::system_clock::now().time_since_epoch())
                                                        .count()));
        // Reading and encoding a whole bucket happens on a worker thread, with copies of the parts
        // and the boundary.
        QFuture<UploadBody> building = QtConcurrent::run([parts, boundary] { return buildUploadBody(parts, boundary); });
        UploadBody body = co_await building;
        if (!body.error.isEmpty())
            throw PlatformError(body.error);
        HttpRequest request;
        request.method = "POST";
        request.url = m_settings.uploadEndpoint;
        request.body = std::move(body.bytes);
        request.contentType = "multipart/form-data; boundary=" + boundary;
        // Uploads use the token of the session, while publish commands use m_token.
        request.bearerToken = m_uploadToken;
        HttpReply reply;
        try {
            reply = co_await httpExchange(std::move(request), publicationLimits());
        } catch (const HttpFailure& failure) {
            throw PlatformError(failure.description());
        }
        const Json result = replyJson(reply);
        // A 2xx status alone is not enough; the body must also report success.
        if (reply.status < 200 || reply.status > 299 || member(result, "success") != true)
            fail("Sandbox asset upload failed. The previous website remains published.");
        const Json& jwt = member(member(result, "result"), "jwt");
        // A later token replaces an earlier one, and a reply without a text here leaves the
        // current token in place.
        if (jwt.is_string())
            m_completionToken = toQString(jwt.get<std::string>());
        // Added only after the upload is confirmed, so the figure shown never runs ahead of what
        // has arrived.
        m_sentBytes += bucketBytes;
        reportProgress(m_progress,
               QStringLiteral("Uploading files: group %1 of %2, %3 of %4 MB")
                   .arg(groupedNumber(group), groupedNumber(groups), megabytes(m_sentBytes), megabytes(m_totalBytes)),
               group, groups);
    }

    Settings m_settings;
    QString m_token;
    ProgressSink m_progress;
    QString m_revision;
    // Keyed by the 32-digit hash. Filled by run before the session is opened and only read
    // afterwards.
    QHash<QByteArray, HashedFile> m_filesByHash;
    QString m_uploadToken;
    QString m_completionToken;
    // Both byte counts are file sizes on disk, not the longer Base64 form that is sent.
    qint64 m_sentBytes = 0;
    qint64 m_totalBytes = 0;
};

} // namespace

QByteArray siteFileType(const QString& fileName) {
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("html"), "text/html"},         {QStringLiteral("css"), "text/css"},
        {QStringLiteral("js"), "application/javascript"}, {QStringLiteral("json"), "application/json"},
        {QStringLiteral("png"), "image/png"},          {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("svg"), "image/svg+xml"},      {QStringLiteral("woff2"), "font/woff2"},
        {QStringLiteral("woff"), "font/woff"},         {QStringLiteral("ttf"), "font/ttf"},
        {QStringLiteral("avif"), "image/avif"},        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("pdf"), "application/pdf"},    {QStringLiteral("mp4"), "video/mp4"},
        {QStringLiteral("webm"), "video/webm"},
    };
    // The folder part is dropped first, so a point in a folder name is not taken for an extension:
    // "site.v1/LICENSE" gets the general type.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype point = name.lastIndexOf(QLatin1Char('.'));
    if (point < 0)
        return "application/octet-stream";
    // Only the text after the last point counts, in lower case: "app.min.JS" is looked up as "js".
    return types.value(name.mid(point + 1).toLower(), "application/octet-stream");
}

QCoro::Task<Json> publishSandboxWebsite(QString siteFolder, QString token, Settings settings, ProgressSink progress) {
    // The object lives in this coroutine's frame and run works on it across suspensions, so the
    // task is awaited here rather than returned.
    Publication publication(std::move(settings), std::move(token), std::move(progress));
    co_return co_await publication.run(std::move(siteFolder));
}

QCoro::Task<Json> publishSavedSandboxWebsite(QString token, PublicationRun run) {
    reportProgress(run.progress, QStringLiteral("Reading the saved website"));
    WebsiteStore websiteStore(run.settings);
    QList<Json> documents = co_await websiteStore.load(token);
    Json live = Json::array();
    for (const Json& document : documents) {
        // Archived documents need no media. `live` holds copies, since `documents` is moved into
        // the snapshot later, archived ones included.
        if (member(document, "archived_at").is_null())
            live.push_back(document);
    }

    reportProgress(run.progress, QStringLiteral("Reading the trip catalogue"));
    TripCatalogStore catalogStore(run.settings);
    TripCatalog catalog = co_await catalogStore.load(token);
    // Derived while `catalog` is still whole, as it is moved into the rendering below, and after
    // load, so that the store's versions are those of this catalogue.
    Json sandboxCatalog = sandboxTripCatalog(catalog, catalogStore.versions());

    // Every medium of the live documents is cached and verified before anything is rendered.
    const MediaStore media(token, run.settings, mediaStoreLimits(), run.rendering.mediaFolder);
    co_await media.synchronize(live, run.progress);

    // Removed with its contents when this call ends, a failure included.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarnwick-publish-XXXXXX"));
    if (!folder.isValid())
        throw PlatformError(folder.errorString());
    Json snapshot = savedWebsiteSnapshot(std::move(documents));
    reportProgress(run.progress, QStringLiteral("Rendering the website"));
    // Each argument takes a different entry of the snapshot, which is not used again afterwards.
    const QString site = co_await prepareWebsiteDeployment(
        std::move(snapshot["trips"]), folder.filePath(QStringLiteral("site")), std::move(snapshot["frame"]),
        std::move(snapshot["home"]), std::move(snapshot["listings"]), std::move(snapshot["pages"]),
        std::move(catalog), std::move(sandboxCatalog), run.rendering);
    // Awaited here so that `folder`, which holds the rendered site, is removed only after the last
    // file has been read and sent. The token is moved only now because the steps above still
    // needed it.
    co_return co_await publishSandboxWebsite(site, std::move(token), run.settings, run.progress);
}
