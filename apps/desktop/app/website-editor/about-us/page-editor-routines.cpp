/*
 * Supplies the shared machinery of the page editors: finding values in the JSON content by path,
 * binding controls to them, running the rich-text editor and keeping repeated blocks in step with
 * the content. A binding reads its value through a content function on refresh and writes through
 * a change function, which for a PageEditing ends in the editor state. Paths are resolved again at
 * each use, because an edit may move or remove the value. The helpers at the end assemble these
 * controls into the column an editor shows.
 */
#include "website-editor/about-us/page-editor-routines.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/editor-controls.h"
#include "website-editor/shared-pages/editor-icons.h"
#include "website-editor/shared-pages/flow-layout.h"
#include "website-editor/shared-pages/notice.h"
#include "website-editor/shared-pages/rich-text-editor.h"
#include "website-editor/shared-pages/site-preview.h"
#include "website-editor/shared-pages/website-media.h"

#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// One body for const and mutable content. Each step goes one level down: ["photos", "hero", "src"]
// enters two objects and ends at the text. An empty path gives the content itself; a missing key,
// or a step that does not suit the value reached, gives null.
template <typename J>
J* walk(J& content, const ContentPath& path) {
    J* at = &content;
    for (const Json& step : path) {
        if (step.is_string() && at->is_object()) {
            const auto found = at->find(step.template get<std::string>());
            if (found == at->end())
                return nullptr;
            at = &*found;
        } else if (step.is_number_integer() && at->is_array()) {
            const auto index = step.template get<qint64>();
            // Tested while still signed: cast to size_t first, -1 would become a huge index.
            if (index < 0 || index >= qint64(at->size()))
                return nullptr;
            at = &(*at)[size_t(index)];
        } else {
            return nullptr;
        }
    }
    return at;
}

// Indexes are counted from 1 for the reader: ["items", 0, "title"] becomes "items 1 title".
QString pathText(const ContentPath& path) {
    QStringList steps;
    for (const Json& step : path)
        steps.append(step.is_string() ? QString::fromStdString(step.get<std::string>())
                                      : QString::number(step.get<qint64>() + 1));
    return steps.join(QLatin1Char(' '));
}

// Enables `control` when its entry is there, else disables it with `tip`.
void markPresent(QWidget* control, bool present, const QString& tip) {
    control->setEnabled(present);
    control->setToolTip(present ? QString() : tip);
}

// The task of an edit that does not start.
QCoro::Task<> nothingToEdit() {
    // richAt is a plain function that returns a task, so it needs a finished one to hand back when
    // it opens nothing.
    co_return;
}

} // namespace

ContentPath subPath(ContentPath path, Json step) {
    path.push_back(std::move(step));
    return path;
}

const Json* contentAt(const Json& content, const ContentPath& path) {
    return walk(content, path);
}

Json* contentAt(Json& content, const ContentPath& path) {
    return walk(content, path);
}

