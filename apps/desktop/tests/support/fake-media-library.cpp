/*
 * Plays the media part of the API on a FakeHttpService, backed by the public `library` JSON and
 * the `files` hash. The constructor registers handlers that read and change these two at request
 * time, so a test can edit them directly or through addFolder() and addAsset() and the next
 * request sees it. A MediaStore from store() reaches the same data over HTTP. The handlers hold a
 * pointer to this object, so it must stay in place and outlive the last request to the service.
 */
#include "support/fake-media-library.h"

#include "foundation/sha256.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QUrl>

namespace {

const QString assetsPath = QStringLiteral("/website/media/assets/");
const std::string contract = "tarnwick-media-v1";

// Adds the contract version to the fields given; with no argument the reply holds the version
// alone.
QByteArray contractReply(Json reply = Json::object()) {
    reply["contract_version"] = contract;
    return encodeJson(reply);
}

} // namespace

FakeMediaLibrary::FakeMediaLibrary(FakeHttpService& service) : m_service(service) {
    library = Json{{"contract_version", contract}, {"folders", Json::array()}, {"assets", Json::array()}};
    service.route("GET", QStringLiteral("/website/media"),
                  [this](const RecordedRequest&) { return FakeResponse::json(200, encodeJson(library)); });
    service.routePrefix("GET", assetsPath, [this](const RecordedRequest& request) {
        // What follows the prefix is the media name: "/website/media/assets/ab.jpg" gives
        // "ab.jpg". Only `files` decides whether it is found, so removing an entry there makes a
        // listed asset answer 404.
        const QString name = request.path.mid(assetsPath.size());
        if (!files.contains(name))
            return FakeResponse::json(404, R"({"error":"not_found"})");
        return FakeResponse::text(200, files[name], "application/octet-stream");
    });
    service.routePrefix("PUT", assetsPath, [this](const RecordedRequest& request) {
        const QString name = request.path.mid(assetsPath.size());
        const QByteArray folder = request.header("x-tarnwick-media-folder");
        // The display name arrives percent-encoded, as in "caf%C3%A9.jpg" for "café.jpg".
        const QString fileName = QUrl::fromPercentEncoding(request.header("x-tarnwick-media-name"));
        files.insert(name, request.body);
        // The id is the name in the URL, not a hash worked out from the body. Without a folder
        // header folder_id is null, whereas addAsset() leaves the key out.
        library["assets"].push_back(Json{{"id", name.toStdString()},
                                         {"name", fileName.toStdString()},
                                         {"size", request.body.size()},
                                         {"mime", request.header("content-type").toStdString()},
                                         {"reference", MediaStore::referenceOf(name).toStdString()},
                                         {"folder_id", folder.isEmpty() ? Json() : Json(folder.toStdString())}});
        return FakeResponse::json(
            200, contractReply(Json{{"id", name.toStdString()},
                                    {"reference", MediaStore::referenceOf(name).toStdString()}}));
    });
    service.routePrefix("PATCH", assetsPath, [this](const RecordedRequest& request) {
        const std::string id = request.path.mid(assetsPath.size()).toStdString();
        // Iterates by reference, so the assignment below changes the library itself and the next
        // listing shows the move.
        for (Json& asset : library["assets"]) {
            if (asset["id"] == id) {
                asset["folder_id"] = parseJson(request.body)["folder_id"];
                return FakeResponse::json(200, contractReply());
            }
        }
        return FakeResponse::json(404, R"({"error":"not_found"})");
    });
    service.route("POST", QStringLiteral("/website/media/folders"), [this](const RecordedRequest& request) {
        const QString name = textOf(parseJson(request.body)["name"]);
        for (const Json& folder : library["folders"]) {
            // Names are compared exactly, including case. A duplicate gets 409 and leaves the
            // library as it was.
            if (folder["name"] == name.toStdString())
                return FakeResponse::json(409, R"({"error":"exists"})");
        }
        addFolder(name);
        // The reply doesn't carry the new folder's id; a client finds it in the next listing.
        return FakeResponse::json(200, contractReply());
    });
}

// Ids are UUID-shaped with a counter in the first eight hex digits: the first is
// 00000001-0000-4000-8000-000000000000, the tenth starts with 0000000a. Names aren't checked for
// duplicates here.
QString FakeMediaLibrary::addFolder(const QString& name) {
    const QString id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(++m_folders, 8, 16, QLatin1Char('0'));
    library["folders"].push_back(Json{{"id", id.toStdString()}, {"name", name.toStdString()}});
    return id;
}

QString FakeMediaLibrary::addAsset(const QString& name, const QByteArray& bytes, const QString& extension,
                                   std::optional<QString> folderId) {
    // The media name depends on content and extension alone. Adding the same bytes twice under
    // different names gives two library entries that share one id and one entry in `files`.
    const QString id = sha256Hex(bytes) + QLatin1Char('.') + extension;
    files.insert(id, bytes);
    Json asset{{"id", id.toStdString()},
               {"name", name.toStdString()},
               {"size", bytes.size()},
               {"mime", MediaStore::mediaType(extension).value_or("image/jpeg").toStdString()},
               {"reference", MediaStore::referenceOf(id).toStdString()}};
    if (folderId)
        asset["folder_id"] = folderId->toStdString();
    library["assets"].push_back(std::move(asset));
    return id;
}

const Json& FakeMediaLibrary::assetNamed(const QString& name) const {
    // Static, so the reference returned for a missing name stays valid after the call. A found
    // asset is a reference into `library` and shouldn't be kept across calls that add assets.
    static const Json none;
    for (const Json& asset : library["assets"]) {
        if (asset["name"] == name.toStdString())
            return asset;
    }
    return none;
}

MediaStore FakeMediaLibrary::store(const QString& workingMedia) const {
    // Only the base URL is changed from the built settings. The handlers above don't check the
    // token.
    Settings settings = Settings::build();
    settings.apiBaseUrl = m_service.url();
    return MediaStore(QStringLiteral("media-token"), settings, mediaStoreLimits(), workingMedia);
}

// `shade` runs from 0 to 255. Different shades give different bytes, and so different media names
// in addAsset().
QByteArray tinyPng(int shade) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(QColor(shade, shade, shade));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Replaces an existing file. A failure only logs a warning and the path is returned all the same.
QString writeTestFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("could not write the test file %s", qPrintable(path));
    return path;
}
