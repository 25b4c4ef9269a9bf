#pragma once

#include <QColor>
#include <QIcon>

// The console's line icons, drawn as vectors so they stay sharp at any size
// and screen density. A disabled icon is drawn in a lighter grey.
enum class OpsIcon {
    AddPhoto,
    ArrowBack,
    ArrowDown,
    ArrowForward,
    ArrowUp,
    Banknotes,
    Bookmark,
    Calendar,
    ChevronRight,
    Clipboard,
    Close,
    CloudUpload,
    Delete,
    Document,
    Download,
    EditNote,
    Envelope,
    Gear,
    Info,
    Landscape,
    Library,
    Magnifier,
    Media,
    MoreHorizontal,
    NorthEast,
    OpenInNew,
    Plus,
    PersonAdd,
    Refresh,
    Table,
};

// The icon drawn in `color`.
QIcon opsIcon(OpsIcon icon, const QColor& color = QColor(0x3d, 0x4a, 0x55));
