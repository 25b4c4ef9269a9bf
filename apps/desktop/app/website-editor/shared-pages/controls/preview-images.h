#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QIODevice;
class QObject;

// The pictures every preview of a photo shows (page editors' photo previews,
// the trips list's thumbnails, the trip gallery's cards, the media library's
// View, the home page editor's images), made in one place:
// - decoded at the size shown: a JPEG is read scaled down by libjpeg, so a
//   48-megapixel phone photo neither needs its whole size in memory nor meets
//   Qt's refusal to decode more than 128 MB at once;
// - decoded off the window's thread when the picture is large, so drawing a
//   screen never waits on it;
// - kept once decoded, and decoded again only when its file has changed (its
//   size, time of change or inode), so refreshing a screen costs nothing;
// - read only from a regular file: a link, a folder, a FIFO or a device under
//   the name shows as unavailable and is never opened.

// How a picture fills the box it is shown in.
enum class PreviewFit {
    Inside, // scaled to fit inside the box, whole; a smaller picture is enlarged
    Cover,  // scaled to cover the box, centred and cropped to it
    Shrink, // scaled down to fit inside the box, never enlarged
};

// One preview: its box in device-independent pixels, how the picture fills it,
// and the device pixel ratio of the screen it is drawn on.
struct PreviewShape {
    QSize box;
    PreviewFit fit = PreviewFit::Inside;
    qreal ratio = 1;
};

// The picture read from `device` as `shape` shows it, in device pixels; null
// when it cannot be decoded. Safe to call from any thread.
QImage decodePreview(QIODevice& device, const PreviewShape& shape);

// Calls `show` with the preview of the local file `file` (a pixmap of the
// shape's device pixel ratio, or a null pixmap when the file is missing, not a
// regular file or not a picture; also for an empty `file`): at once when it
// was kept from before and its file has not changed, or when the picture is
// small enough to decode at once; otherwise after it was decoded on a worker
// thread, and then only while `receiver` lives. The caller checks in `show`
// that it still wants that file.
void requestPreview(const QString& file, const PreviewShape& shape, QObject* receiver,
                    std::function<void(const QPixmap&)> show);

// The preview of `file` as requestPreview gives it, once decoded (on a worker
// thread unless kept from before).
QCoro::Task<QPixmap> previewOf(QString file, PreviewShape shape);

// The preview of encoded picture bytes (an image fetched from the web), decoded
// on a worker thread and not kept.
QCoro::Task<QPixmap> previewOfBytes(QByteArray bytes, PreviewShape shape);
