#pragma once

#include "foundation/json.h"
#include "support/fake-http-service.h"
#include "website-editor/shared-pages/media/media-store.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// The media library endpoints of the API service on a fake service, over a
// library held here: the list, asset bytes, uploads (filed by their folder
// header), moves and new folders, each changing the library as the service
// would. Routes set later on `service` replace these (to make one fail).
class FakeMediaLibrary {
  public:
    explicit FakeMediaLibrary(FakeHttpService& service);

    // {"contract_version", "folders", "assets"}, as GET answers it.
    Json library;
    // The bytes of each media name.
    QHash<QString, QByteArray> files;

    // Adds a folder named `name`; returns its id.
    QString addFolder(const QString& name);
    // Adds an asset of `bytes` named `name` of the type of `extension`, filed in
    // `folderId` when given; returns its media name.
    QString addAsset(const QString& name, const QByteArray& bytes, const QString& extension = QStringLiteral("jpg"),
                     std::optional<QString> folderId = std::nullopt);
    // The asset named `name` in the library (null when there is none).
    const Json& assetNamed(const QString& name) const;

    // A store of this service with `workingMedia` as its cache.
    MediaStore store(const QString& workingMedia) const;

  private:
    FakeHttpService& m_service;
    int m_folders = 0;
};

// The smallest PNG picture there is: one pixel, of `shade`.
QByteArray tinyPng(int shade = 0);

// Writes `bytes` to the file `path` (a test's file to upload or import); returns the path.
QString writeTestFile(const QString& path, const QByteArray& bytes);
