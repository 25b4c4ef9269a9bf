/*
 * Turns the catalogue's JSON array into a table with one row per entry and a column for each thing
 * shown. setTemplates() replaces the whole array inside a model reset, and data() then reads the
 * entries on demand, giving separate answers for display, accessible text and tooltips.
 */
#include "emails/email-templates-model.h"

#include "foundation/json.h"
#include "foundation/plain-text.h"

namespace {

// Only a JSON true selects the first caption; false and values of other types give the second.
QString useOf(const Json& entry) {
    return member(entry, "payment_confirmation") == true ? QStringLiteral("Payment confirmation")
                                                         : QStringLiteral("Email template");
}

} // namespace

void EmailTemplatesModel::setTemplates(const Json& templates) {
    beginResetModel();
    // Rows are counted with size(), which for a JSON object would count its keys, so a value that
    // is not an array is replaced by an empty one.
    m_templates = templates.is_array() ? templates : Json::array();
    endResetModel();
}

int EmailTemplatesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_templates.size());
}

int EmailTemplatesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EmailTemplatesModel::data(const QModelIndex& index, int role) const {
    // The row is checked here because entry() indexes the array without a check of its own.
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole))
        return {};
    const Json& row = entry(index.row());
    switch (index.column()) {
    case NameColumn:
    case SubjectColumn: {
        // A tooltip that looks like markup is shown as rich text: the service's words are escaped.
        const QString text = textOf(member(row, index.column() == NameColumn ? "name" : "subject"));
        return role == Qt::ToolTipRole ? plainToolTip(text) : text;
    }
    case UseColumn:
        return role == Qt::ToolTipRole ? QVariant() : QVariant(useOf(row));
    default:
        if (role == Qt::ToolTipRole)
            return {};
        return role == Qt::AccessibleTextRole ? QStringLiteral("Edit ") + textOf(member(row, "name"))
                                              : QStringLiteral("Edit");
    }
}

QVariant EmailTemplatesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The table's header draws the captions in capitals.
    static const char* const headings[] = {"Template", "Subject", "Used for", ""};
    // The section bounds also guard the lookup in `headings`, which has one caption for each
    // column.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(headings[section]);
}
