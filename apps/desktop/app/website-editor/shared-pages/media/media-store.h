#pragma once

#include "foundation/http-exchange.h"
#include "foundation/json.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/media/photo-converter.h"
#include "website-editor/shared-pages/media/working-media.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The limits of one exchange with the media library: 20 seconds to connect,
// 120 seconds for the whole exchange, replies of at most 26,214,400 bytes.
HttpLimits mediaStoreLimits();

// Percent-encoding of the UTF-8 bytes of `text` in which letters, digits and
// - _ . ! ~ * ' ( ) stay as they are and every other byte becomes "%" and two
// upper-case hexadecimal digits (JavaScript's encodeURIComponent).
QString encodeUriComponent(const QString& text);

// The client of the shared media library of the API service (contract
// "tarnwick-media-v1") and the keeper of the working-media folder, the local
// cache of media. A medium is stored once under its media name: the lower-case
// hexadecimal SHA-256 of its bytes, a point and its extension; website content
// refers to it by its media reference, "/media/uploads/" and the name.
//
// A store holds only the session token and the values it was made with; each
// operation opens and closes its own connection and may outlive the store.
// Failures are raised as StateError with a sentence for the user; a broken
// connection, a time-out or a file that cannot be written as PlatformError and
// a reply that is not UTF-8 JSON as FormatError. The statuses 401 and 403 are
// ordinary failures here: no OpsAuthException.
class MediaStore {
  public:
    // The largest medium, and the largest reply: 25 MiB.
    static constexpr qint64 largestMedia = 26214400;

    explicit MediaStore(QString token, Settings settings = Settings::build(),
                        HttpLimits limits = mediaStoreLimits(), QString workingMedia = websiteWorkingMedia(),
                        PhotoConverter converter = {});

    const QString& token() const { return m_token; }
    const QString& workingMedia() const { return m_workingMedia; }

    // Media names (mediaNamePattern): 64 lower-case hexadecimal digits, a point and an
    // extension of mediaType.
    static const QRegularExpression& idPattern();
    // Folder ids the service makes: 36 lower-case hexadecimal digits or "-".
    static const QRegularExpression& folderPattern();
    // The type of a media extension ("jpg" → "image/jpeg"); none for another extension.
    static std::optional<QByteArray> mediaType(const QString& extension);
    // "/media/uploads/" + the media name.
    static QString referenceOf(const QString& name);
    // The extension of a file name: the part after its last point, lower-cased (the
    // whole name, lower-cased, when it has no point).
    static QString extensionOf(const QString& fileName);

    // The one exchange with the service: `method` to `path` on the API service with
    // the bearer token, the content type `type` when not empty, the body `data` when
    // given and the further `headers`. Yields the body of a 200 reply.
    QCoro::Task<QByteArray> request(QString path, QByteArray method = "GET", QByteArray type = {},
                                    std::optional<QByteArray> data = std::nullopt,
                                    QList<QPair<QByteArray, QByteArray>> headers = {}) const;
    // `request` with a JSON body: "contract_version" followed by the entries of `body`.
    // Yields the reply's JSON object of this contract.
    QCoro::Task<Json> json(QString path, QByteArray method = "GET", std::optional<Json> body = std::nullopt) const;

    // The library: {"contract_version", "folders", "assets"}, as received once every
    // folder and asset passed its checks.
    QCoro::Task<Json> load() const;
    // The cached file of a media name, verified against its digest; fetched from the
    // library first when it is not cached.
    QCoro::Task<QString> materialize(QString name) const;
    // Materialises every media reference found in the texts inside `values`, one at a
    // time in the order they first appear, reporting "Fetching photos and videos <n>
    // of <total>" (the counts grouped: 1,000) to `progress`; the first failure ends
    // it. What the publication and Export website run before they render.
    QCoro::Task<> synchronize(Json values, ProgressSink progress = {}) const;
    // Files the asset into the folder, or unfiles it when `folderId` is none.
    QCoro::Task<> move(QString id, std::optional<QString> folderId) const;
    // Uploads the file the user chose at `filePath` (HEIC and HEIF as JPEG), filed
    // into `folderId` when given, keeps a copy in the cache and yields its reference.
    QCoro::Task<QString> upload(QString filePath, std::optional<QString> folderId) const;
    // Creates a folder of the name, trimmed.
    QCoro::Task<> createFolder(QString name) const;

    // The media names referenced inside `values`, in order of first appearance.
    static QStringList referencedNames(const Json& values);

  private:
    // Each public operation hands a copy of the store to a static coroutine
    // (`…With`) that owns it for its whole run. A member coroutine would keep
    // only `this` in its frame, and a store that is a temporary or goes away
    // while a reply is awaited would leave the frame pointing at nothing; GCC 12
    // says nothing of it. Keep these pairs; do not fold them back into members.
    static QCoro::Task<QByteArray> requestWith(MediaStore self, QString path, QByteArray method,
                                               QByteArray type, std::optional<QByteArray> data,
                                               QList<QPair<QByteArray, QByteArray>> headers);
    static QCoro::Task<Json> jsonWith(MediaStore self, QString path, QByteArray method, std::optional<Json> body);
    static QCoro::Task<Json> loadWith(MediaStore self);
    static QCoro::Task<QString> materializeWith(MediaStore self, QString name);
    static QCoro::Task<> synchronizeWith(MediaStore self, Json values, ProgressSink progress);
    static QCoro::Task<> moveWith(MediaStore self, QString id, std::optional<QString> folderId);
    static QCoro::Task<QString> uploadWith(MediaStore self, QString filePath, std::optional<QString> folderId);
    static QCoro::Task<> createFolderWith(MediaStore self, QString name);

    QString m_token;
    Settings m_settings;
    HttpLimits m_limits;
    QString m_workingMedia;
    PhotoConverter m_converter;
};

// Gives a MediaStore for one operation: the workspace makes each with the
// session's token (asking the user to sign in when needed).
using MediaStoreGetter = std::function<QCoro::Task<MediaStore>()>;
