/*
 * Assembles the common parts of a page editor: the panel, the title with page fields and preview
 * button, rows of rich-text buttons, photo entries and labelled drop-downs. An editor calls
 * panelColumn() once and passes the column it returns to the add functions, which append from top
 * to bottom, so the order of calls is the order on screen. Values and edits run through the
 * ContentBindings passed in, while previews and rich-text editing go to PageEditing. Click
 * handlers keep the address of that PageEditing, so it must live as long as the buttons.
 */
#include "website-editor/shared-pages/editing/page-editor-layout.h"

#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/flow-layout.h"
#include "website-editor/shared-pages/controls/panels.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

QVBoxLayout* panelColumn(QWidget* view) {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    marginFree(column, 0);
    // The view must not have a layout yet, as Qt refuses to install a second one. Callers fill the
    // returned inner column, not this outer layout.
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(body, 24, view));
    return column;
}

void addPageTop(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const PageEditing& editing,
                const QString& previewText) {
    // Without a list of its own, the page top shows every field of the page draft, in the order
    // the draft holds them.
    QStringList fields;
    for (const auto& [label, text] : editing.page()->fields)
        fields.append(label);
    addPageTop(layout, body, bindings, editing, previewText, editing.page()->title, fields);
}

void addPageTop(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const PageEditing& editing,
                const QString& previewText, const QString& title, const QStringList& fields) {
    layout->addWidget(pageEditorTitle(title, body));
    layout->addSpacing(4);
    auto* note = plainLabel(QStringLiteral("Changes appear when you save and publish."),
                            QStringLiteral("PageEditorNote"), body);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addSpacing(16);
    // Needs bindings made from a PageEditing. A label the page has no field for gives an empty
    // text field rather than an error.
    for (const QString& label : fields)
        layout->addWidget(bindings.pageField(label, body));
    auto* preview = previewButton(previewText, body);
    // With `body` as the context object, Qt drops the connection when the body is destroyed.
    QObject::connect(preview, &QPushButton::clicked, body, [editing = &editing] { editing->preview(); });
    layout->addWidget(preview, 0, Qt::AlignLeft);
    layout->addSpacing(24);
}

void addRichEntries(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const PageEditing& editing,
                    const QString& heading, const QList<LabelledKey>& entries) {
    addSectionHeading(layout, heading, body);
    layout->addWidget(richButtonRow(bindings, editing, entries, body));
    layout->addSpacing(24);
}

QWidget* richButtonRow(ContentBindings& bindings, const PageEditing& editing, const QList<LabelledKey>& entries,
                       QWidget* parent, const ContentPath& within) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("RichButtonRow"));
    auto* flow = marginFree(new FlowLayout(12, row));
    for (const LabelledKey& entry : entries) {
        ContentPath path = within;
        // With `within` as ["application"] and the key "intro" the path is ["application",
        // "intro"]; with an empty `within` it is just ["intro"].
        path.push_back(entry.key.toStdString());
        const QString key = entry.key;
        const bool topLevel = within.empty();
        // Top-level documents are opened by key and nested ones by path. The returned task is not
        // awaited: a QCoro task starts running when called and goes on after its handle is
        // dropped, so the click returns without waiting for the editor to close.
        const auto open = [editing = &editing, key, path, topLevel] {
            if (topLevel)
                editing->rich(key);
            else
                editing->richAt(path);
        };
        // The path is passed for top-level entries too, since the binding uses it to enable the
        // button only while a document is there.
        flow->addWidget(bindings.richButton(entry.label, path, open, row));
    }
    return row;
}

void addPhotoEntries(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings,
                     const QList<LabelledKey>& entries, const std::function<bool(const QString& key)>& described) {
    for (const LabelledKey& entry : entries)
        addPhotoEntry(layout, body, bindings, entry.label, Json::array({"photos", entry.key.toStdString()}),
                      described(entry.key));
}

void addPhotoEntry(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const QString& label,
                   const ContentPath& photo, bool described) {
    // Captures `photo` by reference, which is fine only because the helper is not kept beyond this
    // function.
    const auto at = [&photo](const char* key) {
        ContentPath path = photo;
        path.push_back(key);
        return path;
    };
    layout->addWidget(plainLabel(label, QStringLiteral("PhotoEntryLabel"), body));
    layout->addSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    // The preview and the URL field below are bound to the same "src" entry, so a typed address
    // reaches the preview with the next refresh of the bindings.
    row->addWidget(bindings.photo(at("src"), PreviewFit::Inside, body), 0, Qt::AlignTop);
    auto* fields = new QVBoxLayout();
    fields->setSpacing(0);
    fields->addWidget(bindings.textField(label + QStringLiteral(" URL"), at("src"), body));
    if (described)
        fields->addWidget(bindings.textField(label + QStringLiteral(" description"), at("alt"), body));
    // Takes up the spare height when the preview is taller, which keeps the fields together at the
    // top.
    fields->addStretch(1);
    row->addLayout(fields, 1);
    layout->addLayout(row);
    layout->addSpacing(16);
}

// ---------------------------------------------------------------- headings and labelled drop-downs

QComboBox* labelledChoice(const QString& label, QVBoxLayout* layout, QWidget* parent) {
    auto* caption = plainLabel(label, QStringLiteral("DraftFieldLabel"), parent);
    // The box is returned without choices or connections; the caller adds both.
    auto* combo = new ChoiceBox(parent);
    combo->setAccessibleName(label);
    caption->setBuddy(combo);
    layout->addWidget(caption);
    layout->addSpacing(6);
    layout->addWidget(combo);
    layout->addSpacing(14);
    return combo;
}

QLabel* pageEditorTitle(const QString& title, QWidget* parent) {
    auto* label = plainLabel(title, QStringLiteral("PageEditorTitle"), parent);
    label->setWordWrap(true); // a long page name wraps rather than widening the editor
    label->setAccessibleName(title);
    return label;
}

QLabel* sectionHeading(const QString& text, QWidget* parent) {
    return plainLabel(text, QStringLiteral("PageEditorHeading"), parent);
}

// Use this rather than sectionHeading() alone when the heading goes straight into a column, so
// that the gap below it stays the same everywhere.
void addSectionHeading(QVBoxLayout* layout, const QString& text, QWidget* parent) {
    layout->addWidget(sectionHeading(text, parent));
    layout->addSpacing(10);
}
