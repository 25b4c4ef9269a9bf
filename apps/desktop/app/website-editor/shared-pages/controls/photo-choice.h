#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// Chooses a photo for a draft field: yields a media reference such as
// "/media/uploads/<sha-256>.jpg", or nothing when the user cancelled.
using WebsitePhotoSelector = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;

// The photo chooser of everything inside `owner` (placed on it as its child):
// "Choose photo" of a DraftField and every other photo button find the nearest
// one above them, through the dialogs their window opens. The console places
// the media library's picker on its window; a test places its own on its screen.
class PhotoChooser : public QObject {
    Q_OBJECT
  public:
    PhotoChooser(WebsitePhotoSelector select, QWidget* owner);

    const WebsitePhotoSelector& select() const { return m_select; }

    // The nearest chooser on `context` or one of its parent widgets; null when there is none.
    static PhotoChooser* of(QWidget* context);

  private:
    WebsitePhotoSelector m_select;
};

// Lets the user choose a photo with the chooser above `context`
// (PhotoChooser::of). Fails with "Photo selection is not available in this
// build yet." where there is none.
QCoro::Task<std::optional<QString>> selectWebsitePhoto(QWidget* context);
