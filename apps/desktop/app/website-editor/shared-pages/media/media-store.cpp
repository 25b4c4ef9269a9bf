/*
 * Talks to the media library service and fills the local cache from it. Each exchange goes through
 * requestWith, which turns a status other than 200 into an error; jsonWith adds the contract
 * version and decodes the reply, and loading, moving and folder creation build on that. Downloads
 * and uploads handle raw bytes instead, and a file enters the cache only after the service's
 * answer has been checked against its name. Each coroutine works on its own copy of the store, so
 * operations have no members in common, only the cache folder on disk.
 */
#include "website-editor/shared-pages/media/media-store.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "foundation/service-request.h"
#include "website-editor/shared-pages/media/media-files.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace {

// Sent in each JSON body and required in each JSON reply, upload receipts included; a reply with
// another value is refused.
const char* const contractVersion = "tarnwick-media-v1";
const QString referencePrefix = QStringLiteral("/media/uploads/");
// Both limits are inclusive: 1000 folders load, 1001 make the whole library invalid.
const qsizetype largestFolderList = 1000;
const qsizetype largestAssetList = 10000;

// Every reply's body is read (within the store's own limits); a rejected
// session is one more failed status.
StoreRecipe mediaRecipe(HttpLimits limits) {
    return {limits,
            {QStringLiteral("The media service address is not secure, so the session was not sent."),
             QStringLiteral("Media response too large.")}};
}