// None stands for both a missing entry and one that is not a text; an empty text is still a value.
// contentFlag keeps the same distinction.
std::optional<QString> contentText(const Json& content, const ContentPath& path) {
    const Json* value = contentAt(content, path);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> contentFlag(const Json& content, const ContentPath& path) {
    const Json* value = contentAt(content, path);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

QString missingEntryTip(const QString& kind, const ContentPath& path) {
    // Both values go into one arg call, so a "%" sequence inside `kind` is not taken for a place
    // marker.
    return QStringLiteral("This page has no %1 entry \"%2\".").arg(kind, pathText(path));
}

// Only fetches the copy, then continues in the overload below. A field that cannot be read is
// reported on the view and the editor never opens.
QCoro::Task<> editRichDocument(QPointer<QWidget> view, PageDraftPtr page, QString key,
                               std::function<void(Json document)> apply) {
    Json copy;
    try {
        copy = page->richField(key);
    } catch (const std::exception& error) {
        if (view)
            showNotice(view, errorText(error));
        co_return;
    }
    co_await editRichDocument(std::move(view), std::move(copy), std::move(apply));
}

// The parameters are taken by value because they must outlive the caller's variables while the
// editor is open. The view is held by a QPointer, which turns null when the widget is destroyed.
QCoro::Task<> editRichDocument(QPointer<QWidget> view, Json copy, std::function<void(Json document)> apply) {
    try {
        std::optional<Json> document = co_await openRichContentEditor(view.data(), std::move(copy));
        // The view may have gone during the wait, and no document means there is nothing to store;
        // in both cases apply is not run.
        if (!view || !document)
            co_return;
        apply(std::move(*document));
    } catch (const std::exception& error) {
        // A failure of the opening or of apply ends here as a notice, so it does not reach whoever
        // holds the task.
        if (view)
            showNotice(view, errorText(error));
    }
}

// ---------------------------------------------------------------- PageEditing

PageEditing::PageEditing(QWidget* view, EditorState& state, PageDraftPtr page, Settings settings)
    : m_view(view), m_state(&state), m_page(std::move(page)), m_settings(std::move(settings)) {}

// Every content edit made through this object takes this way, so the state learns which page is
// being changed.
void PageEditing::change(const std::function<void()>& edit) const {
    m_state->editSupportingPage(*m_page, edit);
}

// The apply step captures the state, page and key themselves rather than `this`, so it does not
// depend on this object while the editor is open.
QCoro::Task<> PageEditing::rich(const QString& key) const {
    // The apply step runs only while the view is shown, so the state is still there.
    return editRichDocument(m_view, m_page, key, [state = m_state, page = m_page, key](Json document) {
        state->editSupportingPage(*page, [&] { page->editRichField(key, std::move(document)); });
    });
}

// Unlike rich, which goes through the page's named rich fields, this follows a path from the root
// of the website record. The editor gets a separate document, made by encoding and parsing the
// stored one.
QCoro::Task<> PageEditing::richAt(const ContentPath& path) const {
    const PageDraftPtr page = m_page;
    const Json* document = page->websiteRecord ? contentAt(*page->websiteRecord, path) : nullptr;
    if (!document || !document->is_object()) {
        // The button is disabled for such an entry; nothing opens.
        if (m_view)
            showNotice(m_view, missingEntryTip(QStringLiteral("rich-text"), path));
        return nothingToEdit();
    }
    // The apply step runs only while the view is shown, so the state is still there.
    return editRichDocument(m_view, parseJson(encodeJson(*document)), [state = m_state, page, path](Json result) {
        // Looked up again because changes made since the editor opened can have moved or removed
        // the entry, which would leave the earlier pointer dangling.
        Json* stored = page->websiteRecord ? contentAt(*page->websiteRecord, path) : nullptr;
        if (!stored || !stored->is_object())
            return; // the entry went away while the editor was open
        state->editSupportingPage(*page, [&] { *stored = std::move(result); });
    });
}

void PageEditing::pageField(const QString& label, const QString& text) const {
    m_state->editPage(*m_page, label, text);
}

void PageEditing::preview() const {
    showSitePreview(m_view, *m_state, SitePreviewPage{m_page->field(PageDraft::pageUrlField)}, m_settings);
}

// ---------------------------------------------------------------- PhotoPreview

PhotoPreview::PhotoPreview(PreviewFit fit, QWidget* parent) : QLabel(parent), m_fit(fit) {
    setObjectName(QStringLiteral("PhotoPreview"));
    setFixedSize(side, side);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setReference(QString());
}

// Setting the same reference again does nothing, so a refresh of the whole editor does not reload
// photos that have not changed.
void PhotoPreview::setReference(const QString& reference) {
    if (m_reference == reference)
        return;
    m_reference = reference;
    // Until a large photo is decoded the box stays empty.
    setPixmap(QPixmap());
    setText(QString());
    setAccessibleName(QStringLiteral("Loading photo preview"));
    const QString file = reference.isEmpty() ? QString() : websiteMediaFile(reference);
    // The picture is asked for with the screen's pixel ratio, but never below 1.
    const PreviewShape shape{QSize(side, side), m_fit, qMax<qreal>(1.0, devicePixelRatioF())};
    requestPreview(file, shape, this, [this, reference](const QPixmap& pixmap) {
        // An answer can arrive after the reference has changed again. If A was asked for and then
        // B, the late picture of A is dropped.
        if (m_reference == reference)
            showPicture(pixmap);
    });
}

void PhotoPreview::showPicture(const QPixmap& pixmap) {
    m_unavailable = pixmap.isNull();
    setProperty("unavailable", m_unavailable);
    // Qt does not restyle a widget when a dynamic property changes; unpolish and polish make style
    // sheet rules on "unavailable" take effect.
    style()->unpolish(this);
    style()->polish(this);
    if (m_unavailable) {
        setPixmap(QPixmap());
        setText(QStringLiteral("Photo unavailable"));
        setAccessibleName(QStringLiteral("Photo unavailable"));
        return;
    }
    setText(QString());
    setPixmap(pixmap);
    setAccessibleName(QStringLiteral("Photo preview"));
}

// ---------------------------------------------------------------- ContentBindings

TextForm TextForm::plain() {
    // `show` has two tasks: it gives the text to display, and its empty result tells textField
    // that the entry is not of this form. The plain form accepts texts only and ignores the second
    // argument, the text now in the field.
    return {[](const Json& value, const QString&) -> std::optional<QString> {
                if (!value.is_string())
                    return std::nullopt;
                return QString::fromStdString(value.get<std::string>());
            },
            [](const QString& text) { return Json(text.toStdString()); }};
}

// Only the address of `editing` is kept, here and in the change function, so it must outlive the
// bindings and the controls made from them.
ContentBindings::ContentBindings(const PageEditing& editing, std::function<Json&()> content)
    : m_editing(&editing), m_change([editing = &editing](const std::function<void()>& edit) { editing->change(edit); }),
      m_content(std::move(content)) {}

// Takes any change function but sets no PageEditing, which pageField asserts; the other controls
// need only the change and content functions.
ContentBindings::ContentBindings(ContentChange change, std::function<Json&()> content)
    : m_change(std::move(change)), m_content(std::move(content)) {}

// The refresh step runs once right away, so a control has its value and enabled state before the
// first refresh of the editor.
void ContentBindings::add(QWidget* control, std::function<void(QWidget*)> refresh) {
    refresh(control);
    m_bindings.append({control, std::move(refresh)});
}

DraftField* ContentBindings::pageField(const QString& label, QWidget* parent, int lines) {
    Q_ASSERT(m_editing);
    const PageDraftPtr page = m_editing->page();
    // Held in a local so that the edit function captures the PageEditing pointer and not these
    // bindings.
    const PageEditing* editing = m_editing;
    auto* field = new DraftField(
        label, page->field(label).value_or(QString()),
        [editing, label](const QString& text) { editing->pageField(label, text); }, lines, {}, {}, parent);
    add(field, [page, label](QWidget* control) {
        static_cast<DraftField*>(control)->setValue(page->field(label).value_or(QString()));
    });
    return field;
}

DraftField* ContentBindings::textField(const QString& label, ContentPath path, QWidget* parent, TextForm form,
                                       int lines) {
    // Copies for the functions below, which then do not refer to this object. The content function
    // is called anew each time because a kept reference could go stale.
    const ContentChange change = m_change;
    const std::function<Json&()> content = m_content;
    const Json* initial = contentAt(content(), path);
    auto* field = new DraftField(
        label, initial ? form.show(*initial, QString()).value_or(QString()) : QString(),
        [change, content, path, form](const QString& text) {
            // The entry is found again at every edit and tested with the form, so typing neither
            // creates a missing entry nor replaces a value of another kind.
            Json* value = contentAt(content(), path);
            if (!value || !form.show(*value, text))
                return; // nothing is written where the page has no entry of this form
            // `form` and `text` are captured by reference, so the change function has to run the
            // edit before it returns.
            change([value, &form, &text] { *value = form.store(text); });
        },
        lines, {}, {}, parent);
    add(field, [content, path, form](QWidget* control) {
        auto* field = static_cast<DraftField*>(control);
        const Json* value = contentAt(content(), path);
        // The field's present text is passed along so that a form may take into account what the
        // user has typed. The entry's absence disables the field and leaves its text as it was.
        const std::optional<QString> text = value ? form.show(*value, field->text()) : std::nullopt;
        markPresent(control, text.has_value(), missingEntryTip(QStringLiteral("text"), path));
        if (text)
            field->setValue(*text);
    });
    return field;
}

// Unlike textField, this may create its entry: a missing key stays editable and shows `absent()`,
// and the first edit adds it. Only the object around it must exist.
DraftField* ContentBindings::optionalTextField(const QString& label, ContentPath path,
                                               std::function<QString()> absent, QWidget* parent) {
    const ContentChange change = m_change;
    const std::function<Json&()> content = m_content;
    ContentPath owner = path;
    // The path is split into its owner and last step: ["signup", "label"] gives owner ["signup"]
    // and key "label". The path must therefore have at least one step, and the last one must be a
    // text.
    const std::string key = owner.back().get<std::string>();
    owner.erase(owner.size() - 1);
    // The object holding the entry, while the entry is missing or a text.
    const auto writable = [content, owner, key]() -> Json* {
        Json* object = contentAt(content(), owner);
        if (!object || !object->is_object())
            return nullptr;
        const auto found = object->find(key);
        // Gives the owner rather than the entry, since a missing entry has no address to write to.
        // An entry of another kind gives null, which protects it from being overwritten.
        return found == object->end() || found->is_string() ? object : nullptr;
    };
    const auto shown = [content, path, absent] {
        return contentAt(content(), path) ? contentText(content(), path).value_or(QString()) : absent();
    };
    auto* field = new DraftField(
        label, writable() ? shown() : QString(),
        [change, writable, key](const QString& text) {
            Json* object = writable();
            if (!object)
                return; // nothing is written where the page holds no text
            // The subscript adds the key when it is missing and replaces the text when it is
            // there.
            change([object, key, text] { (*object)[key] = jsonText(text); });
        },
        1, {}, {}, parent);
    add(field, [writable, shown, path](QWidget* control) {
        const bool present = writable() != nullptr;
        markPresent(control, present, missingEntryTip(QStringLiteral("text"), path));
        if (present)
            static_cast<DraftField*>(control)->setValue(shown());
    });
    return field;
}

QCheckBox* ContentBindings::checkBox(const QString& label, ContentPath path, QWidget* parent) {
    auto* box = new QCheckBox(buttonText(label), parent);
    box->setAccessibleName(label);
    const ContentChange change = m_change;
    const std::function<Json&()> content = m_content;
    // `clicked` is sent only for the user's own action. The setChecked call during a refresh does
    // not send it, so a refresh never writes back to the page.
    QObject::connect(box, &QCheckBox::clicked, box, [box, change, content, path](bool checked) {
        try {
            Json* value = contentAt(content(), path);
            if (!value || !value->is_boolean())
                return; // nothing is written where the page has no yes-or-no entry
            change([value, checked] { *value = Json(checked); });
        } catch (const std::exception& error) {
            // Caught here because an exception must not leave a Qt signal handler.
            showNotice(box, errorText(error));
        }
    });
    add(box, [content, path](QWidget* control) {
        // A missing entry shows as an unchecked, disabled box, so "off" and "not there" differ
        // only by the enabled state and the tip.
        const std::optional<bool> flag = contentFlag(content(), path);
        markPresent(control, flag.has_value(), missingEntryTip(QStringLiteral("yes-or-no"), path));
        static_cast<QCheckBox*>(control)->setChecked(flag.value_or(false));
    });
    return box;
}

QPushButton* ContentBindings::richButton(const QString& label, const QString& key, std::function<void()> open,
                                         QWidget* parent) {
    // A plain key is the same as a path of one step.
    return richButton(label, Json::array({key.toStdString()}), std::move(open), parent);
}

QPushButton* ContentBindings::richButton(const QString& label, ContentPath path, std::function<void()> open,
                                         QWidget* parent) {
    auto* button = actionButton(QStringLiteral("Edit ") + label, QStringLiteral("outlined"), parent);
    QObject::connect(button, &QPushButton::clicked, button, [open = std::move(open)] { open(); });
    const std::function<Json&()> content = m_content;
    // Rich-text documents are stored as objects, so any other value disables the button, the same
    // test richAt makes before opening.
    add(button, [content, path](QWidget* control) {
        const Json* value = contentAt(content(), path);
        markPresent(control, value && value->is_object(), missingEntryTip(QStringLiteral("rich-text"), path));
    });
    return button;
}

PhotoPreview* ContentBindings::photo(ContentPath path, PreviewFit fit, QWidget* parent) {
    auto* preview = new PhotoPreview(fit, parent);
    const std::function<Json&()> content = m_content;
    add(preview, [content, path](QWidget* control) {
        // A missing reference becomes an empty one, so the picture of an earlier value does not
        // stay on show.
        static_cast<PhotoPreview*>(control)->setReference(contentText(content(), path).value_or(QString()));
    });
    return preview;
}

// Controls are refreshed in the order they were added. A binding without a control is passed over.
void ContentBindings::refresh() {
    for (const Binding& binding : m_bindings) {
        if (binding.control)
            binding.refresh(binding.control);
    }
}

// ---------------------------------------------------------------- parts of an editor

QVBoxLayout* panelColumn(QWidget* view) {
    // The body carries the returned column as its layout, so callers get the parent for their
    // controls from column->parentWidget().
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    marginFree(column, 0);
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(body, 24, view));
    return column;
}

void addPageTop(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const PageEditing& editing,
                const QString& previewText) {
    // Takes every field of the page in its own order; the overload below serves editors that
    // choose the title and fields themselves.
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
    for (const QString& label : fields)
        layout->addWidget(bindings.pageField(label, body));
    auto* preview = previewButton(previewText, body);
    // The button keeps the address of `editing`, which must live as long as the body can be
    // clicked.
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

// `within` is the place of the entries in the content: within ["sections", 0], the key "body"
// gives ["sections", 0, "body"]. With an empty `within` the keys are top-level.
QWidget* richButtonRow(ContentBindings& bindings, const PageEditing& editing, const QList<LabelledKey>& entries,
                       QWidget* parent, const ContentPath& within) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("RichButtonRow"));
    auto* flow = marginFree(new FlowLayout(12, row));
    for (const LabelledKey& entry : entries) {
        ContentPath path = within;
        path.push_back(entry.key.toStdString());
        const QString key = entry.key;
        const bool topLevel = within.empty();
        // Top-level entries open by key and nested ones by path. Since richAt starts at the
        // website record while the button's enabled state comes from the bindings' content, a
        // nested row needs both to have the same root. Nobody awaits the task, so failures show
        // only as notices.
        const auto open = [editing = &editing, key, path, topLevel] {
            if (topLevel)
                editing->rich(key);
            else
                editing->richAt(path);
        };
        flow->addWidget(bindings.richButton(entry.label, path, open, row));
    }
    return row;
}

