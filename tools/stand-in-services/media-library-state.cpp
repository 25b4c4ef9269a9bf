/*
 * Holds the folders and assets in memory, with each asset's bytes. Assets sit in a list that keeps
 * their order, and a hash maps each id to its position there; since assets are only appended, a
 * position stays valid for the whole run. Loading checks the sample fully and stores its assets
 * through addAsset, as uploads do. The methods that change the library do not check media names,
 * digests or folder ids, so callers must do that first.
 */
#include "media-library-state.h"

#include "sample-file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

namespace {

const char* const contractVersion = "tarnwick-media-v1";

// No text becomes JSON null, which is how an unfiled asset is listed.
Json optionalText(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json();
}

} // namespace

MediaLibraryState MediaLibraryState::load(const QString& sampleDir) {
    const SampleFile sample(sampleDir, "media-library.json");
    MediaLibraryState state;
    // Folders are read before assets because each asset's folder is checked against those already
    // loaded.
    for (const Json& folder : sample.entries("folders")) {
        const QString id = sample.text(folder, "id");
        if (state.hasFolder(id) || QUuid::fromString(id).isNull())
            throw sample.failure("has a folder id that is repeated or not a UUID");
        state.m_folders.append(Json{{"id", id.toStdString()}, {"name", sample.text(folder, "name").toStdString()}});
    }
    for (const Json& asset : sample.entries("assets")) {
        const QString file = sample.text(asset, "file");
        if (!isMediaName(file) || state.hasAsset(file))
            throw sample.failure("has an asset file that is repeated or not a media name");
        // An asset entry without the key "folder" counts as unfiled, just like one with null.
        const Json folder = asset.value("folder", Json());
        if (!folder.is_null() && !state.hasFolder(jsonString(folder)))
            throw sample.failure("files an asset into a folder it does not list");
        QFile photo(QDir(sampleDir).filePath(QStringLiteral("media/") + file));
        if (!photo.open(QIODevice::ReadOnly))
            throw sample.failure("names the asset " + file.toStdString() + ", which cannot be read");
        const QByteArray bytes = photo.readAll();
        // The name has only one point, so the section before it is the 64-digit digest, which must
        // equal that of the file just read.
        if (digestOf(bytes) != file.section(QLatin1Char('.'), 0, 0))
            throw sample.failure("names the asset " + file.toStdString() + ", whose bytes have another digest");
        state.addAsset(file, sample.text(asset, "name"),
                       folder.is_null() ? std::nullopt : std::optional(jsonString(folder)), bytes);
    }
    return state;
}

Json MediaLibraryState::library() const {
    Json assets = Json::array();
    for (const Asset& asset : m_assets) {
        // The type is worked out from the id's extension on each call, and the size is the number
        // of bytes held.
        assets.push_back(Json{{"id", asset.id.toStdString()},
                              {"name", asset.name.toStdString()},
                              {"size", asset.bytes.size()},
                              {"mime", mediaType(asset.id).toStdString()},
                              {"reference", "/media/uploads/" + asset.id.toStdString()},
                              {"folder_id", optionalText(asset.folderId)}});
    }
    Json folders = Json::array();
    for (const Json& folder : m_folders)
        folders.push_back(folder);
    return Json{{"contract_version", contractVersion}, {"folders", folders}, {"assets", assets}};
}

std::optional<QByteArray> MediaLibraryState::bytes(const QString& id) const {
    const auto found = m_index.constFind(id);
    if (found == m_index.constEnd())
        return std::nullopt;
    // QByteArray shares its data until one side changes it, so returning a copy does not duplicate
    // the media.
    return m_assets[*found].bytes;
}

bool MediaLibraryState::hasFolder(const QString& id) const {
    for (const Json& folder : m_folders) {
        if (jsonString(folder["id"]) == id)
            return true;
    }
    return false;
}

void MediaLibraryState::addAsset(const QString& id, const QString& name, const std::optional<QString>& folderId,
                                 const QByteArray& bytes) {
    // Keeps one list entry per id. Without this return a repeated id would be listed twice, and
    // the index would point at the later entry only.
    if (hasAsset(id))
        return;
    // The size before the append is the position the new asset will take: with three assets
    // stored, it gets 3. Appending first would record a position one too high.
    m_index.insert(id, m_assets.size());
    m_assets.append(Asset{id, name, folderId, bytes});
}

void MediaLibraryState::fileAsset(const QString& id, const std::optional<QString>& folderId) {
    const auto found = m_index.constFind(id);
    // An unknown id changes nothing and is not reported, so callers test hasAsset first.
    if (found != m_index.constEnd())
        m_assets[*found].folderId = folderId;
}

std::optional<Json> MediaLibraryState::addFolder(const QString& name) {
    for (const Json& folder : m_folders) {
        // Names are compared exactly, case included, so "Rome" and "rome" can exist side by side.
        if (jsonString(folder["name"]) == name)
            return std::nullopt;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_folders.append(Json{{"id", id.toStdString()}, {"name", name.toStdString()}});
    return m_folders.last();
}

bool MediaLibraryState::isMediaName(const QString& name) {
    // \A and \z tie the pattern to the whole name, so even a trailing line break fails. Upper-case
    // digits fail too, in keeping with the lower-case text of digestOf.
    static const QRegularExpression pattern(
        QStringLiteral("\\A[a-f0-9]{64}\\.(jpg|jpeg|png|webp|gif|avif|mp4|webm)\\z"));
    return pattern.match(name).hasMatch();
}

QByteArray MediaLibraryState::mediaType(const QString& name) {
    // These extensions must match those in isMediaName: one added only there would be accepted but
    // have an empty type.
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("jpg"), "image/jpeg"}, {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("png"), "image/png"},  {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("gif"), "image/gif"},  {QStringLiteral("avif"), "image/avif"},
        {QStringLiteral("mp4"), "video/mp4"},  {QStringLiteral("webm"), "video/webm"},
    };
    // Section -1 is the part after the last point, so a name ending in ".webm" gives video/webm.
    return types.value(name.section(QLatin1Char('.'), -1));
}

QString MediaLibraryState::digestOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
