/*
 * Draws the shared media library and runs the work behind its buttons. A loaded JSON library
 * becomes MediaLibraryContent, visibleMediaAssets picks the positions to list, and the table model
 * serves them to delegates that draw the row controls. Uploads, new folders, moves, previews and
 * photo picks go through operation, which obtains a store and runs one action under the shared
 * busy state. Actions that change the library end in reload, so the rows come from a full load and
 * not from local edits. Filters must be applied before redraw, because redraw chooses between
 * message and table by the model's row count.
 */
#include "media/media-library.h"

#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/plain-tool-tip.h"
#include "website-editor/shared-pages/controls/row-controls.h"
#include "website-editor/shared-pages/controls/search-field.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// ---------------------------------------------------------------- the library as the screen reads it

MediaLibraryContent MediaLibraryContent::fromJson(const Json& library) {
    MediaLibraryContent content;
    // Folders keep the order of the JSON, which is also their order in the filter box and in each
    // row's folder menu.
    for (const Json& folder : member(library, "folders"))
        content.folders.append({textOf(folder["id"]), textOf(folder["name"])});
    const Json& assets = member(library, "assets");
    content.assets.reserve(qsizetype(assets.size()));
    for (const Json& asset : assets) {
        MediaAsset entry;
        entry.id = textOf(asset["id"]);
        entry.name = textOf(asset["name"]);
        entry.mime = textOf(asset["mime"]);
        entry.reference = textOf(asset["reference"]);
        // A size that is not an integer becomes 0, which the table shows as "0.0 MB".
        entry.size = asset["size"].is_number_integer() ? asset["size"].get<qint64>() : 0;
        // The id is set only from a string. Leaving the optional empty matters, because the filter
        // and the FOLDER column read an empty optional, not an empty text, as unfiled.
        if (const Json& folder = member(asset, "folder_id"); folder.is_string())
            entry.folderId = textOf(folder);
        content.assets.append(std::move(entry));
    }
    return content;
}

QList<qsizetype> visibleMediaAssets(const QList<MediaAsset>& assets, const QString& folder, bool photosOnly,
                                    const QString& search) {
    // Lowered once here, while each name is lowered in the loop: "Cat" becomes "cat" and so finds
    // "bobCAT.png".
    const QString wanted = search.toLower();
    QList<qsizetype> visible;
    // Positions are collected instead of assets, so the result is valid only for this same list in
    // this same order.
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const MediaAsset& asset = assets[i];
        // True means skip. With folder "f1", an asset filed in "f2" is skipped, and so is an
        // unfiled one, since an empty optional differs from every id. With "all" the second branch
        // is false at once and nothing is skipped.
        if (folder == unfiledMediaFilter ? asset.folderId.has_value()
                                         : folder != allMediaFilter && asset.folderId != folder)
            continue;
        // This tests the mime type, not the file extension, so whatever is not "image/…" drops
        // out, not just videos.
        if (photosOnly && !asset.isImage())
            continue;
        if (!wanted.isEmpty() && !asset.name.toLower().contains(wanted))
            continue;
        visible.append(i);
    }
    return visible;
}

QString mediaSizeText(qint64 bytes) {
    // The conversion to double comes first, because integer division would lose the decimal.
    // 1,572,864 bytes give 1.5, while a small file of 30,000 bytes rounds down to "0.0 MB".
    return QString::number(double(bytes) / 1024 / 1024, 'f', 1) + QStringLiteral(" MB");
}

MediaFileGroup mediaUploadGroup(bool photosOnly) {
    // Shared by both groups, so a photo format added here is offered in the photo dialog and in
    // the Media tool alike.
    const QStringList photos{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                             QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("avif"),
                             QStringLiteral("heic"), QStringLiteral("heif")};
    if (photosOnly)
        return {QStringLiteral("Photos"), photos};
    return {QStringLiteral("Photos and videos"), photos + QStringList{QStringLiteral("mp4"), QStringLiteral("webm")}};
}

