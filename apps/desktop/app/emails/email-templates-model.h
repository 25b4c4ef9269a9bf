#pragma once

#include "foundation/json.h"

#include <QAbstractTableModel>

// The templates of the e-mail catalogue, one row each, in catalogue order:
// the name, the subject, what the template is used for ("Payment
// confirmation" or "Email template") and the row's action, "Edit".
class EmailTemplatesModel : public QAbstractTableModel {
  public:
    enum Column { NameColumn, SubjectColumn, UseColumn, ActionColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // `templates`: the catalogue's array (anything else lists nothing).
    void setTemplates(const Json& templates);
    const Json& entry(int row) const { return m_templates[std::size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    Json m_templates = Json::array();
};
