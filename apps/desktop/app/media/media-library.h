#pragma once

#include "foundation/busy-operation.h"
#include "foundation/json.h"
#include "foundation/settings.h"
#include "media/media-library-dialogs.h"
#include "website-editor/shared-pages/media/media-store.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class MediaAssetTableModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

// ---------------------------------------------------------------- the library as the screen reads it

struct MediaFolder {
    QString id;
    QString name;
};

struct MediaAsset {
    QString id; // its media name
    QString name;
    QString mime;
    QString reference;
    qint64 size = 0;
    std::optional<QString> folderId; // none: unfiled

    bool isImage() const { return mime.startsWith(QLatin1String("image/")); }
    bool isVideo() const { return mime.startsWith(QLatin1String("video/")); }
};

struct MediaLibraryContent {
    QList<MediaFolder> folders;
    QList<MediaAsset> assets;

    // A library as MediaStore::load yields it (every entry checked); an asset
    // whose "folder_id" is null or absent is unfiled.
    static MediaLibraryContent fromJson(const Json& library);
};

// The folder filter's two fixed values; any other value is a folder id.
inline const QString allMediaFilter = QStringLiteral("all");
inline const QString unfiledMediaFilter = QStringLiteral("root");

// The positions in `assets`, in order, of the assets the screen lists: those in
// `folder` ("all": every asset, "root": unfiled ones, else the assets filed in
// that folder id), images only when `photosOnly`, and whose name, lower-cased,
// contains `search` lower-cased (not trimmed; empty matches every name).
QList<qsizetype> visibleMediaAssets(const QList<MediaAsset>& assets, const QString& folder, bool photosOnly,
                                    const QString& search);

// A size in megabytes with one decimal: 2,621,440 bytes read "2.5 MB".
QString mediaSizeText(qint64 bytes);

// The group of files an upload offers: "Photos" (jpg, jpeg, png, webp, gif,
// avif, heic, heif) when `photosOnly`, else "Photos and videos" (those and mp4, webm).
MediaFileGroup mediaUploadGroup(bool photosOnly);

// ---------------------------------------------------------------- the screen

// The shared media library: its folders and its photos and videos, filtered by
// folder, type and a search text. The user uploads files, creates folders,
// files an asset into a folder, views an asset, and either copies its public
// link (the Media tool) or picks it as a photo (the photo dialog, `onSelect`).
//
// The screen holds no session: each operation asks `store` for a fresh
// MediaStore. One operation runs at a time (others are ignored while busy); a
// failure shows its text in red under the filter row and keeps the last
// library, folder and search. Every change goes through the service and is
// followed by a full reload. A result that arrives after the screen has gone
// changes nothing.
class MediaLibrary : public QWidget {
    Q_OBJECT
  public:
    using StoreGetter = MediaStoreGetter;
    using OnSelect = std::function<void(const QString& reference)>;

    // With `onSelect`, rows offer "Use photo" instead of "Copy link" and the
    // header a close button (closeRequested). "Copy link" puts the public site
    // origin of `settings` followed by the asset's reference on the clipboard.
    MediaLibrary(StoreGetter store, bool photosOnly, OnSelect onSelect = {}, MediaLibraryDialogs dialogs = {},
                 Settings settings = Settings::build(), QWidget* parent = nullptr);
    ~MediaLibrary() override;

    bool isBusy() const { return m_operation.busy; }
    bool photosOnly() const { return m_photosOnly; }
    // The last library loaded, or none before the first load completes.
    const std::optional<MediaLibraryContent>& library() const { return m_library; }
    const QString& folder() const { return m_folder; }
    const QString& search() const { return m_search; }
    const std::optional<QString>& error() const { return m_operation.error; }
    // The assets listed, in order.
    QList<MediaAsset> visibleAssets() const;
    QTableView* table() const { return m_table; }

  signals:
    // The close button of the photo dialog was pressed.
    void closeRequested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    using Action = std::function<QCoro::Task<>(MediaStore store, QPointer<MediaLibrary> self)>;
    // The runner of every operation, under the busy flag (BusyOperation::run):
    // gets a store and runs the action with it.
    static QCoro::Task<> operation(QPointer<MediaLibrary> self, Action action);
    static QCoro::Task<> withStore(StoreGetter getter, Action action, QPointer<MediaLibrary> self);
    static QCoro::Task<> reload(MediaStore store, QPointer<MediaLibrary> self);
    using Ask = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;
    // Asks the user outside any operation (a file, a folder name), then runs
    // the operation made for the answer; nothing when the user cancelled.
    static QCoro::Task<> askThenRun(QPointer<MediaLibrary> self, Ask ask,
                                    std::function<Action(const QString& answer)> actionFor);
    static QCoro::Task<> uploadThenReload(MediaStore store, QPointer<MediaLibrary> self, QString file,
                                          std::optional<QString> folderId);
    static QCoro::Task<> createThenReload(MediaStore store, QPointer<MediaLibrary> self, QString name);
    static QCoro::Task<> moveThenReload(MediaStore store, QPointer<MediaLibrary> self, QString id,
                                        std::optional<QString> folderId);
    static QCoro::Task<> previewAsset(MediaStore store, QPointer<MediaLibrary> self, MediaAsset asset);
    static QCoro::Task<> selectAsset(MediaStore store, QPointer<MediaLibrary> self, MediaAsset asset);

    void load();
    void upload();
    void createFolder();
    void move(const MediaAsset& asset, const QString& folder);
    void preview(const MediaAsset& asset);
    void select(const MediaAsset& asset);
    void copyLink(const MediaAsset& asset);
    // The FOLDER drop-down of the row at `row`, opened below `cell` (viewport coordinates).
    void chooseFolder(int row, const QRect& cell);

    void setLibrary(MediaLibraryContent library);
    void showFolderChoices();
    void filterAssets();
    void redraw();

    StoreGetter m_store;
    bool m_photosOnly;
    OnSelect m_onSelect;
    MediaLibraryDialogs m_dialogs;
    Settings m_settings;

    std::optional<MediaLibraryContent> m_library;
    QString m_folder = allMediaFilter;
    QString m_search;
    BusyOperation m_operation;
    bool m_loadStarted = false;

    QPushButton* m_newFolder = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_close = nullptr;
    QComboBox* m_folderChoice = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_refresh = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLine = nullptr;
    QStackedWidget* m_main = nullptr;
    QLabel* m_message = nullptr;
    QTableView* m_table = nullptr;
    MediaAssetTableModel* m_model = nullptr;
};
