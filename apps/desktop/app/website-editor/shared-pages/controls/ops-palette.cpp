/*
 * Starts from a default QPalette and gives the listed roles fixed light colours; a role not listed
 * keeps what the default palette has.
 */
#include "website-editor/shared-pages/controls/ops-palette.h"

#include <QColor>

QPalette opsPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xf6, 0xf7, 0xf8));
    palette.setColor(QPalette::WindowText, QColor(0x1f, 0x29, 0x33));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf0, 0xf2, 0xf4));
    palette.setColor(QPalette::Text, QColor(0x1f, 0x29, 0x33));
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::ButtonText, QColor(0x1f, 0x29, 0x33));
    palette.setColor(QPalette::Highlight, QColor(0x1f, 0x5f, 0x8b));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, QColor(0x1f, 0x29, 0x33));
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x94, 0x9c));
    palette.setColor(QPalette::Link, QColor(0x1f, 0x5f, 0x8b));
    // A call without a group writes the active, inactive and disabled colours alike, so these
    // three have to come after the general ones: placed before them, disabled text would get the
    // normal dark colour back.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8a, 0x94, 0x9c));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8a, 0x94, 0x9c));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x8a, 0x94, 0x9c));
    return palette;
}
