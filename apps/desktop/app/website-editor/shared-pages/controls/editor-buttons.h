#pragma once

#include "website-editor/shared-pages/controls/editor-icons.h"

#include <QString>
#include <functional>
#include <utility>

class QPushButton;
class QVBoxLayout;
class QWidget;

// The buttons editors share, besides actionButton (basic-controls.h).

// The preview button of a page editor: outlined, with the open-in-new icon.
QPushButton* previewButton(const QString& text, QWidget* parent);
// Two outlined buttons `up` and `down` (arrow icons) in a row added to
// `layout`; they run `move` with -1 and +1. Their enablement is the caller's.
std::pair<QPushButton*, QPushButton*> addMoveButtons(QVBoxLayout* layout, QWidget* parent, const QString& up,
                                                     const QString& down, const std::function<void(int step)>& move);
// An outlined button with `icon` before its text.
QPushButton* iconTextButton(const QString& text, OpsIcon icon, QWidget* parent);
// A small button that shows only `icon`; its tooltip and accessible name are `name`.
QPushButton* iconButton(OpsIcon icon, const QString& name, QWidget* parent);
