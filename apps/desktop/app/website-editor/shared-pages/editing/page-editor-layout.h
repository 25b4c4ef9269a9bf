#pragma once

#include "website-editor/shared-pages/controls/editor-buttons.h"
#include "website-editor/shared-pages/editing/content-bindings.h"
#include "website-editor/shared-pages/editing/page-editing.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QVBoxLayout;
class QWidget;

// The layout parts page editors are built from: the column, the page's top,
// headings, drop-downs under their labels, rows of rich-text buttons and photo
// entries. The buttons they share are in editor-buttons.h.

// The column of a page editor: a margin-free column inside one Panel that
// fills `view`. Its parent widget is the body the editor's controls go in.
QVBoxLayout* panelColumn(QWidget* view);

// The parts of a fixed-layout page editor, added to `layout` of `body`:

// The page's title, "Changes appear when you save and publish.", a field per
// page field and the preview button `previewText`.
void addPageTop(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const PageEditing& editing,
                const QString& previewText);
// The same with the heading `title` and only the page fields named in `fields`.
void addPageTop(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const PageEditing& editing,
                const QString& previewText, const QString& title, const QStringList& fields);
// `heading` and a wrapping row of "Edit <label>" buttons, one per rich-text entry, each running `rich`.
void addRichEntries(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const PageEditing& editing,
                    const QString& heading, const QList<LabelledKey>& entries);
// For each photo entry of the content's "photos": its label, the photo preview,
// "<label> URL" on its "src" and, where `described` says so, "<label>
// description" on its "alt".
void addPhotoEntries(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings,
                     const QList<LabelledKey>& entries, const std::function<bool(const QString& key)>& described);
// One photo entry at `photo` (an object with "src" and "alt"): its label, the
// preview (fitted inside), "<label> URL" and, when `described`, "<label> description".
void addPhotoEntry(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const QString& label,
                   const ContentPath& photo, bool described);
// A wrapping row of "Edit <label>" buttons, one per rich-text entry under
// `within` (the content itself when empty), each editing its document.
QWidget* richButtonRow(ContentBindings& bindings, const PageEditing& editing, const QList<LabelledKey>& entries,
                       QWidget* parent, const ContentPath& within = Json::array());

// A drop-down under its label `label` (its buddy and accessible name), added
// to `layout`; its current entry is cut with an ellipsis where it does not fit.
QComboBox* labelledChoice(const QString& label, QVBoxLayout* layout, QWidget* parent);

// The title of a page editor (large, bold), wrapped when it is longer than the editor is wide.
QLabel* pageEditorTitle(const QString& title, QWidget* parent);
// A heading inside a page editor (for example "Narrative" or "Photos").
QLabel* sectionHeading(const QString& text, QWidget* parent);
// A section's heading added to `layout`, with the room page editors leave under it.
void addSectionHeading(QVBoxLayout* layout, const QString& text, QWidget* parent);
