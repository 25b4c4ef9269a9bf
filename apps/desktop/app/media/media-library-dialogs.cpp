/*
 * Provides the media library's dialogs as replaceable functions, with defaults that choose a file,
 * ask for a folder name, show a picture and open a video. withDefaults fills whichever entries are
 * unset. The folder and picture dialogs are coroutines that build their window, then wait for it
 * to close, so objects they were given may disappear during a wait.
 */
#include "media/media-library-dialogs.h"

#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/preview-images.h"
#include "website-editor/shared-pages/editing/photo-file-dialog.h"

#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace {

// The largest picture the viewer shows; bigger ones are scaled down to fit.
constexpr QSize previewArea(720, 480);

} // namespace

MediaLibraryDialogs MediaLibraryDialogs::withDefaults() const {
    // Works on a copy, so entries already set are kept and the object itself stays unchanged.
    MediaLibraryDialogs dialogs = *this;
    if (!dialogs.chooseFile) {
        // Adapts the chooser, which takes a label and extensions, to an entry that receives the
        // whole group.
        dialogs.chooseFile = [](QWidget* parent, MediaFileGroup group) {
            return chooseFileOfGroup(parent, group.label, group.extensions);
        };
    }
    if (!dialogs.askFolderName)
        dialogs.askFolderName = &askMediaFolderName;
    if (!dialogs.showImage)
        dialogs.showImage = &showMediaImage;
    if (!dialogs.openVideo)
        dialogs.openVideo = &openMediaVideo;
    return dialogs;
}

QCoro::Task<std::optional<QString>> askMediaFolderName(QWidget* parent) {
    QDialog* dialog = dialogFrame(parent, QStringLiteral("NewFolderDialog"), QStringLiteral("New folder"), 420);
    auto* label = plainLabel(QStringLiteral("Folder name"), QStringLiteral("DialogFieldLabel"), dialog);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("NewFolderName"));
    field->setAccessibleName(label->text());
    label->setBuddy(field);
    dialog->layout()->addWidget(label);
    dialog->layout()->addWidget(field);
    // The buttons are used by position below, in the order listed here: 0 is Cancel, 1 is Create
    // folder.
    const QList<QPushButton*> buttons = addDialogButtons(
        dialog, {{QStringLiteral("Cancel"), false, 0}, {QStringLiteral("Create folder"), true, 1}});
    // The text is taken when "Create folder" is pressed: the dialog deletes itself once closed.
    auto name = std::make_shared<QString>();
    QObject::connect(buttons[0], &QPushButton::clicked, dialog, &QDialog::reject);
    // The lambda and the coroutine share ownership of `name`, so the text outlives the field it
    // came from.
    QObject::connect(buttons[1], &QPushButton::clicked, dialog, [dialog, field, name] {
        *name = field->text();
        dialog->done(1);
    });
    // Return in the name creates the folder, as "Create folder" does.
    QObject::connect(field, &QLineEdit::returnPressed, buttons[1], &QPushButton::click);
    field->setFocus();
    const int result = co_await dialogResult(dialog);
    // Cancelling gives no value, while confirming an empty field gives an empty text; checking the
    // name is left to the caller.
    if (result != 1)
        co_return std::nullopt;
    co_return *name;
}

QCoro::Task<> showMediaImage(QWidget* parent, QString name, QString file) {
    // Decoded at the size shown, on a worker thread; the operation waits meanwhile.
    QPointer<QWidget> owner(parent);
    // Read before the wait, while the parent still exists.
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    QCoro::Task<QPixmap> decoding = previewOf(file, PreviewShape{previewArea, PreviewFit::Shrink, ratio});
    const QPixmap picture = co_await std::move(decoding);
    // Tells a parent destroyed during decoding from one never given: the first ends here, since
    // `parent` would now dangle, while a null parent still gets its dialog.
    if (parent && !owner)
        co_return;
    // The 48 added to the picture area's 720 makes the dialog 768 wide.
    QDialog* dialog = dialogFrame(parent, QStringLiteral("MediaPreviewDialog"), name, previewArea.width() + 48);
    QLabel* shown = nullptr;
    // A picture that could not be decoded still opens the dialog, with a message in its place.
    if (picture.isNull()) {
        shown = plainLabel(QStringLiteral("This format cannot be previewed here."),
                           QStringLiteral("MediaPreviewUnavailable"), dialog);
    } else {
        shown = new QLabel(dialog);
        shown->setObjectName(QStringLiteral("MediaPreviewImage"));
        shown->setPixmap(picture);
        shown->setAccessibleName(name);
    }
    shown->setAlignment(Qt::AlignCenter);
    dialog->layout()->addWidget(shown);
    const QList<QPushButton*> buttons = addDialogButtons(dialog, {{QStringLiteral("Close"), false, 0}});
    QObject::connect(buttons[0], &QPushButton::clicked, dialog, &QDialog::reject);
    co_await dialogResult(dialog);
}

// Hands the file to the desktop's own application; the result is false when the request to open it
// failed, and says nothing about playback.
bool openMediaVideo(const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
