#pragma once

#include "website-editor/shared-pages/controls/preview-images.h"

#include <QLabel>
#include <QString>
#include <optional>

// The 120 by 120 preview of a photo reference from its local file
// (websiteMediaFile, in the folders of the MediaLibraryScope above it), scaled
// to fit inside the box (PreviewFit::Inside) or to cover it (PreviewFit::Cover),
// or the placeholder "Photo unavailable" when the file cannot be read or
// decoded. A large photo shows once it is decoded.
class PhotoPreview : public QLabel {
    Q_OBJECT
  public:
    static constexpr int side = 120;

    explicit PhotoPreview(PreviewFit fit, QWidget* parent = nullptr);
    // Shows the photo of `reference`, when it changed (the preview images keep what it decoded).
    void setReference(const QString& reference);
    bool unavailable() const { return m_unavailable; }

  private:
    void showPicture(const QPixmap& pixmap);

    PreviewFit m_fit;
    std::optional<QString> m_reference;
    bool m_unavailable = true;
};
