/*
 * Ties controls to content entries in both directions. Each factory method makes a control whose
 * edit callback looks the entry up by path and writes it through the change function, then
 * registers a refresh callback with add(), which shows the stored value at once and again on each
 * refresh(). The callbacks hold copies of the content getter and change function rather than the
 * ContentBindings object, and look the entry up anew each time, so no pointer into the content is
 * kept between calls. NumberedEntries builds on this for lists, with one set of bindings for each
 * block it makes.
 */
#include "website-editor/shared-pages/editing/content-bindings.h"

#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/plain-tool-tip.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

void markPresent(QWidget* control, bool present, const QString& tip) {
    control->setEnabled(present);
    // The tip is cleared when the entry is there; otherwise the text about a missing entry would
    // stay on an enabled control.
    setPlainToolTip(control, present ? QString() : tip);
}

// ---------------------------------------------------------------- ContentBindings

TextForm TextForm::plain() {
    return {[](const Json& value, const QString&) -> std::optional<QString> {
                // Other types are refused rather than converted: a stored number 5 gives nothing,
                // so its field is disabled and the number stays untouched.
                if (!value.is_string())
                    return std::nullopt;
                return QString::fromStdString(value.get<std::string>());
            },
            [](const QString& text) { return Json(text.toStdString()); }};
}

// Keeps the address of `editing`, also inside the change function that the controls copy, so the
// PageEditing must outlive both this object and those controls.
ContentBindings::ContentBindings(const PageEditing& editing, std::function<Json&()> content)
    : m_editing(&editing), m_change([editing = &editing](const std::function<void()>& edit) { editing->change(edit); }),
      m_content(std::move(content)) {}

ContentBindings::ContentBindings(ContentChange change, std::function<Json&()> content)
    : m_change(std::move(change)), m_content(std::move(content)) {}

void ContentBindings::add(QWidget* control, std::function<void(QWidget*)> refresh) {
    // The first refresh has to come before the move below, which leaves `refresh` without a usable
    // function.
    refresh(control);
    m_bindings.append({control, std::move(refresh)});
}

DraftField* ContentBindings::pageField(const QString& label, QWidget* parent, int lines) {
    // Only the constructor that takes a PageEditing sets m_editing; bindings made from a bare
    // change function must not call this.
    Q_ASSERT(m_editing);
    const PageDraftPtr page = m_editing->page();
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
    const ContentChange change = m_change;
    const std::function<Json&()> content = m_content;
    const Json* initial = contentAt(content(), path);
    // An entry that is missing or of another form starts as an empty field; the add() below then
    // disables it straight away.
    auto* field = new DraftField(
        label, initial ? form.show(*initial, QString()).value_or(QString()) : QString(),
        [change, content, path, form](const QString& text) {
            Json* value = contentAt(content(), path);
            if (!value || !form.show(*value, text))
                return; // nothing is written where the page has no entry of this form
            // `form` and `text` are captured by reference and `value` points into the content, so
            // the change function has to run the edit before it returns.
            change([value, &form, &text] { *value = form.store(text); });
        },
        lines, {}, {}, parent);
    add(field, [content, path, form](QWidget* control) {
        auto* field = static_cast<DraftField*>(control);
        const Json* value = contentAt(content(), path);
        // The field's current text goes along so that a form can keep what was typed when the
        // stored value is only its echo.
        const std::optional<QString> text = value ? form.show(*value, field->text()) : std::nullopt;
        markPresent(control, text.has_value(), missingEntryTip(QStringLiteral("text"), path));
        if (text)
            field->setValue(*text);
    });
    return field;
}