// Does not return, so a check can end in it without a return and a switch case in requestWith
// without a break.
[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

bool isMediaId(const Json& value) {
    return matchesText(value, MediaStore::idPattern());
}

void checkFolders(const Json& folders, QSet<QString>& folderIds) {
    for (const Json& folder : folders) {
        // The key check stands first so that the subscripts after it meet only entries that have
        // both keys; an extra key is refused too.
        if (!hasExactKeys(folder, {"id", "name"}) || !matchesText(folder["id"], MediaStore::folderPattern()) ||
            !folder["name"].is_string())
            fail("Invalid media folder.");
        const QString id = textOf(folder["id"]);
        // A repeated id fails the whole list, as an asset's folder_id could then mean two folders.
        if (folderIds.contains(id))
            fail("Invalid media folder.");
        folderIds.insert(id);
    }
}

// Checks one asset and records its id in `assetIds`, so a second asset with the same id is
// refused. The id is recorded before the remaining checks, which does no harm because loadWith
// gives up at the first false.
bool isAsset(const Json& asset, const QSet<QString>& folderIds, QSet<QString>& assetIds) {
    // folder_id may be left out, so two exact key sets pass: the five basic keys, or those five
    // and folder_id.
    const bool filed = asset.is_object() && asset.contains("folder_id");
    const bool keysRight = filed ? hasExactKeys(asset, {"id", "name", "size", "mime", "reference", "folder_id"})
                                 : hasExactKeys(asset, {"id", "name", "size", "mime", "reference"});
    if (!keysRight || !isMediaId(asset["id"]))
        return false;
    const QString id = textOf(asset["id"]);
    if (assetIds.contains(id))
        return false;
    assetIds.insert(id);
    // The range starts at 1, so an empty asset is refused, and ends at the limit that uploads
    // obey.
    if (!asset["name"].is_string() || !isWholeNumberIn(asset["size"], 1, MediaStore::largestMedia))
        return false;
    // The id has matched the name pattern, so it holds exactly one point and the last section is
    // its extension. Type and reference are derived from the id and compared: an id ending in
    // ".jpg" needs the mime "image/jpeg".
    const std::optional<QByteArray> type = MediaStore::mediaType(id.section(QLatin1Char('.'), -1));
    if (!type || asset["mime"] != type->toStdString() ||
        asset["reference"] != MediaStore::referenceOf(id).toStdString())
        return false;
    // A null folder counts as unfiled; a text must be one of the ids that checkFolders collected.
    const Json& folderId = member(asset, "folder_id");
    return folderId.is_null() || (folderId.is_string() && folderIds.contains(textOf(folderId)));
}

// Every text inside `value`, depth first; of an object only the values.
void collectNames(const Json& value, QStringList& names, QSet<QString>& seen) {
    // Not anchored, so references inside longer text such as HTML are found, several per text if
    // need be. The capture leaves out the path prefix. The extensions must stay in step with
    // mediaNamePattern, or materializeWith refuses a name found here.
    static const QRegularExpression reference(
        QStringLiteral("/media/uploads/([a-f0-9]{64}\\.(?:jpg|jpeg|png|webp|gif|avif|mp4|webm))"));
    if (value.is_string()) {
        auto matches = reference.globalMatch(textOf(value));
        while (matches.hasNext()) {
            const QString name = matches.next().captured(1);
            // The set answers the duplicate test while the list keeps the order: references A, B,
            // A give A, B.
            if (!seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        }
    } else if (value.is_array() || value.is_object()) {
        // The same list and set go down the whole tree, so a name is listed once however deep it
        // recurs. Numbers, booleans and null reach neither branch and add nothing.
        for (const Json& element : value)
            collectNames(element, names, seen);
    }
}

} // namespace

HttpLimits mediaStoreLimits() {
    // The reply cap equals the largest medium, so whatever may be uploaded can also be downloaded
    // whole.
    return {.connectTimeout = std::chrono::seconds(20), .overallTimeout = std::chrono::seconds(120),
            .replyCap = MediaStore::largestMedia};
}

QString encodeUriComponent(const QString& text) {
    // Letters, digits, "-", ".", "_" and "~" stay as they are by default.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

MediaStore::MediaStore(QString token, Settings settings, HttpLimits limits, QString workingMedia,
                       PhotoConverter converter)
    : m_token(std::move(token)), m_settings(std::move(settings)), m_limits(limits),
      m_workingMedia(std::move(workingMedia)), m_converter(std::move(converter)) {}

const QRegularExpression& MediaStore::idPattern() {
    return mediaNamePattern();
}

const QRegularExpression& MediaStore::folderPattern() {
    // Only length and characters are checked, not where the hyphens stand.
    static const QRegularExpression pattern = wholePattern(QStringLiteral("[a-f0-9-]{36}"));
    return pattern;
}

std::optional<QByteArray> MediaStore::mediaType(const QString& extension) {
    static const QList<QPair<QString, QByteArray>> types{
        {QStringLiteral("jpg"), "image/jpeg"},  {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("png"), "image/png"},   {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("gif"), "image/gif"},   {QStringLiteral("avif"), "image/avif"},
        {QStringLiteral("mp4"), "video/mp4"},   {QStringLiteral("webm"), "video/webm"},
    };
    // The comparison is case-sensitive: "JPG" finds nothing. Extensions from extensionOf and from
    // matched media names are already lower-case.
    for (const auto& [known, type] : types) {
        if (known == extension)
            return type;
    }
    return std::nullopt;
}

QString MediaStore::referenceOf(const QString& name) {
    return referencePrefix + name;
}

QString MediaStore::extensionOf(const QString& fileName) {
    // "Beach.1.JPG" gives "jpg"; "README" gives "readme", which mediaType does not know, so an
    // upload of it is refused.
    return fileName.section(QLatin1Char('.'), -1).toLower();
}

QStringList MediaStore::referencedNames(const Json& values) {
    QStringList names;
    QSet<QString> seen;
    collectNames(values, names, seen);
    return names;
}

QCoro::Task<QByteArray> MediaStore::request(QString path, QByteArray method, QByteArray type,
                                            std::optional<QByteArray> data,
                                            QList<QPair<QByteArray, QByteArray>> headers) const {
    return requestWith(*this, std::move(path), std::move(method), std::move(type), std::move(data),
                       std::move(headers));
}

QCoro::Task<Json> MediaStore::json(QString path, QByteArray method, std::optional<Json> body) const {
    return jsonWith(*this, std::move(path), std::move(method), std::move(body));
}

QCoro::Task<Json> MediaStore::load() const {
    return loadWith(*this);
}

QCoro::Task<QString> MediaStore::materialize(QString name) const {
    return materializeWith(*this, std::move(name));
}

QCoro::Task<> MediaStore::synchronize(Json values, ProgressSink progress) const {
    return synchronizeWith(*this, std::move(values), std::move(progress));
}

QCoro::Task<> MediaStore::move(QString id, std::optional<QString> folderId) const {
    return moveWith(*this, std::move(id), std::move(folderId));
}

QCoro::Task<QString> MediaStore::upload(QString filePath, std::optional<QString> folderId) const {
    return uploadWith(*this, std::move(filePath), std::move(folderId));
}

QCoro::Task<> MediaStore::createFolder(QString name) const {
    return createFolderWith(*this, std::move(name));
}

QCoro::Task<QByteArray> MediaStore::requestWith(MediaStore self, QString path, QByteArray method,
                                                QByteArray type, std::optional<QByteArray> data,
                                                QList<QPair<QByteArray, QByteArray>> headers) {
    ServiceRequest request{std::move(method), self.m_settings.apiBaseUrl, std::move(path), self.m_token,
                           std::nullopt};
    request.rawBody = std::move(data);
    request.contentType = std::move(type);
    request.headers = std::move(headers);
    QCoro::Task<HttpReply> exchange = storeExchange(std::move(request), mediaRecipe(self.m_limits));
    HttpReply reply = co_await std::move(exchange);

    // Success is 200 alone; a 201 or 204 ends in the default case just as a 500 does.
    switch (reply.status) {
    case 200:
        co_return reply.body;
    case 404:
        fail("This media is not in the shared library. Upload the original from its source computer.");
    case 409:
        fail("That folder already exists.");
    default:
        throw StateError(
            QStringLiteral("Media service failed (%1). Your website content is unchanged.").arg(reply.status));
    }
}

QCoro::Task<Json> MediaStore::jsonWith(MediaStore self, QString path, QByteArray method,
                                       std::optional<Json> body) {
    QByteArray type;
    std::optional<QByteArray> data;
    // Without a body the content type stays empty and the data none, as loadWith needs for its
    // GET.
    if (body) {
        Json sent = Json::object();
        sent["contract_version"] = contractVersion;
        // Entries are written after the version, so one named "contract_version" would replace it;
        // moveWith and createFolderWith pass no such entry.
        for (const auto& [key, value] : body->items())
            sent[key] = value;
        type = "application/json";
        data = encodeJson(sent);
    }
    QList<QPair<QByteArray, QByteArray>> noHeaders;
    const QByteArray bytes = co_await requestWith(self, std::move(path), std::move(method), std::move(type),
                                                  std::move(data), std::move(noHeaders));
    // A reply may be as large as the largest medium: it is decoded on a worker
    // thread, so the window never waits on it.
    auto decode = [bytes] {
        Json reply = parseJson(bytes);
        // An array or a plain text is refused here as well as an object of another version, so
        // callers may treat the result as an object.
        if (!reply.is_object() || member(reply, "contract_version") != contractVersion)
            fail("Invalid media response.");
        return reply;
    };
    QCoro::Task<Json> decoding = offThread(std::move(decode));
    co_return co_await std::move(decoding);
}

QCoro::Task<Json> MediaStore::loadWith(MediaStore self) {
    Json library = co_await jsonWith(self, QStringLiteral("/website/media"), "GET", std::nullopt);
    // The shape and the counts are checked before any entry is looked at, so an oversized list
    // costs no per-entry work.
    if (!hasExactKeys(library, {"contract_version", "folders", "assets"}) || !library["folders"].is_array() ||
        !library["assets"].is_array() || library["folders"].size() > std::size_t(largestFolderList) ||
        library["assets"].size() > std::size_t(largestAssetList))
        fail("Invalid media library.");
    QSet<QString> folderIds;
    // Folders come first because each asset's folder_id is looked up in the finished set.
    checkFolders(library["folders"], folderIds);
    QSet<QString> assetIds;
    for (const Json& asset : library["assets"]) {
        // One bad asset rejects the library as a whole; a caller never receives a partial list.
        if (!isAsset(asset, folderIds, assetIds))
            fail("Invalid media asset.");
    }
    co_return library;
}

QCoro::Task<QString> MediaStore::materializeWith(MediaStore self, QString name) {
    // The name becomes both a file name and a URL segment. The pattern admits no slash and just
    // one point, so the path stays inside the folder and needs no percent-encoding.
    if (!idPattern().match(name).hasMatch())
        fail("Invalid media reference.");
    // The 64 digits before the point are the digest that the bytes must have.
    const QString stem = name.section(QLatin1Char('.'), 0, 0);
    const QString file = QDir(self.m_workingMedia).filePath(name);
    // Only a regular file is a cached copy: anything else of that name (a link,
    // a folder, a FIFO, a device) is not read, and the download replaces it.
    const std::optional<QString> cached = co_await mediaFileDigest(file);
    if (cached) {
        // A cached file with another digest ends the operation; it is neither replaced nor
        // downloaded again.
        if (*cached != stem)
            fail("Cached media failed its integrity check.");
        co_return file;
    }
    QByteArray noType;
    QList<QPair<QByteArray, QByteArray>> noHeaders;
    const QByteArray bytes = co_await requestWith(self, QStringLiteral("/website/media/assets/") + name, "GET",
                                                  std::move(noType), std::nullopt, std::move(noHeaders));
    // Checked before saving, so bytes that do not match their name never reach the cache.
    if (co_await mediaDigest(bytes) != stem)
        fail("Media failed its integrity check.");
    co_await saveMediaFile(self.m_workingMedia, name, bytes, false);
    co_return file;
}

QCoro::Task<> MediaStore::synchronizeWith(MediaStore self, Json values, ProgressSink progress) {
    const QStringList names = referencedNames(values);
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Reported before the fetch: with three names, "3 of 3" appears while the third is still
        // on its way. Cached media count as steps too, and without references nothing is reported.
        reportProgress(progress,
                       QStringLiteral("Fetching photos and videos %1 of %2")
                           .arg(groupedNumber(i + 1), groupedNumber(names.size())),
                       i + 1, names.size());
        co_await materializeWith(self, names[i]);
    }
}

QCoro::Task<> MediaStore::moveWith(MediaStore self, QString id, std::optional<QString> folderId) {
    if (!idPattern().match(id).hasMatch())
        fail("Invalid media.");
    Json body = Json::object();
    // Unfiling sends the key with an explicit null, {"folder_id": null}, rather than leaving it
    // out.
    body["folder_id"] = folderId ? jsonText(*folderId) : Json();
    // The reply's content is not used, but jsonWith still raises on a bad status or a wrong
    // contract version.
    co_await jsonWith(self, QStringLiteral("/website/media/assets/") + id, "PATCH", std::move(body));
}

QCoro::Task<QString> MediaStore::uploadWith(MediaStore self, QString filePath, std::optional<QString> folderId) {
    const QString fileName = QFileInfo(filePath).fileName();
    // A file that says it is larger is refused unread; no more than one byte
    // past the limit is ever read (a device may report no size at all).
    if (QFileInfo(filePath).size() > largestMedia)
        fail("Choose media smaller than 25 MB.");
    QByteArray bytes = co_await readMediaFile(filePath, largestMedia);
    // With one byte past the limit readable, a file of exactly 26,214,400 bytes passes here and a
    // longer one is told apart from it.
    if (bytes.size() > largestMedia)
        fail("Choose media smaller than 25 MB.");
    QString extension = extensionOf(fileName);
    if (extension == QLatin1String("heic") || extension == QLatin1String("heif")) {
        std::optional<QByteArray> jpeg =
            co_await self.m_converter.toJpeg(std::move(bytes), extension, QStringLiteral("tarnwick-media-"));
        if (!jpeg)
            fail("Could not convert photo.");
        // From here on bytes and extension both describe the JPEG, so name, type and digest agree.
        // `fileName` keeps the user's original name, "beach.heic" for instance, and is sent that
        // way.
        bytes = std::move(*jpeg);
        extension = QStringLiteral("jpg");
    }
    const std::optional<QByteArray> type = mediaType(extension);
    // The size is tested again because a converted JPEG can be larger than its source; empty files
    // are caught here as well.
    if (!type || bytes.isEmpty() || bytes.size() > largestMedia)
        fail("Choose a supported photo or video smaller than 25 MB.");

    // Hashed after any conversion, since the name must match the bytes that are sent and cached.
    // The same bytes with the same extension always get the same name.
    const QString name = co_await mediaDigest(bytes) + QLatin1Char('.') + extension;
    QList<QPair<QByteArray, QByteArray>> headers{{"x-tarnwick-media-name", encodeUriComponent(fileName).toLatin1()}};
    if (folderId)
        headers.append({"x-tarnwick-media-folder", folderId->toUtf8()});
    const QByteArray sent = co_await requestWith(self, QStringLiteral("/website/media/assets/") + name, "PUT",
                                                 *type, bytes, std::move(headers));
    const Json receipt = parseJson(sent);
    const QString reference = referenceOf(name);
    // The receipt must repeat the name and reference computed here. Only then is the cache copy
    // written, so a refused upload leaves none behind.
    if (!receipt.is_object() || member(receipt, "contract_version") != contractVersion ||
        member(receipt, "id") != name.toStdString() || member(receipt, "reference") != reference.toStdString())
        fail("Invalid upload receipt.");
    co_await saveMediaFile(self.m_workingMedia, name, bytes, false);
    co_return reference;
}

QCoro::Task<> MediaStore::createFolderWith(MediaStore self, QString name) {
    // "  Team  " is sent as "Team", and a name of nothing but spaces is refused before any
    // request.
    const QString trimmed = trimText(name);
    if (trimmed.isEmpty())
        fail("Enter a folder name.");
    Json body = Json::object();
    body["name"] = jsonText(trimmed);
    co_await jsonWith(self, QStringLiteral("/website/media/folders"), "POST", std::move(body));
}
