#pragma once

#include <QString>

// The 48-megapixel JPEG (8000 by 6000) the build generates for the preview
// tests (support/large-photo): a phone's photo, whose whole decode Qt refuses
// (more than 128 MB).
QString largePhotoFile();

// Copies the large photo into the working-media folder `folder` (made when
// missing) under its media name; yields its media reference.
QString largePhotoInto(const QString& folder);
