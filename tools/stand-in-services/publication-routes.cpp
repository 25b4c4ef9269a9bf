/*
 * Turns publish commands, uploads and page requests over HTTP into calls on PublicationState, and
 * its answers into JSON or HTML. A publication runs in a fixed order: a session command hands in
 * the manifest and gets an upload token with the hashes still needed, uploads bring those contents
 * until a completion token comes back, and a commit with that token makes the manifest the visible
 * site. The handlers keep no state of their own but hold references to the objects passed at
 * registration, which must outlive the route table.
 */
#include "publication-routes.h"

#include "media-library-state.h"
#include "publication-state.h"
#include "route-table.h"
#include "session-check.h"

#include <QRegularExpression>

namespace {

const char* const contractVersion = "tarnwick-sandbox-publish-v1";

bool isContentHash(const QString& text) {
    // Anchoring makes the whole text count: 32 lowercase hex digits, so upper case or a longer
    // digest is refused.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")));
    return pattern.match(text).hasMatch();
}

// A manifest of site paths to {"hash", "size"}.
bool isManifest(const Json& manifest) {
    if (!manifest.is_object())
        return false;
    // An empty manifest passes, since the loop has nothing to refuse. Within an entry the order of
    // the tests matters: front() needs a non-empty path, and at() throws unless the key check came
    // first.
    for (const auto& [path, entry] : manifest.items()) {
        if (path.empty() || path.front() != '/' || !hasExactKeys(entry, {"hash", "size"}) ||
            !isContentHash(jsonString(entry.at("hash"))) || !isWholeNumber(entry.at("size"), 0))
            return false;
    }
    return true;
}

Json publishReply(const QString& revision) {
    return Json{{"contract_version", contractVersion}, {"mode", "sandbox"}, {"revision_id", revision.toStdString()}};
}

HttpServerResponse invalidCommand() {
    return errorReply(400, "invalid_publication", QStringLiteral("Send a sandbox publish command of this contract."));
}

HttpServerResponse publishCommand(const HttpServerRequest& request, PublicationState& publication) {
    const std::optional<Json> body = jsonObjectBody(request);
    // The null default makes an absent field compare unequal instead of throwing. value() itself
    // throws on anything but an object, which jsonObjectBody has ruled out.
    if (!body || body->value("contract_version", Json()) != contractVersion || body->value("mode", Json()) != "sandbox" ||
        !body->value("revision_id", Json()).is_string())
        return invalidCommand();
    const QString revision = jsonString(body->at("revision_id"));
    const Json operation = body->value("operation", Json());
    // Each operation demands its exact set of keys. A command with one field too many matches
    // neither branch and ends at invalidCommand() below.
    if (operation == "session" && hasExactKeys(*body, {"contract_version", "mode", "revision_id", "operation", "manifest"}) &&
        isManifest(body->at("manifest"))) {
        PublicationState::Opened opened = publication.openSession(revision, body->at("manifest"));
        Json reply = publishReply(revision);
        reply["upload_url"] = publication.uploadUrl.toStdString();
        reply["upload_token"] = opened.uploadToken.toStdString();
        reply["buckets"] = std::move(opened.buckets);
        return jsonReply(200, reply);
    }
    if (operation == "commit" &&
        hasExactKeys(*body, {"contract_version", "mode", "revision_id", "operation", "completion_token"}) &&
        body->at("completion_token").is_string()) {
        const std::optional<QString> deployment =
            publication.commit(revision, jsonString(body->at("completion_token")));
        // A well-formed commit that fits no finished session is a conflict with the present state,
        // hence 409 and not the 400 of a malformed command.
        if (!deployment)
            return errorReply(409, "publication_incomplete",
                              QStringLiteral("No upload session of this revision ends with that completion token."));
        Json reply = publishReply(revision);
        reply["url"] = publication.siteOrigin.toStdString();
        reply["deployment_id"] = deployment->toStdString();
        return jsonReply(200, reply);
    }
    return invalidCommand();
}

HttpServerResponse uploadReply(int status, bool success, Json result) {
    return jsonReply(status, Json{{"success", success}, {"errors", Json::array()}, {"result", std::move(result)}});
}

HttpServerResponse uploadRefused(const char* message) {
    return jsonReply(400, Json{{"success", false}, {"errors", Json::array({Json{{"message", message}}})}, {"result", Json()}});
}

// The parts of a multipart body, or none when it is not one.
std::optional<QList<PublicationState::Part>> uploadParts(const HttpServerRequest& request) {
    static const QRegularExpression typePattern(
        QRegularExpression::anchoredPattern(QStringLiteral("multipart/form-data; boundary=([!-~]{1,70})")));
    // The \1 refers back to the captured name, so the filename must repeat the same 32 digits.
    static const QRegularExpression dispositionPattern(QRegularExpression::anchoredPattern(
        QStringLiteral("Content-Disposition: form-data; name=\"([0-9a-f]{32})\"; filename=\"\\1\"")));
    const QRegularExpressionMatch type = typePattern.match(QString::fromLatin1(request.header("content-type")));
    if (!type.hasMatch())
        return std::nullopt;
    const QByteArray delimiter = "--" + type.captured(1).toLatin1();
    const QByteArray& body = request.body;
    QList<PublicationState::Part> parts;
    qsizetype at = 0;
    // Each turn starts with `at` on a delimiter, so text before the first one is refused. The
    // closing "--" and line end must be the last bytes of the body; directly after the first
    // delimiter they yield an empty list.
    while (true) {
        if (body.mid(at, delimiter.size()) != delimiter)
            return std::nullopt;
        at += delimiter.size();
        if (body.mid(at) == "--\r\n")
            return parts;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        // indexOf gives -1 when nothing is found, so `next < headEnd` also refuses a part that no
        // delimiter ends.
        if (headEnd < 0 || next < headEnd)
            return std::nullopt;
        // Splitting at the line feed leaves a carriage return on the first line, which chopped(1)
        // takes off below. The second line has none, because headEnd lies before it.
        const QList<QByteArray> head = body.mid(at, headEnd - at).split('\n');
        if (head.size() != 2 || !head[1].startsWith("Content-Type: "))
            return std::nullopt;
        const QRegularExpressionMatch name = dispositionPattern.match(QString::fromLatin1(head[0].chopped(1)));
        const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
            body.mid(headEnd + 4, next - headEnd - 4), QByteArray::AbortOnBase64DecodingErrors);
        // The name is compared with the first 32 characters of the digest of the decoded bytes,
        // not of the Base64 text as sent. One wrong part refuses the whole body.
        if (!name.hasMatch() || !bytes ||
            MediaLibraryState::digestOf(*bytes).left(32) != name.captured(1))
            return std::nullopt;
        // 14 is the length of "Content-Type: ", so the rest of the line is kept as the type that
        // the site later serves.
        parts.append({name.captured(1), head[1].mid(14), *bytes});
        // `next` points at the line end before the delimiter; with next at 120 the following turn
        // starts at 122, on the delimiter itself.
        at = next + 2;
    }
}

