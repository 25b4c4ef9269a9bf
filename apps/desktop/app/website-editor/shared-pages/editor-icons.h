#pragma once

#include <QColor>
#include <QIcon>

// The console's line icons, drawn as vectors so they stay sharp at any size
// and screen density. A disabled icon is drawn in a lighter grey.
enum class OpsIcon {
    AddPhoto,
    CloudUpload,
    Document,
    Envelope,
    Gear,
    Info,
    Landscape,
    Media,
    MoreHorizontal,
    NorthEast,
    OpenInNew,
    Table,
};

// The icon drawn in `color`.
QIcon opsIcon(OpsIcon icon, const QColor& color = QColor(0x3d, 0x4a, 0x55));
