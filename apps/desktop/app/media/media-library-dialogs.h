#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// The files an upload offers: one group of the file dialog.
struct MediaFileGroup {
    QString label;          // "Photos", "Photos and videos"
    QStringList extensions; // lower-case, without the point
};

// What the media library asks of the desktop, each behind a small interface so
// that tests drive the screen without real dialogs. An empty member takes the
// console's own (withDefaults).
struct MediaLibraryDialogs {
    // One file of `group`, chosen in the system's file dialog; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, MediaFileGroup group)> chooseFile;
    // The dialog "New folder": the text of "Folder name" after "Create folder"; none otherwise.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> askFolderName;
    // Shows the image file `file` under the asset's `name` with "Close"; completes when it has closed.
    std::function<QCoro::Task<>(QWidget* parent, QString name, QString file)> showImage;
    // Opens the video file `file` in the desktop's player; false when that failed.
    std::function<bool(const QString& file)> openVideo;

    // These dialogs with every empty member filled with the console's own:
    // QFileDialog, the "New folder" prompt, the image viewer and QDesktopServices.
    MediaLibraryDialogs withDefaults() const;
};

// The console's own dialogs, as withDefaults fills them in.
QCoro::Task<std::optional<QString>> askMediaFolderName(QWidget* parent);
QCoro::Task<> showMediaImage(QWidget* parent, QString name, QString file);
bool openMediaVideo(const QString& file);
