#pragma once

#include "foundation/json.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// What one template picker says and shows.
struct TemplatePicker {
    // The dialog's object name and title.
    QString objectName;
    QString title;
    // The prefix of its parts' object names: <prefix>Progress, <prefix>Message, <prefix>List.
    QString partsName;
    // The list's accessible name.
    QString listName;
    // Shown in place of an empty list.
    QString empty;
    // The one button, which closes the dialog without a template.
    QString closeText;
    // The size of the area between the title and the button.
    int contentWidth = 460;
    int contentHeight = 320;
    // The line under a template's name.
    std::function<QString(const Json& entry)> detail;
};

// A template picker above `parent`'s window: it starts `load` at once and
// shows its progress, its failure ("Templates could not be loaded: " and the
// display text, selectable), `picker.empty` or one row per template (its
// "name", and the detail line in smaller type). Completes with the template
// clicked (or chosen with the arrows and Return), or none when the dialog is
// closed (its button, Escape) or goes with `parent`; a list that arrives after
// that is dropped.
QCoro::Task<std::optional<Json>> chooseTemplate(QWidget* parent, TemplatePicker picker,
                                                std::function<QCoro::Task<Json>()> load);
