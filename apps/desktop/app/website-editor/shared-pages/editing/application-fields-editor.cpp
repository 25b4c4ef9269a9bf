/*
 * Builds one group of bound controls per form field and keeps them in step with the content.
 * refresh() reduces the list to rowShape() and hands that text to the KeyedBlock as its key; when
 * the key differs, rows() builds new controls and returns the function that puts the stored values
 * into them. Controls find their entry by its position in the list, through paths that start at
 * m_fields, and edits leave through m_change. The constructor ends with refresh(), so the content
 * callback must already work by then.
 */
#include "website-editor/shared-pages/editing/application-fields-editor.h"

#include "website-editor/shared-pages/controls/basic-controls.h"

#include <QCheckBox>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

namespace {

// The kinds of field that take no typed answer, and so have no placeholder.
bool hasPlaceholder(const Json& field) {
    const Json* type = contentAt(field, Json::array({"type"}));
    // A missing type, or one that is not a text, counts as having a placeholder.
    return !(type && type->is_string() && (*type == "checkbox-group" || *type == "file"));
}

QString idOf(const Json& entry) {
    return contentText(entry, Json::array({"id"})).value_or(QString());
}

// Works on a copy, so the base path can be reused for the next row: ["application", "fields"] with
// 0 and "label" gives ["application", "fields", 0, "label"].
ContentPath below(const ContentPath& path, std::initializer_list<Json> steps) {
    ContentPath result = path;
    for (const Json& step : steps)
        result.push_back(step);
    return result;
}

} // namespace

ApplicationFieldsEditor::ApplicationFieldsEditor(std::function<Json&()> content, ContentPath fields,
                                                 ContentChange change, QWidget* parent)
    : QWidget(parent), m_content(std::move(content)), m_fields(std::move(fields)), m_change(std::move(change)) {
    setObjectName(QStringLiteral("ApplicationFieldsEditor"));
    m_rows = std::make_unique<KeyedBlock>(marginFree(new QVBoxLayout(this), 0));
    refresh();
}

Json ApplicationFieldsEditor::rowShape() const {
    Json shape = Json::array();
    const Json* fields = contentAt(m_content(), m_fields);
    if (!fields || !fields->is_array())
        return shape;
    for (const Json& field : *fields) {
        Json choices = Json::array();
        const Json* options = contentAt(field, Json::array({"options"}));
        if (options && options->is_array()) {
            for (const Json& option : *options)
                choices.push_back(jsonText(idOf(option)));
        }
        // A plain text field with id "name" and no options gives ["name", true, []]. Labels are
        // not part of the shape, so typing a question leaves the key as it was and the field being
        // typed in is not replaced.
        shape.push_back(Json::array({jsonText(idOf(field)), hasPlaceholder(field), std::move(choices)}));
    }
    return shape;
}

void ApplicationFieldsEditor::refresh() {
    m_rows->show(QString::fromUtf8(encodeJson(rowShape())), [this](QWidget* block) { return rows(block); });
}

std::function<void()> ApplicationFieldsEditor::rows(QWidget* block) {
    auto* column = marginFree(new QVBoxLayout(block), 0);
    // Shared because the returned function outlives this call and must be copyable to fit in a
    // std::function, which ContentBindings itself is not.
    auto bindings = std::make_shared<ContentBindings>(m_change, m_content);
    const Json* fields = contentAt(m_content(), m_fields);
    for (std::size_t i = 0; fields && fields->is_array() && i < fields->size(); ++i) {
        const Json& field = (*fields)[i];
        // The paths hold the position, not the id. Reordering fields with different ids changes
        // the key, so the rows are then made again.
        const int index = int(i);
        const QString id = idOf(field);
        auto* group = new QWidget(block);
        group->setObjectName(QStringLiteral("ApplicationField"));
        auto* rows = new QVBoxLayout(group);
        rows->setContentsMargins(0, 0, 0, 12);
        rows->setSpacing(0);
        rows->addWidget(
            bindings->textField(QStringLiteral("Question: ") + id, below(m_fields, {index, "label"}), group));
        if (hasPlaceholder(field))
            rows->addWidget(bindings->textField(QStringLiteral("Placeholder: ") + id,
                                                below(m_fields, {index, "placeholder"}), group));
        QCheckBox* required = bindings->checkBox(QStringLiteral("Required: ") + id,
                                                 below(m_fields, {index, "required"}), group);
        required->setObjectName(QStringLiteral("RequiredBox"));
        rows->addWidget(required);
        rows->addSpacing(6);
        const Json* options = contentAt(field, Json::array({"options"}));
        if (options && options->is_array()) {
            for (std::size_t j = 0; j < options->size(); ++j)
                rows->addWidget(bindings->textField(
                    QStringLiteral("Choice: ") + id + QStringLiteral(" / ") + idOf((*options)[j]),
                    below(m_fields, {index, "options", int(j), "label"}), group));
        }
        column->addWidget(group);
    }
    return [bindings] { bindings->refresh(); };
}