void addPhotoEntries(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings,
                     const QList<LabelledKey>& entries, const std::function<bool(const QString& key)>& described) {
    // The key "hero" leads to ["photos", "hero"], whose "src" and "alt" the entry below uses.
    for (const LabelledKey& entry : entries)
        addPhotoEntry(layout, body, bindings, entry.label, Json::array({"photos", entry.key.toStdString()}),
                      described(entry.key));
}

void addPhotoEntry(QVBoxLayout* layout, QWidget* body, ContentBindings& bindings, const QString& label,
                   const ContentPath& photo, bool described) {
    // Captures `photo` by reference, which is enough because it is only called before this
    // function returns; each result is a path of its own.
    const auto at = [&photo](const char* key) {
        ContentPath path = photo;
        path.push_back(key);
        return path;
    };
    layout->addWidget(plainLabel(label, QStringLiteral("PhotoEntryLabel"), body));
    layout->addSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    // The picture and the URL field are two bindings on the same "src"; the picture follows a
    // typed URL when the bindings are next refreshed.
    row->addWidget(bindings.photo(at("src"), PreviewFit::Inside, body), 0, Qt::AlignTop);
    auto* fields = new QVBoxLayout();
    fields->setSpacing(0);
    fields->addWidget(bindings.textField(label + QStringLiteral(" URL"), at("src"), body));
    if (described)
        fields->addWidget(bindings.textField(label + QStringLiteral(" description"), at("alt"), body));
    fields->addStretch(1);
    row->addLayout(fields, 1);
    layout->addLayout(row);
    layout->addSpacing(16);
}

