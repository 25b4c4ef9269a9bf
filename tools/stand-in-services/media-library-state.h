#pragma once

#include "json-values.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The shared media library ("tarnwick-media-v1"): folders, and assets stored
// under their media name (the SHA-256 of their bytes, a point and the
// extension) with the name they were uploaded under and their folder. Seeded
// from media-library.json over the photos of the sample's media folder;
// uploads and new folders are kept for the run, nothing is written back.
class MediaLibraryState {
  public:
    // Reads media-library.json from `sampleDir`: {"folders": [{"id", "name"}],
    // "assets": [{"file", "name", "folder"}]}, each "file" a media name in the
    // folder "media" beside it whose bytes have that digest, each "folder" null
    // or a folder's id. Throws std::runtime_error with a sentence when anything
    // is missing or malformed.
    static MediaLibraryState load(const QString& sampleDir);

    // {"contract_version", "folders", "assets"} as the service lists them.
    Json library() const;
    // The bytes of the asset `id`; none when there is no such asset.
    std::optional<QByteArray> bytes(const QString& id) const;
    bool hasAsset(const QString& id) const { return m_index.contains(id); }
    bool hasFolder(const QString& id) const;

    // Adds an asset; an asset of that id already present keeps its name and folder.
    void addAsset(const QString& id, const QString& name, const std::optional<QString>& folderId,
                  const QByteArray& bytes);
    // Files an existing asset into the folder, or unfiles it.
    void fileAsset(const QString& id, const std::optional<QString>& folderId);
    // A new folder of that name with a new id, or none when a folder has that name.
    std::optional<Json> addFolder(const QString& name);

    // Media names: 64 lower-case hexadecimal digits, a point and a known extension.
    static bool isMediaName(const QString& name);
    // The type of the name's extension ("image/jpeg"), empty for another.
    static QByteArray mediaType(const QString& name);
    // The lower-case hexadecimal SHA-256 of the bytes.
    static QString digestOf(const QByteArray& bytes);

  private:
    struct Asset {
        QString id;
        QString name;
        std::optional<QString> folderId;
        QByteArray bytes;
    };
    QList<Json> m_folders;
    QList<Asset> m_assets;
    QHash<QString, qsizetype> m_index; // asset id → position in m_assets
};