// ---------------------------------------------------------------- the table

namespace {

// Each row button and the FOLDER drop-down fill a cell of their own (see row-controls.h).
enum Column { FileColumn, TypeColumn, SizeColumn, FolderColumn, ViewColumn, LinkOrUseColumn, ColumnCount };

// Applied to every row through the vertical header's default section size, which is fixed so that
// rows cannot be resized.
constexpr int rowHeight = 48;

// A button showing only `icon`, named `name` for assistive technology and its tooltip.
QPushButton* iconButton(OpsIcon icon, const QString& name, const QString& objectName, QWidget* parent) {
    QPushButton* button = actionButton(QString(), QStringLiteral("icon"), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(name);
    setPlainToolTip(button, name);
    button->setIcon(opsIcon(icon));
    return button;
}

// Gives an empty text for an id that is not among the loaded folders, so only an asset without any
// folder id reads "Unfiled".
QString folderNameOf(const QHash<QString, QString>& names, const std::optional<QString>& folderId) {
    if (!folderId)
        return QStringLiteral("Unfiled");
    return names.value(*folderId);
}

} // namespace

// The rows of the table: one per visible asset, in the library's order. The
// delegates draw the FOLDER drop-down and the buttons "View" and "Copy link"
// (or "Use photo"); the model gives every cell's text, which is also what
// assistive technology reads.
class MediaAssetTableModel : public QAbstractTableModel {
  public:
    // The text of the last column is fixed for the model's life. The constructor of MediaLibrary
    // picks it by the same test on m_onSelect that decides what the button does.
    MediaAssetTableModel(QString linkOrUse, QObject* parent)
        : QAbstractTableModel(parent), m_linkOrUse(std::move(linkOrUse)) {}

    // Assets and positions are replaced together inside one reset, because positions computed for
    // one list would point at wrong assets, or past the end, in another. The reset also makes the
    // view drop its old indexes.
    void setRows(const MediaLibraryContent& library, QList<qsizetype> visible) {
        beginResetModel();
        m_assets = library.assets;
        m_visible = std::move(visible);
        // Cleared first, so that the name of a folder missing from the new library does not
        // linger.
        m_folderNames.clear();
        for (const MediaFolder& folder : library.folders)
            m_folderNames.insert(folder.id, folder.name);
        endResetModel();
    }