// ---------------------------------------------------------------- NumberedEntries

NumberedEntries::NumberedEntries(QVBoxLayout* layout, QWidget* body, const PageEditing& editing,
                                 std::function<Json&()> content, ContentPath list, Build build)
    : m_editing(editing), m_content(std::move(content)), m_list(std::move(list)), m_build(std::move(build)) {
    // The entries get a widget of their own, so a rebuild can empty its layout without touching
    // the rest of the column.
    auto* entries = new QWidget(body);
    entries->setObjectName(QStringLiteral("NumberedEntries"));
    m_entries = marginFree(new QVBoxLayout(entries), 0);
    layout->addWidget(entries);
}

// Works by count alone. Three entries that are reordered keep their widgets and just show the new
// values; going from three to four rebuilds all of them. A missing list, or one that is not an
// array, counts as zero entries.
void NumberedEntries::refresh() {
    const Json* list = contentAt(m_content(), m_list);
    const qsizetype count = list && list->is_array() ? qsizetype(list->size()) : 0;
    if (count == m_count) {
        m_bindings->refresh();
        return;
    }
    m_count = count;
    // takeAt releases the layout item but not its widget, so both are deleted here.
    while (QLayoutItem* item = m_entries->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The old bindings refer to the widgets just deleted, so a new set replaces them before the
    // entries are built.
    m_bindings = std::make_unique<ContentBindings>(m_editing, m_content);
    QWidget* parent = m_entries->parentWidget();
    for (qsizetype i = 0; i < count; ++i) {
        auto* entry = new QWidget(parent);
        auto* fields = new QVBoxLayout(entry);
        fields->setContentsMargins(0, 0, 0, 16);
        fields->setSpacing(0);
        // The index is fixed at build time; this holds because a change of length always builds
        // every entry again.
        m_build(*m_bindings, fields, entry, int(i));
        m_entries->addWidget(entry);
        // A child created after its parent is already visible stays hidden until it is shown.
        entry->show();
    }
}

// ---------------------------------------------------------------- KeyedBlock

void KeyedBlock::show(const QString& key, const Maker& make) {
    // The same key keeps the widget, and with it focus and any input in progress; another key
    // retires the old block and makes a new one. `make` fills the block and returns its refresh
    // step, which then runs in both cases.
    if (m_key != key || !m_widget) {
        clear();
        QWidget* parent = m_layout->parentWidget();
        auto* block = new QWidget(parent);
        m_refresh = make(block);
        m_layout->insertWidget(m_index, block);
        block->show();
        m_widget = block;
        m_key = key;
    }
    if (m_refresh)
        m_refresh();
}

// The refresh step goes with the widget because it may refer to controls inside it. Without a key,
// the next show builds anew.
void KeyedBlock::clear() {
    if (m_widget)
        retire(m_widget);
    m_widget = nullptr;
    m_refresh = nullptr;
    m_key.reset();
}

// ---------------------------------------------------------------- KeyedBlocks

void KeyedBlocks::show(const QStringList& keys, const Maker& make) {
    // Reuses blocks by key. Going from A, B, C to C, A keeps the widgets of C and A, moves C to
    // the front and retires B; only keys without a block are made.
    QList<Block> previous = std::move(m_blocks);
    m_blocks.clear();
    for (int index = 0; index < keys.size(); ++index) {
        const QString& key = keys[index];
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&key](const Block& block) { return block.widget && block.key == key; });
        if (kept != previous.end()) {
            m_blocks.append(std::move(*kept));
            kept->widget = nullptr; // a repeated key gets a block of its own
            continue;
        }
        auto* widget = new QWidget(m_layout->parentWidget());
        m_blocks.append({key, widget, make(widget, index)});
    }
    for (const Block& gone : previous) {
        // What still has a widget was not claimed by a key of the new list.
        if (gone.widget) {
            m_layout->removeWidget(gone.widget);
            retire(gone.widget);
        }
    }
    // Blocks out of place are taken out and put back in list order; none is
    // hidden or re-parented on the way, so focus stays where it is.
    for (int i = 0; i < m_blocks.size(); ++i) {
        QWidget* widget = m_blocks[i].widget;
        // A block's place in the list is its place in the layout, which means no other item may
        // stand before the blocks.
        if (m_layout->indexOf(widget) != i) {
            m_layout->removeWidget(widget);
            m_layout->insertWidget(i, widget);
        }
        widget->show();
    }
    // Runs after all blocks are placed and passes the present index, because a kept block may have
    // moved since it was made.
    for (int i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks[i].show)
            m_blocks[i].show(i);
    }
}

