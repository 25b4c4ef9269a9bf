#pragma once

#include "website-editor/shared-pages/controls/preview-images.h"
#include "website-editor/shared-pages/publishing/website-media.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedLayout;
class QTimer;

// Where the home page editor finds the images its previews show.
struct HomeImageSources {
    // The home page template's folder: a value "assets/…" is a file below it.
    QString templateFolder;
    // The working-media and renderer public folders of media references.
    WebsiteMediaFolders media;

    // The installed template ("assets/homepage" beside the program) and the default media folders.
    static HomeImageSources installed();
};

// The file of a template image value ("assets/…"): the value below the
// template folder, or an empty text when the value, once normalised, leaves
// that folder (by ".." segments or through a link).
QString homeTemplateImageFile(const QString& value, const QString& templateFolder);

// The 240 by 130 preview above an image field of the home page editor. A value
// "assets/…" is read from the home page template, "/media/…" from the local
// file of the media reference; any other http or https address is fetched from
// the web (no token, 15 seconds in all, at most 10 MB, redirects not followed).
// Whatever cannot be shown gives the placeholder "Image preview unavailable".
// Each picture is decoded at the preview's size (requestPreview).
class HomeImagePreview : public QWidget {
    Q_OBJECT
  public:
    static constexpr int previewWidth = 240;
    static constexpr int previewHeight = 130;

    enum class Shown {
        Loading,     // a web image is on its way
        Image,       // the image is shown
        Unavailable, // the placeholder is shown
    };

    explicit HomeImagePreview(HomeImageSources sources, QWidget* parent = nullptr);

    // Shows the image of `value`; reads it again only when the value changed.
    void setValue(const QString& value);
    Shown shown() const { return m_shown; }

  signals:
    // The preview has settled on an image or on the placeholder.
    void settled();

  private:
    PreviewShape shape() const;
    void showLoading();
    void showPicture(const QPixmap& picture);
    void showUnavailable();
    static QCoro::Task<> fetch(QPointer<HomeImagePreview> self, quint64 generation, QString address);

    HomeImageSources m_sources;
    std::optional<QString> m_value;
    quint64 m_generation = 0;
    Shown m_shown = Shown::Unavailable;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_image = nullptr;
    QWidget* m_placeholder = nullptr;
    QTimer* m_webDelay = nullptr;
};