    // Two steps: the row picks a position, the position picks the asset. With m_visible {0, 3},
    // row 1 is m_assets[3]. The row must be below rowCount(), and the reference lasts only until
    // the next setRows.
    const MediaAsset& asset(int row) const { return m_assets.at(m_visible.at(row)); }
    // Returns copies, so a caller may keep the list across a later setRows.
    QList<MediaAsset> visibleAssets() const {
        QList<MediaAsset> assets;
        assets.reserve(m_visible.size());
        for (qsizetype position : m_visible)
            assets.append(m_assets.at(position));
        return assets;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A table has no child rows, so a valid parent must answer 0, as Qt's model rules ask.
        return parent.isValid() ? 0 : int(m_visible.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        // These three roles share the code below. Any other role gets an empty value, which leaves
        // the default look in place.
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
            return {};
        const MediaAsset& entry = asset(index.row());
        switch (index.column()) {
        case FileColumn:
            // Only the file name has a tooltip, since it is the text that may be shortened in its
            // cell. The other columns return an empty value for that role.
            return role == Qt::ToolTipRole ? QVariant(plainToolTip(entry.name)) : QVariant(entry.name);
        case TypeColumn:
            // There is no third type: whatever is not "video/…" reads "Photo".
            return role == Qt::ToolTipRole ? QVariant() : QVariant(entry.isVideo() ? QStringLiteral("Video")
                                                                                    : QStringLiteral("Photo"));
        case SizeColumn:
            return role == Qt::ToolTipRole ? QVariant() : QVariant(mediaSizeText(entry.size));
        case FolderColumn:
            return role == Qt::ToolTipRole ? QVariant() : QVariant(folderNameOf(m_folderNames, entry.folderId));
        case ViewColumn:
            return role == Qt::ToolTipRole ? QVariant() : QVariant(QStringLiteral("View"));
        default:
            return role == Qt::ToolTipRole ? QVariant() : QVariant(m_linkOrUse);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Indexed by Column, so a column added or moved there needs its heading at the same place
        // here. The two button columns have empty headings.
        static const char* const headings[] = {"FILE", "TYPE", "SIZE", "FOLDER", "", ""};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
            return QString::fromLatin1(headings[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

  private:
    QString m_linkOrUse;
    QList<MediaAsset> m_assets;
    QList<qsizetype> m_visible;
    QHash<QString, QString> m_folderNames;
};

// ---------------------------------------------------------------- the screen

MediaLibrary::MediaLibrary(StoreGetter store, bool photosOnly, OnSelect onSelect, MediaLibraryDialogs dialogs,
                           Settings settings, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_photosOnly(photosOnly), m_onSelect(std::move(onSelect)),
      m_dialogs(dialogs.withDefaults()), m_settings(std::move(settings)) {
    setObjectName(QStringLiteral("MediaLibrary"));
    setAccessibleName(QStringLiteral("Media"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 20);
    layout->setSpacing(12);

    // Header: the title, "New folder", "Upload" and, in the photo dialog, the close button.
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(plainLabel(QStringLiteral("Media"), QStringLiteral("MediaLibraryTitle"), this));
    header->addStretch(1);
    m_newFolder = actionButton(QStringLiteral("New folder"), QStringLiteral("outlined"), this);
    m_newFolder->setIcon(opsIcon(OpsIcon::Plus));
    connect(m_newFolder, &QPushButton::clicked, this, &MediaLibrary::createFolder);
    header->addWidget(m_newFolder);
    m_upload = actionButton(QStringLiteral("Upload"), QStringLiteral("filled"), this);
    m_upload->setIcon(opsIcon(OpsIcon::CloudUpload, Qt::white));
    connect(m_upload, &QPushButton::clicked, this, &MediaLibrary::upload);
    header->addWidget(m_upload);
    // Only the photo dialog has this button. Without a callback m_close stays null, which is why
    // redraw tests it.
    if (m_onSelect) {
        m_close = iconButton(OpsIcon::Close, QStringLiteral("Close"), QStringLiteral("MediaLibraryClose"), this);
        connect(m_close, &QPushButton::clicked, this, &MediaLibrary::closeRequested);
        header->addWidget(m_close);
    }
    layout->addLayout(header);

    // Filter row: the folder, the search text and refresh.
    auto* filters = new QHBoxLayout();
    filters->setSpacing(8);
    auto* folderLabel = plainLabel(QStringLiteral("Folder"), QStringLiteral("MediaFolderLabel"), this);
    m_folderChoice = new ChoiceBox(this);
    m_folderChoice->setObjectName(QStringLiteral("MediaFolderFilter"));
    m_folderChoice->setAccessibleName(folderLabel->text());
    m_folderChoice->setMinimumWidth(200);
    folderLabel->setBuddy(m_folderChoice);
    // QComboBox emits activated only when the user chooses. Refilling the box in showFolderChoices
    // therefore does not come through here and cannot overwrite m_folder.
    connect(m_folderChoice, &QComboBox::activated, this, [this](int index) {
        m_folder = m_folderChoice->itemData(index).toString();
        // The filter runs before redraw, which reads the new row count to choose between the table
        // and the message.
        filterAssets();
        redraw();
    });
    filters->addWidget(folderLabel);
    filters->addWidget(m_folderChoice);
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("MediaSearch"));
    makeSearchField(m_searchField, QStringLiteral("Search media"));
    // Runs on every change of the text and filters the rows already loaded, without asking the
    // service.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search = text;
        filterAssets();
        redraw();
    });
    filters->addWidget(m_searchField, 1);
    m_refresh = iconButton(OpsIcon::Refresh, QStringLiteral("Refresh"), QStringLiteral("MediaRefresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, &MediaLibrary::load);
    filters->addWidget(m_refresh);
    layout->addLayout(filters);

    m_progress = busyBar(QStringLiteral("MediaLibraryProgress"), QStringLiteral("Working"), this);
    m_progress->setFixedHeight(4);
    layout->addWidget(m_progress);

    m_errorLine = plainLabel({}, QStringLiteral("MediaLibraryError"), this);
    m_errorLine->setWordWrap(true);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_errorLine);

    // The main area: a message in the centre, or the table.
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("MediaLibraryList"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    m_main = new QStackedWidget(box);
    m_message = plainLabel({}, QStringLiteral("MediaLibraryMessage"), m_main);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_model = new MediaAssetTableModel(m_onSelect ? QStringLiteral("Use photo") : QStringLiteral("Copy link"), this);
    m_table = new QTableView(m_main);
    m_table->setObjectName(QStringLiteral("MediaTable"));
    // Must come before the column set-up below: the header has no sections to size until the model
    // supplies its columns.
    m_table->setModel(m_model);
    m_table->setAccessibleName(QStringLiteral("Media"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    useRowControlsFromKeyboard(m_table);
    m_table->setWordWrap(false);
    // Shortening in the middle keeps the start of a file name and its extension readable.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    QHeaderView* columns = m_table->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    // Sets all columns at once, so the exception for FileColumn has to follow it. That column then
    // takes the width the others leave.
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setSectionResizeMode(FileColumn, QHeaderView::Stretch);
    columns->resizeSection(TypeColumn, 90);
    columns->resizeSection(SizeColumn, 100);
    columns->resizeSection(FolderColumn, 200);
    // The lambda returns by value, so a handler gets its own copy of the asset and not a reference
    // into rows that a reload replaces.
    const auto asset = [this](const QModelIndex& index) { return m_model->asset(index.row()); };
    // Reads the busy flag whenever a delegate asks, so nothing has to be pushed to the delegates
    // when it changes; redraw only repaints the table.
    const auto idle = [this](const QModelIndex&) { return !m_operation.busy; };
    m_table->setItemDelegateForColumn(
        FolderColumn, new RowChoiceDelegate(
                          QStringLiteral("MediaRowFolder"), idle,
                          [this](const QModelIndex& index, const QRect& box) { chooseFolder(index.row(), box); },
                          m_table));
    // A view does not take ownership of its delegates. The table is passed as parent so that they
    // are deleted with it.
    auto* view = new RowButtonDelegate(
        QStringLiteral("MediaRowButton"), idle,
        [this, asset](const QModelIndex& index, const QRect&) { preview(asset(index)); }, m_table);
    m_table->setItemDelegateForColumn(ViewColumn, view);
    // "Copy link" works while busy; "Use photo" waits.
    auto* linkOrUse = new RowButtonDelegate(
        QStringLiteral("MediaRowButton"),
        [this](const QModelIndex&) { return !m_operation.busy || !m_onSelect; },
        [this, asset](const QModelIndex& index, const QRect&) {
            if (m_onSelect)
                select(asset(index));
            else
                copyLink(asset(index));
        },
        m_table);
    m_table->setItemDelegateForColumn(LinkOrUseColumn, linkOrUse);
    // The widths come from the delegates themselves, measured for the text the column shows, so
    // the longer of the two possible labels gets the room it needs.
    columns->resizeSection(ViewColumn, view->cellWidth(QStringLiteral("View")));
    columns->resizeSection(LinkOrUseColumn, linkOrUse->cellWidth(m_onSelect ? QStringLiteral("Use photo")
                                                                            : QStringLiteral("Copy link")));
    m_main->addWidget(m_message);
    m_main->addWidget(m_table);
    boxLayout->addWidget(m_main);
    layout->addWidget(box, 1);

    layout->addWidget(plainLabel(QStringLiteral("Shared with Ops users · Photos and videos up to 25 MB"),
                                 QStringLiteral("MediaLibraryFooter"), this));

    // With no library yet, this fills in the two fixed filters and redraw shows the loading
    // message. The first load waits for showEvent.
    showFolderChoices();
    redraw();
}

MediaLibrary::~MediaLibrary() = default;

QList<MediaAsset> MediaLibrary::visibleAssets() const {
    return m_model->visibleAssets();
}

void MediaLibrary::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget appears again, and the flag keeps that from
    // loading again. After the first time, the list is refreshed by the button or by a change.
    if (!m_loadStarted) {
        m_loadStarted = true;
        load();
    }
}

// ---------------------------------------------------------------- operations

QCoro::Task<> MediaLibrary::operation(QPointer<MediaLibrary> self, Action action) {
    // A screen already deleted starts nothing. From here on self is a QPointer, which turns null
    // when the widget is deleted, so code must test it again after every co_await before using it.
    if (!self)
        co_return;
    // The getter is copied: the screen may go while it runs.
    QCoro::Task<> running = BusyOperation::run(
        self.data(), &self->m_operation,
        [getter = self->m_store, action = std::move(action), self] {
            return withStore(getter, action, self);
        },
        [self] { self->redraw(); });
    co_await std::move(running);
}

// The parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle at the first co_await. If the getter fails, the exception leaves before
// the action has begun.
QCoro::Task<> MediaLibrary::withStore(StoreGetter getter, Action action, QPointer<MediaLibrary> self) {
    QCoro::Task<MediaStore> getting = getter();
    MediaStore store = co_await std::move(getting);
    QCoro::Task<> running = action(std::move(store), self);
    co_await std::move(running);
}

QCoro::Task<> MediaLibrary::reload(MediaStore store, QPointer<MediaLibrary> self) {
    // The library is replaced only after the load has succeeded. When it throws, setLibrary is not
    // reached and the rows shown stay as they are.
    Json library = co_await store.load();
    if (self)
        self->setLibrary(MediaLibraryContent::fromJson(library));
}

void MediaLibrary::load() {
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The static reload has the signature of Action and is passed directly.
    operation(this, &MediaLibrary::reload);
}

void MediaLibrary::upload() {
    // Tested before the dialog opens, so that the user is not asked for a file that the operation
    // would then ignore.
    if (m_operation.busy)
        return;
    askThenRun(
        this,
        [choose = m_dialogs.chooseFile, group = mediaUploadGroup(m_photosOnly)](QWidget* parent) {
            return choose(parent, group);
        },
        [this](const QString& file) -> Action {
            // Into the folder shown, unless all media or the unfiled ones are.
            std::optional<QString> target;
            // Read when the file has been chosen, not when the button was pressed. The captured
            // this is valid here, because askThenRun tests self before it calls this function.
            if (m_folder != allMediaFilter && m_folder != unfiledMediaFilter)
                target = m_folder;
            return [file, target](MediaStore store, QPointer<MediaLibrary> self) {
                return uploadThenReload(std::move(store), self, file, target);
            };
        });
}

QCoro::Task<> MediaLibrary::askThenRun(QPointer<MediaLibrary> self, Ask ask,
                                       std::function<Action(const QString& answer)> actionFor) {
    try {
        QCoro::Task<std::optional<QString>> asking = ask(self);
        const std::optional<QString> answer = co_await std::move(asking);
        // Covers both a cancelled dialog and a screen deleted while the dialog was open. It must
        // precede actionFor, whose lambda may use the screen.
        if (!self || !answer)
            co_return;
        QCoro::Task<> running = operation(self, actionFor(*answer));
        co_await std::move(running);
    } catch (...) {
        // A dialog that fails has nothing to show; the operation shows its own failures.
    }
}

QCoro::Task<> MediaLibrary::uploadThenReload(MediaStore store, QPointer<MediaLibrary> self, QString file,
                                             std::optional<QString> folderId) {
    // A failed upload throws past the reload. Nothing here tests self, so once started, the upload
    // and the load after it do not depend on the screen; reload drops the result if the screen has
    // gone.
    co_await store.upload(file, folderId);
    co_await reload(std::move(store), self);
}

void MediaLibrary::createFolder() {
    if (m_operation.busy)
        return;
    // The answer becomes the name exactly as the dialog returns it. The folder filter is not
    // switched to the new folder.
    askThenRun(this, m_dialogs.askFolderName, [](const QString& name) -> Action {
        return [name](MediaStore store, QPointer<MediaLibrary> self) {
            return createThenReload(std::move(store), self, name);
        };
    });
}

QCoro::Task<> MediaLibrary::createThenReload(MediaStore store, QPointer<MediaLibrary> self, QString name) {
    // The folder must exist before the reload, since the filter box and the row menus list only
    // what a load returns.
    co_await store.createFolder(name);
    co_await reload(std::move(store), self);
}

void MediaLibrary::move(const MediaAsset& asset, const QString& folder) {
    // The filter value "root" is not a folder id, so it must become an empty optional before it
    // reaches the store.
    std::optional<QString> target;
    if (folder != unfiledMediaFilter)
        target = folder;
    operation(this, [id = asset.id, target](MediaStore store, QPointer<MediaLibrary> self) {
        return moveThenReload(std::move(store), self, id, target);
    });
}

QCoro::Task<> MediaLibrary::moveThenReload(MediaStore store, QPointer<MediaLibrary> self, QString id,
                                           std::optional<QString> folderId) {
    // After the reload the filter is applied afresh, so an asset moved out of the folder on view
    // leaves the list.
    co_await store.move(id, folderId);
    co_await reload(std::move(store), self);
}

void MediaLibrary::preview(const MediaAsset& asset) {
    operation(this, [asset](MediaStore store, QPointer<MediaLibrary> self) {
        return previewAsset(std::move(store), self, asset);
    });
}

QCoro::Task<> MediaLibrary::previewAsset(MediaStore store, QPointer<MediaLibrary> self, MediaAsset asset) {
    // The store turns the asset id into a local file, which the viewer and the player both need.
    // The screen may go during this wait, hence the test that follows.
    const QString file = co_await store.materialize(asset.id);
    if (!self)
        co_return;
    if (asset.isImage()) {
        // The operation, and with it the busy state, lasts until the viewer closes.
        const auto show = self->m_dialogs.showImage;
        // Called through the local copy, because the screen and its m_dialogs may be deleted while
        // the viewer is still open.
        QCoro::Task<> showing = show(self, asset.name, file);
        co_await std::move(showing);
        co_return;
    }
    // Whatever is not an image goes to the player. The exception ends the operation as a failure,
    // and its text appears in the error line.
    if (!self->m_dialogs.openVideo(file))
        throw StateError(QStringLiteral("Could not open video."));
}

void MediaLibrary::select(const MediaAsset& asset) {
    operation(this, [asset](MediaStore store, QPointer<MediaLibrary> self) {
        return selectAsset(std::move(store), self, asset);
    });
}

QCoro::Task<> MediaLibrary::selectAsset(MediaStore store, QPointer<MediaLibrary> self, MediaAsset asset) {
    // The returned file is not used. Waiting for it means that an asset the store cannot provide
    // throws here, and its reference is not handed to the callback.
    co_await store.materialize(asset.id);
    if (!self || !self->m_onSelect)
        co_return;
    // Copied: the callback may close the dialog that holds the screen.
    const OnSelect onSelect = self->m_onSelect;
    onSelect(asset.reference);
}

void MediaLibrary::copyLink(const MediaAsset& asset) {
    // Needs no store and no operation, only the settings and the asset, so it can work beside a
    // running operation.
    QGuiApplication::clipboard()->setText(m_settings.publicSiteOrigin.toString(QUrl::StripTrailingSlash) +
                                          asset.reference);
}

void MediaLibrary::chooseFolder(int row, const QRect& box) {
    // The row is checked against the current model, because asset() expects a valid row and the
    // list may have become shorter.
    if (m_operation.busy || !m_library || row < 0 || row >= m_model->rowCount())
        return;
    // A copy, since popup below returns at once and the rows may be replaced while the menu is
    // still open.
    const MediaAsset asset = m_model->asset(row);
    // An unfiled asset maps to "root", the id of the first entry, so one comparison ticks the
    // right line. If the asset's folder is not in the library, no entry is ticked.
    const QString current = asset.folderId.value_or(unfiledMediaFilter);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("MediaFolderMenu"));
    // The menu outlives this method, so it deletes itself on closing; otherwise each opening would
    // leave another menu as a child of the screen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QList<MediaFolder> choices{{unfiledMediaFilter, QStringLiteral("Unfiled")}};
    choices += m_library->folders;
    for (const MediaFolder& folder : choices) {
        QAction* choice = menu->addAction(buttonText(folder.name));
        choice->setData(folder.id);
        choice->setCheckable(true);
        choice->setChecked(folder.id == current);
        // Asset and folder id are captured by value, because both loop variable and local asset
        // are gone by the time the user picks.
        connect(choice, &QAction::triggered, this, [this, asset, value = folder.id] { move(asset, value); });
    }
    menu->setMinimumWidth(box.width());
    // The box is in viewport coordinates, while popup expects screen coordinates.
    menu->popup(m_table->viewport()->mapToGlobal(box.bottomLeft()));
}

// ---------------------------------------------------------------- drawing

void MediaLibrary::setLibrary(MediaLibraryContent library) {
    // Folder and search are left alone, so a refresh keeps the user's filters. The redraw is not
    // done here but by the callback that operation hands to BusyOperation::run.
    m_library = std::move(library);
    showFolderChoices();
    filterAssets();
}

void MediaLibrary::showFolderChoices() {
    // Clearing also loses the current item, so the choice is found again from m_folder at the end,
    // by id and not by position, as folders may have been added or removed.
    m_folderChoice->clear();
    m_folderChoice->addItem(QStringLiteral("All media"), allMediaFilter);
    m_folderChoice->addItem(QStringLiteral("Unfiled"), unfiledMediaFilter);
    if (m_library) {
        for (const MediaFolder& folder : m_library->folders)
            m_folderChoice->addItem(folder.name, folder.id);
    }
    // A folder that has gone shows no item; its filter lists nothing.
    m_folderChoice->setCurrentIndex(m_folderChoice->findData(m_folder));
}

void MediaLibrary::filterAssets() {
    // Before the first load there is nothing to filter. A search typed by then is kept in m_search
    // and applied when setLibrary calls this.
    if (!m_library)
        return;
    m_model->setRows(*m_library, visibleMediaAssets(m_library->assets, m_folder, m_photosOnly, m_search));
}

void MediaLibrary::redraw() {
    // Derives every control from the current state instead of toggling it, so it may be called at
    // any time and any number of times. The search field is not among them and stays usable during
    // an operation.
    m_newFolder->setEnabled(!m_operation.busy);
    m_upload->setEnabled(!m_operation.busy);
    if (m_close)
        m_close->setEnabled(!m_operation.busy);
    m_folderChoice->setEnabled(!m_operation.busy);
    m_refresh->setEnabled(!m_operation.busy);
    m_progress->setVisible(m_operation.busy);
    showBoundedText(m_errorLine, m_operation.error.value_or(QString()));
    m_errorLine->setVisible(m_operation.error.has_value());

    if (!m_library) {
        m_message->setText(QStringLiteral("Loading shared media…"));
        m_main->setCurrentWidget(m_message);
    } else if (m_model->rowCount() == 0) {
        m_message->setText(
            QStringLiteral("No media in this folder. Upload photos or videos to reuse across your pages."));
        m_main->setCurrentWidget(m_message);
    } else {
        m_main->setCurrentWidget(m_table);
    }
    // The delegates draw their controls by the busy flag, which the model knows nothing about, so
    // a change of it needs this explicit repaint.
    m_table->viewport()->update();
}