DraftField* ContentBindings::optionalTextField(const QString& label, ContentPath path,
                                               std::function<QString()> absent, QWidget* parent) {
    const ContentChange change = m_change;
    const std::function<Json&()> content = m_content;
    ContentPath owner = path;
    // The path must not be empty and must end in a text key, not a list index. For ["application",
    // "note"] the key is "note" and the owner path becomes ["application"].
    const std::string key = owner.back().get<std::string>();
    owner.erase(owner.size() - 1);
    // The object holding the entry, while the entry is missing or a text.
    const auto writable = [content, owner, key]() -> Json* {
        Json* object = contentAt(content(), owner);
        if (!object || !object->is_object())
            return nullptr;
        const auto found = object->find(key);
        // A missing key still yields the object, which is what lets the first edit create the
        // entry; a number or a list under the key yields null and blocks writing.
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
            // operator[] adds the key when the object lacks it, so creating and replacing are the
            // same step.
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
    // clicked is emitted for the user's clicks but not for setChecked(), so the refresh below does
    // not write the value back. Exceptions are caught here because Qt does not support letting
    // them leave a slot.
    QObject::connect(box, &QCheckBox::clicked, box, [box, change, content, path](bool checked) {
        try {
            Json* value = contentAt(content(), path);
            if (!value || !value->is_boolean())
                return; // nothing is written where the page has no yes-or-no entry
            change([value, checked] { *value = Json(checked); });
        } catch (const std::exception& error) {
            showNotice(box, errorText(error));
        }
    });
    add(box, [content, path](QWidget* control) {
        const std::optional<bool> flag = contentFlag(content(), path);
        markPresent(control, flag.has_value(), missingEntryTip(QStringLiteral("yes-or-no"), path));
        static_cast<QCheckBox*>(control)->setChecked(flag.value_or(false));
    });
    return box;
}

QPushButton* ContentBindings::richButton(const QString& label, const QString& key, std::function<void()> open,
                                         QWidget* parent) {
    // A plain key is a path of one step: "body" becomes ["body"].
    return richButton(label, Json::array({key.toStdString()}), std::move(open), parent);
}

QPushButton* ContentBindings::richButton(const QString& label, ContentPath path, std::function<void()> open,
                                         QWidget* parent) {
    auto* button = actionButton(QStringLiteral("Edit ") + label, QStringLiteral("outlined"), parent);
    QObject::connect(button, &QPushButton::clicked, button, [open = std::move(open)] { open(); });
    const std::function<Json&()> content = m_content;
    add(button, [content, path](QWidget* control) {
        const Json* value = contentAt(content(), path);
        // A rich-text document is stored as an object; here that is the only thing checked about
        // it.
        markPresent(control, value && value->is_object(), missingEntryTip(QStringLiteral("rich-text"), path));
    });
    return button;
}

PhotoPreview* ContentBindings::photo(ContentPath path, PreviewFit fit, QWidget* parent) {
    auto* preview = new PhotoPreview(fit, parent);
    const std::function<Json&()> content = m_content;
    add(preview, [content, path](QWidget* control) {
        // Unlike the fields, a preview is not disabled when its text is missing; it gets an empty
        // reference instead.
        static_cast<PhotoPreview*>(control)->setReference(contentText(content(), path).value_or(QString()));
    });
    return preview;
}

void ContentBindings::bindToList(QWidget* control, ContentPath path) {
    const std::function<Json&()> content = m_content;
    add(control, [content, path](QWidget* control) {
        const Json* list = contentAt(content(), path);
        markPresent(control, list && list->is_array(), missingEntryTip(QStringLiteral("list"), path));
    });
}

void ContentBindings::editList(const ContentPath& path, const std::function<void(Json& list)>& edit) const {
    Json* list = contentAt(m_content(), path);
    // Without a list the change function is not called at all, so no edit operation is started for
    // nothing.
    if (list && list->is_array())
        m_change([&] { edit(*list); });
}

void ContentBindings::refresh() {
    for (const Binding& binding : m_bindings) {
        // The QPointer turns null when Qt deletes the widget. Its binding stays in the list and is
        // skipped from then on.
        if (binding.control)
            binding.refresh(binding.control);
    }
}

// ---------------------------------------------------------------- NumberedEntries

NumberedEntries::NumberedEntries(QVBoxLayout* layout, QWidget* body, const PageEditing& editing,
                                 std::function<Json&()> content, ContentPath list, Build build)
    : m_editing(editing), m_content(std::move(content)), m_list(std::move(list)), m_build(std::move(build)) {
    auto* entries = new QWidget(body);
    entries->setObjectName(QStringLiteral("NumberedEntries"));
    // No entries exist yet after construction; the owner has to call refresh() to get the first
    // ones.
    m_block = std::make_unique<KeyedBlock>(marginFree(new QVBoxLayout(entries), 0));
    layout->addWidget(entries);
}

void NumberedEntries::refresh() {
    const Json* list = contentAt(m_content(), m_list);
    const int count = list && list->is_array() ? int(list->size()) : 0;
    // The count alone is the key. Going from 3 entries to 4 makes them all again, while swapping
    // two of 3 keeps the controls, which then show the new values at their positions.
    m_block->show(QString::number(count), [this, count](QWidget* block) { return entries(block, count); });
}

std::function<void()> NumberedEntries::entries(QWidget* block, int count) {
    auto* column = marginFree(new QVBoxLayout(block), 0);
    auto bindings = std::make_shared<ContentBindings>(m_editing, m_content);
    for (int i = 0; i < count; ++i) {
        auto* entry = new QWidget(block);
        auto* fields = new QVBoxLayout(entry);
        fields->setContentsMargins(0, 0, 0, 16);
        fields->setSpacing(0);
        // The builder must bind through the `bindings` it is given, as only those are refreshed by
        // the function returned below.
        m_build(*bindings, fields, entry, i);
        column->addWidget(entry);
    }
    return [bindings] { bindings->refresh(); };
}
