#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"
#include "website-editor/shared-pages/editing/content-bindings.h"

#include <QWidget>
#include <functional>
#include <memory>

class QVBoxLayout;

// The wording of a website form's fields: for each field of the form's list,
// in list order, "Question: <id>" on its "label", unless it is a
// "checkbox-group" or "file" field "Placeholder: <id>" on its "placeholder",
// the check box "Required: <id>" on its "required", and "Choice: <id> /
// <option id>" on the "label" of each of its options. Every edit is one
// operation handed to `change`; texts are stored as typed. Fields and options
// are never added, removed or reordered here.
//
// A row whose entry is missing or holds another kind of value is disabled with
// a tooltip and nothing is written to it; "options" that is not a list shows
// no choice rows.
class ApplicationFieldsEditor : public QWidget {
    Q_OBJECT
  public:
    // `content` yields the content the list at `fields` is found in (the page
    // content of a page draft); `change` runs each edit on it.
    ApplicationFieldsEditor(std::function<Json&()> content, ContentPath fields, ContentChange change,
                            QWidget* parent = nullptr);

    // Shows the current values; the rows are made again only when the fields,
    // their kinds or their options changed.
    void refresh();

  private:
    // What the rows are made from: each field's id, whether it has a
    // placeholder, and its option ids.
    Json rowShape() const;
    // Fills `block` with a row per field; returns what shows their values.
    std::function<void()> rows(QWidget* block);

    std::function<Json&()> m_content;
    ContentPath m_fields;
    ContentChange m_change;
    std::unique_ptr<KeyedBlock> m_rows;
};
