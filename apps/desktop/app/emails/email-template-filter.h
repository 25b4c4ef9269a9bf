#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// The search of the e-mail templates (over an `EmailTemplatesModel`): a
// template is listed when its name, a space and its subject, in lower case,
// hold the search text in lower case (as typed, not trimmed).
class EmailTemplateFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSearch(const QString& search);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    QString m_search;
};
