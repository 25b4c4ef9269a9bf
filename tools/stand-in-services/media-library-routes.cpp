/*
 * Serves the media library over HTTP: each handler checks the session first, then the request, and
 * only then reads or changes the MediaLibraryState. The checks on names, folders and digests are
 * made here, because the state's own methods store what they are given. Refusals leave as error
 * replies before anything has changed. The handlers hold references to the sessions and the
 * library, so both must outlive the route table.
 */
#include "media-library-routes.h"

#include "media-library-state.h"
#include "route-table.h"
#include "session-check.h"

#include <QUrl>

namespace {

const char* const contractVersion = "tarnwick-media-v1";
// 25 × 1024 × 1024 bytes; a body of exactly this size is still accepted.
const qsizetype largestMedia = 26214400;

// Json keeps insertion order, so contract_version stays the first key and the body's keys follow
// in their own order.
Json mediaReply(Json body) {
    Json reply{{"contract_version", contractVersion}};
    for (auto& [key, value] : body.items())
        reply[key] = value;
    return reply;
}

HttpServerResponse unknownAsset() {
    return errorReply(404, "not_found", QStringLiteral("This media is not in the library."));
}

HttpServerResponse invalidUpload(const QString& message) {
    return errorReply(400, "invalid_upload", message);
}

// The body of a media command of this contract; none when it is not one.
std::optional<Json> commandBody(const HttpServerRequest& request) {
    std::optional<Json> body = jsonObjectBody(request);
    // A missing version reads as null, which differs from the text, so it is refused just as a
    // wrong version is.
    if (!body || body->value("contract_version", Json()) != contractVersion)
        return std::nullopt;
    return body;
}

HttpServerResponse upload(const HttpServerRequest& request, MediaLibraryState& media, const QString& name) {
    if (!MediaLibraryState::isMediaName(name))
        return invalidUpload(QStringLiteral("The media name is not a SHA-256 digest with a media extension."));
    // The type is compared whole with the one the extension implies: a name ending in .jpg needs
    // exactly image/jpeg.
    if (request.header("content-type") != MediaLibraryState::mediaType(name))
        return invalidUpload(QStringLiteral("The content type does not match the media name."));
    const QByteArray encodedName = request.header("x-tarnwick-media-name");
    // Percent-encoding lets a header carry names outside ASCII: "caf%C3%A9.jpg" becomes
    // "café.jpg".
    const QString uploadName = QUrl::fromPercentEncoding(encodedName);
    if (uploadName.isEmpty())
        return invalidUpload(QStringLiteral("Send the file's name in x-tarnwick-media-name."));
    // Without the folder header, or with an empty one, the asset is stored unfiled.
    std::optional<QString> folder;
    const QByteArray folderHeader = request.header("x-tarnwick-media-folder");
    if (!folderHeader.isEmpty()) {
        folder = QString::fromUtf8(folderHeader);
        if (!media.hasFolder(*folder))
            return invalidUpload(QStringLiteral("There is no such folder."));
    }
    // The size tests stand before the digest, so an oversized body is refused without being
    // hashed. The part of the name before its first point is the digest, which isMediaName has
    // already established.
    if (request.body.isEmpty() || request.body.size() > largestMedia ||
        MediaLibraryState::digestOf(request.body) != name.section(QLatin1Char('.'), 0, 0))
        return invalidUpload(QStringLiteral("The bytes do not have the media name's digest."));
    // Repeating an upload gets the same 200 reply, but addAsset leaves the stored entry alone, so
    // a new name or folder sent with it has no effect; moving an asset takes a PATCH.
    media.addAsset(name, uploadName, folder, request.body);
    return jsonReply(200, mediaReply(Json{{"id", name.toStdString()},
                                          {"reference", "/media/uploads/" + name.toStdString()}}));
}

} // namespace

void addMediaLibraryRoutes(RouteTable& routes, AuthState& auth, MediaLibraryState& media) {
    // The asset handlers capture this text by value, since the local variable is gone by the time
    // a request arrives.
    const QString assets = QStringLiteral("/website/media/assets/");

    routes.add("GET", QStringLiteral("/website/media"), [&auth, &media](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        return jsonReply(200, media.library());
    });

    routes.addPrefix("GET", assets, [&auth, &media, assets](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        // What follows the prefix is the asset's id: "/website/media/assets/" has 22 characters,
        // so mid(22) leaves the media name. An unknown or malformed one is simply not found and
        // gets a 404.
        const QString name = request.path.mid(assets.size());
        const std::optional<QByteArray> bytes = media.bytes(name);
        if (!bytes)
            return unknownAsset();
        // The status is not set here, so the response goes out with its default one.
        HttpServerResponse response;
        response.headers.append({QByteArray("content-type"), MediaLibraryState::mediaType(name)});
        response.body = *bytes;
        return response;
    });

    routes.addPrefix("PUT", assets, [&auth, &media, assets](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        return upload(request, media, request.path.mid(assets.size()));
    });

    routes.addPrefix("PATCH", assets, [&auth, &media, assets](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        const QString id = request.path.mid(assets.size());
        // The asset is looked up before the body is read, so an unknown asset gets a 404 even when
        // the body is invalid too.
        if (!media.hasAsset(id))
            return unknownAsset();
        const std::optional<Json> body = commandBody(request);
        // A missing folder_id and an explicit null both read as null here. The contains test below
        // tells them apart: {"folder_id": null} unfiles the asset, while leaving the key out is
        // refused. Any other value must be the id of a folder in the library, because fileAsset
        // does not check it.
        const Json folder = body ? body->value("folder_id", Json()) : Json();
        if (!body || !body->contains("folder_id") || !(folder.is_null() || media.hasFolder(jsonString(folder))))
            return errorReply(400, "invalid_move", QStringLiteral("Send the folder id, or null to unfile."));
        media.fileAsset(id, folder.is_null() ? std::nullopt : std::optional(jsonString(folder)));
        return jsonReply(200, mediaReply(Json{{"id", id.toStdString()}, {"folder_id", folder}}));
    });

    routes.add("POST", QStringLiteral("/website/media/folders"), [&auth, &media](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        const std::optional<Json> body = commandBody(request);
        const QString name = body ? jsonString(body->value("name", Json())) : QString();
        // A name with outer white space is refused rather than trimmed: " Rome" gets a 400, "Rome"
        // is accepted. A missing or invalid body ends here as well.
        if (name.trimmed().isEmpty() || name.trimmed() != name)
            return errorReply(400, "invalid_folder", QStringLiteral("Send the folder's name, trimmed."));
        // addFolder both looks for the name and adds the folder, so no result means that the name
        // is taken and nothing was added.
        const std::optional<Json> folder = media.addFolder(name);
        if (!folder)
            return errorReply(409, "folder_exists", QStringLiteral("A folder of that name exists."));
        return jsonReply(200, mediaReply(Json{{"folder", *folder}}));
    });
}
