#include "emails/email-template-filter.h"

#include "emails/email-templates-model.h"
#include "foundation/json.h"

void EmailTemplateFilter::setSearch(const QString& search) {
    m_search = search.toLower();
    invalidateRowsFilter();
}

bool EmailTemplateFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (m_search.isEmpty())
        return true;
    const Json& entry = static_cast<EmailTemplatesModel*>(sourceModel())->entry(sourceRow);
    return (textOf(member(entry, "name")) + QLatin1Char(' ') + textOf(member(entry, "subject")))
        .toLower()
        .contains(m_search);
}
