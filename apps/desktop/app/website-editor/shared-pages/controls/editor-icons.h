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
    CalendarNote,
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

// The icon drawn in `color` (in grey when disabled). Drawn at whole pixels, it comes from a
// picture of it kept in the pixmap cache for its size, colour and mode.
QIcon opsIcon(OpsIcon icon, const QColor& color = QColor(0x3d, 0x4a, 0x55));