HttpServerResponse upload(const HttpServerRequest& request, PublicationState& publication) {
    // The token is looked for before the body is parsed, so a request without one gets 401
    // whatever it carries.
    const QString token = bearerToken(request);
    if (token.isEmpty())
        return jsonReply(401, Json{{"success", false}, {"errors", Json::array({Json{{"message", "No upload token."}}})},
                                   {"result", Json()}});
    const std::optional<QList<PublicationState::Part>> parts = uploadParts(request);
    if (!parts)
        return uploadRefused("Send multipart parts named by the hash of their Base64 content.");
    const std::optional<QString> completion = publication.receive(token, *parts);
    if (!completion)
        return uploadRefused("No upload session asked for these contents with this token.");
    // An empty completion text means that more groups are due and gives an empty result. Only a
    // reply with "jwt" tells the client that it can commit with a new token.
    return uploadReply(200, true, completion->isEmpty() ? Json::object() : Json{{"jwt", completion->toStdString()}});
}

// The title goes into the markup as it stands, so pass fixed text without characters that HTML
// treats specially.
HttpServerResponse page(int status, const char* title) {
    HttpServerResponse response;
    response.status = status;
    response.headers.append({QByteArray("content-type"), QByteArray("text/html; charset=utf-8")});
    response.body = QByteArray("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title +
                    "</title></head><body><h1>" + title + "</h1></body></html>\n";
    return response;
}

HttpServerResponse fileReply(const QByteArray& type, const QByteArray& bytes) {
    HttpServerResponse response;
    response.headers.append({QByteArray("content-type"), type});
    response.body = bytes;
    return response;
}

HttpServerResponse siteReply(const HttpServerRequest& request, const PublicationState& publication,
                             const MediaLibraryState& media) {
    const QString mediaPrefix = QStringLiteral("/media/uploads/");
    // A copy is extended for the lookup, "/trips/" becoming "/trips/index.html", while
    // request.path stays as it came for the redirect below.
    QString path = request.path;
    if (path.endsWith(QLatin1Char('/')))
        path += QStringLiteral("index.html");
    if (const std::optional<PublicationState::Part> file = publication.siteFile(path))
        return fileReply(file->type, file->bytes);
    // The site's own file has been tried first and wins over the library. This stands before the
    // published() check, so media is served even when nothing has been committed.
    if (path.startsWith(mediaPrefix)) {
        const QString name = path.mid(mediaPrefix.size());
        if (const std::optional<QByteArray> bytes = media.bytes(name))
            return fileReply(MediaLibraryState::mediaType(name), *bytes);
    }
    if (!publication.published())
        return page(404, "Nothing is published yet");
    // A folder asked for without its slash is redirected, "/trips" to "/trips/", so that relative
    // links in its index page resolve inside the folder.
    if (publication.siteFile(path + QStringLiteral("/index.html"))) {
        HttpServerResponse response = page(301, "Moved");
        response.headers.append({QByteArray("location"), (request.path + QLatin1Char('/')).toUtf8()});
        return response;
    }
    return page(404, "Not found");
}

} // namespace

void addPublicationRoutes(RouteTable& routes, AuthState& auth, PublicationState& publication, bool needsCredential) {
    routes.add("POST", QStringLiteral("/sandbox/ops/website/publish"),
               [&auth, &publication, needsCredential](const HttpServerRequest& request) {
                   // The session check precedes the credential check, so a caller without a
                   // session gets that refusal even when needsCredential is set.
                   if (const auto refused = checkSession(request, auth).refusal)
                       return *refused;
                   if (needsCredential)
                       return errorReply(503, "sandbox_publishing_credential_required",
                                         QStringLiteral("The host has no deployment token."));
                   return publishCommand(request, publication);
               });
    routes.add("POST", QStringLiteral("/hosting/assets-upload"),
               [&publication](const HttpServerRequest& request) { return upload(request, publication); });
}

void addPublicSiteRoutes(RouteTable& routes, const PublicationState& publication, const MediaLibraryState& media) {
    // Every path that starts with a slash matches this prefix, so it catches the GET requests that
    // no exact route, pattern or longer prefix has taken.
    routes.addPrefix("GET", QStringLiteral("/"), [&publication, &media](const HttpServerRequest& request) {
        return siteReply(request, publication, media);
    });
}