// The widget disappears from view and layout at once but is deleted only when control is back in
// the event loop, so a button inside it may cause its own removal from its click handler.
void retire(QWidget* widget) {
    widget->hide();
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->deleteLater();
}

// ---------------------------------------------------------------- look

QComboBox* labelledChoice(const QString& label, QVBoxLayout* layout, QWidget* parent) {
    // The caption is a buddy of the box, which ties the two together for keyboard access. Filling
    // the choices and reacting to them is left to the caller.
    auto* caption = plainLabel(label, QStringLiteral("DraftFieldLabel"), parent);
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

void addSectionHeading(QVBoxLayout* layout, const QString& text, QWidget* parent) {
    layout->addWidget(sectionHeading(text, parent));
    layout->addSpacing(10);
}

QPushButton* previewButton(const QString& text, QWidget* parent) {
    auto* button = actionButton(text, QStringLiteral("outlined"), parent);
    button->setIcon(opsIcon(OpsIcon::OpenInNew, QColor(0x1f, 0x29, 0x33)));
    button->setIconSize(QSize(16, 16));
    return button;
}

std::pair<QPushButton*, QPushButton*> addMoveButtons(QVBoxLayout* layout, QWidget* parent, const QString& up,
                                                     const QString& down, const std::function<void(int step)>& move) {
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    QPushButton* upButton = iconTextButton(up, OpsIcon::ArrowUp, parent);
    QPushButton* downButton = iconTextButton(down, OpsIcon::ArrowDown, parent);
    // `parent` is the context of both connections, so they end with it, and each holds its own
    // copy of `move`. Up passes -1 and down 1. The pair is returned so that the caller can disable
    // a button at either end of its list.
    QObject::connect(upButton, &QPushButton::clicked, parent, [move] { move(-1); });
    QObject::connect(downButton, &QPushButton::clicked, parent, [move] { move(1); });
    row->addWidget(upButton);
    row->addWidget(downButton);
    row->addStretch(1);
    layout->addLayout(row);
    return {upButton, downButton};
}

QPushButton* iconTextButton(const QString& text, OpsIcon icon, QWidget* parent) {
    auto* button = actionButton(text, QStringLiteral("outlined"), parent);
    button->setIcon(opsIcon(icon, QColor(0x1f, 0x29, 0x33)));
    button->setIconSize(QSize(16, 16));
    return button;
}

QPushButton* iconButton(OpsIcon icon, const QString& name, QWidget* parent) {
    auto* button = actionButton(name, QStringLiteral("icon"), parent);
    // The caption is cleared after the button is made, so the name remains available as the tip.
    button->setText(QString());
    button->setIcon(opsIcon(icon));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(name);
    return button;
}
